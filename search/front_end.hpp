#pragma once
// The one seam through which the search reaches the outside: the clock and the move
// budget, what the input asks of a think, and every report. The front end that runs the
// engine (the xboard loop and the workbench, a tool, a test) fills it before the first
// think; the search calls nothing else above it.

#include <cstdint>

// What the lines that arrived during a think ask of it: play the best move found so far,
// or end the think at once without a move.
enum class WaitingInput { none, play_now, abandon };

struct FrontEnd {
    // The clock, in centiseconds; elapsed times count from the start of the think.
    std::int64_t (*now_centiseconds)() = nullptr;
    bool (*compute_move_budget)() = nullptr;   // true when a time budget applies to this think
    bool (*time_checks_active)() = nullptr;    // whether the search reads the clock at all
    std::int32_t (*depth_cap)() = nullptr;     // an interface's depth limit, 0 when none
    std::int64_t (*budget_share)(std::int64_t elapsed_cs) = nullptr;  // percent of the budget used
    bool (*past_hard_limit)(std::int64_t elapsed_cs) = nullptr;
    bool (*root_time_check)(std::int64_t elapsed_cs, bool before_first_root_move) = nullptr;
    bool (*checkpoint_time_check)(std::int64_t elapsed_cs) = nullptr;
    double (*checkpoint_spacing)() = nullptr;  // nodes between two clock readings

    // The input.
    WaitingInput (*waiting_input_verdict)() = nullptr;
    bool (*analysing)() = nullptr;             // an analysis runs: no clock, no early cuts

    // The reports.
    void (*reset_think_reports)() = nullptr;   // at the start of every think
    void (*print_depth_header)() = nullptr;    // at the start of every iteration
    void (*root_report)() = nullptr;           // the root has a new best move
    void (*report_internal_error)(const char* what, int value) = nullptr;
    void (*report_table_error)(const char* text) = nullptr;  // the table's self-test failed
    void (*end_of_move_report)() = nullptr;    // at the end of every think that is not abandoned
    // A move of `side` inside a report (`game_move` 0) or as the engine's move (1).
    void (*print_move)(int from, int to, int side, int game_move) = nullptr;
    bool (*solution_reached)() = nullptr;      // a test position's move is found: leave it
};
extern FrontEnd front_end;
