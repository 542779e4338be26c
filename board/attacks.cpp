#include "board/attacks.hpp"

#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/attack_sets.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

QuietState quiet_state;

static_assert([] {
    for (int cell = -300; cell < 300; ++cell)
        if (on_board(cell) != on_board(cell)) return false;
    return true;
}());

bool royal_attacked(int colour) {
    if (colour == WHITE) return attack_summary.least_attacker_black[position.king_square_white] != -8;
    return attack_summary.least_attacker_white[position.king_square_black] != 8;
}

namespace {

void set_evasions(std::int8_t value) {
    const CheckRecord& check = generator.check;
    if (check.check_step == 0) return;
    for (int square = check.checker_square; square != check.check_royal_square; square += check.check_step) {
        if (!on_board(square)) break;  // a record that does not lead to the royal piece
        attack_summary.evasion_target[square] = value;
    }
}

// In the grid game a piece attacks only across the lines of its 2x2 cell.
bool crosses_grid(int from, int to) {
    return !grid_game() || grid_cell[from] != grid_cell[to];
}

// Whether a piece of the code stands where one of the descriptor's steps, taken back
// from the square, leads (sliding back over empty squares for a slider).
bool reached_by(const MoveDescriptor& descriptor, int code, int square) {
    const std::int8_t* board = position.board.data();
    const bool slides = descriptor.bytes[0] == 7;
    for (int i = 1; descriptor.bytes[i] != end_of_moves; ++i) {
        const int step = descriptor.bytes[i];
        int from = square - step;
        if (slides)
            while (board[from] == EMPTY) from -= step;
        if (board[from] == code && !frozen_piece(from) && crosses_grid(from, square)) return true;
    }
    return false;
}

}  // namespace

void mark_evasions() { set_evasions(1); }
void clear_evasions() { set_evasions(0); }

