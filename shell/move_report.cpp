/*
 * Turns what a finished search leaves in search_state into output for the console, the protocol,
 * the game log and the trace. end_of_move_report drives it: it adds the think to think_times, then
 * gives the protocol's thinking line, the move, the draw rules, the console's thinking line and
 * the verdict, in that order. print_move serves twice there, first for the move of the game and
 * then as a plain formatter inside the report. The mover is read from side_to_move, so the report
 * has to run before the best move is played on the board.
 */
#include "shell/move_report.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "base/switches.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/reports.hpp"
#include "console/suite_runner.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/protocol_stream.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

ThinkTimes think_times;

namespace {

const SearchState& s = search_state;

bool self_play() { return shell.both_sides(); }

// A blank stands for "no promotion", so the console's move line ends in one extra character either
// way; move_word turns that blank into the terminator.
char trailing_mark(int to) {
    if (!is_promotion_code(to)) return ' ';
    return rules.piece_letter[static_cast<std::size_t>(promotion_slot(to))];
}

// A move as the move line writes it under the protocol: the two squares and a promotion's letter.
struct MoveWord { std::array<char, 8> text{}; };
// The text is four characters, or five with a promotion's letter, and the rest of the array is
// zero, so it can be printed as a C string. The side is needed because destination works out the
// real target square from it.
MoveWord move_word(int from, int to, int side) {
    const SquareText a = square_text(from), b = square_text(destination(from, to, side));
    MoveWord word;
    word.text = {a.text[0], a.text[1], b.text[0], b.text[1], trailing_mark(to), '\0', '\0', '\0'};
    if (word.text[4] == ' ') word.text[4] = '\0';
    return word;
}

void log_square(int square) { log_to_game(square_text(square).text.data()); }

// A count as the reports print it, with %.0f.
double shown(std::int64_t count) { return static_cast<double>(count); }

void print_statistics() {
    const SearchCounters& c = search_counters;
    std::printf("\nnodes: %8.0f;  ", shown(s.nodes));
    std::printf("     of these pseudomoves: %8.0f", shown(c.pseudo_moves));
    std::printf("\nnodes at last ply: %8.0f", shown(c.last_ply_nodes));
    std::printf("       cut-off's: %8.0f;  ", shown(c.cut_offs));
    // With no cut-offs the divisor becomes 1, so the ratio printed is simply the node count and
    // nothing is divided by zero.
    const double cuts = c.cut_offs == 0 ? 1 : shown(c.cut_offs);
    std::printf("\n %8.1f nodes/cut-off.", shown(s.nodes) / cuts);
    std::printf("   repeat:%5.0f", static_cast<double>(eval_state.repeat_count));
    if (hash_counters.error > 0) std::printf("\n %8.0f errors...", shown(hash_counters.error));
}

// The prefix before each diagnostic line: depth, engine-view score, 0 and 5, a blank, and
// the blank or " (" that ends it.
void diagnostic_prefix(std::int32_t view, const char* end) {
    // The newline comes first, so each prefix also ends the diagnostic line before it.
    std::printf("\n%d  %d  %.0f  %d  %s%s", think_result.reached_depth, view, 0.0, 5, " ", end);
}

// Only prints: every number comes from counters the search has already filled. The lines share the
// prefix with the engine-view score, and the block closes with an info line whose " pv" is
// completed by mainline_report.
void print_diagnostic_block(std::int32_t view, std::int64_t think_time_cs) {
    const TimeControl& tc = time_control;
    const SearchCounters& c = search_counters;
    const HashCounters& h = hash_counters;
    const Position& p = position;
    diagnostic_prefix(view, " ");
    if (event_markers.text[0] != '.') std::fputs(" OBS OBS OBS OBS: ", stdout);
    std::printf("( happens= %s", event_markers.text.data());
    std::printf("   PC-speedfactor (ca. 500 on authors PC in 2008): %d ", speed_test.speed_factor);
    diagnostic_prefix(view, " ");
    std::printf("(seconds_per_move %d * %d %d %d %d final secprmove %d - max_time=%d time_left=%.0f moves_left=%d "
                "bm=%d wm=%d 2k=%d sm=%d ml=%d)",
                tc.seconds_per_move_cs / 100, tc.budget_before_scaling_s, tc.budget_after_scaling_s, tc.base_budget_s, tc.limit_s,
                tc.move_budget_s, tc.own_clock_cs, tc.remaining_seconds, tc.divisor, p.material_white[0],
                p.material_black[0], 2 * royal_value, game.full_material, tc.phase * 1000 + tc.divisor);
    diagnostic_prefix(view, " ");
    std::printf("(nodes=%.0f LMR=%.0f Extension full=%.0f sel=%.0f fsp-1=%.0f nullmoves=%.0f nodes in nulllines=%.0f",
                shown(s.nodes), shown(c.lmr), shown(c.extension_full), shown(c.sel), shown(c.fsp_minus_1),
                shown(c.null_moves), shown(c.null_line_nodes));
    diagnostic_prefix(view, " ");
    std::printf("(hash-diff???: read-ok minus pre-va-hit minus - cut-off=%.0f NoHashHit=%.0f", shown(h.cut_off),
                shown(h.no_hash_hit));
    diagnostic_prefix(view, " (");
    // Entry 0 is left out; the loop reads entries 1 to 16, so nodes_per_ply must hold at least 17.
    for (std::size_t i = 1; i <= 16; ++i) std::printf(" %d:%.0f", static_cast<int>(i), shown(c.nodes_per_ply[i]));
    diagnostic_prefix(view, " ");
    std::printf("(hash: write=%.0f nowrite=%.0f pre-va=%.0f pre-va-hit=%.0f", shown(h.write), shown(h.nowrite),
                shown(h.pre_va), shown(h.pre_va_hit));
    diagnostic_prefix(view, " ");
    std::printf("(hash: error=%.0f nofinal(cut-off!)=%.0f read=%.0f read_ok=%.0f "
                "read_ok_final(same position met again)=%.0f",
                shown(h.error), shown(h.cut_off), shown(h.read), shown(h.read_ok), shown(h.read_ok_final));
    diagnostic_prefix(view, " ");
    const auto slots = static_cast<double>(hash_table.hash_maxindex);
    std::printf("(hash-elementer: max=%d used=%.0f used-pct=%.1f - VERSION %s Date %s",
                static_cast<int>(hash_table.hash_maxindex), shown(h.used), shown(h.used) * 100 / slots, version_text,
                build_date_text);
    diagnostic_prefix(view, " ");
    std::printf("(score previous move: %d  searched to %d/%d", root_notes.score_previous_move,
                think_result.reached_depth, think_result.max_depth);
    if (think_flags.extension_mark > 0) std::printf(" Extended the search at move %d!", think_flags.extension_mark);
    std::printf("\ninfo depth %d score cp %d time %lld nodes %.0f", think_result.reached_depth, view,
                static_cast<long long>(think_time_cs), shown(s.nodes));
    // The factor 100 turns centiseconds into seconds: 50000 nodes in 200 centiseconds give 25000
    // per second. A think too short to measure prints no rate, which avoids a division by zero.
    if (think_time_cs > 0) std::printf(" nps %.0f", shown(s.nodes) * 100 / static_cast<double>(think_time_cs));
    std::fputs(" pv", stdout);
    mainline_report();
}

}  // namespace

