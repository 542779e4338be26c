#include "eval/eval_cache.hpp"

EvalCache eval_cache;

void open_eval_cache() {
    if (eval_cache.last_think == UINT16_MAX) {
        // The serials start again: no entry of an old think may pass for a new one's.
        eval_cache.entries.fill(EvalCacheEntry{});
        eval_cache.last_think = 0;
    }
    eval_cache.think = ++eval_cache.last_think;
    eval_cache.hits = 0;
}

void close_eval_cache() { eval_cache.think = 0; }
