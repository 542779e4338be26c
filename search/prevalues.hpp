#pragma once
// Move ordering: every move of a freshly generated list gets a prevalue, an estimate of
// how promising it is, on White's scale (good White moves large and positive, good Black
// moves large and negative). The search picks the highest prevalue when White is to
// move and the lowest when Black is, and steers its extensions and pruning by them.

#include <array>
#include <cstdint>

// 4 x (distance to the nearest edge file + distance to the nearest edge rank) for every
// board square, 0 off the board: the corners hold 0, b1 4, d1 and e1 12, d4..e5 24.
extern const std::array<std::int32_t, 120> centre_table;

// Writes the prevalue of every move of the ply's list, which the caller has closed with
// end_of_moves, and recounts move_count up to that terminator. Reads the board and both
// attack summaries as the move pass left them, the ply's killers and hash move, the
// parent's current move and the ply's evaluated flag (the list was then generated in
// filter mode and move_score holds the pre-scores). An empty list is left alone.
void assign_prevalues(int ply);
