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
    // The clock and the move budget; elapsed times are centiseconds since the think began.
    std::int64_t (*clock_cs)() = nullptr;
    bool (*start_move_budget)() = nullptr;             // true when a time budget applies to the think
    bool (*clock_in_use)() = nullptr;                  // whether the search reads the clock at all
    std::int32_t (*interface_depth_cap)() = nullptr;   // 0 when the interface set none
    std::int64_t (*budget_used_percent)(std::int64_t elapsed_cs) = nullptr;
    bool (*hard_limit_passed)(std::int64_t elapsed_cs) = nullptr;
    bool (*stop_before_root_move)(std::int64_t elapsed_cs, bool before_first_root_move) = nullptr;
    bool (*abandon_root_move)(std::int64_t elapsed_cs) = nullptr;  // at a node checkpoint
    double (*nodes_between_clock_readings)() = nullptr;

    // The input.
    WaitingInput (*input_verdict)() = nullptr;
    bool (*analysing)() = nullptr;                     // an analysis runs: no clock, no early cuts
    // A think started while this is true is a ponder: the engine thinks on the position
    // after the reply it expects, on the opponent's time. It runs with no clock and no
    // early cut for time, ended only by its depth cap (reached, it waits like an analysis
    // at its cap, hearing its input) or by its input. When the expected move arrives the
    // input verdict calls ponder_hit(), which makes it a timed think of the engine's own;
    // a verdict of abandon is a miss. Otherwise it searches as a normal think does (the
    // same cuts and settings, not an analysis's), so that a hit plays what a normal think
    // would have. nullptr or false: a normal think.
    bool (*pondering)() = nullptr;

    // The reports: what the search tells as it goes.
    void (*think_started)() = nullptr;
    void (*iteration_started)() = nullptr;             // s.depth holds its depth
    void (*new_best_move)() = nullptr;                 // the root's, noted in root_notes
    void (*internal_error)(const char* what, int value) = nullptr;  // the node is discarded
    void (*table_error)(const char* text) = nullptr;   // the table's self-test failed
    void (*think_ended)() = nullptr;                   // every think that is not abandoned
    // A move of `side` inside a report (`game_move` 0) or as the engine's move (1).
    void (*show_move)(int from, int to, int side, int game_move) = nullptr;
    bool (*test_move_found)() = nullptr;               // a suite position may be left now
};
extern FrontEnd front_end;