namespace {

// Whether every descriptor is the orthodox piece's of its slot, so that the attack sets
// stand for the descriptors' steps.
bool orthodox_pieces() {
    return std::memcmp(rules.descriptor.data(), orthodox_descriptors.data(), sizeof orthodox_descriptors) == 0;
}

// square_attacked_by over the attack sets: the pawns' and the leapers' squares, then the
// first piece along each line.
template <int c>
bool attacked_through_sets(const std::int8_t* board, int square) {
    if (board[square - 9 * c] == PAWN * c || board[square - 11 * c] == PAWN * c) return true;
    const auto at = static_cast<std::size_t>(square);
    const LeapSet& knight = attack_sets.knight[at];
    for (int k = 0; k < knight.count; ++k)
        if (board[knight.to[static_cast<std::size_t>(k)]] == KNIGHT * c) return true;
    const LeapSet& king = attack_sets.king[at];
    for (int k = 0; k < king.count; ++k)
        if (board[king.to[static_cast<std::size_t>(k)]] == KING * c) return true;
    const auto& length = attack_sets.ray_length[at];
    for (std::size_t line = 0; line < 8; ++line) {
        const int step = line_step_order[line];
        const int slider = line % 2 == 0 ? ROOK * c : BISHOP * c;  // -1, 10, 1, -10 at the even places
        int from = square;
        for (int k = 0; k < length[line]; ++k) {
            from += step;
            const int cell = board[from];
            if (cell == EMPTY) continue;
            if (cell == slider || cell == QUEEN * c) return true;
            break;
        }
    }
    return false;
}
static_assert(line_step_order[0] == -1 && line_step_order[2] == 10 && line_step_order[4] == 1 &&
              line_step_order[6] == -10);

// The line step that leads from a square to another seven or fewer steps away along a
// rook or bishop line, by their 10x12 difference (indexed from -77); 0 off every line.
// No two of these multiples coincide, and a border cell between the two ends the line.
constexpr int line_reach = 77;
constexpr std::array<std::int8_t, 2 * line_reach + 1> line_step_between = [] {
    std::array<std::int8_t, 2 * line_reach + 1> steps{};
    for (const int step : {1, 10, 9, 11, -1, -10, -9, -11})
        for (int k = 1; k <= 7; ++k) steps[static_cast<std::size_t>(k * step + line_reach)] = static_cast<std::int8_t>(step);
    return steps;
}();

// Whether the slider on `from` reaches `square` along a line whose step it takes: the
// straight steps for a rook, the diagonal ones for a bishop, both for a queen.
template <bool straight, bool diagonal>
bool slider_reaches(const std::int8_t* board, int from, int square) {
    const int difference = square - from;
    if (difference < -line_reach || difference > line_reach) return false;
    const int step = line_step_between[static_cast<std::size_t>(difference + line_reach)];
    if (step == 0) return false;
    const bool is_straight = step == 1 || step == -1 || step == 10 || step == -10;
    if (is_straight ? !straight : !diagonal) return false;
    for (int at = from + step; at != square; at += step)
        if (board[at] != EMPTY) return false;
    return true;
}

// A listed square whose piece a scratch board has lifted off is passed over.
template <bool straight, bool diagonal>
bool listed_sliders_reach(const std::int8_t* board, const PieceList& list, int code, int square) {
    for (int i = 0; i < list.count; ++i) {
        const int from = list.squares[static_cast<std::size_t>(i)];
        if (slider_reaches<straight, diagonal>(board, from, square) && board[from] == code) return true;
    }
    return false;
}

constexpr std::array<bool, 2 * 21 + 1> knight_difference = [] {
    std::array<bool, 2 * 21 + 1> leaps{};
    for (const int step : {-21, -19, -12, -8, 8, 12, 19, 21}) leaps[static_cast<std::size_t>(step + 21)] = true;
    return leaps;
}();

bool knight_leap_between(int from, int square) {
    const int difference = square - from;
    return difference >= -21 && difference <= 21 && knight_difference[static_cast<std::size_t>(difference + 21)];
}

// The same answer as attacked_through_sets, going from the colour's knights and sliders
// in the piece lists, which are few, rather than along all eight lines from the square.
// It needs the lists to hold the board's pieces, as they do between moves.
template <int c>
bool attacked_through_lists(const std::int8_t* board, int square) {
    if (board[square - 9 * c] == PAWN * c || board[square - 11 * c] == PAWN * c) return true;
    const PieceList& knights = position.list_of(KNIGHT * c);
    for (int i = 0; i < knights.count; ++i) {
        const int from = knights.squares[static_cast<std::size_t>(i)];
        if (knight_leap_between(from, square) && board[from] == KNIGHT * c) return true;
    }
    const LeapSet& king = attack_sets.king[static_cast<std::size_t>(square)];
    for (int k = 0; k < king.count; ++k)
        if (board[king.to[static_cast<std::size_t>(k)]] == KING * c) return true;
    return listed_sliders_reach<true, true>(board, position.list_of(QUEEN * c), QUEEN * c, square) ||
           listed_sliders_reach<true, false>(board, position.list_of(ROOK * c), ROOK * c, square) ||
           listed_sliders_reach<false, true>(board, position.list_of(BISHOP * c), BISHOP * c, square);
}

bool sets_stand_for_descriptors(int square) {
    return on_board(square) && !grid_game() && !pawn_freeze_game() && generator.plain_walks == 0 && orthodox_pieces();
}

}  // namespace

bool square_attacked_by(int square, int colour) {
    const std::int8_t* board = position.board.data();
    if (sets_stand_for_descriptors(square))
        return colour == WHITE ? attacked_through_lists<WHITE>(board, square) : attacked_through_lists<BLACK>(board, square);
    return plain_square_attacked_by(square, colour);
}

bool square_attacked_on_board(int square, int colour) {
    const std::int8_t* board = position.board.data();
    if (sets_stand_for_descriptors(square))
        return colour == WHITE ? attacked_through_sets<WHITE>(board, square) : attacked_through_sets<BLACK>(board, square);
    return plain_square_attacked_by(square, colour);
}

bool plain_square_attacked_by(int square, int colour) {
    const std::int8_t* board = position.board.data();
    const int c = colour;
    for (const int back : {9, 11}) {
        const int from = square - back * c;
        if (board[from] == PAWN * c && !frozen_piece(from) && crosses_grid(from, square)) return true;
    }
    const auto& d = rules.descriptor;
    if (reached_by(d[rook_descriptor], ROOK * c, square) || reached_by(d[bishop_descriptor], BISHOP * c, square) ||
        reached_by(d[knight_descriptor], KNIGHT * c, square) || reached_by(d[royal_descriptor], KING * c, square) ||
        reached_by(d[queen_descriptor], QUEEN * c, square))
        return true;
    return queen_leaps_like_knight() && reached_by(d[knight_descriptor], QUEEN * c, square);
}

bool legality_told_before_making() { return rules.fairy_rules == 0 && orthodox_pieces(); }

