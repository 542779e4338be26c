#include "eval/activity.hpp"

#include "eval/evaluate.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using Square64 = std::array<std::array<std::int8_t, 8>, 8>;  // rank 8 first, files a..h
using Square120 = std::array<std::int8_t, 120>;

// Spreads eight rows of eight (rank 8 on top, as the board is drawn) over the 10x12
// mailbox; cells off the board hold 0.
constexpr Square120 on_mailbox(const Square64& rows) {
    Square120 table{};
    for (int row = 0; row < 8; ++row)
        for (int file = 1; file <= 8; ++file)
            table[static_cast<std::size_t>(make_square(file, 8 - row))] = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(file - 1)];
    return table;
}

// The same square seen from the other side of the board.
constexpr int flip_rank(int square) { return make_square(file_index(square), 9 - rank_index(square)); }

constexpr Square120 ranks_flipped(const Square120& table) {
    Square120 flipped{};
    for (int square = A1; square <= H8; ++square)
        if (on_board(square)) flipped[static_cast<std::size_t>(square)] = table[static_cast<std::size_t>(flip_rank(square))];
    return flipped;
}

// A bishop sweeps more squares the nearer it stands to the middle.
constexpr Square120 centre_table = on_mailbox({{
    { 0,  4,  8, 12, 12,  8,  4,  0},  // 8
    { 4,  8, 12, 16, 16, 12,  8,  4},  // 7
    { 8, 12, 16, 20, 20, 16, 12,  8},  // 6
    {12, 16, 20, 24, 24, 20, 16, 12},  // 5
    {12, 16, 20, 24, 24, 20, 16, 12},  // 4
    { 8, 12, 16, 20, 20, 16, 12,  8},  // 3
    { 4,  8, 12, 16, 16, 12,  8,  4},  // 2
    { 0,  4,  8, 12, 12,  8,  4,  0},  // 1
}});

// A knight is worth most on the enemy's side of the centre, up to the sixth rank, and
// little on the rim or at home.
constexpr Square120 white_knight_table = on_mailbox({{
    {-9, -4, -1,  1,  1, -1, -4, -9},  // 8
    {-4,  2,  5,  7,  7,  5,  2, -4},  // 7
    {-1,  8, 14, 16, 16, 14,  8, -1},  // 6
    {-4,  4, 10, 12, 12, 10,  4, -4},  // 5
    {-7,  5,  8, 11, 11,  8,  5, -7},  // 4
    {-5,  3,  5,  7,  7,  5,  3, -5},  // 3
    {-3,  1,  2,  4,  4,  2,  1, -3},  // 2
    {-6, -4, -2,  0,  0, -2, -4, -6},  // 1
}});
// Black's knights see the same table from their own side.
constexpr Square120 black_knight_table = ranks_flipped(white_knight_table);

static_assert(centre_table[54] == 24 && centre_table[A1] == 0 && centre_table[H8] == 0 && centre_table[22] == 4);
static_assert(white_knight_table[A1] == -6 && white_knight_table[75] == 16 && white_knight_table[H8] == -9);
static_assert(white_knight_table[51] == -7 && black_knight_table[A8] == -6 && black_knight_table[45] == 16);
static_assert(black_knight_table[A1] == -9 && black_knight_table[61] == -7 && centre_table[0] == 0);

inline constexpr int none = 8;  // attack summary entry of a square nobody attacks (sign aside)

// A trapped piece: one square to run to, or none. A piece that holds its square, or can
// at least trade itself, counts as having plenty.
constexpr int trapped_one_escape = 50;
constexpr int trapped_no_escape = 150;
constexpr int plenty_of_escapes = 99;
constexpr int enough_escapes = 2;

// Below this many moves the mobility is replaced by a steeper line: per move less a fixed cost.
constexpr int few_moves = 2;
constexpr int knight_few_moves_per_move = 4;
constexpr int knight_few_moves_cost = 6;
constexpr int slider_few_moves_per_move = 3;
constexpr int slider_few_moves_cost = 4;

// Knight placement, scaled by the phase; a table entry above the first bound is an outpost
// candidate, and an outpost gains for each of its comforts.
constexpr int knight_placement_divisor = 8;
constexpr int outpost_entry = 7;
constexpr int outpost_defended = 6;
constexpr int outpost_pawn_defended = 6;
constexpr int outpost_unattacked = 6;
constexpr int outpost_stops_pawn = 3;  // an enemy pawn stopped right in front of it

// A bishop's centre table entry, doubled, less the offset, and a third of that.
constexpr int bishop_centre_factor = 2;
constexpr int bishop_centre_offset = 20;
constexpr int bishop_centre_divisor = 3;

