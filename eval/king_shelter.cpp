#include "eval/king_shelter.hpp"

// Filled in with the shelter and opening patterns.
std::int32_t king_shelter() { return 0; }
std::int32_t opening_development() { return 0; }
