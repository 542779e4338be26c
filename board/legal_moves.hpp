#pragma once

#include <cstdint>
// A node's moves as the search prepares them, and the legal subset for the game's root
// list and for counting.

// The attack pass of the side not to move: its summary and the check record of the
// position (whether the side to move is in check, and by what).
void opponent_attack_pass();

// The opponent's attack pass (filling the check record), the evasion marks, and the
// move pass of `side_to_move` at `ply`; the list is left unclosed and pseudo-legal.
void generate_node_moves();

// Whether the move at `index` of the current ply leaves the mover's royal piece safe;
// valid right after generate_node_moves, whose summaries it reads.
bool move_is_legal(int index);

// Makes the move at `index` of the current ply into the next ply and gives the move to
// the other side; a move that leaves the mover's royal piece attacked is taken back at
// once and false returned.
bool enter_move(int index);
// Takes back the move entered last.
void leave_move();

// The number of legal move paths `depth` plies long from the current position, every
// promotion choice counted when `generator.every_promotion` is set.
std::uint64_t count_legal_paths(int depth);

// The current ply's legal moves, every promotion choice included, closed by end_of_moves.
// Returns their number.
int generate_legal_moves();
