#include "search/search.hpp"

#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "base/trace.hpp"
#include "board/attacks.hpp"
#include "board/draws.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "eval/evaluate.hpp"
#include "search/backup.hpp"
#include "search/front_end.hpp"
#include "search/prevalues.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

SearchState search_state;
SearchLine& search_line = search_state;
SearchCounters search_counters;
ThinkFlags think_flags;

namespace {

SearchState& s = search_state;

// The offsets of the prevalue categories: moves the table proposes, then the captures.
constexpr std::int32_t table_move_category = 30000;
constexpr std::int32_t capture_category = 15000;

int material_difference(int ply) {
    return std::abs(position.material_white[ply] - position.material_black[ply]);
}

// Phase as the extension credit counts it: 10 in the start position down to 0.
int credit_phase(int ply) {
    return (position.material_white[ply] + position.material_black[ply] - 2 * royal_value) / phase_divisor;
}

void add_extension_credit_of_move(int parent, int child) {
    // The move's prevalue with its category folded away.
    std::int32_t v = move_lists.prevalue[parent][move_lists.move_index[parent]];
    if (v > 28000) v -= table_move_category;
    else if (v < -28000) v += table_move_category;
    else if (v > 12000) v -= capture_category;
    else if (v < -12000) v += capture_category;
    if (v > 70 || v < -69) {
        const int d = v > 70 ? 30 : -30;
        s.extension_credit[child] += position.side_to_move == WHITE ? d : -d;
    }
    // Few replies: the line is forcing and gets credit towards a deeper look.
    const int n = move_lists.move_count[parent];
    if (n >= 1 && s.evaluated[parent] == 0 && n < credit_phase(parent) + 2)
        s.extension_credit[child] += n == 1 ? 40 : 60 / n;
}

[[gnu::noinline]] void draw_opening_noise() {
    const int h = s.home_rank_count;
    const std::int32_t r = next_random();
    if (h < 6) {
        s.opening_noise = 0;
        return;
    }
    const int d = h == 8 ? 4 : 8;
    s.opening_noise = (h * (r % 13 - 6) / d) * settings.open_random_moves_weight / 8;
}

bool extensions_on() { return settings.selektiv_search_dynamic > 0 && s.dynamic_limit > 0; }

void raise_selective_limit() {
    if (s.selective_limit < max_ply) ++s.selective_limit;
}

// The extensions and the reduction of the line through the new ply.
void extend_or_reduce(int child, int parent) {
    const int mover = -position.side_to_move;
    const int moved = move_lists.moved_piece[parent];
    const int from = move_lists.move_from[parent][move_lists.move_index[parent]];
    const bool advanced_pawn = moved == PAWN * mover && (mover == WHITE ? from >= 71 : from <= 48);
    if (child < s.horizon - 1 && s.in_check[parent] == 0 && !advanced_pawn) {
        const int index = move_lists.move_index[parent];
        if (index > 12) s.reduction_credit[child] += 2;
        if (index > 4) s.reduction_credit[child] += 1;
    }
    if (!extensions_on()) return;
    while (child < s.horizon && s.extension_credit[child] >= s.dynamic_limit + 8 && material_difference(child) < 1300) {
        s.extension_credit[child] -= s.dynamic_limit;
        if (s.selective_limit < max_ply) {
            ++s.horizon;
            ++s.selective_limit;
            ++search_counters.extension_full;
            if (search_trace_on(child)) trace_numbers(" fsp+1=%d", s.horizon);
        }
    }
    if (child < s.horizon && s.reduction_credit[child] > 1 && settings.bishop_pair != bishop_pair_no_reduction) {
        s.reduction_credit[child] -= 3;
        --s.horizon;
        --s.selective_limit;
        ++search_counters.lmr;
        if (search_trace_on(child)) trace_numbers(" LMR=%d", s.horizon);
    }
    if (child >= s.horizon && s.in_check[child] == 0 && material_difference(child) < 1300) {
        while (s.extension_credit[child] >= s.dynamic_limit) {
            s.extension_credit[child] -= s.dynamic_limit;
            raise_selective_limit();
            ++search_counters.sel;
            if (search_trace_on(child)) trace_numbers(" LastPly=%d", s.selective_limit);
        }
    }
}

// The extension credit of a node in the selective zone, spent after its move pass.
void second_selective_extension(int ply) {
    if (!extensions_on()) return;
    const int beyond = ply - s.horizon - settings.selective_depth;
    if (beyond > 0) s.extension_credit[ply] -= 4 * beyond;
    if (ply < s.horizon || s.in_check[ply] != 0) return;
    while (s.extension_credit[ply] >= s.dynamic_limit) {
        s.extension_credit[ply] -= s.dynamic_limit;
        raise_selective_limit();
        ++search_counters.sel;
        if (search_trace_on(ply)) trace_numbers(" lastply=%d", s.selective_limit);
    }
}

}  // namespace

