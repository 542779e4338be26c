/*
 * Declares time checks where compute_move_budget sets the budget against which budget_share,
 * root_time_check and past_hard_limit then measure elapsed centiseconds.
 */
#pragma once
#include <cstdint>
#include <string_view>
bool compute_move_budget();
std::int64_t budget_share(std::int64_t elapsed_cs);
bool root_time_check(std::int64_t elapsed_cs, bool before_first_root_move);
bool past_hard_limit(std::int64_t elapsed_cs);
double checkpoint_spacing();
void charge_engine_clock();
std::int32_t depth_cap();
void command_level_text(std::string_view arguments);
void run_speed_test();
double speed_test_seconds();
