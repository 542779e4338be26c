#pragma once
// The upward half of the search: the minimax update of a finished node into its parent,
// the cut-off test with its cascading cut and killers, and the back-up step that stores
// the node, unmakes its move and advances the parent past the moves it may prune.

// Carries the current node's values into its parent.
void minimax_update();

// A finished node: its values go to the parent, the cut-off test runs from its ply up
// as long as it refutes, and one more back-up step closes it.
void close_node();

// Stores the node, unmakes its move and advances the parent to its next move; leaves
// `ply` one lower.
void backup_step();

// Takes every move of the current line back without storing or scoring anything, down
// to the root (a search that must stop at once).
void unwind_to_root();

// The move of ply p being searched, as its real destination square.
int destination_of_ply_move(int p);
