#include "eval/pawns_rooks.hpp"

PawnMarks pawn_marks;

// Filled in with the pawn-structure and rook terms.
std::int32_t pawn_score_white(int, int, int) { return 0; }
std::int32_t pawn_score_black(int, int, int) { return 0; }
void rook_score_white(int) {}
void rook_score_black(int) {}