int legality_before_making(int from, int to, int colour, int ep_square) {
    const std::int8_t* board = position.board.data();
    const int piece = board[from];
    if (piece == KING * colour) return fischer_castling() && board[to] == ROOK * colour ? -1 : 1;
    if (piece == PAWN * colour && !is_promotion_code(to) && to == ep_square) return -1;
    const int royal = colour == WHITE ? position.king_square_white : position.king_square_black;
    if (!on_board(royal) || board[royal] != KING * colour) return -1;
    // Only a piece that stands alone between the royal piece and an enemy slider of the
    // line's kind can expose it, and only by leaving that line.
    const int step = line_steps.step[static_cast<std::size_t>(royal)][static_cast<std::size_t>(from)];
    if (step == 0) return 1;
    int square = royal + step;
    while (board[square] == EMPTY) square += step;
    if (square != from) return 1;
    do square += step;
    while (board[square] == EMPTY);
    const int enemy = -board[square] * colour;
    const bool straight = step == 1 || step == -1 || step == 10 || step == -10;
    if (enemy != QUEEN && enemy != (straight ? ROOK : BISHOP)) return 1;
    const int target = destination(from, to, colour);
    return line_steps.step[static_cast<std::size_t>(royal)][static_cast<std::size_t>(target)] == step ? 1 : 0;
}

bool en_passant_capture_legal(int square, int capturer) {
    if (!on_board(square)) return false;
    std::int8_t* board = position.board.data();
    const int c = capturer;
    const int victim = square - 10 * c;
    if (board[square] != EMPTY || board[victim] != -PAWN * c) return false;
    const int royal = c == WHITE ? position.king_square_white : position.king_square_black;
    for (const int back : {9, 11}) {
        const int from = square - back * c;
        if (board[from] != PAWN * c || frozen_piece(from) || !crosses_grid(from, square)) continue;
        if (!on_board(royal) || board[royal] != KING * c) return true;  // no royal piece to expose
        // The capture on a scratch board: both pawns leave their squares, one lands.
        board[from] = EMPTY;
        board[victim] = EMPTY;
        board[square] = static_cast<std::int8_t>(PAWN * c);
        const bool exposed = square_attacked_by(royal, -c);
        board[square] = EMPTY;
        board[victim] = static_cast<std::int8_t>(-PAWN * c);
        board[from] = static_cast<std::int8_t>(PAWN * c);
        if (!exposed) return true;
    }
    return false;
}

namespace {

// A piece's value signed by its colour; 0 for an empty or border cell.
std::int32_t signed_value(int cell) {
    if (cell > OFF_BOARD) return rules.piece_value[cell];
    if (cell < EMPTY) return -rules.piece_value[-cell];
    return 0;
}

constexpr bool is_slot(int cell, int slot) { return cell == slot || cell == -slot; }

// What a cell's piece, of either colour, can be to the exchange: one look-up in place of
// the comparisons with each slot along the lines and the knight's squares.
enum ExchangeRole : std::uint8_t {
    straight_slider = 1,  // the rook and queen slots
    diagonal_slider = 2,  // the bishop and queen slots
    royal_slot = 4,
    pawn_slot = 8,
};

constexpr std::array<std::uint8_t, 256> exchange_roles = [] {
    std::array<std::uint8_t, 256> roles{};
    for (int cell = -128; cell < 128; ++cell) {
        std::uint8_t role = 0;
        if (is_slot(cell, ROOK) || is_slot(cell, QUEEN)) role |= straight_slider;
        if (is_slot(cell, BISHOP) || is_slot(cell, QUEEN)) role |= diagonal_slider;
        if (is_slot(cell, KING)) role |= royal_slot;
        if (is_slot(cell, PAWN)) role |= pawn_slot;
        roles[static_cast<std::uint8_t>(cell)] = role;
    }
    return roles;
}();

inline bool has_role(int cell, std::uint8_t role) {
    return (exchange_roles[static_cast<std::uint8_t>(cell)] & role) != 0;
}

// Whether the rook, bishop and knight descriptors are the orthodox ones, so that they
// walk as the orthodox pieces: their 60 bytes, which lie side by side, compared by words
// against the constants.
bool orthodox_line_pieces_and_knight() {
    static_assert(bishop_descriptor == rook_descriptor + 1 && knight_descriptor == rook_descriptor + 2);
    static_assert(sizeof(MoveDescriptor) == 20 && sizeof(rules.descriptor) == 5 * sizeof(MoveDescriptor));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rules.descriptor[rook_descriptor]);
    const auto* expected = reinterpret_cast<const unsigned char*>(&orthodox_descriptors[rook_descriptor]);
    std::uint64_t difference = 0;
    for (int i = 0; i < 56; i += 8) {
        std::uint64_t have, want;
        std::memcpy(&have, bytes + i, 8);
        std::memcpy(&want, expected + i, 8);
        difference |= have ^ want;
    }
    std::uint32_t have, want;
    std::memcpy(&have, bytes + 56, 4);
    std::memcpy(&want, expected + 56, 4);
    return (difference | (have ^ want)) == 0;
}

