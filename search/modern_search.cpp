#include "search/modern_search.hpp"

#include "base/limits.hpp"
#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/attacks.hpp"
#include "board/draws.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "eval/evaluate.hpp"
#include "search/front_end.hpp"
#include "search/modern_order.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

SearchState& s = search_state;

// Beyond every score a node can have, extinction wins included.
constexpr int infinite = 32000;
// The nearest win a node at `ply` can still reach, and the nearest loss.
constexpr int best_possible(int ply) { return extinction_win_score - ply - 1; }
constexpr int mated_at(int ply) { return -(mate_score - ply); }

// The think as a whole: whether it must unwind, and what the root list learnt.
struct ModernThink {
    bool abort = false;
    bool bare_king_rule = false;        // shatranj with both sides still dressed at the root
    std::array<std::int32_t, move_list_size> root_value{};
};
ModernThink control;

// The static scores of this think's positions, by key: the evaluation reads nothing else
// that changes within a think (under its default switches), and a position met again,
// by transposition or in the next iteration, costs a look-up instead of a full score.
struct ScoreCache {
    struct Slot {
        std::uint32_t key1 = 0;
        std::uint32_t key2 = 0;
        std::int32_t score = 0;  // White's view
    };
    static constexpr std::uint32_t slot_count = 1u << 16;
    std::array<Slot, slot_count> slots{};
    bool usable = false;  // the evaluation depends on the position alone
};
ScoreCache score_cache;

ScoreCache::Slot& score_slot() {
    const PlyState& state = position.ply_state(position.ply);
    return score_cache.slots[state.key2 & (ScoreCache::slot_count - 1)];
}

// The position's score when the cache holds it: no move pass is needed for it.
std::optional<std::int32_t> cached_score() {
    const PlyState& state = position.ply_state(position.ply);
    const ScoreCache::Slot& slot = score_slot();
    if (score_cache.usable && slot.key1 == state.key1 && slot.key2 == state.key2) return slot.score;
    return std::nullopt;
}

// The position's score; the node's moves must be generated (the evaluation reads the
// attack summaries of both sides).
std::int32_t static_score() {
    if (const std::optional<std::int32_t> cached = cached_score()) return *cached;
    const std::int32_t score = evaluate();
    const PlyState& state = position.ply_state(position.ply);
    score_slot() = {state.key1, state.key2, score};
    return score;
}

// Reductions by depth and move number, 0.75 + ln d ln m / 2.25, filled once.
struct ReductionTable {
    std::array<std::array<std::int8_t, 64>, 64> plies{};
    bool made = false;
};
ReductionTable reductions;

void make_reductions() {
    if (reductions.made) return;
    for (int d = 1; d < 64; ++d)
        for (int m = 1; m < 64; ++m)
            reductions.plies[d][m] = static_cast<std::int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    reductions.made = true;
}

int reduction(int depth, int move_number) { return reductions.plies[std::min(depth, 63)][std::min(move_number, 63)]; }

int side_view(std::int32_t white_view) { return position.side_to_move == WHITE ? white_view : -white_view; }

bool own_royal_attacked() {
    const Position& p = position;
    const int side = p.side_to_move;
    const int royal = side == WHITE ? p.king_square_white : p.king_square_black;
    return on_board(royal) && square_attacked_by(royal, -side);
}

int piece_count(int side) {
    int n = 0;
    for (int list = side == WHITE ? 0 : 5, end = list + 5; list < end; ++list) n += position.piece_lists[list].count;
    return n;
}

bool bare(int side, int ply) {
    return (side == WHITE ? position.material_white[ply] : position.material_black[ply]) == royal_value;
}

// Shatranj's bare king, for the side to move at `ply`: stripped of every piece it loses,
// unless it strips the other king back at once, which draws. 0 undecided.
std::optional<int> bare_king_verdict(int ply) {
    const int side = position.side_to_move;
    const bool own = bare(side, ply), other = bare(-side, ply);
    if (own && other) return side_view(search_line.draw_score);
    if (other) return mate_score - ply;                   // the other side moved and stayed bare
    if (own && piece_count(-side) >= 2) return mated_at(ply);  // nothing left to strip back
    return std::nullopt;
}

void count_node() {
    const int ply = position.ply;
    ++s.nodes;
    ++search_counters.nodes_per_ply[static_cast<std::size_t>(std::min(ply, 17))];
}

