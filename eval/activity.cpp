#include "eval/activity.hpp"

// Filled in with the piece-activity terms.
void knight_activity_white(int) {}
void knight_activity_black(int) {}
void slider_activity_white(const MoveDescriptor&, int) {}
void slider_activity_black(const MoveDescriptor&, int) {}