void print_move(int from, int to, int side, int game_move) {
    const Position& p = position;
    // `to` may be a code, such as a promotion, and not a plain square; board lookups and printed
    // squares therefore use real_to, while trailing_mark still needs the raw `to`.
    const int real_to = destination(from, to, side);
    const bool own_move = p.engine_side == p.side_to_move;
    // A resignation takes the move's place.
    if (game_move == 1 && !self_play() && own_move && shell.analyze_flag == 0 && resign_or_offer_draw()) return;
    // In analysis only a newline comes before the move, so the line lacks the "move " an interface
    // would act on.
    if (game_move == 1 && !self_play() && own_move) {
        std::fputs(shell.analyze_flag != 0 ? "\n" : "\nmove ", stdout);
        if (shell.ics_flag != 0) std::printf("tellics whisper kibitz %d%s", p.game_move_counter / 2 + 1, "\nmove ");
    }
    const bool decorate = shell.protocol_flag == 0;
    // Once the move is made the from-square is empty and the piece stands on its target, so the
    // letter is found in either case.
    const int piece = p.board[from] != EMPTY ? p.board[from] : p.board[real_to];
    if (decorate) std::putchar(rules.piece_letter[static_cast<std::size_t>(std::abs(piece) % 9)]);
    std::fputs(square_text(from).text.data(), stdout);
    // Only a move of the game is logged, not the answer to a test position.
    const bool logged = game_move == 1 && game.game_log != nullptr && game.engine_move_under_way;
    if (logged) {
        // Must come before the first square is logged: the position noted here is where a
        // take-back cuts, and a later mark would leave part of the move in the log.
        mark_move_in_log();
        log_square(from);
    }
    if (decorate && p.board[from] != EMPTY) std::putchar(p.board[real_to] == EMPTY ? '-' : 'x');
    std::fputs(square_text(real_to).text.data(), stdout);
    const char mark = trailing_mark(to);
    if (logged) {
        log_square(real_to);
        const char text[3] = {mark, ' ', '\0'};
        log_to_game(text);
        // The counter is read before this move is counted, so the log line breaks at counter 9, 19
        // and so on, after every tenth half-move. A self-play limit of 16 turns the breaks off.
        if ((p.game_move_counter + 1) % 10 == 0 && game.self_play_move_limit != 16) log_to_game("\n");
    }
    std::putchar(mark);
}

std::int32_t protocol_score(std::int32_t view) {
    // Scores strictly between the two mate bounds are ordinary ones and pass unchanged.
    if (view < mate_bound && view > -mate_bound) return view;
    const std::int32_t plies = mate_score - std::abs(view);
    // Half-moves are rounded up to full moves: a mate 3 plies away gives (3 + 1) / 2 = 2 and so
    // 100002, and being mated in 4 plies gives 5 / 2 = 2 and so -100002. A distance of 0 is raised
    // to 1, so the result never names a mate in 0.
    const std::int32_t moves = std::max((plies + 1) / 2, 1);
    return view > 0 ? 100000 + moves : -100000 - moves;
}