// What a made move led to.
struct Entered {
    bool legal = false;
    bool decided = false;  // a rule ends the game here: `value` is the child's, for its side to move
    int value = 0;
    bool in_check = false;  // the child's side to move is in check
};

// Makes the move at `index` of the current ply: an illegal move is taken back at once;
// otherwise the ply is raised, the turn passed, and the rules are asked whether the game
// ends there.
Entered enter(int index) {
    Position& p = position;
    const int mover = p.side_to_move;
    if (!enter_move(index)) return {};
    // The rules look at the new position with the mover still to move.
    p.side_to_move = static_cast<std::int8_t>(mover);
    const NodeDecision decision = recognise_draw_or_win();
    p.side_to_move = static_cast<std::int8_t>(-mover);
    const int child = p.ply;
    move_lists.move_count[child] = 0;
    move_lists.move_index[child] = 0;
    Entered e;
    e.legal = true;
    if (decision) {
        e.decided = true;
        e.value = side_view(*decision);
        return e;
    }
    if (control.bare_king_rule) {
        if (const std::optional<int> verdict = bare_king_verdict(child)) {
            e.decided = true;
            e.value = *verdict;
            return e;
        }
    }
    e.in_check = own_royal_attacked();
    return e;
}

// The value of a move whose new position a rule decided, for the mover: a node of its own
// with no line below it.
int decided_value(const Entered& e) {
    count_node();
    s.pv_length[position.ply] = 0;
    return -e.value;
}

void enter_null() {
    Position& p = position;
    const int parent = p.ply;
    ++p.ply;
    make_null_move(parent);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    move_lists.move_count[p.ply] = 0;
    move_lists.move_index[p.ply] = 0;
}

void leave_null() {
    Position& p = position;
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    --p.ply;
    unmake_null_move(p.ply);
}

// Unwinds at once when the clock or the input says so; read every 256 nodes, and the
// budget's share every few thousand.
bool must_unwind() {
    if (control.abort) return true;
    if ((static_cast<std::uint64_t>(s.nodes) & 255) == 0 && s.nodes != think_flags.last_clock_reading) {
        think_flags.last_clock_reading = static_cast<double>(s.nodes);
        if (think_must_stop_now()) control.abort = true;
    }
    if (static_cast<double>(s.nodes) > think_flags.next_checkpoint) {
        think_flags.next_checkpoint = static_cast<double>(s.nodes) + front_end.nodes_between_clock_readings();
        if (s.depth > 2 && budget_share_exceeded()) {
            think_flags.time_up_flag = 1;
            control.abort = true;
        }
    }
    return control.abort;
}

// The table, in the classic's slots: scores there are the side to move's, a mate counted
// from the node.
HashEntry* table_slot() {
    const PlyState& state = position.ply_state(position.ply);
    const std::uint32_t index = state.key2 & hash_table.hash_maxindex;
    if (index == 0 || index >= hash_table.hash_maxindex || index >= hash_table.slots.size()) return nullptr;
    return &hash_table.slots[index];
}

int to_table(int score, int ply) { return score > mate_bound ? score + ply : score < -mate_bound ? score - ply : score; }
int from_table(int score, int ply) { return score > mate_bound ? score - ply : score < -mate_bound ? score + ply : score; }

bool modern_kind(int kind) { return kind >= kind_modern_lower && kind <= kind_modern_exact; }

struct Probe {
    Move move = 0;
    bool hit = false;
    int score = 0;
    int depth = -1;
    int kind = 0;
};

Probe probe_table() {
    Probe found;
    if (!hashtables_on()) return found;
    const HashEntry* slot = table_slot();
    if (slot == nullptr) return found;
    ++hash_counters.read;
    const PlyState& state = position.ply_state(position.ply);
    if (slot->key1 != state.key1 || slot->key2 != state.key2 || !modern_kind(slot->kind)) return found;
    ++hash_counters.read_ok;
    found.hit = true;
    if (on_board(slot->from)) found.move = encode(slot->from, slot->to);
    found.score = from_table(slot->score, position.ply);
    found.depth = slot->depth_left;
    found.kind = slot->kind;
    return found;
}

