#pragma once
// The modern search, chosen by search_style 1: iterative deepening with aspiration windows
// over a principal-variation alpha-beta in negamax form. The table stores bounds and cuts
// with them; null moves (held back where passing is unsound), late-move reductions, check
// extensions and mate-distance pruning shape the tree; a quiescence search of captures and
// promotions, ordered and pruned by the exchange evaluation, ends every line; the table
// move, killers, counter moves and history order the moves.
//
// It plays by the board's rules and draws and scores by the evaluation as it stands; the
// think driver hands it the root list and reads its result from the fields the classic
// search leaves: the best root move, its score from White's side and the main line in
// ply 0's entries, the nodes, and the reached depth. Clock, input and reports reach it
// through the same driver questions and front-end calls.

// One think's iterations from depth 1 up to `max_depth`, or until the clock, the input, a
// mate or a single reply ends them. The root list (legal moves) is set up.
void modern_deepen(int max_depth);

// A variant whose rules make passing unsound as a null move: where zugzwang is the rule
// rather than the exception.
bool null_move_unsound_in_variant();
