#pragma once
// A search to a fixed depth from a state that depends on nothing searched before it: what
// the bench's signature and the tests' exact node counts rest on.

#include "board/variants.hpp"

// Once per process: the engine's seam, the settings' piece values, the table block and the position keys as start-up makes them (seed 1); the input is
// not polled. The table's lines are printed: a caller that wants quiet silences them.
void prepare_fixed_searches();

// Before each position: the built-in settings and rules, the piece values, the variant,
// no opening noise, the depth, the search style, and no clock, so that depth alone ends a
// think.
void reset_for_fixed_search(Variant variant, int depth, int search_style = 0);

// Just before each think: what one think leaves to the next (the table, the killers, the
// modern search's move-order memory, the generator's state) put back, so that each think searches the same tree.
void start_cold();
