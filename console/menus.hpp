#pragma once
// The console workbench's menus, opened by `help`: the main menu with the level, the
// search and evaluation settings and a move for the current test position, the level
// menu and the special options.

// Runs until the user answers "!"; "1" ends the program.
void main_menu();

// The Quit line of the menus that have one, and what its key does: says so, then ends
// the program with status 0.
inline constexpr const char* quit_menu_line = "\n 1  Quit (ends the program)";
[[noreturn]] void quit_from_menu();

// Key 0 of the main menu: seconds per move, a game in x minutes, y moves in x minutes,
// a fixed depth or a mate in x moves. Any other answer (X among them) keeps the level.
void level_menu();

// Key 4 of the main menu, until X: board letters, queen and knight values, the half-move
// clock, the draw score, and the session's statistics.
void special_options_menu();
