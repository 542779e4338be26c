/*
 * Connects the search to the shell by filling one global table with the clock, time budget, input
 * and report functions. The two lambdas read shell and ponder_state when called, so later changes
 * count without a new install.
 */
#include "shell/front_end.hpp"

#include "console/reports.hpp"
#include "console/suite_runner.hpp"
#include "search/front_end.hpp"
#include "shell/command_loop.hpp"
#include "shell/move_report.hpp"
#include "shell/time_control.hpp"

void install_engine_front_end() {
    // The whole table is replaced, so a member not named here gets its default; C++ wants the
    // names in declaration order.
    front_end = FrontEnd{
        .clock_cs = now_centiseconds,
        .start_move_budget = compute_move_budget,
        .clock_in_use = time_checks_active,
        .interface_depth_cap = depth_cap,
        .budget_used_percent = budget_share,
        .hard_limit_passed = past_hard_limit,
        .stop_before_root_move = root_time_check,
        .abandon_root_move = checkpoint_time_check,
        .nodes_between_clock_readings = checkpoint_spacing,
        .input_verdict = waiting_input_verdict,
        .analysing = [] { return shell.analyze_flag != 0; },
        .pondering = [] { return ponder_state.running && !ponder_state.hit; },
        .think_started = reset_think_reports,
        .iteration_started = print_depth_header,
        .new_best_move = root_report,
        .internal_error = report_internal_error,
        .table_error = report_table_error,
        .think_ended = end_of_move_report,
        .show_move = print_move,
        .test_move_found = solution_reached,
    };
}
