#pragma once
// What the search reports while it thinks: the new-best-move line (under the protocol
// the thinking line), the depth header of every iteration, the score text and the
// search's internal errors.

#include "base/trace.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

struct ReportState {
    std::int32_t screen_info = 1;       // 1 the workbench's information on screen, 0 protocol output
    std::int8_t suite_mode = 0;         // a test suite runs
    std::int32_t internal_errors_reported = 0;  // in this think
    // The search line: with node_prefix each line starts with the node count and every
    // ninth one is printed in full; otherwise a ply whose move is the one printed last for
    // it shows as eight blanks, so the eye finds what changed. Kept between searches.
    std::int32_t node_prefix = 0;
    std::int8_t line_counter = 0;
    std::array<std::int8_t, ply_count> last_printed_from{};
    std::array<std::int8_t, ply_count> last_printed_to{};
};
extern ReportState report_state;

// Clears what one think reports afresh: the internal-error report.
void reset_think_reports();

// The root has a new best move: the line of it (the think driver's new_best_root_move has
// noted it first).
void root_report();

// The header of each iteration: the game trace, and on screen as the switches ask.
void print_depth_header();

// " mate in %d" for a score beyond +-29900, else " score: %d".
void print_score_text(std::int32_t score);

// Whether the game trace records this think: inside the command loop, outside the probe
// and outside endless play.
bool game_trace_wanted();

// The root score as the engine sees it: negated when the engine plays Black.
std::int32_t engine_view_score(std::int32_t score);

// The console's board: castling rights, en passant, side to move, the eight ranks with
// the piece letters (Black in lower case, "*" on an empty dark square). Nothing under the
// protocol.
void show_board();

// The game position for the `board` command: the eight ranks with their numbers, the
// piece letters (Black in lower case, "." on an empty square), the file letters below,
// and whose move it is. Under the protocol the lines go as comments.
void show_position();

// "\n12345678901234567890123456789012345678901234567890".
void print_ruler();

// "\n\n Press any key to continue...\n", then one key: a single key without echo at a
// terminal, a line when standard input is a pipe or a file. The end of input ends the
// process as the command loop does.
void wait_key();

// "\n%8.2f sec.   " with the seconds since the clock reference, to the game trace or to
// the search trace file.
void stamp_game_trace();
void stamp_search_trace();

// The line of moves from the root to the current ply, as the search examines it.
void print_search_line();

// The search trace file "velmora.trc" (base/trace): created anew by a suite run that asks
// for a trace, kept open afterwards. The table's trace lines go to the same file. False
// when it cannot be created; nothing is traced then.
bool open_search_trace();
// Closes it (a run ends it only by creating it anew; the tests close it).
void close_search_trace();

// An internal error of the search: reported once per think, the node is discarded and
// the search goes on. At the console the line of moves is shown and a key awaited, so the
// fault can be read before the search moves on; nothing waits under the protocol.
void report_internal_error(const char* what, int value);

// The table's self-test found a slot that does not read back as written: the line, and at
// a terminal a pause.
void report_table_error(const char* text);