void store_table(int depth, int score, int kind, Move move) {
    if (!hashtables_on()) return;
    HashEntry* slot = table_slot();
    if (slot == nullptr) return;
    const PlyState& state = position.ply_state(position.ply);
    const auto age = static_cast<std::uint8_t>(position.game_move_counter);
    const bool same = slot->key1 == state.key1 && slot->key2 == state.key2 && modern_kind(slot->kind);
    // A deeper result of this move's search of another position stays.
    if (!same && modern_kind(slot->kind) && slot->age == age && slot->depth_left > depth + 2) {
        ++hash_counters.nowrite;
        return;
    }
    if (slot->from == 0) ++hash_counters.used;
    if (move == 0 && same && on_board(slot->from)) move = encode(slot->from, slot->to);
    slot->key1 = state.key1;
    slot->key2 = state.key2;
    slot->from = static_cast<std::int8_t>(move != 0 ? move_from(move) : 1);
    slot->to = static_cast<std::int8_t>(move != 0 ? move_to(move) : 1);
    slot->score = to_table(score, position.ply);
    slot->kind = static_cast<std::int8_t>(kind);
    slot->depth_left = static_cast<std::int8_t>(std::clamp(depth, 0, 127));
    slot->ply = static_cast<std::int8_t>(position.ply);
    slot->age = age;
    ++hash_counters.write;
}

// The move starts the ply's main line, the child's line after it.
void update_line(Move m) {
    const int ply = position.ply;
    s.pv_from[ply][0] = static_cast<std::int8_t>(move_from(m));
    s.pv_to[ply][0] = static_cast<std::int8_t>(move_to(m));
    const int below = ply + 1 < ply_count ? s.pv_length[ply + 1] : 0;
    for (int i = 0; i < below && i + 1 < ply_count; ++i) {
        s.pv_from[ply][i + 1] = s.pv_from[ply + 1][i];
        s.pv_to[ply][i + 1] = s.pv_to[ply + 1][i];
    }
    s.pv_length[ply] = static_cast<std::int8_t>(std::min(below + 1, ply_count - 1));
}

int stalemate_value(int ply) {
    // In shatranj the stalemated side loses.
    return shatranj_game() ? mated_at(ply) : side_view(search_line.draw_score);
}

// Captures and promotions until the position is quiet; every evasion when in check. Its
// first ply also tries the quiet checks that keep their piece, so that a mate the null move
// would hide (a quiet check next move) is seen.
int quiesce(int alpha, int beta, bool in_check, bool with_checks) {
    const int ply = position.ply;
    s.pv_length[ply] = 0;
    if (must_unwind()) return 0;
    count_node();
    // A known score that already refutes: no move pass for it.
    if (!in_check) {
        const std::optional<std::int32_t> known = cached_score();
        if (known && side_view(*known) >= beta) return side_view(*known);
    }
    generate_node_moves();
    if (ply >= max_ply) return side_view(static_score());
    int best = -infinite;
    int stand = -infinite;
    if (!in_check) {
        stand = side_view(static_score());
        if (stand >= beta) return stand;
        alpha = std::max(alpha, stand);
        best = stand;
    }
    const int count = move_lists.move_count[ply];
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    auto& order = move_order.value[ply];
    for (int i = 0; i < count; ++i) {
        const int from = from_list[i], to = to_list[i];
        const int victim = victim_slot(from, to);
        std::int32_t v = -infinite;
        if (victim != 0 || queen_promotion(to)) {
            const int gain = (victim != 0 ? rules.piece_value[victim] : 0) +
                             (queen_promotion(to) ? rules.piece_value[QUEEN] - rules.piece_value[PAWN] : 0);
            // Not even the whole prey lifts the score to alpha: futile, unless it answers a
            // check or gives one (a mate may lie behind it).
            const bool futile = !in_check && stand + gain + 200 <= alpha && !gives_check(from, to);
            const bool losing = !in_check && !(victim != 0 && surely_good_capture(from, victim)) && exchange_gain(from, to) < 0;
            if (!futile && !losing) v = 16 * gain - std::abs(position.board[from]);
        } else if (in_check) {
            v = -history_limit;
        } else if (with_checks && !is_promotion_code(to) && gives_check(from, to) && exchange_gain(from, to) >= 0) {
            v = -history_limit;
        }
        order[i] = v;
    }
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        pick_move(i);
        if (order[i] == -infinite) {
            if (!in_check) break;
            continue;
        }
        const Entered e = enter(i);
        if (!e.legal) continue;
        ++legal;
        const Move m = encode(from_list[i], to_list[i]);
        const int v = e.decided ? decided_value(e) : -quiesce(-beta, -alpha, e.in_check, false);
        leave_move();
        if (control.abort) return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                update_line(m);
                if (v >= beta) break;
            }
        }
    }
    // In check every move was tried: none is legal.
    if (in_check && legal == 0) return mated_at(ply);
    return best;
}