// A line through a first piece onto a bigger enemy piece: the weight per value step when
// the first piece is a pawn, and when it is another piece; the king or queen further on.
constexpr int line_weight_past_pawn = 3;
constexpr int line_weight_past_piece = 10;
constexpr int line_king_beyond = 12;
constexpr int line_queen_beyond = 6;

// The cheapest attacker of a square as a positive code, 8 when there is none: of the side
// whose piece is evaluated (own) and of its opponent (enemy).
template <int side>
int own_attacker(int square) {
    if constexpr (side == WHITE) return attack_summary.least_attacker_white[static_cast<std::size_t>(square)];
    else return -attack_summary.least_attacker_black[static_cast<std::size_t>(square)];
}
template <int side>
int enemy_attacker(int square) {
    if constexpr (side == WHITE) return -attack_summary.least_attacker_black[static_cast<std::size_t>(square)];
    else return attack_summary.least_attacker_white[static_cast<std::size_t>(square)];
}

// A move to a square is safe when the enemy cannot take there, or only with a piece worth
// at least `worth` while we can take back.
template <int side>
bool safe_square(int square, int worth) {
    const int enemy = enemy_attacker<side>(square);
    return enemy == none || (enemy >= worth && own_attacker<side>(square) < none);
}

// What a line hitting an enemy piece of value code v behind a first piece is worth to a
// slider of code a: more the bigger the target, and more again when it hangs.
int line_threat(int v, int a, int weight, bool undefended) {
    const int bonus = undefended ? weight + v : 0;
    return v > a ? (v - a) * weight + bonus : bonus;
}

constexpr int trap_penalty(int escapes) {
    return escapes == 1 ? trapped_one_escape : escapes == 0 ? trapped_no_escape : 0;
}

// `from_sets`: the targets are the orthodox knight's attack set from the square, in its
// descriptor's order, all on the board; else the knight slot's descriptor is walked step
// by step, off-board targets skipped.
template <int side, bool from_sets>
void knight_activity(int square) {
    EvalAccumulators& acc = eval_acc;
    const std::int8_t* board = position.board.data();
    const int entry = acc.mobility_sum;
    const int phase = eval_state.phase;
    const std::size_t at = static_cast<std::size_t>(square);

    int e = side == WHITE ? white_knight_table[at] : black_knight_table[at];
    acc.placement_sum += side * (phase * e / knight_placement_divisor);

    // Outpost: no enemy pawn can ever chase the knight away (none attacks its square or one
    // ahead of it on its file), and it counts again, more when it is supported. A pawn
    // attack on the seventh rank (the second, for Black) would need a pawn on its own first
    // rank, so where each walk stops makes no difference.
    if (e > outpost_entry) {
        const int last_rank = side == WHITE ? 7 : 3;
        bool chased = false;
        for (int t = square; side == WHITE ? rank_index(t) <= last_rank : rank_index(t) >= last_rank; t += 10 * side)
            if (enemy_attacker<side>(t) == PAWN) { chased = true; break; }
        if (!chased) {
            if (own_attacker<side>(square) < none) e += outpost_defended;
            if (own_attacker<side>(square) == PAWN) e += outpost_pawn_defended;
            if (enemy_attacker<side>(square) == none) e += outpost_unattacked;
            const int blocker = board[square + 10 * side] == -side * PAWN ? outpost_stops_pawn : 0;
            acc.placement_sum += side * (phase * (e + blocker) / knight_placement_divisor);
        }
    }

    // A knight that is attacked and cannot hold its square needs squares to run to. It holds
    // it when nothing attacks it, or when it is defended and no pawn attacks it.
    const int attacker = enemy_attacker<side>(square);
    const bool defended = own_attacker<side>(square) < none;
    int escapes = (attacker == none || (defended && attacker > PAWN)) ? plenty_of_escapes : 0;

    // The targets: the attack set's squares, or the square plus each descriptor step.
    const std::int8_t* items = nullptr;
    int base = 0;
    int count = 0;
    if constexpr (from_sets) {
        const LeapSet& leaps = attack_sets.knight[static_cast<std::size_t>(square)];
        items = leaps.to.data();
        count = leaps.count;
    } else {
        const MoveDescriptor& descriptor = rules.descriptor[knight_descriptor];
        items = descriptor.bytes.data() + 1;
        base = square;
        while (count + 1 < static_cast<int>(descriptor.bytes.size()) && items[count] != end_of_moves) ++count;
    }
    int moves = 0;
    for (int k = 0; k < count; ++k) {
        const int t = base + items[k];
        const int cell = board[t];
        if (!from_sets && cell == OFF_BOARD) continue;
        if (cell == EMPTY) {
            ++moves;
            if (safe_square<side>(t, KNIGHT)) acc.safe_square_sum += side;
            if (escapes < enough_escapes) {
                const int enemy = enemy_attacker<side>(t);
                if (enemy == none || (enemy >= KNIGHT && own_attacker<side>(t) < none)) ++escapes;
            }
            continue;
        }
        if (cell * side > 1) continue;  // an own piece
        ++moves;
        if (safe_square<side>(t, KNIGHT)) acc.safe_square_sum += side;
        if (-cell * side >= KNIGHT) escapes = plenty_of_escapes;  // it can at least trade itself
    }

    if (escapes < enough_escapes) acc.tactical_sum -= side * trap_penalty(escapes);
    // One point a move, counted once here; very few moves cost more than the plain count says.
    acc.mobility_sum =
        entry + side * (moves < few_moves ? knight_few_moves_per_move * moves - knight_few_moves_cost : moves);
    acc.last_move_count = moves;
}

