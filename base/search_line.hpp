#pragma once
// What the generator and the evaluation read of the line being searched. The search's
// own state (search/search) extends it, so the search writes these fields where it keeps
// the rest of its line.

#include "base/limits.hpp"

#include <array>
#include <cstdint>

struct SearchLine {
    std::array<std::int32_t, ply_count> ply_score{};     // bounded value used for the cut-offs
    std::int32_t horizon = 0;                            // the brute-force depth of the current line
    std::array<std::int8_t, ply_count> material_only{};  // evaluate the ply by material alone
    std::int32_t draw_score = 0;
    std::int32_t stalemates_found = 0;    // stalemates met in the current think
    std::int64_t nodes = 0;               // nodes visited in this think
    std::int32_t home_rank_count = 0;     // Black back-rank pieces still at home, counted per think
    std::int32_t opening_noise = 0;       // drawn per root move
};
// The search state seen as its line; bound to it by the search.
extern SearchLine& search_line;
