#pragma once
// The start-up order, the banner and the shutdown.

inline constexpr const char* version_text = "5.00 - KT";
inline constexpr const char* build_date_text = "26-02-2012";

// Prepares the engine, runs the command loop and returns the exit status:
// 1 when standard input ends, 0 after `exit` or `quit`.
int run_engine();

void print_banner();