// orthodox_line_pieces_and_knight() for the descriptors as they stand, asked again only
// for a new set of them (a new descriptor serial).
struct OrthodoxLinePiecesCache {
    std::uint32_t serial = 0;
    bool made = false;
    bool orthodox = false;
};
OrthodoxLinePiecesCache orthodox_line_pieces_cache;

bool orthodox_line_pieces_now() {
    OrthodoxLinePiecesCache& cache = orthodox_line_pieces_cache;
    if (!cache.made || cache.serial != rules.descriptor_serial) [[unlikely]]
        cache = {rules.descriptor_serial, true, orthodox_line_pieces_and_knight()};
#ifdef VELMORA_SELF_CHECK
    if (cache.orthodox != orthodox_line_pieces_and_knight()) {
        std::fprintf(stderr, "self-check: the descriptors were written without a new serial\n");
        std::abort();
    }
#endif
    return cache.orthodox;
}

// Lists 0..3 follow the rook steps, 4..7 the bishop steps, 9 and 10 hold White's and
// Black's knight-slot attackers; 8 stays empty.
constexpr int ray_lists = 8;
constexpr int white_knights = 9;
constexpr int black_knights = 10;
constexpr int exchange_list_count = 11;
// A ray crosses at most seven squares, and one colour has at most ten knight-slot
// pieces, so no list needs more; the append still refuses an entry beyond the end.
constexpr int exchange_list_capacity = 11;

constexpr int exchange_trace_square = 65;  // e5, the square the trace switch follows

constexpr std::int32_t no_white_capturer = 9999;
constexpr std::int32_t no_black_capturer = -9999;

// Attackers of one line (or one colour's knights), nearest first, with the number of
// them that have already captured. The entry at `count` is kept 0, which neither colour
// captures with, so the next attacker may be read without asking whether one is left;
// the entries beyond it are never read, and a fresh list leaves them as they are.
struct ExchangeList {
    std::array<std::int32_t, exchange_list_capacity + 1> value;
    int count;
    int used;

    void reset() {
        count = used = 0;
        value[0] = 0;
    }
    void append(std::int32_t v) {
        if (count < exchange_list_capacity) {
            value[static_cast<std::size_t>(count++)] = v;
            value[static_cast<std::size_t>(count)] = 0;
        }
    }
    std::int32_t next() const { return value[static_cast<std::size_t>(used)]; }  // 0 when none is left
    bool has_front() const { return used < count; }
    std::int32_t front() const { return value[used]; }
    bool has_behind() const { return used + 1 < count; }
    std::int32_t behind() const { return value[used + 1]; }
};

using ExchangeLists = std::array<ExchangeList, exchange_list_count>;

struct Capturer {
    std::int32_t value;
    int list;  // -1 when the colour has no capturer
};

// A royal piece next to the square ends the line; behind it nothing can follow it in.
void collect_rook_ray(ExchangeList& list, const std::int8_t* board, int square, int step) {
    int at = square + step;
    int cell = board[at];
    if (has_role(cell, royal_slot)) {
        list.append(signed_value(cell));
        return;
    }
    for (;; at += step, cell = board[at]) {
        if (cell == EMPTY) continue;
        if (!has_role(cell, straight_slider)) return;
        list.append(signed_value(cell));
    }
}

// Next to the square a pawn that captures towards it also counts, and the bishops and
// queens behind it follow it in; a pawn facing the other way shields the square.
void collect_bishop_ray(ExchangeList& list, const std::int8_t* board, int square, int step) {
    int at = square + step;
    int cell = board[at];
    if (has_role(cell, royal_slot)) {
        list.append(signed_value(cell));
        return;
    }
    if (has_role(cell, pawn_slot)) {
        const bool captures_here = cell == PAWN ? step < 0 : step > 0;
        if (!captures_here) return;
        list.append(signed_value(cell));
        at += step;
        cell = board[at];
    }
    for (;; at += step, cell = board[at]) {
        if (cell == EMPTY) continue;
        if (!has_role(cell, diagonal_slider)) return;
        list.append(signed_value(cell));
    }
}

