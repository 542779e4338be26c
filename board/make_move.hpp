#pragma once
// Making a move writes the next ply's record, keys and material from the parent's, so
// that unmaking only puts the pieces back.

// Makes the move at `move_index[parent]` of ply `parent` into ply parent + 1; the mover is
// `side_to_move`. The caller raises `ply` before and switches `side_to_move` after.
void make_move(int parent);

// Takes back the move of ply `parent` once `ply` is back at parent and `side_to_move` is
// the mover again.
void unmake_move(int parent);
