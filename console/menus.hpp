#pragma once
// The console workbench's menus, opened by `help`: the main menu with the level, the
// search and evaluation settings and a move for the current test position, the level
// menu and the special options.

// Runs until the user answers "!"; "1" ends the program.
void main_menu();

// Key 0 of the main menu: seconds per move, a game in x minutes, y moves in x minutes,
// a fixed depth or a mate in x moves.
void level_menu();

// Key 4 of the main menu, until X: board letters, queen and knight values, the half-move
// clock, the draw score, and the session's statistics.
void special_options_menu();
