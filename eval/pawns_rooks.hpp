#pragma once
// One pawn's structure score and one rook's file score. The frame fills the pawn file
// counts and the passed-pawn base (eval_acc) before the pawns are scored.

#include <array>
#include <cstdint>

// One character per square for every pawn scored: 'F' passed, 'I' isolated, 'R' weak,
// 'N' otherwise; the rook evaluator reads them.
struct PawnMarks {
    std::array<char, 120> mark{};
};
extern PawnMarks pawn_marks;

// The pawn's score with White's sign (the Black form's value is already negated).
std::int32_t pawn_score_white(int square, int rank, int file);
std::int32_t pawn_score_black(int square, int rank, int file);
// Every pawn of both sides, White's in list order first, with White's sign; writes the
// marks of every pawn. The structure terms and the marks come from the pawn table when it
// holds the placement; the afresh form scores every term and leaves the table alone.
// Both read the pawn file counts, which the frame fills first.
std::int64_t pawn_pass_sum();
std::int64_t pawn_pass_sum_afresh();
// Add (White) to or subtract (Black) from eval_acc.rook_sum. They read the marks, so every
// pawn of the position must have been scored first.
void rook_score_white(int square);
void rook_score_black(int square);
