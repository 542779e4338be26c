#include "shell/front_end.hpp"

#include "console/reports.hpp"
#include "console/suite_runner.hpp"
#include "search/front_end.hpp"
#include "shell/command_loop.hpp"
#include "shell/move_report.hpp"
#include "shell/time_control.hpp"

void install_engine_front_end() {
    front_end = FrontEnd{
        .now_centiseconds = now_centiseconds,
        .compute_move_budget = compute_move_budget,
        .time_checks_active = time_checks_active,
        .depth_cap = depth_cap,
        .budget_share = budget_share,
        .past_hard_limit = past_hard_limit,
        .root_time_check = root_time_check,
        .checkpoint_time_check = checkpoint_time_check,
        .checkpoint_spacing = checkpoint_spacing,
        .waiting_input_verdict = waiting_input_verdict,
        .analysing = [] { return shell.analyze_flag != 0; },
        .reset_think_reports = reset_think_reports,
        .print_depth_header = print_depth_header,
        .root_report = root_report,
        .report_internal_error = report_internal_error,
        .report_table_error = report_table_error,
        .end_of_move_report = end_of_move_report,
        .print_move = print_move,
        .solution_reached = solution_reached,
    };
}
