#pragma once
// State of the search that the rules and the table read: the per-ply scores, the
// horizon, the draw score and the stalemate count. The search itself fills it.

#include "board/position.hpp"

#include <array>
#include <cstdint>

struct SearchState {
    std::array<std::int32_t, ply_count> ply_score{};  // from White's side
    std::int32_t horizon = 0;             // ply at which the full-width search ends
    std::int32_t draw_score = 0;
    std::int32_t stalemates_found = 0;    // stalemates met in the current search
    // What the evaluation reads of the search.
    double nodes = 0;                     // nodes visited in this search
    std::array<std::int8_t, ply_count> material_only{};  // evaluate the ply by material alone
    std::int32_t home_rank_count = 0;     // Black back-rank pieces still at home, counted per search
    std::int32_t opening_noise = 0;       // drawn per root move
};
extern SearchState search_state;
