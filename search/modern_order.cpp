#include "search/modern_order.hpp"

#include "base/settings.hpp"
#include "board/attacks.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <algorithm>
#include <cstdlib>

MoveOrder move_order;

namespace {

// What the search remembers of good moves across nodes and thinks.
struct MoveOrderMemory {
    // By colour (0 White), from-square and destination: how often a quiet move cut off.
    std::array<std::array<std::array<std::int32_t, 120>, 120>, 2> history{};
    // By the opponent's last moved piece (code + 7) and its destination: the reply that refuted it.
    std::array<std::array<Move, 120>, 15> counter{};
    std::array<std::array<Move, 2>, ply_count> killers{};
};
MoveOrderMemory memory;

int colour_index(int side) { return side == WHITE ? 0 : 1; }

constexpr std::int32_t table_move_order = 1 << 30;
constexpr std::int32_t good_capture_order = 1 << 28;

// The counter move's entry for the opponent's last move, nullptr when there is none (the
// root, or a pass, which moves no piece).
Move* counter_entry() {
    const int ply = position.ply;
    if (ply < 1) return nullptr;
    const int parent = ply - 1;
    const int piece = move_lists.moved_piece[parent];
    if (piece == 0) return nullptr;
    const int index = move_lists.move_index[parent];
    const int dest = destination(move_lists.move_from[parent][index], move_lists.move_to[parent][index], -position.side_to_move);
    if (!on_board(dest)) return nullptr;
    return &memory.counter[static_cast<std::size_t>(piece + 7)][static_cast<std::size_t>(dest)];
}

std::int32_t& history_of(int from, int to) {
    const int side = position.side_to_move;
    return memory.history[colour_index(side)][from][destination(from, to, side)];
}

void add_history(std::int32_t& h, int bonus) {
    // Gravity: a value near its limit moves less, so old lessons fade.
    h += bonus - static_cast<std::int32_t>(std::int64_t{h} * std::abs(bonus) / history_limit);
}

}  // namespace

// The piece a list move takes, 0 for none (en passant takes a pawn).
int victim_slot(int from, int to) {
    const Position& p = position;
    const int side = p.side_to_move;
    const int target = p.board[destination(from, to, side)];
    if (target * side < -1) return std::abs(target);
    if (p.board[from] == PAWN * side && !is_promotion_code(to) && std::abs(to - from) != 10 && std::abs(to - from) != 20 &&
        target == EMPTY)
        return PAWN;
    return 0;
}

bool queen_promotion(int to) { return is_promotion_code(to) && promotion_slot(to) == QUEEN; }

// What the mover keeps of the exchange a capture or promotion starts: the material taken
// and gained, less what the opponent wins back on the square.
int exchange_gain(int from, int to) {
    const Position& p = position;
    const int side = p.side_to_move;
    const int dest = destination(from, to, side);
    const int victim = victim_slot(from, to);
    const bool en_passant = victim == PAWN && p.board[dest] == EMPTY;
    int placed = p.board[from];
    int gain = victim != 0 ? rules.piece_value[victim] : 0;
    if (is_promotion_code(to)) {
        const int slot = promotion_slot(to);
        placed = slot * side;
        gain += rules.piece_value[slot] - rules.piece_value[PAWN];
    }
    return gain - static_exchange_after(from, dest, placed, en_passant ? dest - 10 * side : 0);
}

// A capture that cannot lose material by its exchange: the taker is worth no more than
// its prey.
bool surely_good_capture(int from, int victim) {
    const int taker = std::abs(position.board[from]);
    return taker != KING && rules.piece_value[taker] <= rules.piece_value[victim];
}

// Order values of the ply's list, best first: the table move, captures and promotions
// that keep their exchange (most valuable victim first), killers and the counter move,
// the quiet moves by history, then the captures that lose their exchange.
void order_moves(Move table_move) {
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    auto& order = move_order.value[ply];
    const Move* counter = counter_entry();
    const Move counter_move = counter != nullptr ? *counter : 0;
    const auto& killers = memory.killers[static_cast<std::size_t>(ply)];
    for (int i = 0; i < count; ++i) {
        const int from = from_list[i], to = to_list[i];
        const Move m = encode(from, to);
        std::int32_t v;
        const int victim = victim_slot(from, to);
        if (m == table_move) {
            v = table_move_order;
        } else if (victim != 0 || queen_promotion(to)) {
            const int prey = (victim != 0 ? rules.piece_value[victim] : 0) + (queen_promotion(to) ? rules.piece_value[QUEEN] : 0);
            const int mvv = 8 * prey - std::abs(position.board[from]);
            const bool good = victim != 0 && surely_good_capture(from, victim) ? true : exchange_gain(from, to) >= 0;
            v = (good ? good_capture_order : -good_capture_order) + mvv;
        } else if (m == killers[0]) {
            v = killer_order + 2;
        } else if (m == killers[1]) {
            v = killer_order + 1;
        } else if (m == counter_move) {
            v = killer_order;
        } else {
            v = is_promotion_code(to) ? -history_limit - 1 : history_of(from, to);
        }
        order[i] = v;
    }
}

// Puts the best remaining move of the list at `i`.
void pick_move(int i) {
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    auto& order = move_order.value[ply];
    int best = i;
    for (int k = i + 1; k < count; ++k)
        if (order[k] > order[best]) best = k;
    if (best == i) return;
    std::swap(order[i], order[best]);
    std::swap(move_lists.move_from[ply][i], move_lists.move_from[ply][best]);
    std::swap(move_lists.move_to[ply][i], move_lists.move_to[ply][best]);
}

void note_cut(Move m, int depth, const QuietMoves& quiets, int quiet_count) {
    const int ply = position.ply;
    auto& killers = memory.killers[static_cast<std::size_t>(ply)];
    if (killers[0] != m) {
        killers[1] = killers[0];
        killers[0] = m;
    }
    if (Move* counter = counter_entry()) *counter = m;
    const int bonus = std::min(16 * depth * depth, 1200);
    add_history(history_of(move_from(m), move_to(m)), bonus);
    for (int k = 0; k < quiet_count; ++k)
        add_history(history_of(move_from(quiets[k]), move_to(quiets[k])), -bonus);
}

void age_move_order() {
    memory.killers = {};
    for (auto& by_from : memory.history)
        for (auto& by_to : by_from)
            for (std::int32_t& h : by_to) h /= 2;
}

void forget_modern_move_order() { memory = MoveOrderMemory{}; }
