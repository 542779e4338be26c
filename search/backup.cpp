#include "search/backup.hpp"

#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "base/trace.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/front_end.hpp"
#include "search/prevalues.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"

#include <cstdlib>

namespace {

SearchState& s = search_state;

void take_current_move_as_best(int ply) {
    const int index = move_lists.move_index[ply];
    s.best_from[ply] = move_lists.move_from[ply][index];
    s.best_to[ply] = move_lists.move_to[ply][index];
}

// The parent's line becomes its move followed by the child's line.
void copy_line(int parent, int child) {
    s.pv_from[parent][0] = s.best_from[parent];
    s.pv_to[parent][0] = s.best_to[parent];
    const int length = child <= max_ply ? s.pv_length[child] : 0;
    for (int i = 0; i < length && i + 1 < ply_count; ++i) {
        s.pv_from[parent][i + 1] = s.pv_from[child][i];
        s.pv_to[parent][i + 1] = s.pv_to[child][i];
    }
    s.pv_length[parent] = static_cast<std::int8_t>(length + 1 < ply_count ? length + 1 : ply_count);
}

// Whether the node at the ply refutes its parent's move: the grandparent already holds a
// result at least as good for the side to move there.
bool refutes_parent(int ply) {
    return position.side_to_move == WHITE ? s.ply_score[ply] <= s.ply_score[ply - 2]
                                          : s.ply_score[ply] >= s.ply_score[ply - 2];
}

bool same_move(const Killer& killer, int from, int to) { return killer.from == from && killer.to == to; }

void record_killer(int ply) {
    const int parent = ply - 1;
    const int index = move_lists.move_index[parent];
    const int from = move_lists.move_from[parent][index];
    const int to = move_lists.move_to[parent][index];
    // A recapture is what any position would play: it is not remembered.
    if (ply >= 2 && destination_of_ply_move(parent) == destination_of_ply_move(ply - 2)) return;
    Killer& a = s.killer_a[parent];
    Killer& k = s.killer_b[parent];
    if (same_move(a, from, to)) {
        ++a.count;
        --k.count;
    } else if (same_move(k, from, to)) {
        ++k.count;
        --a.count;
    } else if (k.count < a.count) {
        k = Killer{static_cast<std::int8_t>(from), static_cast<std::int8_t>(to), a.count + 1};
    } else {
        a = Killer{static_cast<std::int8_t>(from), static_cast<std::int8_t>(to), k.count + 1};
    }
    if (settings.simple_killers <= 2 && k.count > a.count) std::swap(a, k);
}

// The cut at the ply; false when the rules keep the parent's other moves searched.
bool cut(int ply) {
    ++search_counters.cut_offs;
    if (search_trace_on(ply)) trace_numbers(" Cut %d %d", ply, s.ply_score[ply]);
    record_killer(ply);
    if (ply == 2 && s.depth != settings.brute_force_depth) {
        if (s.depth == 1 && settings.magic_number == magic_no_first_iteration_cut) return false;
        if (s.depth == 2 && s.always_cut == 0) return false;
    }
    if (s.pseudo_move != 0) return false;
    backup_step();
    minimax_update();
    return true;
}

bool outside_mate_range(std::int32_t score) { return score > mate_score || score < -mate_score; }

// Futility in the selective zone: a move that cannot lift the material balance to the
// node's bound is passed over, unless it gives check or promotes. The late moves deep in
// the zone are cut altogether. What the tests read of the node is taken once for the run
// of moves passed over.
void prune_next_moves(int ply) {
    if (ply < s.horizon || s.in_check[ply] != 0) return;
    const int deep = s.horizon + settings.selective_depth;
    // From which place in the list the late moves are cut: the third move deep in the zone,
    // the fourth a little less deep, none nearer the horizon.
    int late_from = max_moves + 1;
    if (settings.magic_number != magic_no_late_move_cut) {
        if (ply > deep + 5) late_from = 3;
        else if (ply > deep + 1) late_from = 4;
    }
    const int count = move_lists.move_count[ply];
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    const bool white = position.side_to_move == WHITE;
    // The balance that still leaves the move hopeless, before what it captures.
    const std::int32_t balance = position.material_white[ply] - position.material_black[ply];
    const std::int32_t bound = s.ply_score[ply];
    int index = move_lists.move_index[ply];
    for (;; ++index) {
        if (index >= count || from_list[index] == end_of_moves) break;
        if (index >= late_from) {
            index = list_cut_index;
            break;
        }
        const int to = to_list[index];
        if (is_promotion_code(to)) break;
        const int target = position.board[to];
        const std::int32_t captured = target == EMPTY ? 0 : rules.piece_value[std::abs(target)];
        const bool hopeless = white ? balance + futility_margin + captured < bound
                                    : balance - futility_margin - captured > bound;
        if (!hopeless || list_move_gives_check(ply, index)) break;
    }
    move_lists.move_index[ply] = static_cast<std::int16_t>(index);
}

}  // namespace

