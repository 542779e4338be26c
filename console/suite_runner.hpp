#pragma once
// The test-suite runner: a file of test positions ("epd" lines with a solution, or SAN
// `bm`/`am` operations), a move computed for each, the marks, the summary.

#include <array>
#include <cstdint>

inline constexpr int suite_capacity = 50;  // positions of one file that a run considers

// How the think's best move answers the loaded position's solution.
enum class Verdict { none, right, wrong };

struct SuiteRun {
    std::array<char, suite_capacity + 1> result{};  // one mark per position: '+', '-', '?', '.'
    std::int32_t positions_read = 0;
    std::int32_t solved = 0;
    std::int32_t wrong = 0;
    std::int32_t without_solution = 0;
    double score_sum = 0;
    std::int32_t builtin_suite = 0;      // 0: chosen by a short name, whose marks are written
    std::int32_t pause = 0;
    std::int32_t exit_on_solution = 0;   // the think stops once the right move is found
    Verdict last_verdict = Verdict::none;  // of the last think, as the end-of-move report gave it
};
extern SuiteRun suite_run;

// The best move of the think (`best_from`/`best_to` of ply 0, promotions decoded) against
// the solution of the position loaded last: for "!" right when equal, for "?" right when
// different; none when the position has no solution or the protocol is on.
Verdict judge_best_move();

// The end-of-move report's verdict: judged once, printed ("\nRight move, VELMORA!\n" or
// "\nWrong, VELMORA...  The right move is ..."), written to the search trace, and kept in
// `suite_run.last_verdict` for the runner's marks and counts.
void report_verdict();

// Option 5 of the main menu.
void suite_runner();

// The exchange evaluation of every occupied square (magic_number 44).
void exchange_test();
