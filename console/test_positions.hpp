#pragma once
// The workbench's built-in test positions: the positions menu, the main menu's extra
// keys, and loading a position for a later "compute a move".

#include <span>
#include <string_view>

struct BuiltinPosition {
    char key;
    const char* menu_text;  // the positions menu's line after the key; nullptr for the main menu's keys
    const char* text;       // the position text, with its solution where it has one
};

// The positions menu's positions, in menu order (key E, a typed position, has no text).
std::span<const BuiltinPosition> positions_menu_table();
// The position the main menu loads by `key` (upper case); nullptr when the key has none.
const char* main_menu_position(char key);

// Loads a position text as both menus do: the reader, the board, the loaded message.
// A text the reader refuses is reported and the previous position stays.
void load_test_position(std::string_view text);

// "\nposition loaded.\n", how to analyse it, and the pause.
void position_loaded_message();

// Option 3 of the main menu, until X; 1 ends the program.
void positions_menu();