// Whether the side to move may pass in a null move here.
bool may_pass() {
    const Position& p = position;
    if (null_move_unsound_in_variant()) return false;
    // Pawn endings are where zugzwang lives: a side with only its royal piece and pawns never passes.
    const int side = p.side_to_move;
    const int first = side == WHITE ? 0 : 5;
    for (int list = first; list < first + 4; ++list)
        if (p.piece_lists[list].count > 0) return true;
    return false;
}

constexpr std::array<int, 4> late_move_counts = {0, 5, 8, 13};

int search(int depth, int alpha, int beta, bool in_check, bool may_null) {
    Position& p = position;
    const int ply = p.ply;
    s.pv_length[ply] = 0;
    if (in_check && ply < max_ply - 8) ++depth;  // a check is answered a full ply deeper
    if (depth <= 0 || ply >= max_ply - 1) return quiesce(alpha, beta, in_check, true);
    if (must_unwind()) return 0;
    count_node();
    const bool pv_node = beta - alpha > 1;

    // No line from here can do better than a mate next move, nor worse than being mated now.
    alpha = std::max(alpha, mated_at(ply));
    beta = std::min(beta, best_possible(ply));
    if (alpha >= beta) return alpha;

    const Probe probe = probe_table();
    if (probe.hit && !pv_node && probe.depth >= depth) {
        const bool cuts = probe.kind == kind_modern_exact || (probe.kind == kind_modern_lower && probe.score >= beta) ||
                          (probe.kind == kind_modern_upper && probe.score <= alpha);
        if (cuts) {
            ++hash_counters.cut_off;
            return probe.score;
        }
    }

    // The move pass waits when the score is known: the cuts below may need no list.
    const std::optional<std::int32_t> known = in_check ? std::nullopt : cached_score();
    bool generated = false;
    if (!known) {
        generate_node_moves();
        generated = true;
    }
    const int static_eval = in_check ? -infinite : side_view(known ? *known : static_score());

    if (!pv_node && !in_check) {
        // Far above beta with little depth left: the opponent has better moves earlier on.
        if (depth <= 6 && static_eval - 80 * depth >= beta && std::abs(beta) < mate_bound) return static_eval;
        if (may_null && depth >= 2 && static_eval >= beta && std::abs(beta) < mate_bound && may_pass()) {
            const int r = 3 + depth / 4 + std::min(2, (static_eval - beta) / 200);
            enter_null();
            ++search_counters.null_moves;
            const std::int64_t before = s.nodes;
            const int v = -search(depth - 1 - r, -beta, -beta + 1, false, false);
            search_counters.null_line_nodes += s.nodes - before;
            leave_null();
            if (control.abort) return 0;
            if (v >= beta) return v >= mate_bound ? beta : v;
        }
    }

    if (!generated) generate_node_moves();

    order_moves(probe.move);
    const int count = move_lists.move_count[ply];
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    const int alpha_start = alpha;
    int best = -infinite;
    Move best_move = 0;
    int legal = 0;
    QuietMoves quiets;
    int quiet_count = 0;
    for (int i = 0; i < count; ++i) {
        pick_move(i);
        const int from = from_list[i], to = to_list[i];
        const Move m = encode(from, to);
        const bool quiet = victim_slot(from, to) == 0 && !is_promotion_code(to);
        const std::int32_t order_value = move_order.value[ply][i];
        const Entered e = enter(i);
        if (!e.legal) continue;
        ++legal;
        int v;
        if (e.decided) {
            v = decided_value(e);
        } else {
            // Quiet moves late in the list, or hopeless, at the last plies: not worth a look.
            const bool prunable = !pv_node && !in_check && !e.in_check && quiet && legal > 1 && best > -mate_bound &&
                                  depth <= 3 &&
                                  (legal > late_move_counts[depth] || static_eval + 100 + 90 * depth <= alpha);
            if (prunable) {
                leave_move();
                continue;
            }
            const int new_depth = depth - 1;
            int r = 0;
            if (depth >= 3 && legal > 1 + (pv_node ? 1 : 0) && quiet && !in_check && !e.in_check) {
                r = reduction(depth, legal);
                if (pv_node) --r;
                if (order_value >= killer_order) --r;
                else r -= order_value / (history_limit / 2);
                r = std::clamp(r, 0, new_depth - 1);
                if (r > 0) ++search_counters.lmr;
            }
            if (legal == 1) {
                v = -search(new_depth, -beta, -alpha, e.in_check, true);
            } else {
                v = -search(new_depth - r, -alpha - 1, -alpha, e.in_check, true);
                if (v > alpha && r > 0 && !control.abort) v = -search(new_depth, -alpha - 1, -alpha, e.in_check, true);
                if (v > alpha && v < beta && !control.abort) v = -search(new_depth, -beta, -alpha, e.in_check, true);
            }
        }
        leave_move();
        if (control.abort) return 0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                alpha = v;
                best_move = m;
                update_line(m);
                if (v >= beta) {
                    ++search_counters.cut_offs;
                    if (quiet) note_cut(m, depth, quiets, quiet_count);
                    break;
                }
            }
        }
        if (quiet && quiet_count < remembered_quiets) quiets[static_cast<std::size_t>(quiet_count++)] = m;
    }
    if (legal == 0) return in_check ? mated_at(ply) : stalemate_value(ply);
    const int kind = best >= beta ? kind_modern_lower : best > alpha_start ? kind_modern_exact : kind_modern_upper;
    store_table(depth, best, kind, best_move);
    return best;
}