void send_thinking_line(int depth, std::int32_t view, std::int64_t centiseconds, std::int64_t nodes) {
    std::array<char, 512> line{};
    int length = std::snprintf(line.data(), line.size(), "%d %d %lld %lld", depth, protocol_score(view),
                               static_cast<long long>(centiseconds), static_cast<long long>(nodes));
    const bool line_fits = s.pv_length[0] > 0 && s.pv_from[0][0] == s.best_from[0] && s.pv_to[0][0] == s.best_to[0];
    const int moves = line_fits ? s.pv_length[0] : 1;
    int side = root_side();
    for (int i = 0; i < moves; ++i) {
        const int from = line_fits ? s.pv_from[0][i] : s.best_from[0];
        const int to = line_fits ? s.pv_to[0][i] : s.best_to[0];
        // An off-board source square ends the line; if it is the first one, only the four numbers
        // are sent.
        if (!on_board(from)) break;
        const MoveWord word = move_word(from, to, side);
        length += std::snprintf(line.data() + length, line.size() - static_cast<std::size_t>(length), " %s",
                                word.text.data());
        // A move adds at most six characters, a blank and five of text, so stopping when fewer
        // than 16 bytes are left means no move is cut in half.
        if (static_cast<std::size_t>(length) + 16 > line.size()) break;
        // The moves of the line alternate between the sides, and move_word needs the right one for
        // each target square.
        side = -side;
    }
    // Goes past the filter because the line begins with the depth: is_protocol_line has no form
    // for that, and a plain printf would reach the interface as a comment.
    send_protocol_line({line.data(), static_cast<std::size_t>(length)});
}

void end_of_move_report() {
    const Position& p = position;
    const std::int64_t think_time_cs = now_centiseconds() - think_flags.start_time_cs;
    think_times.longest_cs = std::max(think_times.longest_cs, think_time_cs);
    // A think that took no measurable time still counts as one centisecond, so the total grows
    // with every think.
    think_times.total_cs += think_time_cs > 0 ? think_time_cs : 1;
    ++think_times.count;
    // A probe's think is counted in think_times but reports nothing.
    if (think_flags.probe_marker != 0) return;
    if (!self_play() && shell.in_loop_flag == 0) print_statistics();

    if (self_play()) std::fputs("  ", stdout);
    // An off-board source square is how the search says that it found no move.
    const bool has_move = on_board(s.best_from[0]);
    const bool thinking_line = p.engine_side == p.side_to_move && has_move && shell.post_flag != 0;
    // The interface files the last thinking line with the move that follows it.
    if (thinking_line && shell.protocol_flag != 0)
        send_thinking_line(think_result.reached_depth, engine_view_score(s.ply_score[0]), think_time_cs, s.nodes);
    // A position without a legal move has no move to print: the game end says why.
    if (has_move) print_move(s.best_from[0], s.best_to[0], p.side_to_move, 1);
    if (!self_play()) {
        std::fputs("\n", stdout);
        if (settings.quiet_experiment != 0) std::printf("\n  sel.depth=%d", s.selective_limit + 2);
    }
    report_draw_rules();
    if (game_trace_wanted()) {
        std::array<char, 64> text{};
        // Centiseconds become seconds with two decimals: 1234 is written as 12.34.
        std::snprintf(text.data(), text.size(), "\n%8.2f sec.   ", static_cast<double>(think_time_cs) / 100);
        trace_game(text.data());
        trace_game("calculation of move ended\n\n");
    }
    const std::int32_t view = engine_view_score(s.ply_score[0]);
    if (thinking_line) {
        // This copy goes through standard output, so with the filter in place an interface gets it
        // as a comment, not as a second thinking line.
        std::printf("\n%d %d %lld %.0f ", think_result.reached_depth, view, static_cast<long long>(think_time_cs),
                    shown(s.nodes));
        if (shell.ics_flag != 0)
            std::printf("tellics whisper kibitz %d %d %d %8.0f ", think_result.reached_depth, view,
                        time_control.move_budget_s, shown(s.nodes));
        // With 0 as the last argument this second print adds no "move " prefix, writes nothing to
        // the log and cannot resign or offer a draw again.
        print_move(s.best_from[0], s.best_to[0], p.side_to_move, 0);
        // One value of the bishop_pair weight doubles as a switch that drops the main line, as
        // does turning the hash tables off.
        if (settings.use_hashtables > 0 && settings.bishop_pair != bishop_pair_no_mainline_report) {
            std::fputs(" mline1a", stdout);
            mainline_report();
        }
        print_score_text(s.ply_score[0]);
    }
    if (!self_play() && has_move && settings.magic_number == magic_diagnostic_block) print_diagnostic_block(view, think_time_cs);
    report_verdict();
}