// Each knight of the list a leap away from the square; the knights are alike, so only
// their number counts, not the order they are found in. The move tried on a scratch
// board has lifted its knight off its listed square, and it is not counted there.
void collect_listed_knights(ExchangeList& list, const std::int8_t* board, const PieceList& knights, int code,
                            int square) {
    for (int i = 0; i < knights.count; ++i) {
        const int from = knights.squares[static_cast<std::size_t>(i)];
        if (knight_leap_between(from, square) && board[from] == code) list.append(signed_value(code));
    }
}

// The same for the orthodox knight, rook and bishop: the knights from the piece lists,
// the lines in the order of their descriptors, each written out (a walk of its own
// predicts its branches better than one loop for all eight).
[[gnu::always_inline]] inline void collect_orthodox_attackers(ExchangeLists& lists, int square) {
    const std::int8_t* board = position.board.data();
    collect_listed_knights(lists[white_knights], board, position.list_of(KNIGHT), KNIGHT, square);
    collect_listed_knights(lists[black_knights], board, position.list_of(-KNIGHT), -KNIGHT, square);
    collect_rook_ray(lists[0], board, square, -1);
    collect_rook_ray(lists[1], board, square, 10);
    collect_rook_ray(lists[2], board, square, 1);
    collect_rook_ray(lists[3], board, square, -10);
    collect_bishop_ray(lists[4], board, square, 9);
    collect_bishop_ray(lists[5], board, square, 11);
    collect_bishop_ray(lists[6], board, square, -9);
    collect_bishop_ray(lists[7], board, square, -11);
}

void collect_attackers(ExchangeLists& lists, int square) {
    const std::int8_t* board = position.board.data();
    // Only the first step counts, for a nightrider too; a step of 0 ends the steps.
    const StepDigest& knight = step_digest(knight_descriptor);
    for (int i = 0; i < knight.step_count; ++i) {
        const int step = knight.steps[static_cast<std::size_t>(i)];
        if (step == 0) break;
        const int cell = board[square + step];
        if (cell == KNIGHT) lists[white_knights].append(signed_value(cell));
        else if (cell == -KNIGHT) lists[black_knights].append(signed_value(cell));
    }
    // The first four steps of each line piece; a step of 0 walks nowhere.
    const StepDigest& rook = step_digest(rook_descriptor);
    const StepDigest& bishop = step_digest(bishop_descriptor);
    const int rook_lines = std::min(rook.step_count, 4);
    for (int k = 0; k < rook_lines; ++k) {
        const int step = rook.steps[static_cast<std::size_t>(k)];
        if (step != 0) collect_rook_ray(lists[static_cast<std::size_t>(k)], board, square, step);
    }
    const int bishop_lines = std::min(bishop.step_count, 4);
    for (int k = 0; k < bishop_lines; ++k) {
        const int step = bishop.steps[static_cast<std::size_t>(k)];
        if (step != 0) collect_bishop_ray(lists[static_cast<std::size_t>(4 + k)], board, square, step);
    }
}

// choose_capturers without a branch on each list: every list's next entry is read (0
// for one that is used up), and a value of the other colour or of 0 counts as worth
// no_white_capturer, which is never taken. The same choices, the earlier list winning a tie.
void choose_capturers_at_once(const ExchangeLists& lists, Capturer& white, Capturer& black) {
    std::int32_t white_value = no_white_capturer;
    std::int32_t black_worth = -no_black_capturer;  // the value without its sign
    int white_list = -1;
    int black_list = -1;
    const auto offer = [&](std::int32_t v, int k, bool white_may, bool black_may) {
        const std::int32_t as_white = white_may && v > 0 ? v : no_white_capturer;
        const std::int32_t as_black = black_may && v < 0 ? -v : -no_black_capturer;
        const bool white_takes = as_white < white_value;
        const bool black_takes = as_black < black_worth;
        white_value = white_takes ? as_white : white_value;
        white_list = white_takes ? k : white_list;
        black_worth = black_takes ? as_black : black_worth;
        black_list = black_takes ? k : black_list;
    };
    offer(lists[white_knights].next(), white_knights, true, false);
    offer(lists[black_knights].next(), black_knights, false, true);
    for (int k = 0; k < ray_lists; ++k) offer(lists[static_cast<std::size_t>(k)].next(), k, true, true);
    white = {white_value, white_list};
    black = {-black_worth, black_list};
}

