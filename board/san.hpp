#pragma once
// Standard algebraic notation read against the side to move's legal moves, as test-suite
// files write their best and avoided moves: "Nf3", "exd5", "R1e2", "Qh4xe1", "e8=Q",
// "O-O-O". Check, mate and comment marks at the end ("+", "#", "!", "?") are ignored.

#include <cstdint>
#include <string_view>

struct SanMove {
    std::int8_t from = 0;
    std::int8_t to = 0;  // as the move list holds it: a square or a promotion code
};

// Resolves `san` in the current position (ply 0 after a load). Returns nullptr and fills
// `move` when exactly one legal move fits; otherwise a short reason and `move` is left
// alone. Regenerates the current ply's move list.
const char* resolve_san(std::string_view san, SanMove& move);
