#pragma once
// The start-up order, the banner and the shutdown.

inline constexpr const char* version_text = "5.00 - KT";
inline constexpr const char* build_date_text = "26-02-2012";

// Prepares the engine, runs the command loop (the UCI loop when the first line is `uci`)
// and returns the exit status: 1 when standard input ends, 0 after `exit` or `quit`.
int run_engine();

// What follows the command loop: with status 1 (input ended) the last game's time line
// and a fresh header go to the log, then the files are closed. Returns the status.
int shut_down(int status);
// The same, then the process ends with that status: for "Quit" in a menu and the end of
// input met outside the command loop.
[[noreturn]] void exit_engine(int status);

// Everything before the command loop: streams, settings, rules, game log, first game, banner.
void start_up();

// Installs the piece values of the settings into both value tables; a value outside
// 0..2000 keeps the table's built-in one.
void install_piece_values();

void print_banner();
