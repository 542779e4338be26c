#pragma once
// Pattern terms on fixed squares: the shelter of each king and the opening development.

#include <cstdint>

// white_shelter + black_shelter, storing both halves in eval_state; 0 in shatranj,
// without storing anything.
std::int32_t king_shelter();
// The opening term, already scaled by the home-rank count and `open_weight`.
std::int32_t opening_development();
// The development pattern sum before that scaling (positive favours White), for the
// console's breakdown and for tests.
std::int32_t development_pattern_sum();
// The same sum with each half of the board's rows kept by what they read: the opening
// term's form.
std::int32_t development_sum_by_halves();
