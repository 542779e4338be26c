#include "console/test_positions.hpp"

// The table and the menu come with the console work.
std::span<const BuiltinPosition> positions_menu_table() { return {}; }
const char* main_menu_position(char) { return nullptr; }
void load_test_position(std::string_view) {}
void position_loaded_message() {}
void positions_menu() {}