int root_move_index(int from, int to) {
    const auto& from_list = move_lists.move_from[0];
    const auto& to_list = move_lists.move_to[0];
    for (int k = 0; k < move_lists.move_count[0]; ++k)
        if (from_list[k] == from && to_list[k] == to) return k;
    return -1;
}

void swap_moves(int ply, int a, int b) {
    std::swap(move_lists.move_from[ply][a], move_lists.move_from[ply][b]);
    std::swap(move_lists.move_to[ply][a], move_lists.move_to[ply][b]);
    std::swap(move_lists.prevalue[ply][a], move_lists.prevalue[ply][b]);
    std::swap(pending_exchanges.pending[ply][a], pending_exchanges.pending[ply][b]);
    std::swap(known_checks.check[ply][a], known_checks.check[ply][b]);
}

int first_best_move(const std::int32_t* value, int first, int end, bool white) {
    // The extreme value first, in a pass with no branch to mispredict, then its first place.
    std::int32_t extreme = value[first];
    if (white) {
        for (int k = first + 1; k < end; ++k) extreme = std::max(extreme, value[k]);
    } else {
        for (int k = first + 1; k < end; ++k) extreme = std::min(extreme, value[k]);
    }
    int best = first;
#if defined(__SSE2__)
    // Four places at a time while four remain: the extreme is found, so this ends there.
    const __m128i wanted = _mm_set1_epi32(extreme);
    for (; best + 4 <= end; best += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + best));
        const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
        if (hits != 0) return best + std::countr_zero(static_cast<unsigned>(hits));
    }
#endif
    while (value[best] != extreme) ++best;
    return best;
}

void set_initial_scores() {
    const int root_side = position.side_to_move;
    for (int ply = 0; ply <= max_ply; ++ply) {
        const int side = ply % 2 == 0 ? root_side : -root_side;
        s.initial_score[ply] = side == WHITE ? ply - mate_score : mate_score - ply;
    }
    s.ply_score[0] = s.mms[0] = s.initial_score[0];
}

namespace {

// Runs the attack pass of the side that just moved (its check record tells whether the
// side to move is in check) and, when asked, the attack pass of the side to move too, so
// that both summaries describe the new position.
void attack_passes(bool both) {
    opponent_attack_pass();
    if (both) {
        const CheckRecord check = generator.check;
        generate_moves();
        generator.check = check;
    }
}

void move_pass(bool filter) {
    const int ply = position.ply;
    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generator.filter_moves = filter ? 1 : 0;
    generate_moves();
    generator.filter_moves = 0;
    clear_evasions();
    move_lists.move_from[ply][move_lists.move_count[ply]] = end_of_moves;
}

// The static value of a quiet node in the selective zone. Returns true when it closes the
// node because it already refutes the parent's move.
bool stand_pat(int child, int parent) {
    const std::int32_t v = evaluate();
    s.evaluated[child] = 1;
    if (child == 1) move_lists.prevalue[0][move_lists.move_index[0]] = v;
    const bool white_to_move = position.side_to_move == WHITE;
    if (white_to_move ? v > s.ply_score[child] : v < s.ply_score[child]) s.ply_score[child] = v;
    if (settings.magic_number == magic_material_only_lines) s.material_only[child] = 1;
    const bool refutes = white_to_move ? s.ply_score[child] >= s.ply_score[parent] : s.ply_score[child] <= s.ply_score[parent];
    if (refutes) {
        // The parent's side moves at `parent`: Black minimises when White is to move here.
        if (white_to_move ? v < s.mms[parent] : v > s.mms[parent]) s.mms[parent] = v;
        if (child < 3) move_lists.prevalue[0][move_lists.move_index[0]] = v;
        s.search_state = node_refutes;
        return true;
    }
    if (s.selective_limit == child + 1) {
        s.selective_limit = child;
        ++search_counters.fsp_minus_1;
        if (search_trace_on(child)) trace_numbers(" fsp-1=%d", s.selective_limit);
    }
    return false;
}

// Whether the think's rules let a move's legality be told before it is made, where the
// attack test after it would walk every line to the royal piece.
bool legality_before_moves = false;

// 1 when the ply's current move keeps its royal piece safe, 0 when it exposes it, -1 when
// only the attack test after making it tells.
int current_move_legality(int ply) {
    if (!legality_before_moves) return -1;
    const int index = move_lists.move_index[ply];
    return legality_before_making(move_lists.move_from[ply][index], move_lists.move_to[ply][index],
                                  position.side_to_move, position.ply_state(ply).ep_square);
}

void decide(int ply, std::int32_t value) {
    s.ply_score[ply] = s.mms[ply] = value;
    s.search_state = node_decided;
}

}  // namespace

