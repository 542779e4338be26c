/*
 * Gives each move a fixed time, ignoring the clocks; compute_move_budget must run first, as the
 * checks read its budget.
 */
#include "shell/time_check_stub.hpp"
#include "shell/time_control.hpp"
bool compute_move_budget() { time_control.move_budget = time_control.seconds_per_move; return time_control.move_budget > 0; }
// Centiseconds over seconds already give percent: 450 / (9 + 1) is 45; the 1 keeps a zero budget
// from dividing by zero.
std::int64_t budget_share(std::int64_t elapsed_cs) { return elapsed_cs / (time_control.move_budget + 1); }
bool root_time_check(std::int64_t elapsed_cs, bool) { return budget_share(elapsed_cs) > 90; }
bool past_hard_limit(std::int64_t elapsed_cs) { return elapsed_cs > 100 * time_control.move_budget; }
double checkpoint_spacing() { return 10000; }
void charge_engine_clock() {}
std::int32_t depth_cap() { return time_control.depth_limit; }
void command_level_text(std::string_view) {}
void run_speed_test() {}
double speed_test_seconds() { return 0.37; }