// Each colour's cheapest attacker that may capture now: its next knight, or the nearest
// unused attacker of a line when that one is of its colour (an enemy one in front
// blocks the line). The earlier list wins a tie.
void choose_capturers(const ExchangeLists& lists, Capturer& white, Capturer& black) {
    white = {no_white_capturer, -1};
    black = {no_black_capturer, -1};
    const ExchangeList& wn = lists[white_knights];
    if (wn.has_front() && wn.front() > 0 && wn.front() < white.value) white = {wn.front(), white_knights};
    const ExchangeList& bn = lists[black_knights];
    if (bn.has_front() && bn.front() < 0 && -bn.front() < -black.value) black = {bn.front(), black_knights};
    for (int k = 0; k < ray_lists; ++k) {
        const ExchangeList& line = lists[static_cast<std::size_t>(k)];
        if (!line.has_front()) continue;
        const std::int32_t v = line.front();
        if (v > 0) {
            if (v < white.value) white = {v, k};
        } else if (v < 0) {
            if (-v < -black.value) black = {v, k};
        }
    }
}

// The first capturer's choice (already marked used) opens its line to an enemy piece
// behind it while the enemy has no capturer of its own: take instead a piece that opens
// nothing to the enemy, or else let the uncovered piece recapture in this step.
void avoid_uncovering(ExchangeLists& lists, Capturer& first, Capturer& reply, int colour, bool trace) {
    if (reply.list >= 0 || first.list < 0 || first.list >= ray_lists) return;
    ExchangeList& line = lists[first.list];
    if (!line.has_front() || line.front() * colour >= 0) return;
    for (int k = 0; k < ray_lists; ++k) {
        if (k == first.list) continue;
        if (trace) std::printf(" x=%d ", k);
        const ExchangeList& other = lists[k];
        if (!other.has_front() || other.front() * colour <= 0) continue;
        if (other.has_behind() && other.behind() * colour < 0) continue;
        --line.used;
        first = {other.front(), k};
        ++lists[k].used;
        return;
    }
    reply = {line.front(), first.list};
    ++line.used;
}

// The trace's lines, out of the exchange's way.
[[gnu::cold]] [[gnu::noinline]] void trace_cheapest_worth_one() { std::printf("\n wwwwwwwwwwwwwwwwwwwwwwwwwmin=1 "); }
[[gnu::cold]] [[gnu::noinline]] void trace_white_capture(std::int32_t capturer, std::int32_t captured,
                                                         std::int32_t best_for_white, std::int32_t best_for_black,
                                                         std::int32_t balance) {
    std::printf("\n w-cap wmin=%d piece=%d accwmin=%d accbmin=%d value=%d \n", capturer, captured, best_for_white,
                best_for_black, balance);
}
[[gnu::cold]] [[gnu::noinline]] void trace_black_capture(std::int32_t capturer, std::int32_t captured,
                                                         std::int32_t best_for_white, std::int32_t best_for_black,
                                                         std::int32_t balance) {
    std::printf("\n b-cap bmin=%d piece=%d accwmin=%d accbmin=%d value=%d ", capturer, captured, best_for_white,
                best_for_black, balance);
}

// The exchange on a square once its attackers are collected; `w0` is the occupant's
// signed value. `at_once` chooses the capturers without a branch on each list.
template <bool at_once>
[[gnu::always_inline]] inline std::int32_t settle_exchange(ExchangeLists& lists, std::int32_t w0, bool trace) {
    const bool white_first = w0 <= 0;
    // Values are White's gain negated: a lower balance is better for White.
    std::int32_t best_for_white = white_first ? 0 : w0;
    std::int32_t best_for_black = white_first ? w0 : 0;
    std::int32_t balance = 0;
    std::int32_t occupant = w0;

    for (;;) {
        Capturer white;
        Capturer black;
        if constexpr (at_once) choose_capturers_at_once(lists, white, black);
        else choose_capturers(lists, white, black);
        if (trace && white.value == 1) [[unlikely]]
            trace_cheapest_worth_one();
        if (white.list < 0 && black.list < 0) return std::abs(white_first ? best_for_white : best_for_black);
        if (white.list >= 0) ++lists[white.list].used;
        if (black.list >= 0) ++lists[black.list].used;
        if (white_first) avoid_uncovering(lists, white, black, WHITE, trace);
        else avoid_uncovering(lists, black, white, BLACK, trace);

        // Each turn captures when it can, then lets its side stop if that is better.
        const auto white_turn = [&](std::int32_t& result) {
            if (white.list >= 0) {
                const std::int32_t captured = occupant;
                balance += occupant;
                occupant = white.value;
                if (trace) [[unlikely]]
                    trace_white_capture(white.value, captured, best_for_white, best_for_black, balance);
            }
            if (best_for_black < balance) {
                if (balance >= best_for_white) {
                    result = std::abs(best_for_white);
                    return true;
                }
                best_for_black = balance;
            }
            return false;
        };
        const auto black_turn = [&](std::int32_t& result) {
            if (black.list >= 0) {
                const std::int32_t captured = occupant;
                balance += occupant;
                occupant = black.value;
                if (trace) [[unlikely]]
                    trace_black_capture(black.value, captured, best_for_white, best_for_black, balance);
            }
            if (balance < best_for_white) {
                if (best_for_black >= balance) {
                    result = std::abs(best_for_black);
                    return true;
                }
                best_for_white = balance;
            }
            return false;
        };
        std::int32_t result = 0;
        if (white_first ? white_turn(result) || black_turn(result) : black_turn(result) || white_turn(result))
            return result;
    }
}

