#pragma once
// The test-suite runner: a file of test positions ("epd" lines with a solution, or SAN
// `bm`/`am` operations), a move computed for each, the marks, the summary.

#include "board/san.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

inline constexpr int suite_capacity = 50;        // positions of one file that a run considers
inline constexpr int suite_line_capacity = 239;  // characters of one line; a longer one is skipped

// How the think's best move answers the loaded position's solution.
enum class Verdict { none, right, wrong };

// The moves a test line names for its position: to find (any of them is right) and to
// avoid. It belongs to the position whose root keys it holds.
struct SuiteSolution {
    static constexpr int capacity = 8;
    std::array<SanMove, capacity> find{};
    std::int32_t find_count = 0;
    std::array<SanMove, capacity> avoid{};
    std::int32_t avoid_count = 0;
    std::uint32_t key1 = 0;
    std::uint32_t key2 = 0;
    bool valid = false;
};

struct SuiteRun {
    std::array<char, suite_capacity + 1> result{};  // one mark per position: '+', '-', '?', '.'
    std::int32_t positions_read = 0;
    std::int32_t solved = 0;
    std::int32_t wrong = 0;
    std::int32_t without_solution = 0;
    double score_sum = 0;
    double errors_at_start = 0;          // the table's error count when the run began
    std::int32_t builtin_suite = 0;      // 0: chosen by a short name
    std::int32_t pause = 0;
    std::int32_t exit_on_solution = 0;   // the think stops once the right move is found
    std::int32_t print_prevalues = 0;    // the prevalue trace of the search trace file
    std::int64_t start_time_cs = 0;      // centiseconds
    Verdict last_verdict = Verdict::none;  // of the last think, as the end-of-move report gave it
    SuiteSolution solution;              // of the test line loaded last
};
extern SuiteRun suite_run;

// The best move of the think (`best_from`/`best_to` of ply 0, promotions decoded) against
// the solution of the position loaded last: for "!" right when equal, for "?" right when
// different; none when the position has no solution, the game has moved on from it, or
// the protocol is on.
Verdict judge_best_move();

// The end-of-move report's verdict: judged once, printed ("\nRight move, VELMORA!\n" or
// "\nWrong, VELMORA...  The right move is ..."), written to the search trace, and kept in
// `suite_run.last_verdict` for the runner's marks and counts.
void report_verdict();

// Whether a suite run that asked to leave a position at its solution has found it: the
// line names a move to find and the best move so far is one of them.
bool solution_reached();

// Loads one line of a suite file: the engine's position text with its "!" or "?" move,
// or an EPD line (board, side, castling, en passant, then operations such as
// `bm Qg6; id "WAC.001";`) whose `bm` and `am` moves are read as SAN in its position.
// Returns nullptr when the position and its solution were read, else a short reason.
const char* load_suite_line(std::string_view line);

// Option 5 of the main menu.
void suite_runner();

// The heart of a run, after the prompts: the lines of `file` (position `position_number`
// only when above 0; a negative one skips that many positions first), each searched and
// marked; then the summary. Leaves the counts in `suite_run`.
void run_suite_file(std::FILE* file, int position_number);
// Resets the run's marks and counts.
void reset_suite_run();

// The exchange evaluation of every occupied square (magic_number 44).
void exchange_test();