[[gnu::hot]] void forward_step(int mode) {
    Position& p = position;
    const int parent = p.ply;
    const int child = parent + 1;
    const int mover = p.side_to_move;
    // The child's table slot is asked for now, so that it is on its way while the node is
    // set up, the move made and its draws tested; the probe then seldom waits for memory.
    const int index = move_lists.move_index[parent];
    prefetch_slot_after_move(move_lists.move_from[parent][index], move_lists.move_to[parent][index]);
    ++p.ply;
    ++p.parent_ply;
    if (mode == search_mode) {
        ++search_counters.nodes_per_ply[static_cast<std::size_t>(std::min(child, 17))];
        ++s.nodes;
    }
    s.backup_score = no_backup_score;
    s.search_state = node_open;
    s.pseudo_move = 0;
    s.best_from[child] = s.best_to[child] = no_move_square;
    s.pv_length[child] = 0;
    s.extension_credit[child] = s.extension_credit[parent];
    s.reduction_credit[child] = s.reduction_credit[parent];
    s.evaluated[child] = 0;
    s.in_check[child] = 0;
    s.legal_moves_searched[child] = 0;
    s.material_only[child] = s.material_only[parent];
    s.hash_move_from[child] = s.hash_move_to[child] = 0;
    move_lists.move_index[child] = 0;
    move_lists.move_count[child] = 0;
    if (child >= 2) {
        s.ply_score[child] = s.ply_score[child - 2] != s.initial_score[child - 2] ? s.ply_score[child - 2] : s.initial_score[child];
    } else {
        s.ply_score[1] = s.initial_score[1];
        if (mode == search_mode) {
            draw_opening_noise();
            s.extension_credit[1] += move_lists.move_index[0] == 0 ? 50 : 25;
        }
    }
    s.mms[child] = mover == WHITE ? child + 30077 : -(child + 30077);
    if (mode == search_mode) add_extension_credit_of_move(parent, child);

    // A game move (make-only) takes the attack test: the rules may have changed since the
    // last think set legality_before_moves.
    const int legality = mode == search_mode ? current_move_legality(parent) : -1;
    make_move(parent);
    // Once more by the keys the make gave, for the moves whose slot the guess missed.
    __builtin_prefetch(&hash_table.slots[p.ply_state(child).key2 & hash_table.hash_maxindex]);
    // A move that leaves the mover's royal piece attacked is never scored, whatever could
    // close the node first (a table hit, a draw by rule, a variant win, a stand pat).
    const int royal = mover == WHITE ? p.king_square_white : p.king_square_black;
    if (legality >= 0 ? legality == 0 : square_attacked_by(royal, -mover)) {
        p.side_to_move = static_cast<std::int8_t>(-mover);
        s.pseudo_move = 1;
        ++search_counters.pseudo_moves;
        if (search_trace_on(child)) trace_text(" pseudomove");
        return;
    }
    ++s.legal_moves_searched[parent];
    if (mode == make_only_mode) {
        p.side_to_move = static_cast<std::int8_t>(-mover);
        return;
    }

    if (const NodeDecision decision = recognise_draw_or_win()) {
        p.side_to_move = static_cast<std::int8_t>(-mover);
        decide(child, *decision);
        return;
    }
    p.side_to_move = static_cast<std::int8_t>(-mover);

    const HashNode node{child, s.depth, search_trace_on(child)};
    switch (hash_probe(node)) {
    case ProbeResult::hit_score:
        decide(child, hash_table.probe_buffer.score);
        return;
    case ProbeResult::hit_move:
        s.hash_move_from[child] = hash_table.probe_buffer.from;
        s.hash_move_to[child] = hash_table.probe_buffer.to;
        break;
    case ProbeResult::miss:
        break;
    }

    const bool selective_zone = child >= s.horizon;
    attack_passes(selective_zone);
    s.in_check[child] = generator.check.check_step != 0 ? 1 : 0;
    if (s.in_check[child] != 0 && search_trace_on(child)) trace_text(" Check!");
    bool filter = false;
    const bool quiet_tested = selective_zone && s.in_check[child] == 0;
    if (quiet_tested && quiet_test() == 1) {
        if (stand_pat(child, parent)) return;
        filter = true;
    }
    // A node at the selective limit is a leaf unless its extensions raise the limit, and a
    // leaf's list only tells whether it has a move: the first pass stops at one, and a
    // node the extensions keep inside the line gets its full list, pre-scored with the
    // horizon the node had before them.
    const int horizon_before = s.horizon;
    const bool leaf_so_far = selective_zone && child >= s.selective_limit;
    generator.first_move_only = leaf_so_far ? 1 : 0;
    move_pass(filter);
    generator.first_move_only = 0;

    extend_or_reduce(child, parent);
    second_selective_extension(child);
    if (leaf_so_far && child < s.selective_limit) {
        const int horizon = s.horizon;
        s.horizon = horizon_before;
        move_pass(filter);
        s.horizon = horizon;
    }
    // The line's horizon and limit as the node's extensions left them: what its children
    // inherit, and what backing up into the node restores.
    s.horizon_at[child] = static_cast<std::int8_t>(s.horizon);
    s.limit_at[child] = static_cast<std::int8_t>(s.selective_limit);
    // A leaf's moves only tell whether it has any; they are never searched, so they need
    // no order.
    if (child < s.selective_limit) assign_prevalues(child, quiet_tested);

    if (filter && move_lists.move_count[child] == 0) {
        // No forcing move to look at: the static value stands.
        if (search_trace_on(child)) trace_text(" ///No-sel-moves///");
        decide(child, s.ply_score[child]);
    }
}

