#include "search/think.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/trace.hpp"
#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "eval/eval_cache.hpp"
#include "eval/evaluate.hpp"
#include "search/backup.hpp"
#include "search/front_end.hpp"
#include "search/modern_search.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

ThinkResult think_result;
RootNotes root_notes;

namespace {

SearchState& s = search_state;

// Which search filled the table last.
struct ThinkStyle {
    bool modern_last = false;
};
ThinkStyle think_style;

std::int64_t think_elapsed() { return front_end.clock_cs() - think_flags.start_time_cs; }

void reset_for_think() {
    s.best_from.fill(unset_move_square);
    s.best_to.fill(unset_move_square);
    s.pv_length.fill(0);
    s.extension_credit.fill(0);
    s.reduction_credit.fill(0);
    s.nodes = 0;
    s.stalemates_found = 0;
    search_counters = SearchCounters{};
    reset_hash_counters();
    const std::int8_t probe = think_flags.probe_marker;
    const std::int8_t poll = think_flags.poll_input;
    think_flags = ThinkFlags{};
    think_flags.probe_marker = probe;
    think_flags.poll_input = poll;
    think_flags.start_time_cs = front_end.clock_cs();
    root_notes.remembered_mate_score = no_remembered_mate;
    root_notes.mate_found_iteration = -1;
    front_end.think_started();
}

int always_cut_for_think() {
    if (settings.always_cut_search != 2) return settings.always_cut_search != 0 ? 1 : 0;
    return settings.brute_force_depth < 4 || front_end.analysing() ? 1 : 0;
}

// The root without a legal move: mate when in check, otherwise stalemate, a draw.
void score_root_without_moves() {
    s.ply_score[0] = s.mms[0] = s.in_check[0] != 0 ? s.initial_score[0] : s.draw_score;
    s.best_from[0] = s.best_to[0] = unset_move_square;
}

bool stop_requested() {
    return think_flags.stop_flag != 0 || think_flags.time_up_flag != 0 || think_flags.solution_found_flag != 0;
}

// Acts on what the interface has sent meanwhile; true when the search must end.
bool input_stops() {
    if (think_flags.poll_input == 0) return false;
    switch (front_end.input_verdict()) {
    case WaitingInput::none:
        return false;
    case WaitingInput::play_now:
        think_flags.stop_flag = 1;
        think_result.end = ThinkEnd::play_now;
        return true;
    case WaitingInput::abandon:
        think_flags.stop_flag = 2;
        think_result.end = ThinkEnd::abandoned;
        return true;
    }
    return false;
}

// A ponder that has come to its end (its depth, a mate, a single reply) waits, as an
// analysis at its depth cap does, until the input tells a hit from a miss. It never plays
// a move of its own: a request to play now, or a think that cannot hear its input, ends it
// as a miss.
void await_ponder_verdict() {
    while (think_result.pondering && think_result.end != ThinkEnd::abandoned) {
        if (think_result.end == ThinkEnd::play_now || think_flags.poll_input == 0) {
            think_result.end = ThinkEnd::abandoned;
            break;
        }
        if (!input_stops() && think_result.pondering) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The classic iterations: from depth 1 (or straight to the limit without iterative
// search) until the limit, a stop, a mate or a single reply ends them.
void classic_deepen(int max_depth, bool budget) {
    think_result.reached_depth = 0;
    int depth = settings.iterativ_search != 1 && !budget ? max_depth : 1;
    for (;;) {
        if (deepening_ends(depth)) break;
        set_initial_scores();
        if (depth > 1) {
            const int best = root_move_index(s.best_from[0], s.best_to[0]);
            if (best > 0) swap_moves(0, 0, best);
        }
        think_flags.extension_mark = 0;
        if (depth == 1) think_flags.u1 = think_result.time_checks ? front_end.budget_used_percent(think_elapsed()) : 0;
        s.depth = depth;
        run_iteration();
        think_result.reached_depth = depth;
        s.previous_iteration_score = s.ply_score[0];
        // A suite run may leave a position as soon as its move is found; the first
        // iteration's choice is too shallow to count.
        if (depth > 1 && front_end.test_move_found()) think_flags.solution_found_flag = 1;
        if (++depth > max_depth) break;
    }
}

}  // namespace

bool deepening_ends(int depth) {
    if (move_lists.move_count[0] == 0) {
        score_root_without_moves();
        think_result.reached_depth = settings.brute_force_depth + 1;
        return true;
    }
    // A mate ends the deepening once the iterations have looked as deep as the mate is
    // long: a shallower one may have found a slower mate through its selective plies (or
    // its reductions) while a faster one waits a ply deeper.
    if (think_result.reached_depth > 0 && engine_mates() &&
        think_result.reached_depth >= mate_score - std::abs(s.ply_score[0]))
        return true;
    if (stop_requested()) return true;
    return depth >= 3 && move_lists.move_count[0] < 2;
}

void ponder_hit() {
    if (!think_result.pondering) return;
    think_result.pondering = false;
    front_end.start_move_budget();
    think_result.time_checks = front_end.clock_in_use();
}

int root_side() { return s.initial_score[0] < 0 ? WHITE : BLACK; }

bool engine_mates() {
    return position.engine_side == WHITE ? s.ply_score[0] > mate_bound : s.ply_score[0] < -mate_bound;
}

void new_best_root_move() {
    RootNotes& notes = root_notes;
    const int index = root_move_index(s.best_from[0], s.best_to[0]);
    if (index < 0) {
        front_end.internal_error("find-move-index", s.best_from[0]);
        return;
    }
    move_lists.prevalue[0][move_lists.move_index[0]] = s.ply_score[1];
    const std::int32_t score = s.ply_score[0];
    const int side = root_side();
    const bool much_better =
        side == WHITE ? score >= notes.score_previous_move + 20 : score <= notes.score_previous_move - 20;
    think_flags.extension_mark = much_better ? index + 1 : 0;
    notes.report_score = score;
    if (notes.mate_found_iteration == -1 && engine_mates() && notes.mate_level == 0)
        notes.mate_found_iteration = s.depth + 1;
    const bool remember_mate = notes.mate_level != 0 && engine_mates();
    if (remember_mate) {
        notes.remembered_mate_score = score;
        notes.remembered_mate_from = s.best_from[0];
        notes.remembered_mate_to = s.best_to[0];
    }
    front_end.new_best_move();
    // Kept one point short of the mate: the root list is not cut off at a mate in one,
    // and an equally short mate found later is still a new best move.
    if (remember_mate) s.ply_score[0] += score <= 0 ? 1 : -1;
}

int count_home_rank() {
    const Board& board = position.board;
    const int code = rules.variant_code;
    using namespace variant_codes;
    int h = 0;
    if (code == fischerandom || code == nocastle || code == wildcastle) {
        for (int square = A8; square <= H8; ++square) {
            const int piece = board[square];
            if (piece <= -KNIGHT && piece >= -QUEEN) ++h;
        }
        return h;
    }
    constexpr std::int8_t start_rank[8] = {-ROOK, -KNIGHT, -BISHOP, -QUEEN, -KING, -BISHOP, -KNIGHT, -ROOK};
    for (int file = 0; file < 8; ++file) h += board[A8 + file] == start_rank[file];
    return h;
}

bool root_must_stop(bool before_first_root_move) {
    if (input_stops()) return true;
    if (!think_result.time_checks) return false;
    if (front_end.stop_before_root_move(think_elapsed(), before_first_root_move)) {
        think_flags.time_up_flag = 1;
        return true;
    }
    return false;
}

// The first two iterations are left alone by the input, so that a command sent with the
// move it answers gets its move; but an iteration that runs this long at depth 1 or 2
// (settings that make the tree explode) must still hear the interface.
constexpr long long shallow_iteration_nodes = 20000;

bool think_must_stop_now() {
    if ((s.depth > 2 || s.nodes > shallow_iteration_nodes) && input_stops()) return true;
    if (think_result.time_checks && front_end.hard_limit_passed(think_elapsed())) {
        think_flags.time_up_flag = 1;
        return true;
    }
    return false;
}

bool budget_share_exceeded() { return think_result.time_checks && front_end.abandon_root_move(think_elapsed()); }

void think() {
    Position& p = position;
    reset_for_think();
    think_result.end = ThinkEnd::finished;
    p.ply = 0;
    p.parent_ply = -1;
    pawn_statistics.pawn_limit = std::abs(pawn_pass()) + 20;
    const EvalCacheScope remembered_scores;
    s.home_rank_count = count_home_rank();
    s.always_cut = static_cast<std::int8_t>(always_cut_for_think());

    const bool probe = think_flags.probe_marker != 0;
    // Analysis and the probe run without a clock; only input or their depth ends them.
    const bool timed = !probe && !front_end.analysing();
    // A ponder takes the budget only to search as a timed think would; its clock starts
    // at the hit.
    think_result.pondering = timed && front_end.pondering != nullptr && front_end.pondering();
    const bool budget = timed && front_end.start_move_budget();
    think_result.time_checks = timed && !think_result.pondering && front_end.clock_in_use();
    const int cap = probe ? 0 : front_end.interface_depth_cap();
    int max_depth = budget ? max_ply : settings.brute_force_depth;
    if (cap > 0) max_depth = std::min(budget ? max_ply : cap, cap);
    max_depth = std::clamp(max_depth, 1, max_ply);
    think_result.max_depth = max_depth;

    root_setup();
    set_initial_scores();
    s.previous_iteration_score = s.ply_score[0];
    // The two searches read each other's entries wrongly: a change of style empties the
    // table. The probe runs without it.
    const bool modern = settings.search_style == 1 && !probe;
    if (!probe && modern != think_style.modern_last) {
        clear_hashtables();
        think_style.modern_last = modern;
    }
    if (modern) modern_deepen(max_depth);
    else classic_deepen(max_depth, budget);
    if (move_lists.move_count[0] > 0 && !on_board(s.best_from[0])) {
        // Stopped before any root move was searched (a clock nearly gone in the first
        // iteration): the first move of the ordered list is still a legal move to play.
        s.best_from[0] = move_lists.move_from[0][0];
        s.best_to[0] = move_lists.move_to[0][0];
        s.ply_score[0] = s.mms[0] = s.draw_score;
    }
    await_ponder_verdict();
    think_result.game_nodes += s.nodes;
    if (think_result.end == ThinkEnd::abandoned) {
        think_result.pondering = false;
        return;
    }
    if (root_notes.remembered_mate_score != no_remembered_mate) {
        // A mate level plays the first mate it found, not a later, slower one.
        s.ply_score[0] = root_notes.remembered_mate_score;
        s.best_from[0] = root_notes.remembered_mate_from;
        s.best_to[0] = root_notes.remembered_mate_to;
    }
    front_end.think_ended();
    if (think_flags.probe_marker == 0) root_notes.score_previous_move = s.ply_score[0];
}

void one_ply_think() {
    const Settings saved = settings;
    const std::int8_t engine_side = position.engine_side;
    settings.brute_force_depth = 1;
    settings.selective_depth = 1;
    settings.mate_search_depth = 0;
    settings.iterativ_search = 0;
    settings.use_hashtables = 0;
    position.engine_side = position.side_to_move;
    think_flags.probe_marker = 1;
    think();
    think_flags.probe_marker = 0;
    position.engine_side = engine_side;
    settings = saved;
}

namespace {

// A move of the line; a promotion's letter takes the place of the blank after a move, so
// a blank of its own keeps it apart from the next move.
void print_line_move(int from, int to) {
    front_end.show_move(from, to, position.side_to_move, 0);
    if (is_promotion_code(to)) std::fputs(" ", stdout);
}

void print_mainline() {
    std::fputs(" mainline=", stdout);
    const int from = s.best_from[0];
    if (!on_board(from)) {
        stamp_event_marker(4, '4');
        return;
    }
    const int best = root_move_index(from, s.best_to[0]);
    if (best < 0) {
        stamp_event_marker(5, '5');
        return;
    }
    if (best != 0) swap_moves(0, 0, best);
    const std::int32_t root_prevalue = move_lists.prevalue[0][0];
    const std::int32_t root_score = s.ply_score[0];
    const std::int32_t root_mms = s.mms[0];
    Position& p = position;
    move_lists.move_index[0] = 0;
    print_line_move(from, s.best_to[0]);
    forward_step(make_only_mode);
    while (p.ply < 14) {
        const PlyState& state = p.ply_state(p.ply);
        hash_read(state.key2 & hash_table.hash_maxindex);
        const HashEntry& slot = hash_table.probe_buffer;
        if (slot.key1 != state.key1 || slot.key2 != state.key2) break;
        if (!on_board(slot.from) || slot.to > H8) break;
        // The table may hold a move of another position with the same keys: only a move
        // legal here is played.
        generate_legal_moves();
        int index = -1;
        for (int k = 0; k < move_lists.move_count[p.ply]; ++k)
            if (move_lists.move_from[p.ply][k] == slot.from && move_lists.move_to[p.ply][k] == slot.to) index = k;
        if (index < 0) break;
        move_lists.move_index[p.ply] = static_cast<std::int16_t>(index);
        print_line_move(slot.from, slot.to);
        forward_step(make_only_mode);
    }
    unwind_to_root();
    move_lists.prevalue[0][0] = root_prevalue;
    s.ply_score[0] = root_score;
    s.mms[0] = root_mms;
}

}  // namespace

void mainline_report() {
    // The walk's own moves are made without a search; the frame tells them apart from
    // the search's lines around them in the trace.
    std::FILE* const trace = active_search_trace();
    if (trace != nullptr) std::fputs(" mainline", trace);
    print_mainline();
    if (trace != nullptr) std::fputs(" mainlineExit", trace);
}