// One slider's walk: the piece weighed, its moves and escapes so far, and the entry value
// of the mobility sum, to which the moves are added at the end. The colour is a run-time
// sign here, so that both sides' sliders run the same code: the lines are many and long.
struct SliderWalk {
    int side;                   // WHITE or BLACK
    const std::int8_t* own;     // the least attacker entries of the slider's side ...
    const std::int8_t* enemy;   // ... and of its opponent, each signed as its side
    int square;
    int a;  // the piece's code, a knight-slot rider as a bishop
    int escapes;
    int moves;
    int entry;

    int own_attacker(int t) const { return side * own[t]; }
    int enemy_attacker(int t) const { return -side * enemy[t]; }
    bool safe_square(int t, int worth) const {
        const int e = enemy_attacker(t);
        return e == none || (e >= worth && own_attacker(t) < none);
    }
};

// `code`: the piece's code when the caller has found it, 0 to read it here.
template <int code = 0>
SliderWalk start_slider(int side, int square) {
    EvalAccumulators& acc = eval_acc;
    const bool white = side == WHITE;
    SliderWalk w{side,
                 white ? attack_summary.least_attacker_white.data() : attack_summary.least_attacker_black.data(),
                 white ? attack_summary.least_attacker_black.data() : attack_summary.least_attacker_white.data(),
                 square, 0, 0, 0, acc.mobility_sum};
    int a = code != 0 ? code : side * position.board[static_cast<std::size_t>(square)];
    if (a == KNIGHT) a = BISHOP;  // a knight-slot rider is weighed as a bishop
    w.a = a;

    if (a == BISHOP) {
        const int centre = centre_table[static_cast<std::size_t>(square)];
        acc.placement_sum += side * ((bishop_centre_factor * centre - bishop_centre_offset) / bishop_centre_divisor);
    }

    // The trap test as for the knight, but a defended slider holds its square only against
    // attackers worth as much as itself; a knight attacker counts as a bishop.
    int attacker = w.enemy_attacker(square);
    if (attacker == KNIGHT) attacker = BISHOP;
    const bool defended = w.own_attacker(square) < none;
    w.escapes = (attacker == none || (defended && attacker >= a)) ? plenty_of_escapes : 0;
    return w;
}

// An own piece in front of a slider of code a on the line of `step` that moves along
// that line itself (the queen, and a piece or pawn that slides or steps the same way):
// moving it uncovers nothing.
constexpr bool moves_along_line(int a, int piece, int step) {
    return piece == QUEEN || (a == ROOK && piece == ROOK) || (a == QUEEN && (piece == BISHOP || piece == ROOK)) ||
           ((a == ROOK || a == QUEEN) && piece == PAWN && (step == 10 || step == -10));
}

// One line of the slider, up to the first piece and past it to a second one. `code`: the
// slider's code when the caller knows it (the orthodox pieces), 0 to take the walk's.
template <int code = 0>
inline __attribute__((always_inline)) void slider_line(SliderWalk& w, int step) {
    EvalAccumulators& acc = eval_acc;
    const std::int8_t* board = position.board.data();
    const int side = w.side;
    const int a = code != 0 ? code : w.a;
    int first = 0;  // the first piece on the line, own pieces positive, 0 while none
    for (int t = w.square + step;; t += step) {
        const int cell = board[t];
        if (cell == OFF_BOARD) break;
        if (cell == EMPTY) {
            if (first != 0) continue;
            ++w.moves;
            if (w.safe_square(t, a)) acc.safe_square_sum += side;
            if (w.escapes < enough_escapes) {
                int enemy = w.enemy_attacker(t);
                if (enemy == KNIGHT) enemy = BISHOP;
                if (enemy == none || (enemy >= a && w.own_attacker(t) < none)) ++w.escapes;
            }
            continue;
        }
        if (first == 0) {
            first = side * cell;
            // What stands behind an own piece that moves along the line itself is never
            // uncovered: the line ends here.
            if (first > 1 && moves_along_line(a, first == KNIGHT ? BISHOP : first, step)) return;
            continue;
        }

        // A second piece behind the first: only an enemy piece bigger than a pawn is a target.
        const int behind = side * cell;
        if (behind > 1 || behind == -PAWN) break;
        int v = -behind;
        if (v == KNIGHT) v = BISHOP;
        if (first == KNIGHT) first = BISHOP;
        if (first == -KNIGHT) first = -BISHOP;
        const bool undefended = w.enemy_attacker(t) == none;

        if (first > 1) {
            // Our own piece stands in between, one that leaves the line: moving it
            // uncovers the attack.
            const int weight = first == PAWN ? line_weight_past_pawn : line_weight_past_piece;
            acc.tactical_sum += side * line_threat(v, a, weight, undefended);
        } else {
            // An enemy piece pinned to (or skewered in front of) the target: taking it is
            // a real move.
            ++w.moves;
            if (w.safe_square(t, a)) acc.safe_square_sum += side;
            const int weight = first == -PAWN ? line_weight_past_pawn : line_weight_past_piece;
            acc.tactical_sum += side * line_threat(v, a, weight, undefended);
            if (-first >= a) w.escapes = plenty_of_escapes;
        }

        // The king or queen further along the same line adds to the pressure.
        int beyond = t + step;
        while (board[beyond] == EMPTY) beyond += step;
        if (board[beyond] == -side * KING) acc.tactical_sum += side * line_king_beyond;
        else if (board[beyond] == -side * QUEEN) acc.tactical_sum += side * line_queen_beyond;
        break;
    }
}

