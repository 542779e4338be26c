#pragma once
// Piece activity of one knight, bishop, rook or queen: moves and safe squares, trapped
// pieces, what its lines hit, and the placement of knights and bishops. The routines
// change the accumulators of the evaluation (eval_acc).

#include "board/attack_sets.hpp"
#include "board/position.hpp"

void knight_activity_white(int square);
void knight_activity_black(int square);
// The same for the orthodox knight's descriptor: its targets from the square's attack set.
void orthodox_knight_activity_white(int square);
void orthodox_knight_activity_black(int square);
// `descriptor` is the bishop, rook or queen descriptor matching the piece.
void slider_activity_white(const MoveDescriptor& descriptor, int square);
void slider_activity_black(const MoveDescriptor& descriptor, int square);
// The same for a piece whose descriptor is the orthodox rook's, bishop's or queen's, as
// `kind` (WalkKind::rook, bishop or queen) tells: its lines are fixed steps, the outcome
// that of the descriptor walk.
void orthodox_slider_activity_white(WalkKind kind, int square);
void orthodox_slider_activity_black(WalkKind kind, int square);