int destination_of_ply_move(int ply) {
    if (ply < 0) return 0;
    const int index = move_lists.move_index[ply];
    const int side = move_lists.moved_piece[ply] > 0 ? WHITE : BLACK;
    return destination(move_lists.move_from[ply][index], move_lists.move_to[ply][index], side);
}

[[gnu::hot]] void minimax_update() {
    const int child = position.ply;
    const int parent = child - 1;
    const bool white_to_move = position.side_to_move == WHITE;  // so the parent minimises
    const bool traced = search_trace_on(child);
    bool new_bound = false;
    bool new_minimax = false;
    if (white_to_move ? s.mms[child] < s.mms[parent] : s.mms[child] > s.mms[parent]) {
        s.mms[parent] = s.mms[child];
        new_minimax = true;
    }
    if (white_to_move ? s.ply_score[child] < s.ply_score[parent] : s.ply_score[child] > s.ply_score[parent]) {
        s.ply_score[parent] = s.ply_score[child];
        take_current_move_as_best(parent);
        copy_line(parent, child);
        new_bound = true;
    } else if (new_minimax && child >= 2) {
        // The best move follows the true minimax value even where the bound did not move.
        take_current_move_as_best(parent);
        if (traced) trace_numbers(" (NBM-mms(%d))", s.mms[child]);
    } else if (parent == 0 && !on_board(s.best_from[0])) {
        // A root move whose loss equals the root's starting bound (an extinction two plies
        // on scores exactly 30000) still leaves the engine a move to play.
        take_current_move_as_best(parent);
        copy_line(parent, child);
        new_bound = true;
    }
    if (new_bound && traced) trace_numbers(" NBM(%d)", s.ply_score[child]);
    if (child == 2) move_lists.prevalue[0][move_lists.move_index[0]] = s.mms[1];
    if (child == 1) {
        ++s.root_moves_finished;
        if (new_bound) new_best_root_move();
    }
    if (traced) trace_numbers(" mmax %d %d", s.ply_score[child], s.ply_score[parent]);
}

[[gnu::hot]] void close_node() {
    minimax_update();
    int ply = position.ply;
    if (ply >= 2 && search_trace_on(ply)) trace_text(" Ecut");
    while (ply >= 2 && refutes_parent(ply)) {
        if (search_trace_on(ply)) trace_numbers("! %d %d", s.ply_score[ply], s.ply_score[ply - 2]);
        if (!cut(ply)) break;
        ply = position.ply;
    }
    backup_step();
}

[[gnu::hot]] void backup_step() {
    Position& p = position;
    const int child = p.ply;
    const bool traced = search_trace_on(child);
    if (traced) trace_text(" UP");
    std::int32_t score;
    int kind;
    if (s.backup_score == no_backup_score) {
        if (outside_mate_range(s.mms[child])) {
            score = s.ply_score[child];
            kind = kind_bounded;
        } else {
            score = s.mms[child];
            kind = kind_no_score;
            if (traced) trace_numbers("-mms:%d", score);
        }
    } else {
        score = s.backup_score;
        kind = kind_searched;
        if (traced) trace_numbers("<>:%d", score);
    }
    if (s.evaluated[child] != 0) kind += 10;
    if (s.pseudo_move == 0) hash_store(HashNode{child, s.depth, traced}, s.best_from[child], s.best_to[child], score, kind);
    s.backup_score = no_backup_score;
    if (child == 0) {
        front_end.internal_error("UNDO-MOVE", 0);
        return;
    }
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    --p.ply;
    --p.parent_ply;
    s.search_state = node_open;
    s.pseudo_move = 0;
    const int parent = p.ply;
    s.horizon = s.horizon_at[parent];
    s.selective_limit = s.limit_at[parent];
    unmake_move(parent);
    if (s.ply_score[parent] == s.initial_score[parent + 1]) {
        // The fastest mate is already in hand: nothing else can be better.
        move_lists.move_index[parent] = list_cut_index;
        return;
    }
    ++move_lists.move_index[parent];
    prune_next_moves(parent);
}

void unwind_to_root() {
    Position& p = position;
    while (p.ply > 0) {
        p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
        --p.ply;
        --p.parent_ply;
        unmake_move(p.ply);
    }
    s.horizon = s.horizon_at[0];
    s.selective_limit = s.limit_at[0];
    s.search_state = node_open;
    s.pseudo_move = 0;
    s.backup_score = no_backup_score;
}
