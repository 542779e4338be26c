/*
 * Prints what the search reports while it thinks, to standard output and, when they are wanted, to
 * the game trace and the search trace file. root_report and print_depth_header read the search,
 * clock and switch state and change none of it. print_search_line does keep a memory in
 * report_state, since it blanks the plies that have not changed since the line before. Internal
 * errors go through a per-think counter that reset_think_reports clears, so the first one prints
 * and the rest are only counted.
 */
#include "console/reports.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "base/switches.hpp"
#include "base/trace.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/suite_runner.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/move_report.hpp"
#include "shell/settings.hpp"
#include "shell/terminal.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

ReportState report_state;

namespace {

const SearchState& s = search_state;

// A relative name, so the file lands in the working directory of the process.
inline constexpr const char* search_trace_name = "velmora.trc";

// The division is done in double to keep the hundredths: 1234 centiseconds give 12.34.
double seconds_since_reference() { return static_cast<double>(now_centiseconds() - clocks.clock_reference_cs) / 100; }

// Returned by value, so the text needs no shared buffer. The usual stamp takes 17 characters
// (newline, eight for the number, eight for the unit and blanks), which leaves room for longer
// times; snprintf cuts anything beyond 31.
struct StampText { std::array<char, 32> text{}; };
StampText stamp_text() {
    StampText stamp;
    std::snprintf(stamp.text.data(), stamp.text.size(), "\n%8.2f sec.   ", seconds_since_reference());
    return stamp;
}

// root_report and print_depth_header write straight to search_trace.file once this is true, so a
// non-null result has to mean that the file is open.
bool search_trace_wanted() { return active_search_trace() != nullptr; }

// One ply of the search line: the piece, the from-square, "-" or "x", the to-square and
// the mark (promotion letter; else " " for the ply's best move so far and "s" for one
// still under test, "+" and "$" when it gives check).
void print_line_move(int ply) {
    const MoveLists& lists = move_lists;
    const int index = lists.move_index[ply];
    const int from = lists.move_from[ply][index];
    const int to = lists.move_to[ply][index];
    const int piece = lists.moved_piece[ply];
    const bool decorate = shell.protocol_flag == 0;
    // The remainder keeps the index between 0 and 8, and abs drops the colour, so both sides print
    // the same letter.
    if (decorate) std::putchar(rules.piece_letter[static_cast<std::size_t>(std::abs(piece) % 9)]);
    std::fputs(square_text(from).text.data(), stdout);
    if (decorate) std::putchar(lists.captured_piece[ply] == EMPTY ? '-' : 'x');
    char mark;
    // For a promotion the list holds a code instead of a square. The square is worked out from the
    // from-square and the colour, and the mark becomes the piece letter, so a check given by
    // promoting is not shown.
    if (is_promotion_code(to)) {
        std::fputs(square_text(destination(from, to, piece > 0 ? WHITE : BLACK)).text.data(), stdout);
        mark = rules.piece_letter[static_cast<std::size_t>(promotion_slot(to))];
    } else {
        std::fputs(square_text(to).text.data(), stdout);
        const bool best = s.best_from[ply] == from && s.best_to[ply] == to;
        // The check flag belongs to the position after the move, hence ply + 1; the bound keeps
        // the last ply from reading past the array.
        const bool check = ply + 1 < ply_count && s.in_check[ply + 1] != 0;
        mark = best ? (check ? '+' : ' ') : (check ? '$' : 's');
    }
    std::printf("%c ", mark);
}

// Internal errors wait for a key only at the console: an interface gets no such prompt.
bool console_pauses() { return shell.protocol_flag == 0; }

// Two royal values come off the material sum, one for each side's king, so that only the other
// material counts. The integer division drops the remainder, and the cap holds the phase at
// max_phase when there is more material than the scale covers.
int root_phase() {
    const int both = position.material_white[0] + position.material_black[0] - 2 * royal_value;
    return std::min(both / phase_divisor, max_phase);
}

}  // namespace