// The root's best move so far becomes the result and is reported.
void take_root_move(int index, int value) {
    const int from = move_lists.move_from[0][index], to = move_lists.move_to[0][index];
    s.best_from[0] = static_cast<std::int8_t>(from);
    s.best_to[0] = static_cast<std::int8_t>(to);
    const std::int32_t white_view = position.side_to_move == WHITE ? value : -value;
    s.ply_score[0] = s.mms[0] = white_view;
    s.ply_score[1] = white_view;
    move_lists.move_index[0] = static_cast<std::int16_t>(index);
    update_line(encode(from, to));
    new_best_root_move();
}

// The root list in the order of the last iteration's values, the best move so far first
// whatever the values say: the first move of an iteration is its best until another one
// beats it, and a think stopped there plays it.
void order_root() {
    const int count = move_lists.move_count[0];
    for (int i = 0; i < count; ++i) {
        int best = i;
        for (int k = i + 1; k < count; ++k)
            if (control.root_value[k] > control.root_value[best]) best = k;
        if (best == i) continue;
        std::swap(control.root_value[i], control.root_value[best]);
        swap_moves(0, i, best);
    }
    const int best = root_move_index(s.best_from[0], s.best_to[0]);
    for (int i = best; i > 0; --i) {
        std::swap(control.root_value[i], control.root_value[i - 1]);
        swap_moves(0, i, i - 1);
    }
}

enum class RootOutcome { within, fail_low, fail_high, stopped };

RootOutcome search_root(int depth, int alpha, int beta) {
    const int count = move_lists.move_count[0];
    const bool in_check = s.in_check[0] != 0;
    int best = -infinite;
    for (int i = 0; i < count; ++i) {
        // Whether a new iteration is worth starting is the driver's own question (see
        // modern_deepen); here only the clock's hard limits, the input and a budget nearly
        // spent stop the root.
        if (depth > 2 && root_must_stop(false)) return RootOutcome::stopped;
        move_lists.move_index[0] = static_cast<std::int16_t>(i);
        const int from = move_lists.move_from[0][i], to = move_lists.move_to[0][i];
        const bool quiet = victim_slot(from, to) == 0 && !is_promotion_code(to);
        const Entered e = enter(i);
        if (!e.legal) {
            control.root_value[i] = -infinite;
            continue;  // the root list holds legal moves only
        }
        int v;
        if (e.decided) {
            v = decided_value(e);
        } else if (i == 0) {
            v = -search(depth - 1, -beta, -alpha, e.in_check, true);
        } else {
            const int r = depth >= 3 && i >= 3 && quiet && !in_check && !e.in_check ? 1 : 0;
            v = -search(depth - 1 - r, -alpha - 1, -alpha, e.in_check, true);
            if (v > alpha && r > 0 && !control.abort) v = -search(depth - 1, -alpha - 1, -alpha, e.in_check, true);
            if (v > alpha && v < beta && !control.abort) v = -search(depth - 1, -beta, -alpha, e.in_check, true);
        }
        leave_move();
        if (control.abort) return RootOutcome::stopped;
        control.root_value[i] = v;
        if (i == 0 && v <= alpha) return RootOutcome::fail_low;
        if (v > best) best = v;
        if (v > alpha) {
            if (v >= beta) {
                // The move refutes the window: it goes first into the wider search.
                control.root_value[i] = infinite;
                s.best_from[0] = static_cast<std::int8_t>(from);
                s.best_to[0] = static_cast<std::int8_t>(to);
                return RootOutcome::fail_high;
            }
            alpha = v;
            take_root_move(i, v);
            ++s.root_moves_finished;
        }
    }
    return RootOutcome::within;
}

