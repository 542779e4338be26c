#include "search/prevalues.hpp"

#include "base/score.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/attack_sets.hpp"
#include "board/attacks.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

constexpr std::array<std::int32_t, 120> make_centre_table() {
    std::array<std::int32_t, 120> table{};
    for (int rank = 1; rank <= 8; ++rank)
        for (int file = 1; file <= 8; ++file)
            table[make_square(file, rank)] = 4 * (std::min(file - 1, 8 - file) + std::min(rank - 1, 8 - rank));
    return table;
}

}  // namespace

constexpr std::array<std::int32_t, 120> centre_table = make_centre_table();
static_assert(centre_table[A1] == 0 && centre_table[H8] == 0 && centre_table[22] == 4);
static_assert(centre_table[24] == 12 && centre_table[E1] == 12 && centre_table[94] == 12);
static_assert(centre_table[54] == 24 && centre_table[55] == 24 && centre_table[64] == 24 && centre_table[65] == 24);
static_assert(centre_table[20] == 0 && centre_table[29] == 0 && centre_table[99] == 0);

namespace {

constexpr std::int32_t hash_move_bonus = 30002;     // above every other sum: searched first
constexpr std::int32_t promoting_pawn_value = 300;  // what a pawn about to promote stands for
// By the slot the pawn becomes.
constexpr std::array<std::int32_t, 8> promotion_bonus = {0, 0, 0, 90, 50, 50, 150, 0};
constexpr std::int32_t check_bonus = 350;
constexpr std::int32_t forcing_check_bonus = 750;  // a check among the few moves of a filtered node
constexpr std::int32_t castling_bonus = 30;
constexpr std::int32_t development_bonus = 10;     // leaving the home rank while the pieces are on
constexpr int opening_phase = 7;                   // the phase above which that bonus counts
constexpr std::int32_t queen_contact_bonus = 200;  // the queen next to the king, covered by a lesser piece
constexpr std::int32_t recapture_bonus = 100;
constexpr std::int32_t pawn_defence_bonus = 300;   // pawn takes pawn and now guards a piece
constexpr std::int32_t danger_base = 20;
constexpr int default_weight = 7;                  // every weight is read as a fraction of 7

// Where a piece must stand to give check at all, by the difference royal square - its
// square: on a rook's or a bishop's line, a knight's leap or a king's step away. A move
// landing elsewhere cannot check, and gives_check need not be asked.
constexpr std::uint8_t reach_rook_line = 1;
constexpr std::uint8_t reach_bishop_line = 2;
constexpr std::uint8_t reach_knight_leap = 4;
constexpr std::uint8_t reach_king_step = 8;
constexpr std::uint8_t reach_anywhere = 0xFF;  // a descriptor of no orthodox kind: always ask
constexpr int widest_difference = 77;  // h8 - a1

constexpr std::array<std::uint8_t, 2 * widest_difference + 1> make_check_reach() {
    std::array<std::uint8_t, 2 * widest_difference + 1> reach{};
    for (int d = -widest_difference; d <= widest_difference; ++d) {
        if (d == 0) continue;
        std::uint8_t bits = 0;
        if (d % 10 == 0 || (d >= -7 && d <= 7)) bits |= reach_rook_line;  // a file, or perhaps a rank
        if (d % 9 == 0 || d % 11 == 0) bits |= reach_bishop_line;
        for (const int leap : {8, 12, 19, 21})
            if (d == leap || d == -leap) bits |= reach_knight_leap;
        for (const int step : {1, 9, 10, 11})
            if (d == step || d == -step) bits |= reach_king_step;
        reach[static_cast<std::size_t>(d + widest_difference)] = bits;
    }
    return reach;
}
constexpr auto check_reach = make_check_reach();
static_assert(check_reach[widest_difference + 70] == reach_rook_line);              // e1 - e8
static_assert(check_reach[widest_difference + 77] == reach_bishop_line);            // a1 - h8
static_assert(check_reach[widest_difference - 21] == reach_knight_leap);
static_assert(check_reach[widest_difference + 11] == (reach_bishop_line | reach_king_step));
static_assert(check_reach[widest_difference + 23] == 0 && check_reach[widest_difference] == 0);

// The reach a slot's piece checks by, from its descriptor as gives_check reads it: a
// knight slot that does not slide leaps by its steps, the other slots follow the lines of
// theirs, and the queen of the knight-leaping games adds the knight slot's leaps.
std::uint8_t check_reach_of(int slot) {
    const WalkKind kind = step_digest(KING - slot).walk_kind;  // the slot's descriptor
    std::uint8_t bits = reach_anywhere;
    if (slot == KNIGHT) {
        if (kind == WalkKind::knight) bits = reach_knight_leap;
        else if (kind == WalkKind::king) bits = reach_king_step;
    } else if (kind == WalkKind::rook) {
        bits = reach_rook_line;
    } else if (kind == WalkKind::bishop) {
        bits = reach_bishop_line;
    } else if (kind == WalkKind::queen || kind == WalkKind::king) {
        bits = reach_rook_line | reach_bishop_line;
    }
    if (slot == QUEEN && queen_leaps_like_knight())
        bits |= step_digest(knight_descriptor).walk_kind == WalkKind::knight ? reach_knight_leap : reach_anywhere;
    return bits;
}

// check_reach_of by slot, made again only when the descriptors or the variant change.
struct CheckReaches {
    std::array<std::uint8_t, KING + 1> reach{};
    bool made = false;
    std::uint32_t serial = 0;
    decltype(rules.variant_code) variant_code{};
    decltype(rules.fairy_rules) fairy_rules{};
};
CheckReaches check_reaches;

const std::array<std::uint8_t, KING + 1>& current_check_reaches() {
    CheckReaches& cache = check_reaches;
    if (!cache.made || cache.serial != rules.descriptor_serial || cache.variant_code != rules.variant_code ||
        cache.fairy_rules != rules.fairy_rules) [[unlikely]] {
        for (int slot = KNIGHT; slot <= QUEEN; ++slot) cache.reach[static_cast<std::size_t>(slot)] = check_reach_of(slot);
        cache.made = true;
        cache.serial = rules.descriptor_serial;
        cache.variant_code = rules.variant_code;
        cache.fairy_rules = rules.fairy_rules;
    }
    return cache.reach;
}

// What stays fixed for one list: the weights, the game stage and the moves to look for.
struct ListTerms {
    int centre_weight = default_weight;
    int pawn_attack_weight = default_weight;
    int capture_weight = default_weight;
    std::int32_t phase = 0;
    bool opening = false;
    int last_square = 0;  // where the opponent's last move went; 0 at the root
    int hash_key = 0;  // move_key of the hash move
    int killer_a_key = 0, killer_b_key = 0;
    std::int32_t killer_a_bonus = 0, killer_b_bonus = 0;
    std::int32_t recapture = recapture_bonus;
    bool leaving_danger = false;  // only within the selective plies behind the horizon
    bool filtered = false;        // the list holds only pre-scored moves
    int enemy_royal = 0;          // where the opponent's royal piece stands, if on the board
    std::array<std::uint8_t, KING + 1> reach{};  // check_reach_of by slot, knight .. queen
};

// A move's from- and to-entry in one word, so that the hash move and the killers are each
// told by one comparison. A from-square of 0 matches no move.
constexpr int move_key(int from, int to) { return from * 256 + (to & 0xFF); }

// The square the parent ply's current move reached, a promotion decoded to its square.
int opponent_destination(int ply, int side) {
    if (ply < 1) return 0;
    const int index = move_lists.move_index[ply - 1];
    if (index < 0 || index >= max_moves) return 0;
    return destination(move_lists.move_from[ply - 1][index], move_lists.move_to[ply - 1][index], -side);
}

ListTerms list_terms(int ply, int side) {
    ListTerms x;
    const int magic = settings.magic_number;
    if (magic >= 400 && magic <= 419) x.centre_weight = magic - 400;
    else if (magic >= 420 && magic <= 439) x.pawn_attack_weight = magic - 420;
    else if (magic >= 440 && magic <= 459) x.capture_weight = magic - 440;

    x.phase = (position.material_white[ply] + position.material_black[ply] - 2 * royal_value) / phase_divisor;
    x.opening = x.phase > opening_phase;
    x.last_square = opponent_destination(ply, side);

    if (magic != 10) x.hash_key = move_key(search_state.hash_move_from[ply], search_state.hash_move_to[ply]);
    if (settings.simple_killers != 0) {
        x.killer_a_key = move_key(search_state.killer_a[ply].from, search_state.killer_a[ply].to);
        x.killer_b_key = move_key(search_state.killer_b[ply].from, search_state.killer_b[ply].to);
    }
    if (magic >= 200 && magic <= 249) {
        x.killer_a_bonus = 2 * magic - 150;
        x.killer_b_bonus = 2 * magic - 200;
    } else if (magic >= 250 && magic <= 299) {
        x.killer_a_bonus = 298;
        x.killer_b_bonus = 1548 - 5 * magic;
    } else if (settings.simple_killers == 1) {
        x.killer_a_bonus = 298;
        x.killer_b_bonus = 238;
    } else {
        x.killer_a_bonus = 150;
        x.killer_b_bonus = 120;
    }
    if (magic >= 300 && magic <= 349) x.recapture = 10 * magic - 3000;

    x.leaving_danger = ply <= search_state.horizon + settings.selective_depth;
    x.filtered = search_state.evaluated[ply] != 0;
    const int royal = side == WHITE ? position.king_square_black : position.king_square_white;
    x.enemy_royal = on_board(royal) ? royal : 0;
    if (!x.filtered && x.enemy_royal != 0) x.reach = current_check_reaches();
    return x;
}

// The colour's own rank tests. Everything else mirrors through the sign c alone: the
// terms below are summed on the mover's scale, positive when good for the mover, and a
// Black move's prevalue is that sum negated.
template <int c>
constexpr bool on_home_rank(int square) {
    return c == WHITE ? square < 29 : square > 90;
}

template <int c>
constexpr bool castles(int from, int to) {
    constexpr int home = c == WHITE ? E1 : E8;
    return from == home && (to == home - 2 || to == home + 2);
}

// An opponent's code as the mover sees it, -2 .. -7; summaries hold -8 for no attacker.
constexpr bool enemy_piece(int relative_code) { return relative_code >= -KING && relative_code <= -PAWN; }

// What moving the piece off an attacked square f saves: a little for the attack, all of
// the piece when nothing defends it, else what the opponent would win by the exchange.
// Whether the list being prevalued stands on the board the quiet test has just looked at.
bool list_quiet_tested = false;

// The exchange on an own piece's square, taken again from the quiet test when it counted
// one there on this board. Out of line: the prevalue loop has no register to spare.
__attribute__((noinline)) std::int32_t exchange_on_own_piece(int square) {
    const std::int32_t counted = list_quiet_tested ? exchange_counted_by_quiet_test(square) : -1;
    return counted >= 0 ? counted : static_exchange(square);
}

template <int c>
std::int32_t leaving_danger(int f, std::int32_t m, const std::int8_t* own, const std::int8_t* enemy) {
    const int a = enemy[f] * c;
    if (!enemy_piece(a)) return 0;
    const std::int32_t threat = danger_base + a;
    const int d = own[f] * c;  // 2 .. 7, 8 when undefended
    if (d > KING) return threat + m;
    if (rules.piece_value[-a] < m + rules.piece_value[d]) return threat + exchange_on_own_piece(f);
    return threat;
}

// The threat on a square by its least attacker's code relative to the mover, + 8: a
// table, as which piece attacks a square is a coin toss to the branch predictor.
constexpr std::array<std::int32_t, 17> make_entering_threats() {
    std::array<std::int32_t, 17> threat{};
    for (int a = -8; a <= 8; ++a) threat[static_cast<std::size_t>(a + 8)] = enemy_piece(a) ? -a - danger_base : 0;
    return threat;
}
constexpr auto entering_threats = make_entering_threats();

// What going to an attacked square r costs: a little for the attack, counted at once, and
// what the opponent wins by the exchange there with the mover standing on r. The exchange
// is the costly part and only lowers the mover's prevalue, so it is counted when the move
// is about to be chosen: until then the prevalue is a bound the choice can rely on.
template <int c>
std::int32_t entering_danger_threat(int r, const std::int8_t* enemy) {
    return entering_threats[static_cast<std::size_t>(enemy[r] * c + 8)];
}

// gives_check(f, t) for a move that is no promotion: a pawn's and the royal piece's
// answers at once, another piece's only where it lands within its reach of the royal square.
template <int c>
[[gnu::always_inline]] inline bool move_gives_check(int f, int t, int slot, const ListTerms& x) {
    if (slot == PAWN) {
        const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
        return royal == t + 9 * c || royal == t + 11 * c;
    }
    if (slot == KING) return false;
    if (x.enemy_royal != 0 && slot >= KNIGHT && slot <= QUEEN && on_board(t)) {
        const std::uint8_t piece_reach = x.reach[static_cast<std::size_t>(slot)];
        const std::uint8_t reach = check_reach[static_cast<std::size_t>(x.enemy_royal - t + widest_difference)];
        if (piece_reach != reach_anywhere && (reach & piece_reach) == 0) return false;
    }
    return gives_check(f, t);
}

// Templated on what stays fixed for the list (a filtered list, the selective plies, the
// default weights), so the move loop carries no branches on them. Out of line, each
// copy keeps its own registers for the loop.
template <int c, bool filtered, bool leaving_danger_counted, bool default_weights>
[[gnu::noinline]] void assign_side_prevalues(int ply, const ListTerms& x) {
    const std::int8_t* board = position.board.data();
    const std::int8_t* own =
        (c == WHITE ? attack_summary.least_attacker_white : attack_summary.least_attacker_black).data();
    const std::int8_t* enemy =
        (c == WHITE ? attack_summary.least_attacker_black : attack_summary.least_attacker_white).data();
    const auto& value = rules.piece_value;
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    auto& prevalue = move_lists.prevalue[ply];
    auto& pending = pending_exchanges.pending[ply];
    auto& checks = known_checks.check[ply];

    // Moves of one piece follow each other, so its leaving-danger amount is kept.
    int leaving_from = 0;
    std::int32_t leaving = 0;
    // The terminator found first, so the move loop tests only its index.
    const void* end = std::memchr(from_list.data(), end_of_moves, max_moves);
    const int count = end != nullptr ? static_cast<int>(static_cast<const std::int8_t*>(end) - from_list.data()) : max_moves;
    for (int k = 0; k < count; ++k) {
        const int f = from_list[k];
        const int t = to_list[k];
        const int key = move_key(f, t);
        std::int32_t u = key == x.hash_key ? hash_move_bonus : 0;

        const int slot = board[f] * c;
        std::int32_t m = value[slot];
        int r = t;
        const bool promotion = is_promotion_code(t);
        if (promotion) {
            r = f + c * promotion_direction(t);
            m = promoting_pawn_value;
            u += promotion_bonus[promotion_slot(t)];
        }
        const std::int32_t centre_gain = centre_table[r] - centre_table[f];
        u += default_weights ? centre_gain : centre_gain * x.centre_weight / default_weight;

        // A promotion has no pre-score of its own, and its check would be the new piece's.
        // A filtered move's pre-score tells a check only when nothing ranked above it.
        std::int8_t check = check_unknown;
        if (!promotion) {
            if constexpr (filtered) {
                if (move_lists.move_score[k] == prescore_check) {
                    u += forcing_check_bonus;
                    check = check_given;
                }
            } else if (move_gives_check<c>(f, t, slot, x)) {
                u += check_bonus;
                check = check_given;
            } else {
                check = check_not_given;
            }
        }
        checks[k] = check;
        if (x.opening && on_home_rank<c>(f) && !on_home_rank<c>(r)) u += development_bonus;

        if (slot == KING) {
            u -= x.phase;  // the king walks out only as the pieces come off
            if (castles<c>(f, t)) u += castling_bonus;
        } else if (slot == PAWN) {
            for (const int step : {9, 11}) {
                const int attacked = board[r + step * c] * c;  // an enemy piece is negative
                if (attacked >= -KING && attacked <= -KNIGHT)
                    u -= default_weights ? attacked * 4 * default_weight / 49 : attacked * 4 * x.pawn_attack_weight / 49;
            }
        } else if (enemy[r] * c == -KING && slot == QUEEN && own[r] * c <= ROOK) {  // the rare king first
            u += queen_contact_bonus;
        }

        if (r == x.last_square) u += x.recapture;

        if (slot != KING) {
            if constexpr (leaving_danger_counted) {
                if (f != leaving_from) {
                    leaving_from = f;
                    leaving = leaving_danger<c>(f, m, own, enemy);
                }
                u += leaving;
            }
            const std::int32_t threat = entering_danger_threat<c>(r, enemy);
            u += threat;
            pending[k] = threat != 0;
        } else {
            pending[k] = 0;
        }

        const int captured = board[r] * c;
        if (enemy_piece(captured)) {
            const int kind = -captured;
            u += (default_weights ? kind : kind * x.capture_weight / default_weight) + value[kind];
            if (slot == PAWN && kind == PAWN) {
                const int guarded = std::max(board[r + 9 * c] * c, board[r + 11 * c] * c);
                if (guarded >= KNIGHT && guarded <= QUEEN) u += pawn_defence_bonus + value[guarded] / 2;
            }
        }

        u += key == x.killer_a_key ? x.killer_a_bonus : key == x.killer_b_key ? x.killer_b_bonus : 0;

        prevalue[k] = c * u;
    }
    move_lists.move_count[ply] = static_cast<std::int16_t>(count);
}

template <int c, bool filtered>
void assign_prevalues_for(int ply, const ListTerms& x, bool default_weights) {
    if (default_weights) {
        if (x.leaving_danger) assign_side_prevalues<c, filtered, true, true>(ply, x);
        else assign_side_prevalues<c, filtered, false, true>(ply, x);
    } else {
        if (x.leaving_danger) assign_side_prevalues<c, filtered, true, false>(ply, x);
        else assign_side_prevalues<c, filtered, false, false>(ply, x);
    }
}

template <int c>
void assign_prevalues_for(int ply, const ListTerms& x, bool default_weights) {
    if (x.filtered) assign_prevalues_for<c, true>(ply, x, default_weights);
    else assign_prevalues_for<c, false>(ply, x, default_weights);
}

}  // namespace