bool game_trace_wanted() {
    return shell.in_loop_flag != 0 && think_flags.probe_marker == 0 && shell.force_flag != 4;
}

void reset_think_reports() {
    report_state.internal_errors_reported = 0;
}

// With the engine playing Black, a root score of -35 comes out as 35, in the engine's favour.
std::int32_t engine_view_score(std::int32_t score) { return position.engine_side == BLACK ? -score : score; }

// A mate score loses its sign here, so the text gives the distance but not which side mates. The
// distance in plies becomes moves by halving and adding one: a score five below mate_score gives 5
// / 2 + 1 = 3, "mate in 3".
void print_score_text(std::int32_t score) {
    if (score < -mate_bound) score = -score;
    if (score >= mate_bound) std::printf(" mate in %d", (mate_score - score) / 2 + 1);
    else std::printf(" score: %d", score);
}

void report_table_error(const char* text) {
    std::fputs(text, stdout);
    std::fputs("\n", stdout);
    std::fputs("\n Press any key to continue...\n", stdout);
    // Only a person at a terminal can answer; an interface's commands are not eaten.
    if (::isatty(STDIN_FILENO)) {
        InputLine line;
        read_line(line);
    }
}

void report_internal_error(const char* what, int value) {
    // The increment runs on every call, so the field counts all errors of the think while only the
    // first one gets past this line.
    if (report_state.internal_errors_reported++ != 0) return;
    // Under the protocol this error takes the general path below instead: one line, the marker 'F'
    // and no wait.
    if (std::string_view(what) == "find-move-index" && console_pauses()) {
        // The root's new best move is missing from the root list.
        std::fputs("\nLooooooooooop! find-move-index\n\n", stdout);
        print_search_line();
        wait_key();
        stamp_event_marker(1, '!');
        print_search_line();
        std::printf("\n dum-eq-minus-one nodes=%.0f ", static_cast<double>(s.nodes));
        wait_key();
        stamp_event_marker(0, '=');
        return;
    }
    // The first letter of the text picks the kind of error, so a new text beginning with a capital
    // U is treated as an undo error and shows the board at the console.
    const bool undo = what[0] == 'U';
    std::printf("\n %s:%d nodes=%.0f ", what, value, static_cast<double>(s.nodes));
    stamp_event_marker(0, undo ? 'U' : 'F');
    if (console_pauses()) {
        // At the root there is no line of moves to show, so the board stands for it.
        if (undo) show_board();
        else print_search_line();
        wait_key();
    }
}

