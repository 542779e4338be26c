#pragma once
// The evaluation cache: the scores one think has given, kept by position and by what the
// score reads of the line, so that a position the search meets again by another order of
// moves is not scored twice. It serves only while a think runs: outside one every score
// is worked out afresh and leaves its stage fields, as the console and the tests read them.

#include <array>
#include <cstddef>
#include <cstdint>

// What a score reads besides the position's keys and its ply.
struct EvalCacheLine {
    std::int32_t draw_score = 0;
    std::int32_t home_rank_count = 0;
    std::int32_t opening_noise = 0;
    bool operator==(const EvalCacheLine&) const = default;
};

struct EvalCacheEntry {
    std::uint32_t key1 = 0;
    std::uint32_t key2 = 0;
    std::int32_t score = 0;
    std::int32_t pawn_term_size = 0;  // counted again at a hit, as a fresh score counts it
    EvalCacheLine line;
    std::uint16_t think = 0;          // the think that wrote it; 0 never written
    std::int8_t ply = 0;
    std::uint8_t pawns_scored = 0;

    bool holds(std::uint16_t serial, std::uint32_t k1, std::uint32_t k2, int at_ply, const EvalCacheLine& l) const {
        return think == serial && key1 == k1 && key2 == k2 && ply == at_ply && line == l;
    }
};
static_assert(sizeof(EvalCacheEntry) == 32);

struct EvalCache {
    static constexpr std::size_t size = 16384;  // 512 KiB
    std::array<EvalCacheEntry, size> entries{};
    std::uint16_t think = 0;  // the running think's serial, 0 between thinks
    std::uint16_t last_think = 0;
    std::int64_t hits = 0;    // scores it gave in the last think
    std::int8_t plain = 0;    // 1: every score afresh and the cache left alone

    EvalCacheEntry& entry_for(std::uint32_t key1, std::uint32_t key2) {
        // key2's low bits place the table's slot; key1 mixes in so that the two tables
        // do not crowd the same positions together.
        return entries[(key2 ^ (key1 >> 13)) % size];
    }
};
extern EvalCache eval_cache;

// A think's start and end: what earlier thinks kept counts as empty from its start.
void open_eval_cache();
void close_eval_cache();

// Opens the cache for its lifetime: a think's frame.
struct EvalCacheScope {
    EvalCacheScope() { open_eval_cache(); }
    ~EvalCacheScope() { close_eval_cache(); }
    EvalCacheScope(const EvalCacheScope&) = delete;
    EvalCacheScope& operator=(const EvalCacheScope&) = delete;
};