// `plain`: the descriptors compared at every call and every list scanned in turn, as
// the equivalence tests want them; else their verdict kept per set of descriptors and
// the capturers chosen at once.
template <bool plain>
std::int32_t exchange_on(int square) {
    if (!on_board(square)) return 0;
    ExchangeLists lists;
    for (ExchangeList& list : lists) list.reset();
    const bool orthodox =
        generator.plain_walks == 0 && (plain ? orthodox_line_pieces_and_knight() : orthodox_line_pieces_now());
    if (orthodox) collect_orthodox_attackers(lists, square);
    else collect_attackers(lists, square);
    const bool trace = settings.magic_number == magic_exchange_trace && square == exchange_trace_square;
    return settle_exchange<!plain>(lists, signed_value(position.board[square]), trace);
}

}  // namespace

std::int32_t static_exchange(int square) { return exchange_on<false>(square); }
std::int32_t plain_static_exchange(int square) { return exchange_on<true>(square); }

std::int32_t static_exchange_after(int from, int square, int piece, int passed) {
    std::int8_t* board = position.board.data();
    const std::int8_t mover = board[from];
    const std::int8_t target = board[square];
    const std::int8_t victim = passed != 0 ? board[passed] : EMPTY;
    board[square] = static_cast<std::int8_t>(piece);
    board[from] = EMPTY;
    if (passed != 0) board[passed] = EMPTY;
    const std::int32_t exchange = static_exchange(square);
    if (passed != 0) board[passed] = victim;
    board[from] = mover;
    board[square] = target;
    return exchange;
}

namespace {

// What the quiet test lets a piece lose: a cheaper attacker worth no more than this less
// than the piece, and an exchange that wins no more than this.
constexpr std::int32_t hanging_margin = 80;

// The piece on the square of the colour is attacked by the enemy's cheapest `attacker`
// and defended when `defended`.
std::int32_t hanging_piece(int square, int attacker_code, bool defended) {
    const std::int32_t attacker = rules.piece_value[std::abs(attacker_code)];
    const std::int32_t piece = rules.piece_value[std::abs(position.board[square])];
    if (defended && attacker - piece >= -hanging_margin) {
        const std::int32_t exchange = static_exchange(square);
        QuietState& q = quiet_state;
        if (q.exchanges < static_cast<int>(q.exchange_square.size())) {
            q.exchange_square[static_cast<std::size_t>(q.exchanges)] = static_cast<std::int8_t>(square);
            q.exchange_value[static_cast<std::size_t>(q.exchanges)] = exchange;
            ++q.exchanges;
        }
        if (exchange > hanging_margin) quiet_state.quiet_position = 0;
        return exchange;
    }
    quiet_state.quiet_position = 0;
    return 0;
}

}  // namespace

std::int32_t hanging_black_piece(int square) {
    if (!on_board(square)) return 0;
    const int attacker = attack_summary.least_attacker_white[square];
    if (attacker > KING) return 0;
    return hanging_piece(square, attacker, attack_summary.least_attacker_black[square] >= -KING);
}

std::int32_t hanging_white_piece(int square) {
    if (!on_board(square)) return 0;
    const int attacker = attack_summary.least_attacker_black[square];
    if (attacker < -KING) return 0;
    return hanging_piece(square, attacker, attack_summary.least_attacker_white[square] <= KING);
}