PendingExchanges pending_exchanges;
KnownChecks known_checks;

void settle_prevalue(int ply, int k) {
    std::int8_t& pending = pending_exchanges.pending[ply][k];
    if (pending == 0) return;
    pending = 0;
    const int f = move_lists.move_from[ply][k];
    const int c = position.board[f] > 0 ? WHITE : BLACK;
    const int r = destination(f, move_lists.move_to[ply][k], c);
    move_lists.prevalue[ply][k] -= c * static_exchange_after(f, r, position.board[f]);
}

void settle_all_prevalues(int ply) {
    for (int k = 0; k < move_lists.move_count[ply]; ++k) settle_prevalue(ply, k);
}

void assign_prevalues(int ply, bool quiet_tested) {
    assert(ply >= 0 && ply <= max_ply);
    const auto& from_list = move_lists.move_from[ply];
    if (from_list[0] == end_of_moves) return;

    if (settings.bishop_pair == bishop_pair_no_move_ordering) {  // the experiment without move ordering
        int k = 0;
        for (; k < max_moves && from_list[k] != end_of_moves; ++k) {
            move_lists.prevalue[ply][k] = 0;
            pending_exchanges.pending[ply][k] = 0;
            known_checks.check[ply][k] = check_unknown;
        }
        move_lists.move_count[ply] = static_cast<std::int16_t>(k);
        return;
    }
    const int side = position.side_to_move;
    const ListTerms x = list_terms(ply, side);
    list_quiet_tested = quiet_tested;
    const bool default_weights = x.centre_weight == default_weight && x.pawn_attack_weight == default_weight &&
                                 x.capture_weight == default_weight;
    if (side == WHITE) assign_prevalues_for<WHITE>(ply, x, default_weights);
    else assign_prevalues_for<BLACK>(ply, x, default_weights);
}