void root_report() {
    const ReportState& r = report_state;
    const int count = move_lists.move_count[0];
    const int current = move_lists.move_index[0];
    const std::int32_t score = root_notes.report_score;
    const int side = root_side();

    if (game_trace_wanted() || search_trace_wanted()) {
        std::array<char, 64> text{};
        // destination turns a promotion code into the square reached, so the traces name both
        // squares but no promotion piece.
        std::snprintf(text.data(), text.size(), "best move so far: %s%s   score: %d",
                      square_text(s.best_from[0]).text.data(),
                      square_text(destination(s.best_from[0], s.best_to[0], side)).text.data(), score);
        if (game_trace_wanted()) {
            stamp_game_trace();
            trace_game(text.data());
        }
        if (search_trace_wanted()) {
            stamp_search_trace();
            std::fputs(text.data(), search_trace.file);
        }
    }
    if (think_flags.probe_marker == 0 && shell.post_flag != 0) {
        const double nodes = static_cast<double>(s.nodes);
        const std::int64_t centiseconds = now_centiseconds() - clocks.clock_reference_cs;
        const std::int32_t view = engine_view_score(score);
        // An interface gets the thinking line of its protocol; the report follows it as a comment.
        // The line counts the time searched, as the think's last line does, so that its
        // times never go down within one think (the report counts from the clock's start).
        if (r.screen_info != 1 && shell.protocol_flag != 0)
            send_thinking_line(s.depth, view, now_centiseconds() - think_flags.start_time_cs, s.nodes);
        // With screen_info at 1 this prefix and its newline are left out, and the move is appended
        // to whatever line the screen is on.
        if (r.screen_info != 1) std::printf("\n%d %d %lld %.0f ", s.depth, view, static_cast<long long>(centiseconds), nodes);
        print_move(s.best_from[0], s.best_to[0], side, 0);
        std::printf(" %d", view);
        // The index counts from 0, so the first of 30 root moves prints as 1/30.
        std::printf(" %d/%d", current + 1, count);
        if (think_flags.extension_mark > 0) std::printf(" Extended search at move %d! ", think_flags.extension_mark);
        std::printf(" happens= %s", event_markers.text.data());
        std::printf(" mat=%d/10", root_phase());
        print_score_text(score);
        if (r.screen_info == 1) std::fputs(" NBM ", stdout);
        const double seconds = static_cast<double>(centiseconds) / 100;
        std::printf(" n=%.0f time=%.2f", nodes, seconds);
        // Nodes times 100 over centiseconds is nodes per second: 500000 nodes in 250 centiseconds
        // print 200000. The test avoids a division by zero when the first report comes within one
        // centisecond.
        if (centiseconds > 0) std::printf(" N/S=%.0f", nodes * 100 / static_cast<double>(centiseconds));
    }
}

void print_depth_header() {
    if (search_trace_wanted()) {
        stamp_search_trace();
        std::fprintf(search_trace.file, "\nSearch to depth %d", s.depth);
    }
    if (game_trace_wanted()) {
        stamp_game_trace();
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "\nSearch to depth %d", s.depth);
        trace_game(text.data());
    }
    // Placed after the traces, which apply their own conditions above; from here on only the
    // screen is concerned, and a probe prints nothing there.
    if (think_flags.probe_marker != 0) return;
    if (shell.in_loop_flag != 0 && shell.info_flag == 1) std::printf("\n\n Search to depth %d", s.depth);
    else if (report_state.suite_mode == 1) std::printf("\n\n Search to depth %d", s.depth);
    if (report_state.screen_info == 1) {
        std::printf("\n\n Search to depth %d", s.depth);
        std::printf("\n    plus a %d ply extended selektive search", settings.selective_depth);
        if (settings.selektiv_search_dynamic < 80) std::fputs(" (plus dynamic quiet move extension)", stdout);
    }
}

