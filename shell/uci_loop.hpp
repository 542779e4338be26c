#pragma once
// The UCI command loop: once the first line was `uci`, the engine reads UCI commands only
// and prints UCI lines only.

// Runs until `quit` (returns 0) or the end of standard input (returns 1).
int run_uci_loop();

// One line as the loop acts on it (for a test); false once it asked to quit.
bool run_uci_line(const char* line);
