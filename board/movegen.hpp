#pragma once
// The generator: one walk over a side's pieces that records the cheapest attacker of
// every square and the attacks on the enemy royal piece (attack pass), and also writes
// the side's pseudo-legal moves into the ply's list (move pass).

#include "board/position.hpp"

#include <array>
#include <cstdint>

inline constexpr std::int8_t ATTACK_PASS = 1;
inline constexpr std::int8_t MOVE_PASS = 2;

// The attacks on the royal piece found by the last attack pass. A step is the board
// step from the attacker towards the royal square.
struct CheckRecord {
    std::int8_t check_step = 0;
    std::int8_t checker_square = 0;
    std::int8_t check_royal_square = 0;
    std::int8_t second_check_step = 0;
    // Whether the checker slides along its step, so that the square behind the royal
    // piece on that line stays attacked.
    std::int8_t check_slides = 0;
    std::int8_t second_check_slides = 0;
};

struct Generator {
    std::int8_t generation_mode = MOVE_PASS;
    std::int8_t king_capture_found = 0;
    std::int8_t filter_moves = 0;
    // Forces every under-promotion into the list: the root list of a game move and the
    // move counter need all four choices, the search only needs them when it stands worse.
    std::int8_t every_promotion = 0;
    std::uint32_t dropped_quiet_moves = 0;
    CheckRecord check;
};
extern Generator generator;

// The 2x2 cell of each square in the grid game, 1..16; 0 off the board.
extern const std::array<std::int8_t, 120> grid_cell;

// One pass for `side_to_move` at `ply` in `generator.generation_mode`.
void generate_moves();
// The walk of one non-pawn piece (also the royal piece) from a square.
void generate_piece_moves(const MoveDescriptor& descriptor, int from);
// 0, 2, 3, 4, 5, 20 or 50: how forcing a candidate move looks before it is made.
int prescore_move(int from, int to);
// Whether the move, on the board before it, attacks the enemy royal piece from its
// destination (the check rule of the pre-score).
bool gives_check(int from, int to);

// The squares of one castling (a CastleRight) in the game's castling homes: the royal
// piece goes two squares towards its rook and the rook to the square it passed over; in
// Fischer random they end on the g- and f-file (short) or the c- and d-file (long).
// king_from or rook_from is 0 when the right has no home.
struct CastlingPath { int king_from = 0, king_to = 0, rook_from = 0, rook_to = 0; };
CastlingPath castling_path(int right);
// The right a move of the royal piece castles by, or -1: in Fischer random castling is
// written as the royal piece taking its own rook, otherwise as its two-square step.
int castling_right_of(int from, int to, int side);

// The same for a royal move written as its step to the castling square (Fischer random).
int castling_right_of_king_move(int from, int to, int side);
// The to-entry a castling has in the move lists.
int castling_list_entry(int right);

// Clears the check record before an attack pass.
void clear_check_record();

// Whether a piece cannot move (nor attack) under the pawn-freeze rules.
bool frozen_piece(int square);