void finish_slider(const SliderWalk& w) {
    EvalAccumulators& acc = eval_acc;
    const int side = w.side;
    if (w.escapes < enough_escapes) acc.tactical_sum -= side * trap_penalty(w.escapes);
    // The moves counted along the lines, added once here.
    acc.mobility_sum =
        w.entry + side * (w.moves < few_moves ? slider_few_moves_per_move * w.moves - slider_few_moves_cost : w.moves);
    acc.last_move_count = w.moves;
}

// Along the descriptor's steps, whatever they are.
void slider_activity(int side, const MoveDescriptor& descriptor, int square) {
    SliderWalk w = start_slider(side, square);
    for (std::size_t k = 1; k < descriptor.bytes.size() && descriptor.bytes[k] != end_of_moves; ++k)
        slider_line(w, descriptor.bytes[k]);
    finish_slider(w);
}

// Along the fixed steps of an orthodox descriptor, in its order; the piece weighed as
// `code`, the piece whose lines they are, when it stands there (in the orthodox game always),
// or as the piece that does.
// Another piece on these lines (a fairy game's) is rare: kept out of the hot path.
template <int... steps>
[[gnu::noinline, gnu::cold]] void other_slider_along(int side, int square) {
    SliderWalk w = start_slider(side, square);
    (slider_line(w, steps), ...);
    finish_slider(w);
}

template <int code, int... steps>
void slider_activity_along(int side, int square) {
    if (side * position.board[static_cast<std::size_t>(square)] != code) [[unlikely]]
        return other_slider_along<steps...>(side, square);
    SliderWalk w = start_slider<code>(side, square);
    (slider_line<code>(w, steps), ...);
    finish_slider(w);
}

void orthodox_slider_activity(int side, WalkKind kind, int square) {
    switch (kind) {
        case WalkKind::rook: return slider_activity_along<ROOK, -1, 10, 1, -10>(side, square);
        case WalkKind::bishop: return slider_activity_along<BISHOP, 9, 11, -9, -11>(side, square);
        case WalkKind::queen: return slider_activity_along<QUEEN, -1, 9, 10, 11, 1, -9, -10, -11>(side, square);
        default: break;
    }
}
static_assert(orthodox_descriptors[rook_descriptor] == descriptor_of({7, -1, 10, 1, -10}));
static_assert(orthodox_descriptors[bishop_descriptor] == descriptor_of({7, 9, 11, -9, -11}));
static_assert(orthodox_descriptors[queen_descriptor] == descriptor_of({7, -1, 9, 10, 11, 1, -9, -10, -11}));

}  // namespace

void knight_activity_white(int square) { knight_activity<WHITE, false>(square); }
void knight_activity_black(int square) { knight_activity<BLACK, false>(square); }
void orthodox_knight_activity_white(int square) { knight_activity<WHITE, true>(square); }
void orthodox_knight_activity_black(int square) { knight_activity<BLACK, true>(square); }
void slider_activity_white(const MoveDescriptor& descriptor, int square) { slider_activity(WHITE, descriptor, square); }
void slider_activity_black(const MoveDescriptor& descriptor, int square) { slider_activity(BLACK, descriptor, square); }
void orthodox_slider_activity_white(WalkKind kind, int square) { orthodox_slider_activity(WHITE, kind, square); }
void orthodox_slider_activity_black(WalkKind kind, int square) { orthodox_slider_activity(BLACK, kind, square); }