namespace {

// The to-field of the move made at the ply (a square or a promotion code), or 0 when
// the ply's move index names no entry of its list.
int move_to_at(int ply) {
    const int index = move_lists.move_index[ply];
    if (index < 0 || index >= move_list_size) return 0;
    return move_lists.move_to[ply][index];
}

bool on_seventh(int square, int colour) { return colour == WHITE ? square > 80 : square < 39; }

// Whether no pawn of the other colour stands ahead of the colour's pawn on its own or
// a neighbouring file.
bool passed_pawn(int square, int colour) {
    const std::int8_t* board = position.board.data();
    const int enemy_pawn = -PAWN * colour;
    for (int ahead = square + 10 * colour; board[ahead] != OFF_BOARD; ahead += 10 * colour)
        if (board[ahead - 1] == enemy_pawn || board[ahead] == enemy_pawn || board[ahead + 1] == enemy_pawn)
            return false;
    return true;
}

bool holds_pawn(int to, int colour) { return on_board(to) && position.board[to] == PAWN * colour; }

// The quiet test's look at the colour's pieces of one kind; false once one hangs.
template <int c, int slot>
bool no_hanging_piece_of_kind(const std::int8_t* enemy, const std::int8_t* own) {
    const PieceList& list = position.list_of(slot * c);
    for (int i = 0; i < list.count; ++i) {
        const int square = list.squares[static_cast<std::size_t>(i)];
        if (!on_board(square)) continue;
        const int attacker = enemy[square];
        if (attacker * c < -KING) continue;  // no enemy piece attacks it
        hanging_piece(square, attacker, own[square] * c <= KING);
        if (quiet_state.quiet_position == 0) return false;
    }
    return true;
}

// The quiet test's look at the colour's queens, rooks, bishops and knights, as
// hanging_white_piece or hanging_black_piece of each until one hangs; the kinds written
// out, each with its own loop.
template <int c>
void look_for_hanging_pieces() {
    const std::int8_t* enemy = (c == WHITE ? attack_summary.least_attacker_black : attack_summary.least_attacker_white).data();
    const std::int8_t* own = (c == WHITE ? attack_summary.least_attacker_white : attack_summary.least_attacker_black).data();
    if (no_hanging_piece_of_kind<c, QUEEN>(enemy, own) && no_hanging_piece_of_kind<c, ROOK>(enemy, own) &&
        no_hanging_piece_of_kind<c, BISHOP>(enemy, own))
        no_hanging_piece_of_kind<c, KNIGHT>(enemy, own);
}

}  // namespace

int quiet_test() {
    const Position& p = position;
    std::int8_t& quiet = quiet_state.quiet_position;
    const int side = p.side_to_move;
    const int enemy = -side;
    const int ply = p.ply;
    quiet = 1;
    quiet_state.exchanges = 0;

    if (side == WHITE) look_for_hanging_pieces<WHITE>();
    else look_for_hanging_pieces<BLACK>();

    // The opponent's last move: a promotion, a pawn on its seventh rank or a pawn that
    // has just become passed needs a look deeper. The root has no parent move to read.
    if (quiet == 1 && settings.bishop_pair != bishop_pair_no_last_move_look && ply >= 1) {
        const int to = move_to_at(ply - 1);
        if (to > H8) quiet = 0;
        else if (holds_pawn(to, enemy) && (on_seventh(to, enemy) || passed_pawn(to, enemy))) quiet = 0;
    }
    // Its move before that: a pawn that became passed then may be running now.
    if (quiet == 1 && settings.bishop_pair != bishop_pair_no_old_passer_look && ply > 2) {
        const int to = move_to_at(ply - 3);
        if (holds_pawn(to, enemy) && passed_pawn(to, enemy)) quiet = 0;
    }
    // And a pawn that reached the seventh rank three moves ago, its promotion square
    // free, where the side to move has its eye on that square.
    if (quiet == 1 && ply > 4) {
        const int to = move_to_at(ply - 5);
        if (holds_pawn(to, enemy) && on_seventh(to, enemy)) {
            const int front = to + 10 * enemy;
            const bool watched = side == WHITE ? attack_summary.least_attacker_white[front] <= KING
                                               : attack_summary.least_attacker_black[front] >= -KING;
            if (p.board[front] == EMPTY && watched) quiet = 0;
        }
    }
    return quiet;
}

std::int32_t exchange_counted_by_quiet_test(int square) {
    const QuietState& q = quiet_state;
    for (int i = 0; i < q.exchanges; ++i)
        if (q.exchange_square[static_cast<std::size_t>(i)] == square) return q.exchange_value[static_cast<std::size_t>(i)];
    return -1;
}
