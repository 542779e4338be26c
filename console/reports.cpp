#include "console/reports.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/move_report.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

ReportState report_state;

namespace {

const SearchState& s = search_state;

double seconds_since_reference() { return static_cast<double>(now_centiseconds() - clocks.clock_reference) / 100; }

void trace_stamp() {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "\n%8.2f sec.   ", seconds_since_reference());
    trace_game(text.data());
}

// The root's side: the side to move at ply 0 of the search.
int root_side() { return s.initial_score[0] < 0 ? WHITE : BLACK; }

int root_phase() {
    const int both = position.material_white[0] + position.material_black[0] - 2 * royal_value;
    return std::min(both / 812, 10);
}

}  // namespace

bool game_trace_wanted() {
    return shell.in_loop_flag != 0 && think_flags.probe_marker == 0 && shell.force_flag != 4;
}

void reset_think_reports() {
    report_state.remembered_mate_score = no_remembered_mate;
    report_state.mate_found_iteration = -1;
    report_state.internal_errors_reported = 0;
}

std::int32_t engine_view_score(std::int32_t score) { return position.engine_side == BLACK ? -score : score; }

bool engine_mates() {
    return position.engine_side == WHITE ? s.ply_score[0] > 29900 : s.ply_score[0] < -29900;
}

void print_score_text(std::int32_t score) {
    if (score < -29900) score = -score;
    if (score > 29899) std::printf(" mate in %d", (30000 - score) / 2 + 1);
    else std::printf(" score: %d", score);
}

void report_internal_error(const char* what, int value) {
    if (report_state.internal_errors_reported++ != 0) return;
    std::printf("\n %s:%d nodes=%.0f ", what, value, s.nodes);
    stamp_event_marker(0, what[0] == 'U' ? 'U' : 'F');
}

void root_report() {
    ReportState& r = report_state;
    const int count = move_lists.move_count[0];
    const int index = root_move_index(s.best_from[0], s.best_to[0]);
    if (index < 0) {
        report_internal_error("find-move-index", s.best_from[0]);
        return;
    }
    const int current = move_lists.move_index[0];
    move_lists.prevalue[0][current] = s.ply_score[1];
    const std::int32_t score = s.ply_score[0];
    const int side = root_side();
    const bool much_better = side == WHITE ? score >= r.score_previous_move + 20 : score <= r.score_previous_move - 20;
    think_flags.extension_mark = much_better ? index + 1 : 0;
    r.report_score = score;
    if (r.mate_found_iteration == -1 && engine_mates() && r.mate_level == 0) r.mate_found_iteration = s.depth + 1;

    if (game_trace_wanted()) {
        trace_stamp();
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "best move so far: %s%s   score: %d",
                      square_text(s.best_from[0]).text.data(),
                      square_text(destination(s.best_from[0], s.best_to[0], side)).text.data(), score);
        trace_game(text.data());
    }
    if (think_flags.probe_marker == 0 && shell.post_flag != 0) {
        const double nodes = s.nodes;
        const std::int64_t centiseconds = now_centiseconds() - clocks.clock_reference;
        const std::int32_t view = engine_view_score(score);
        if (r.screen_info != 1) std::printf("\n%d %d %lld %.0f ", s.depth, view, static_cast<long long>(centiseconds), nodes);
        print_move(s.best_from[0], s.best_to[0], side, 0);
        std::printf(" %d", view);
        std::printf(" %d/%d", current + 1, count);
        if (think_flags.extension_mark > 0) std::printf(" Extended search at move %d! ", think_flags.extension_mark);
        std::printf(" happens= %s", event_markers.text.data());
        std::printf(" mat=%d/10", root_phase());
        print_score_text(score);
        if (r.screen_info == 1) std::fputs(" NBM ", stdout);
        const double seconds = static_cast<double>(centiseconds) / 100;
        std::printf(" n=%.0f time=%.2f", nodes, seconds);
        if (centiseconds > 0) std::printf(" N/S=%.0f", nodes * 100 / static_cast<double>(centiseconds));
    }
    if (r.mate_level != 0 && engine_mates()) {
        r.remembered_mate_score = score;
        r.remembered_mate_from = s.best_from[0];
        r.remembered_mate_to = s.best_to[0];
    }
}

void print_depth_header() {
    if (game_trace_wanted()) {
        trace_stamp();
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "\nSearch to depth %d", s.depth);
        trace_game(text.data());
    }
    if (think_flags.probe_marker != 0) return;
    if (shell.in_loop_flag != 0 && shell.info_flag == 1) std::printf("\n\n Search to depth %d", s.depth);
    else if (report_state.suite_mode == 1) std::printf("\n\n Search to depth %d", s.depth);
    if (report_state.screen_info == 1) {
        std::printf("\n\n Search to depth %d", s.depth);
        std::printf("\n    plus a %d ply extended selektive search", settings.selective_depth);
        if (settings.selektiv_search_dynamic < 80) std::fputs(" (plus dynamic quiet move extension)", stdout);
    }
}

// The workbench's outputs; their full forms come with the console work.
void show_board() {}
void print_ruler() { std::fputs("\n12345678901234567890123456789012345678901234567890", stdout); }
void wait_key() {}
void stamp_game_trace() {}
void stamp_search_trace() {}
void print_search_line() {}
void open_search_trace() {}
std::FILE* search_trace_file() { return nullptr; }