void root_setup() {
    Position& p = position;
    legality_before_moves = legality_told_before_making();
    p.ply = 0;
    p.parent_ply = -1;
    generate_legal_moves();
    s.in_check[0] = generator.check.check_step != 0 ? 1 : 0;
    s.hash_move_from[0] = s.hash_move_to[0] = 0;
    s.evaluated[0] = 0;
    assign_prevalues(0);
    settle_all_prevalues(0);
    s.extension_credit[0] = s.reduction_credit[0] = 0;
    s.material_only[0] = 0;
}

namespace {

struct IterationStart {
    std::int8_t best_from;
    std::int8_t best_to;
    std::int32_t score;
};

// The root's value when the iteration has to stop: the best root move so far, or, before
// any root move of this iteration was finished, the previous iteration's result.
void keep_best_so_far(const IterationStart& start) {
    if (s.root_moves_finished == 0) {
        s.best_from[0] = start.best_from;
        s.best_to[0] = start.best_to;
        s.ply_score[0] = s.mms[0] = start.score;
    }
    move_lists.move_index[0] = move_lists.move_count[0];
}

// The list holds move_count moves before its terminator (the prevalues counted them).
void choose_next_move(int ply) {
    const std::int32_t* value = move_lists.prevalue[ply].data();
    const auto& pending = pending_exchanges.pending[ply];
    const int first = move_lists.move_index[ply];
    const int end = move_lists.move_count[ply];
    assert(move_lists.move_from[ply][end] == end_of_moves);
    const bool white = position.side_to_move == WHITE;
    int best = first_best_move(value, first, end, white);
    while (pending[best] != 0) {
        const std::int32_t bound = value[best];
        settle_prevalue(ply, best);
        // An exchange that costs nothing leaves the move first among the best.
        if (value[best] == bound) break;
        best = first_best_move(value, first, end, white);
    }
    if (best != first) swap_moves(ply, first, best);
}

bool list_exhausted(int ply) {
    const int index = move_lists.move_index[ply];
    return index >= move_lists.move_count[ply] || move_lists.move_from[ply][index] == end_of_moves;
}

// A node whose list is searched: with no legal move it is mate or stalemate, unless the
// list only held the forcing moves of a quiet node, whose static value then stands.
void finish_node(int ply) {
    if (s.legal_moves_searched[ply] == 0) {
        if (s.evaluated[ply] != 0) {
            s.mms[ply] = s.ply_score[ply];
            if (search_trace_on(ply)) trace_numbers(" mms-set-to:%d", s.mms[ply]);
        } else if (s.in_check[ply] != 0) {
            s.ply_score[ply] = s.mms[ply] = s.initial_score[ply];
        } else {
            s.ply_score[ply] = s.mms[ply] = s.draw_score;
            ++s.stalemates_found;
            if (search_trace_on(ply)) trace_text(" v=stalemate2");
        }
    } else if (s.evaluated[ply] != 0 && (s.mms[ply] > mate_score || s.mms[ply] < -mate_score)) {
        s.mms[ply] = s.ply_score[ply];
        if (search_trace_on(ply)) trace_numbers(" mms-set-to:%d", s.mms[ply]);
    }
    close_node();
}

void evaluate_leaf(int ply) {
    std::int32_t value;
    if (move_lists.move_count[ply] == 0 && s.evaluated[ply] == 0) {
        if (s.in_check[ply] != 0) {
            value = s.initial_score[ply];
        } else {
            value = s.draw_score;
            ++s.stalemates_found;
            if (search_trace_on(ply)) trace_text(" v=stalemate");
        }
    } else if (s.evaluated[ply] != 0) {
        // The stand pat of this very forward step scored the position; its move pass
        // changed nothing the score reads.
        value = evaluate_again();
    } else {
        value = evaluate();
    }
    ++search_counters.last_ply_nodes;
    s.ply_score[ply] = s.mms[ply] = s.backup_score = value;
    if (ply == 1) move_lists.prevalue[0][move_lists.move_index[0]] = value;
    close_node();
}

// The clock and the input are read every 256 nodes whatever the ply and the depth: a
// search that must stop at once (the hard time limit, from the third iteration on also
// the interface waiting) unwinds to the root. At ply 1
// the budget's share is read every few thousand nodes; past it the root move under
// search is abandoned and the root decides.
bool checkpoint_stops() {
    if ((static_cast<std::uint64_t>(s.nodes) & 255) == 0 && s.nodes != think_flags.last_clock_reading) {
        think_flags.last_clock_reading = s.nodes;
        if (think_must_stop_now()) {
            unwind_to_root();
            return true;
        }
    }
    if (position.ply != 1 || s.nodes <= think_flags.next_checkpoint) return false;
    think_flags.next_checkpoint = s.nodes + front_end.nodes_between_clock_readings();
    if (s.depth > 2 && budget_share_exceeded()) {
        backup_step();  // abandon the root move under search; the root test decides
    }
    return false;
}

}  // namespace

