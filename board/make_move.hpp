#pragma once
// Making a move writes the next ply's record, keys and material from the parent's, so
// that unmaking only puts the pieces back.

// Makes the move at `move_index[parent]` of ply `parent` into ply parent + 1; the mover is
// `side_to_move`. The caller raises `ply` before and switches `side_to_move` after.
void make_move(int parent);

// Takes back the move of ply `parent` once `ply` is back at parent and `side_to_move` is
// the mover again.
void unmake_move(int parent);

// Passes the turn without moving: ply parent + 1 gets the parent's record with the side
// to move's key flipped, no en-passant square and a fresh half-move count, so that no
// repetition is looked for across the pass. The caller raises `ply` before and switches
// `side_to_move` after, as for a move; unmake_null_move(parent) takes it back.
void make_null_move(int parent);
void unmake_null_move(int parent);
