#pragma once
// The modern search's move order: the table move first, then the captures and promotions
// that keep their exchange (most valuable victim first), the killers and the counter move,
// the quiet moves by their history, and last the captures that lose their exchange. What
// it learns of good moves lasts across nodes and thinks.

#include "base/limits.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>

// A move as one number: from-square and list to-entry (a square or a promotion code).
using Move = std::int16_t;
constexpr Move encode(int from, int to) { return static_cast<Move>(from << 7 | to); }
constexpr int move_from(Move m) { return m >> 7; }
constexpr int move_to(Move m) { return m & 127; }
static_assert(move_from(encode(98, 124)) == 98 && move_to(encode(98, 124)) == 124);

// Order values: the killers and the counter move lie at killer_order and above, the quiet
// moves' histories within +-history_limit.
inline constexpr std::int32_t killer_order = 1 << 27;
inline constexpr std::int32_t history_limit = 16384;

// The order values of each ply's list, by list index.
struct MoveOrder {
    std::array<std::array<std::int32_t, move_list_size>, ply_count> value{};
};
extern MoveOrder move_order;

// The piece slot a list move of the side to move takes, 0 for none (en passant takes a pawn).
int victim_slot(int from, int to);
bool queen_promotion(int to);
// What the mover keeps of the exchange a move starts: the material taken and gained, less
// what the opponent wins back on the square. Reads the board only.
int exchange_gain(int from, int to);
// A capture that cannot lose material by its exchange: the taker is worth no more than its prey.
bool surely_good_capture(int from, int victim);

// The order values of the current ply's list, freshly generated.
void order_moves(Move table_move);
// Puts the best remaining move of the current ply's list at `i`.
void pick_move(int i);

// A quiet move cut off at `depth` after the quiet moves tried before it: the killers, the
// counter move of the opponent's last move and the histories learn it.
inline constexpr int remembered_quiets = 64;
using QuietMoves = std::array<Move, remembered_quiets>;
void note_cut(Move m, int depth, const QuietMoves& quiets, int quiet_count);

// At every think: the killers are forgotten and the histories halved, so the last
// game moves' lessons fade.
void age_move_order();
// Forgets everything learnt (history, counter moves, killers): the fixed searches start
// each position from nothing.
void forget_modern_move_order();