[[gnu::hot]] void run_iteration() {
    Position& p = position;
    const IterationStart start{s.best_from[0], s.best_to[0], s.previous_iteration_score};
    s.horizon = s.depth;
    s.selective_limit = std::clamp(s.depth + settings.selective_depth, 1, max_ply);
    s.horizon_at[0] = static_cast<std::int8_t>(s.horizon);
    s.limit_at[0] = static_cast<std::int8_t>(s.selective_limit);
    const int dynamic = settings.selektiv_search_dynamic;
    s.dynamic_limit = s.depth <= 2 ? dynamic + 8 : dynamic;
    s.root_moves_finished = 0;
    s.backup_score = no_backup_score;
    s.search_state = node_open;
    s.pseudo_move = 0;
    p.ply = 0;
    p.parent_ply = -1;
    legality_before_moves = legality_told_before_making();
    move_lists.move_index[0] = 0;
    move_lists.move_from[0][move_lists.move_count[0]] = end_of_moves;
    front_end.iteration_started();

    for (;;) {
        const int ply = p.ply;
        if (list_exhausted(ply)) {
            if (ply == 0) break;
            finish_node(ply);
            continue;
        }
        // At the root of a deeper iteration the previous best move, put in front, goes first.
        if (ply != 0 || s.depth == 1 || move_lists.move_index[0] != 0) choose_next_move(ply);
        if (ply == 0 && s.depth > 2 && root_must_stop(move_lists.move_index[0] == 0)) {
            keep_best_so_far(start);
            break;
        }
        if (checkpoint_stops()) {
            keep_best_so_far(start);
            break;
        }
        if (p.ply != ply) continue;  // the root move was abandoned
        const int from = move_lists.move_from[ply][move_lists.move_index[ply]];
        if (!on_board(from)) {
            // A corrupt list entry is never played: it is reported once and passed over.
            front_end.internal_error("fr-is-wrong", from);
            ++move_lists.move_index[ply];
            continue;
        }

        forward_step(search_mode);
        const int child = p.ply;
        if (s.pseudo_move != 0) {
            backup_step();
        } else if (s.search_state == node_decided) {
            close_node();
        } else if (s.search_state == node_refutes) {
            backup_step();
        } else if (child < s.selective_limit) {
            const bool window_closed = child >= 2 && std::abs(s.ply_score[ply] - s.ply_score[ply - 1]) < 6 &&
                                       std::abs(s.ply_score[ply]) < mate_bound;
            if (window_closed) {
                if (search_trace_on(child)) trace_numbers(" ScAgree=%d,%d", s.ply_score[ply], s.ply_score[ply - 1]);
                backup_step();
                backup_step();
            }
        } else {
            evaluate_leaf(child);
        }
    }
    p.ply = 0;
    p.parent_ply = -1;
}