void prepare_think() {
    make_reductions();
    // The evaluation scores every position in full: no horizon, no material-only lines,
    // no opening noise (which would make one position score two ways in the table).
    search_line.horizon = max_ply;
    search_line.material_only.fill(0);
    search_line.opening_noise = 0;
    control.abort = false;
    control.bare_king_rule = shatranj_game() && !bare(WHITE, 0) && !bare(BLACK, 0);
    age_move_order();
    control.root_value.fill(0);
    // A slot of all zeros would answer for a position whose keys are zero: none is kept.
    score_cache.slots.fill(ScoreCache::Slot{1, 1, 0});
    score_cache.usable = settings.magic_number != magic_lazy_pawn_term && settings.magic_number != magic_repeat_node_score;
}

// Share of the move's time budget, in per cent, that a new iteration may still start at.
constexpr std::int64_t iteration_start_share = 50;

std::int64_t budget_used() {
    return front_end.budget_used_percent(front_end.clock_cs() - think_flags.start_time_cs);
}

}  // namespace

bool null_move_unsound_in_variant() {
    // Shatranj's slow pieces make zugzwang common and its stalemate loses; frozen pieces
    // in pawn freeze may leave a side nothing good to do.
    return shatranj_game() || pawn_freeze_game();
}

void modern_deepen(int max_depth) {
    Position& p = position;
    prepare_think();
    const std::int8_t every_promotion = generator.every_promotion;
    generator.every_promotion = 1;  // under-promotions are searched like any move
    think_result.reached_depth = 0;
    for (int depth = 1;; ++depth) {
        if (deepening_ends(depth) || depth > max_depth || depth >= max_ply - 8) break;

        // Each iteration costs about as much as all before it: past half the budget, the
        // next one would not finish in it.
        if (depth > 2 && think_result.time_checks && budget_used() > iteration_start_share) {
            think_flags.time_up_flag = 1;
            break;
        }
        set_initial_scores();
        s.ply_score[0] = s.mms[0] = s.previous_iteration_score;
        think_flags.extension_mark = 0;
        s.depth = depth;
        s.root_moves_finished = 0;
        p.ply = 0;
        front_end.iteration_started();
        order_root();

        const int previous = side_view(s.previous_iteration_score);
        int delta = 25;
        int alpha = -infinite, beta = infinite;
        if (depth >= 5 && std::abs(previous) < mate_bound) {
            alpha = std::max(previous - delta, -infinite);
            beta = std::min(previous + delta, infinite);
        }
        RootOutcome outcome;
        for (;;) {
            outcome = search_root(depth, alpha, beta);
            if (outcome == RootOutcome::stopped || outcome == RootOutcome::within) break;
            delta += delta;
            if (outcome == RootOutcome::fail_low) alpha = delta > 400 ? -infinite : std::max(alpha - delta, -infinite);
            else beta = delta > 400 ? infinite : std::min(beta + delta, infinite);
            order_root();
        }
        p.ply = 0;
        think_result.reached_depth = depth;
        if (outcome == RootOutcome::stopped) break;
        s.previous_iteration_score = s.ply_score[0];
        if (depth > 1 && front_end.test_move_found()) think_flags.solution_found_flag = 1;
    }
    p.ply = 0;
    generator.every_promotion = every_promotion;
}