void show_board() {
    if (shell.protocol_flag != 0) return;
    const Position& p = position;
    // The state of the current ply, not of the root: called in the middle of a search, this shows
    // the rights and the en passant square of the position being examined.
    const PlyState& state = p.ply_state(p.ply);
    const auto right = [](std::int8_t on) { return on != 0 ? "+   " : "-   "; };
    std::printf("\n white 0-0 & 0-0-0: %s%s", right(state.castle_white_short), right(state.castle_white_long));
    std::printf("   black 0-0 & 0-0-0: %s%s", right(state.castle_black_short), right(state.castle_black_long));
    std::fputs(" e.p. : ", stdout);
    std::fputs(on_board(state.ep_square) ? square_text(state.ep_square).text.data() : " no", stdout);
    std::fputs(p.side_to_move == WHITE ? "\n     white to move " : "\n     black to move ", stdout);
    for (int rank = 8; rank >= 1; --rank) {
        std::printf("\n%29s", "");
        for (int file = 1; file <= 8; ++file) {
            const int piece = p.board[make_square(file, rank)];
            char c;
            if (piece == EMPTY) {
                c = (file + rank) % 2 == 0 ? '*' : ' ';  // a1 is dark
            } else {
                const int slot = std::abs(piece);
                // The pawn's letter is taken from entry 0, while the other pieces use their own
                // code as the index.
                c = rules.piece_letter[static_cast<std::size_t>(slot == PAWN ? 0 : slot)];
                // The cast to unsigned char is needed because tolower is undefined for negative
                // values other than EOF.
                if (piece < 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            std::printf(" %c", c);
        }
    }
}

// Has no protocol test, unlike show_board, so it prints in both modes.
void show_position() {
    const Position& p = position;
    for (int rank = 8; rank >= 1; --rank) {
        std::printf("\n %d ", rank);
        for (int file = 1; file <= 8; ++file) {
            const int piece = p.board[make_square(file, rank)];
            char c = '.';
            if (piece != EMPTY) {
                const int slot = std::abs(piece);
                c = rules.piece_letter[static_cast<std::size_t>(slot == PAWN ? 0 : slot)];
                if (piece < 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            std::printf(" %c", c);
        }
    }
    std::fputs("\n    a b c d e f g h", stdout);
    std::fputs(p.side_to_move == WHITE ? "\n White to move\n" : "\n Black to move\n", stdout);
}

void print_ruler() { std::fputs("\n12345678901234567890123456789012345678901234567890", stdout); }

void wait_key() {
    std::fputs("\n", stdout);
    std::fputs("\n Press any key to continue...\n", stdout);
    read_single_key();
}

void stamp_game_trace() { trace_game(stamp_text().text.data()); }

void stamp_search_trace() {
    if (search_trace.file != nullptr) std::fputs(stamp_text().text.data(), search_trace.file);
}

void print_search_line() {
    ReportState& r = report_state;
    const Position& p = position;
    std::fputs("\n", stdout);
    if (r.node_prefix == 1) std::printf("%6.0f ", static_cast<double>(s.nodes));
    else if (r.screen_info == 1) std::fputs("\n", stdout);
    // The clamp keeps the loop and the score lookup below inside the per-ply arrays even if an
    // internal error is reported with a ply out of range.
    const int ply = std::clamp<int>(p.ply, 0, max_ply);
    for (int i = 0; i < ply; ++i) {
        const int index = move_lists.move_index[i];
        const std::int8_t from = move_lists.move_from[i][index];
        const std::int8_t to = move_lists.move_to[i][index];
        const bool unchanged = r.last_printed_from[i] == from && r.last_printed_to[i] == to;
        // Three things force a move to be printed: the counter standing at 1, a move that differs
        // from the last one shown at this ply, or the ply being parent_ply.
        if (r.line_counter != 1 && unchanged && i != p.parent_ply) {
            // Eight blanks are as wide as one move at the console: letter, from-square, dash,
            // to-square, mark and a space. The columns of successive lines therefore stay aligned.
            std::fputs("        ", stdout);
        } else {
            print_line_move(i);
        }
        r.last_printed_from[i] = from;
        r.last_printed_to[i] = to;
    }
    // The counter moves only with node_prefix. From 1, where the whole line is printed, it runs
    // through 2 to 9 and falls back to 1 instead of reaching 10, so a full line returns after
    // eight shortened ones.
    if (r.node_prefix == 1 && ++r.line_counter == 10) r.line_counter = 1;
    print_score_text(s.ply_score[ply]);
    if (r.suite_mode == 1 && settings.magic_number != magic_suite_no_ruler) {
        print_ruler();
        std::printf("\n%s", suite_run.result.data());
    }
}

bool open_search_trace() {
    close_search_trace();
    search_trace.file = std::fopen(search_trace_name, "w");
    // Both traces share one FILE pointer, and search_trace owns it. If the open fails, both become
    // null together.
    hash_trace.file = search_trace.file;
    return search_trace.file != nullptr;
}

void close_search_trace() {
    if (search_trace.file == nullptr) return;
    // The borrowed pointer is dropped before the file is closed, so the table's trace cannot write
    // to a closed file; a different file set there is left alone.
    if (hash_trace.file == search_trace.file) hash_trace.file = nullptr;
    std::fclose(search_trace.file);
    search_trace.file = nullptr;
}
