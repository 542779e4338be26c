/*
 * Hands the whole run to run_engine and returns its result as the exit status.
 */
#include "shell/startup.hpp"

int main() { return run_engine(); }
