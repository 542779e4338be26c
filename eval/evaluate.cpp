#include "eval/evaluate.hpp"

#include "base/score.hpp"
#include "base/search_line.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/draws.hpp"
#include "board/movegen.hpp"
#include "board/position.hpp"
#include "eval/activity.hpp"
#include "eval/eval_cache.hpp"
#include "eval/king_shelter.hpp"
#include "eval/pawn_table.hpp"
#include "eval/pawns_rooks.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

EvalState eval_state;
EvalAccumulators eval_acc;
PawnStatistics pawn_statistics;

namespace {

// The weights of the term groups, in the order they are added. A divisor scales a sum of
// settings weight and raw terms down to centipawns.

// Opening: the development terms count while this many Black pieces are still at home.
constexpr int opening_home_pieces = 3;

// King safety: the shelter difference fades out at this phase; below it each half reads
// as a sound shelter for the attack synergy.
constexpr int shelter_fade_phase = 2;
constexpr int ending_shelter = 80;
constexpr int king_safety_weight_share = 2;  // the setting counts as this many queens
constexpr int king_safety_divisor = 240;

// Bishop pair: worth the full setting with this many pawns, a thirteenth less per pawn off it.
constexpr int bishop_pair_best_pawns = 10;
constexpr int bishop_pair_span = 13;

constexpr int near_king_divisor = 16;

// Exposure of an own piece: a fifteenth of the value it can lose, and a fixed cost.
constexpr int exposure_value_divisor = 15;
constexpr int guarded_piece_cost = 6;
constexpr int loose_piece_cost = 9;

// Pieces of one kind whose exposure and activity count, first entries of their lists.
constexpr int active_minors_and_rooks = 2;
constexpr int active_queens = 1;
// A queen with more moves than this roams too early: it costs its moves, fading with the phase.
constexpr int roaming_queen_moves = 4;
constexpr int roaming_queen_fade = 20;
constexpr int roaming_queen_divisor = 30;

constexpr int tactics_divisor = 64;
constexpr int exposure_divisor = 32;
constexpr int pin_cover_damping = 10;  // beyond it half counts

constexpr int mobility_divisor = 8;
constexpr int safe_squares_per_move = 2;
constexpr int placement_divisor = 80;

constexpr int pawn_structure_divisor = 32;

constexpr int scored_rooks = 2;  // first entries of each rook list
constexpr int rook_placement_divisor = 20;

// A piece against pawns: the material beyond the pawns, capped, once it is a piece's worth.
constexpr int imbalance_cap = 400;
constexpr int imbalance_piece = 250;
constexpr int imbalance_per_pawn = 8;
constexpr int imbalance_divisor = 200;

constexpr int early_queen_phase = 7;  // above it a queen off its home rank costs
constexpr int early_queen_divisor = 3;

// The king beside the pawns in a bare ending: their file, and each neighbouring file.
constexpr int king_pawn_file = 8;
constexpr int king_pawn_neighbour_file = 4;
// King placement: a bare ending below the first phase; from the second on the middle game.
constexpr int bare_ending_phase = 2;
constexpr int middle_game_king_phase = 5;
constexpr int cornered_king_cost = 6;
// The centre term's weight is 3 up to phase 4 and 7 - phase beyond.
constexpr int king_centre_flat_phase = 4;
constexpr int king_centre_turn_phase = 7;
constexpr int king_centre_divisor = 100;

constexpr int corner_drive_weight = 3;
constexpr int king_approach_weight = 4;

constexpr int clear_lead = 250;
constexpr int pawnless_defender_bonus = 125;

// Opposite bishops: the cut with other pieces on the board, and without.
constexpr int opposite_bishops_cut_with_pieces = 40;
constexpr int opposite_bishops_cut = 80;
constexpr int rook_ending_lone_pawn_cut = 50;
constexpr int pawn_ending_extra_pawn = 70;

// Attack synergy: mobility beyond this against a shelter below the other bound.
constexpr int synergy_mobility = 15;
constexpr int synergy_weak_shelter = 40;
constexpr int synergy_bonus = 25;

// Trading down: a lead beyond this gains a tenth of itself as the pieces come off.
constexpr int trade_down_lead = 150;
constexpr int trade_down_share = 10;

// Two knights only deeper in the line than this: near the root the defender can still
// walk into a mate.
constexpr int two_knights_draw_ply = 3;

// The running score is kept wide: a weight can be set anywhere in the 32-bit range, and
// its product with a sum must not overflow before the division. With weights of a
// sensible size every value is the same as in 32 bits.
using Wide = std::int64_t;

// Clamped to 32 bits; a value that fits, as every value does with sensible weights, is
// told by one comparison.
std::int32_t narrow(Wide value) {
    const auto low = static_cast<std::int32_t>(value);
    if (low == value) [[likely]] return low;
    return value < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

// What one side has, by list counts.
struct Forces {
    int pawns = 0, knights = 0, bishops = 0, rooks = 0, queens = 0;
    int minors() const { return knights + bishops; }
    bool no_queen_rook_or_pawn() const { return queens == 0 && rooks == 0 && pawns == 0; }
};

Forces forces_of(int colour) {
    const auto count = [colour](int code) { return static_cast<int>(position.list_of(code * colour).count); };
    return {count(PAWN), count(KNIGHT), count(BISHOP), count(ROOK), count(QUEEN)};
}

std::int32_t value_of(int slot) { return rules.piece_value[slot]; }
int file_of(int square) { return position.file_of[square]; }
int rank_of(int square) { return position.rank_of[square]; }
int first_entries(const PieceList& list, int most) { return std::min<int>(list.count, most); }
bool light_square(int square) { return (file_of(square) + rank_of(square)) % 2 != 0; }

int current_phase() {
    const int ply = position.ply;
    const Wide both = Wide{position.material_white[ply]} + position.material_black[ply] - 2 * Wide{royal_value};
    return static_cast<int>(std::min<Wide>(both / phase_divisor, max_phase));
}

// What the score reads of the line besides the position, its summaries and the settings.
struct LineInputs {
    std::int64_t nodes = -1;  // the node evaluated
    int ply = -1;
    bool material_only = false;
    std::int32_t draw_score = 0;
    std::int32_t home_rank_count = 0;
    std::int32_t opening_noise = 0;
    bool operator==(const LineInputs&) const = default;
};

// What the last call left besides the stage fields, for the breakdown and for
// evaluate_again().
struct LastCall {
    bool full = false;
    std::int32_t clamped = 0;  // the score after the draw clamps, before any debug selector
    bool pawns_scored = false;
    std::int32_t pawn_term_size = 0;  // |weighted pawn term| when the pawns were scored
    LineInputs inputs;
};
LastCall last_call;

// A side's minor pieces cannot force mate: at most one knight; two knights, though the
// defender can still walk into a mate near the root, so only deeper in the line; bishops
// without knights that all stand on one colour.
bool minors_cannot_win(int colour) {
    const PieceList& bishops = position.list_of(BISHOP * colour);
    const int knights = position.list_of(KNIGHT * colour).count;
    if (bishops.count == 0) return knights <= 1 || (knights == 2 && position.ply > two_knights_draw_ply);
    return knights == 0 && (bishops.count == 1 || !bishops_on_both_colours(bishops));
}

// Opening development, then the root move's noise.
void opening_terms(Wide& score) {
    if (search_line.home_rank_count >= opening_home_pieces) {
        score += opening_development();
        eval_state.stage_opening = narrow(score);
        if (settings.open_random_moves_weight > 0) score += search_line.opening_noise;
    } else {
        eval_state.stage_opening = narrow(score);
    }
    eval_state.stage_random = narrow(score);
}

// The shelter difference counts more with queens on the board and fades with the material.
Wide king_safety(int phase, const Forces& white, const Forces& black) {
    if (phase <= shelter_fade_phase) {
        eval_state.white_shelter = ending_shelter;
        eval_state.black_shelter = -ending_shelter;
        return 0;
    }
    // Shatranj has no shelter and king_shelter() leaves the halves alone there: clear them
    // so that the attack synergy never reads the halves of an earlier position.
    eval_state.white_shelter = 0;
    eval_state.black_shelter = 0;
    const Wide shelter = king_shelter();
    return shelter * (white.queens + king_safety_weight_share * Wide{settings.king_safety_weight} + black.queens) *
           (phase - shelter_fade_phase) / king_safety_divisor;
}

// Two bishops are worth most with ten pawns on the board.
Wide bishop_pairs(const Forces& white, const Forces& black) {
    const int pawns = white.pawns + black.pawns;
    const Wide pair =
        Wide{settings.bishop_pair} * (bishop_pair_span - std::abs(bishop_pair_best_pawns - pawns)) / bishop_pair_span;
    return (white.bishops > 1 ? pair : 0) - (black.bishops > 1 ? pair : 0);
}

// The closer a piece stands to the enemy king (in king-walk steps along files and ranks),
// the more it counts; queen, rook and knight lose their credit faster with distance.
struct Reach {
    std::int8_t code;
    std::int8_t evaluated;  // first entries of the list that count
    std::int8_t at_king;    // the credit at distance 0
    std::int8_t per_step;
};
constexpr Reach reaches[] = {
    {QUEEN, 1, 24, 3},
    {ROOK, 2, 16, 2},
    {BISHOP, 2, 8, 1},
    {KNIGHT, 2, 32, 4},
};

// King-walk steps between two cells, files and ranks counted as the position counts them
// (0 off the board, where a missing royal piece stands).
using WalkTable = std::array<std::array<std::int8_t, 120>, 120>;
constexpr WalkTable make_walk_table() {
    WalkTable table{};
    const auto file = [](int cell) { return on_board(cell) ? file_index(cell) : 0; };
    const auto rank = [](int cell) { return on_board(cell) ? rank_index(cell) : 0; };
    for (int from = 0; from < 120; ++from)
        for (int to = 0; to < 120; ++to) {
            const int df = file(from) - file(to), dr = rank(from) - rank(to);
            table[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)] =
                static_cast<std::int8_t>((df < 0 ? -df : df) + (dr < 0 ? -dr : dr));
        }
    return table;
}
constexpr WalkTable king_walk_steps = make_walk_table();
static_assert(king_walk_steps[A1][H8] == 14 && king_walk_steps[H8][A1] == 14 && king_walk_steps[E1][E8] == 7 &&
              king_walk_steps[0][A1] == 2);

// One kind's pieces of both colours, its credits written into the code.
template <std::size_t K>
Wide kind_near_king(const std::int8_t* to_white_king, const std::int8_t* to_black_king) {
    constexpr Reach r = reaches[K];
    // A nightrider's reach is not measured in king steps.
    if (r.code == KNIGHT && settings.variant_nightrider != 0) return 0;
    Wide h = 0;
    const PieceList& white = position.list_of(r.code);
    for (int i = 0; i < first_entries(white, r.evaluated); ++i)
        h += r.at_king - r.per_step * to_black_king[white.squares[i]];
    const PieceList& black = position.list_of(-r.code);
    for (int i = 0; i < first_entries(black, r.evaluated); ++i)
        h -= r.at_king - r.per_step * to_white_king[black.squares[i]];
    return h;
}

template <std::size_t... K>
Wide kinds_near_king(std::index_sequence<K...>) {
    // The steps to each king from everywhere, the walk being the same both ways.
    const std::int8_t* to_black_king = king_walk_steps[static_cast<std::size_t>(position.king_square_black)].data();
    const std::int8_t* to_white_king = king_walk_steps[static_cast<std::size_t>(position.king_square_white)].data();
    return (kind_near_king<K>(to_white_king, to_black_king) + ...);
}

Wide pieces_near_king() {
    const Wide h = kinds_near_king(std::make_index_sequence<std::size(reaches)>{});
    return Wide{settings.pieces_near_enemy_king} * h / near_king_divisor;
}

// The cost of an own piece of `code` given its cheapest defender and its cheapest attacker
// (absolute codes, KING + 1 when there is none): a loose piece costs more than a guarded
// one, and an attack by something cheaper costs the difference in value.
int exposure(int code, int defender, int attacker) {
    const bool defended = defender <= KING;
    const bool attacked = attacker <= KING;
    if (defended) {
        if (!attacked) return 0;
        return attacker < code
                   ? -((value_of(code) - value_of(attacker)) / exposure_value_divisor) - guarded_piece_cost
                   : -guarded_piece_cost;
    }
    return attacked ? -(value_of(code) / exposure_value_divisor) - loose_piece_cost : -loose_piece_cost;
}

int exposure_white(int code, int square) {
    return exposure(code, attack_summary.least_attacker_white[square], -attack_summary.least_attacker_black[square]);
}
int exposure_black(int code, int square) {
    return -exposure(code, -attack_summary.least_attacker_black[square], attack_summary.least_attacker_white[square]);
}

// One kind of piece of one colour, the first `most` of its list: exposure first, then
// activity (the knight routine, or the slider routine along `lines`; by the attack sets
// or fixed steps when `kind` names the orthodox piece whose descriptor it is).
inline __attribute__((always_inline)) void kind_terms(int colour, int code, int most, const MoveDescriptor* lines,
                                                    WalkKind kind) {
    const bool white = colour == WHITE;
    const PieceList& list = position.list_of(code * colour);
    const bool fixed_lines = kind == WalkKind::rook || kind == WalkKind::bishop || kind == WalkKind::queen;
    const int pieces = first_entries(list, most);  // the calls below leave the lists alone
    for (int i = 0; i < pieces; ++i) {
        const int square = list.squares[i];
        eval_acc.exposure_sum += white ? exposure_white(code, square) : exposure_black(code, square);
        if (lines == nullptr && kind == WalkKind::knight)
            (white ? orthodox_knight_activity_white : orthodox_knight_activity_black)(square);
        else if (lines == nullptr)
            (white ? knight_activity_white : knight_activity_black)(square);
        else if (fixed_lines)
            (white ? orthodox_slider_activity_white : orthodox_slider_activity_black)(kind, square);
        else
            (white ? slider_activity_white : slider_activity_black)(*lines, square);
    }
}

// The orthodox piece whose lines a descriptor holds, if any; the plain walks of the
// equivalence tests go along the descriptor's bytes.
WalkKind fixed_lines_of(int descriptor_slot) {
    return generator.plain_walks != 0 ? WalkKind::steps : step_digest(descriptor_slot).walk_kind;
}

// White's knights, bishops, rooks and queen, then Black's. A queen that roams early is held back.
void exposure_and_activity(int phase) {
    EvalAccumulators& acc = eval_acc;
    const MoveDescriptor* bishop_lines = &rules.descriptor[bishop_descriptor];
    const MoveDescriptor* rook_lines = &rules.descriptor[rook_descriptor];
    const MoveDescriptor* queen_lines = &rules.descriptor[queen_descriptor];
    const WalkKind bishop_kind = fixed_lines_of(bishop_descriptor);
    const WalkKind rook_kind = fixed_lines_of(rook_descriptor);
    const WalkKind queen_kind = fixed_lines_of(queen_descriptor);
    const WalkKind knight_kind = fixed_lines_of(knight_descriptor);
    // Each colour written out, so that the routines it picks are known in the code.
    const auto colour_terms = [&](auto side) {
        constexpr int colour = decltype(side)::value;
        kind_terms(colour, KNIGHT, active_minors_and_rooks, nullptr, knight_kind);
        kind_terms(colour, BISHOP, active_minors_and_rooks, bishop_lines, bishop_kind);
        kind_terms(colour, ROOK, active_minors_and_rooks, rook_lines, rook_kind);
        kind_terms(colour, QUEEN, active_queens, queen_lines, queen_kind);
        if (position.list_of(QUEEN * colour).count > 0 && acc.last_move_count > roaming_queen_moves)
            acc.mobility_sum -=
                colour * ((roaming_queen_fade - phase) * acc.last_move_count / roaming_queen_divisor);
    };
    colour_terms(std::integral_constant<int, WHITE>{});
    colour_terms(std::integral_constant<int, BLACK>{});
}

// Pins, x-rays and exposed pieces, with large values damped.
Wide pin_and_cover() {
    const Wide weight = settings.pieces_near_enemy_king;
    Wide t = eval_acc.tactical_sum * weight / tactics_divisor + eval_acc.exposure_sum * weight / exposure_divisor;
    if (t > pin_cover_damping) t = (t - pin_cover_damping) / 2 + pin_cover_damping;
    if (t < -pin_cover_damping) t = (t + pin_cover_damping) / 2 - pin_cover_damping;
    return t;
}

// Pawns per file, files 1..8; the rooks and the king placement of the ending read them on
// every call, whether or not the pawn structure is scored.
void count_pawn_files_of_lists() {
    EvalAccumulators& acc = eval_acc;
    acc.pawn_files_white.fill(0);
    acc.pawn_files_black.fill(0);
    const PieceList& white = position.list_of(PAWN);
    for (int i = 0; i < white.count; ++i) ++acc.pawn_files_white[file_of(white.squares[i])];
    const PieceList& black = position.list_of(-PAWN);
    for (int i = 0; i < black.count; ++i) ++acc.pawn_files_black[file_of(black.squares[i])];
}

// The same counted off the board, all files of both sides at once: each rank's cells
// against White's pawn code in the lower half and Black's in the upper. The lists are
// counted under the pawn table's plain switch, which the equivalence tests compare with.
void count_pawn_files() {
#if defined(__SSE2__)
    if (pawn_table.plain != 0) return count_pawn_files_of_lists();
    const std::int8_t* cells = position.board.data();
    const __m128i pawns = _mm_set_epi8(-PAWN, -PAWN, -PAWN, -PAWN, -PAWN, -PAWN, -PAWN, -PAWN, PAWN, PAWN, PAWN, PAWN,
                                       PAWN, PAWN, PAWN, PAWN);
    __m128i counts = _mm_setzero_si128();
    for (int rank = 0; rank < 8; ++rank) {
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + A1 + 10 * rank));
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_unpacklo_epi64(row, row), pawns));
    }
    EvalAccumulators& acc = eval_acc;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(acc.pawn_files_white.data() + 1), counts);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(acc.pawn_files_black.data() + 1), _mm_srli_si128(counts, 8));
    acc.pawn_files_white[0] = acc.pawn_files_white[9] = 0;
    acc.pawn_files_black[0] = acc.pawn_files_black[9] = 0;
#else
    count_pawn_files_of_lists();
#endif
}

// Every pawn of both sides; this also writes the pawn marks. A side's first passed pawn
// gets the full base, more with its queen on the board.
Wide pawn_sum() { return pawn_pass_sum(); }

void count_pawn_term(std::int32_t size) {
    PawnStatistics& stats = pawn_statistics;
    stats.max_pawn_structure = std::max(stats.max_pawn_structure, size);
    if (size > stats.pawn_limit) {
        stats.pawn_limit_exceeded += 1;
        stats.pawn_limit = size;
    }
    stats.pawn_evaluations += 1;
}

Wide weighted_pawn_term(Wide sum) {
    const Wide t = sum * settings.pawn_structure_weight / pawn_structure_divisor;
    const std::int32_t size = narrow(t < 0 ? -t : t);
    count_pawn_term(size);
    last_call.pawn_term_size = size;
    return t;
}

// The experiment's lazy skip: the pawn term has never been larger than pawn_limit, so it
// cannot bring the score back across the bound of the current level.
bool pawn_term_cannot_matter(Wide score) {
    if (settings.magic_number != magic_lazy_pawn_term) return false;
    const Wide bound = search_line.ply_score[position.ply];
    const Wide limit = pawn_statistics.pawn_limit;
    return position.side_to_move == BLACK ? score + limit < bound : score - limit > bound;
}

Wide rook_files(bool pawns_scored) {
    if (settings.rooks_placement == 0) return 0;
    const PieceList& white = position.list_of(ROOK);
    const PieceList& black = position.list_of(-ROOK);
    // The rooks read the marks of the pawns on their files: write them for this position
    // when the pawn term was not computed.
    if (!pawns_scored && white.count + black.count > 0) pawn_sum();
    eval_acc.rook_sum = 0;
    const int white_rooks = first_entries(white, scored_rooks);
    const int black_rooks = first_entries(black, scored_rooks);
    for (int i = 0; i < white_rooks; ++i) rook_score_white(white.squares[i]);
    for (int i = 0; i < black_rooks; ++i) rook_score_black(black.squares[i]);
    return Wide{eval_acc.rook_sum} * settings.rooks_placement / rook_placement_divisor;
}

// A piece against pawns: the side with the extra piece gains while the other side's pawns
// are still there to be won.
Wide piece_against_pawns(std::int32_t mat, const Forces& white, const Forces& black) {
    const Wide w =
        std::clamp<Wide>(mat - Wide{white.pawns - black.pawns} * value_of(PAWN), -imbalance_cap, imbalance_cap);
    if (w > imbalance_piece) return imbalance_per_pawn * w * black.pawns / imbalance_divisor;
    if (w < -imbalance_piece) return imbalance_per_pawn * w * white.pawns / imbalance_divisor;
    return 0;
}

// A queen brought out early, while most pieces are on the board.
Wide early_queen(int phase, const Forces& white, const Forces& black) {
    if (phase <= early_queen_phase) return 0;
    Wide score = 0;
    if (black.queens > 0) score += (9 - rank_of(position.list_of(-QUEEN).squares[0])) * phase / early_queen_divisor;
    if (white.queens > 0) score -= rank_of(position.list_of(QUEEN).squares[0]) * phase / early_queen_divisor;
    return score;
}

// Distance of a file or rank from the centre: 3, 2, 1, 0, 0, 1, 2, 3.
constexpr int centre_offset(int x) {
    const int d = (9 - 2 * x) / 2;
    return d < 0 ? -d : d;
}
static_assert(centre_offset(1) == 3 && centre_offset(3) == 1 && centre_offset(4) == 0 && centre_offset(5) == 0 &&
              centre_offset(6) == 1 && centre_offset(8) == 3);
// The same looked up, files and ranks 0..9 (0 for a missing royal piece's cell).
constexpr std::array<std::int8_t, 10> centre_offsets = [] {
    std::array<std::int8_t, 10> table{};
    for (int x = 0; x < 10; ++x) table[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(centre_offset(x));
    return table;
}();
int centre_offset_of(int x) { return centre_offsets[static_cast<std::size_t>(x)]; }

// In a bare ending the king belongs where the pawns are.
int pawns_around_file(int file) {
    const auto pawns_on = [](int f) {
        return eval_acc.pawn_files_white[f] + eval_acc.pawn_files_black[f] > 0;
    };
    // Files 0 and 9 hold no pawns, so the edge files need no test.
    return king_pawn_file * pawns_on(file) + king_pawn_neighbour_file * pawns_on(file - 1) +
           king_pawn_neighbour_file * pawns_on(file + 1);
}

// The king hides in the middle game and comes to the centre in the ending.
Wide king_placement(int phase) {
    const Wide weight = settings.king_in_centre;
    if (weight == 0) return 0;
    const int white_king = position.king_square_white;
    const int black_king = position.king_square_black;
    if (phase < bare_ending_phase) {
        if (file_of(white_king) == file_of(black_king)) return 0;
        return pawns_around_file(file_of(white_king)) - pawns_around_file(file_of(black_king));
    }
    Wide score = 0;
    int g = 0;
    if (phase >= middle_game_king_phase) {
        if (white_king == A1 || white_king == H1) score -= cornered_king_cost;  // stuck behind its pawns
        if (black_king == A8 || black_king == H8) score += cornered_king_cost;
    } else {
        g = king_centre_flat_phase - phase;
    }
    const Wide h = king_centre_turn_phase - phase - g;  // 3 up to phase 4, falling to -3 at phase 10
    score -= weight * centre_offset_of(file_of(white_king)) * h / king_centre_divisor;
    score -= weight * centre_offset_of(rank_of(white_king)) * h / king_centre_divisor;
    score += weight * centre_offset_of(file_of(black_king)) * h / king_centre_divisor;
    score += weight * centre_offset_of(rank_of(black_king)) * h / king_centre_divisor;
    return score;
}

// The side a rook ahead brings its king close and drives the other king toward a corner.
// The squares of the raw coordinates make that corner h8 whichever side is ahead: the
// leader's bonus grows with the defending king's file and rank.
Wide mating_drive(std::int32_t mat) {
    if (settings.king_in_corner == 0) return 0;
    const int wf = file_of(position.king_square_white), wr = rank_of(position.king_square_white);
    const int bf = file_of(position.king_square_black), br = rank_of(position.king_square_black);
    const int distance = std::abs(wf - bf) + std::abs(wr - br);
    if (mat >= value_of(ROOK)) return corner_drive_weight * (bf * bf + br * br) - king_approach_weight * distance;
    if (-mat >= value_of(ROOK)) return king_approach_weight * distance - corner_drive_weight * (wf * wf + wr * wr);
    return 0;
}

// A clear lead counts more when the defender has no pawn left to queen or to hold a
// fortress with.
Wide pawnless_defender(const Forces& white, const Forces& black) {
    const int ply = position.ply;
    const Wide lead = Wide{position.material_white[ply]} - position.material_black[ply];
    if (lead > clear_lead && black.pawns == 0) return pawnless_defender_bonus;
    if (-lead > clear_lead && white.pawns == 0) return -pawnless_defender_bonus;
    return 0;
}

// Bishops of opposite colours draw; so does a lone pawn in a pure rook ending, mostly.
Wide drawish_endings(Wide score, const Forces& white, const Forces& black) {
    if (white.bishops == 1 && black.bishops == 1 &&
        light_square(position.list_of(BISHOP).squares[0]) != light_square(position.list_of(-BISHOP).squares[0])) {
        const bool other_pieces =
            white.knights + white.rooks + white.queens + black.knights + black.rooks + black.queens > 0;
        // Halve up to twice the cut, then take the cut off.
        const Wide cut = other_pieces ? opposite_bishops_cut_with_pieces : opposite_bishops_cut;
        if (score > 2 * cut) return score - cut;
        if (score < -2 * cut) return score + cut;
        return score / 2;
    }
    if (white.bishops + black.bishops == 0 && white.knights + black.knights == 0 && white.rooks == 1 &&
        black.rooks == 1 && white.queens + black.queens == 0 && white.pawns + black.pawns == 1) {
        if (score > rook_ending_lone_pawn_cut) return score - rook_ending_lone_pawn_cut;
        if (score < -rook_ending_lone_pawn_cut) return score + rook_ending_lone_pawn_cut;
    }
    return score;
}

// Pawnless endings that the material overrates, for the side without pawns (the attacker)
// against what the defender has. The first row that fits gives the reduction.
struct Range {
    std::int8_t low, high;
    constexpr bool holds(int n) const { return n >= low && n <= high; }
};
constexpr Range none{0, 0}, one{1, 1}, two{2, 2}, any{0, 99};
constexpr Range up_to(int n) { return {0, static_cast<std::int8_t>(n)}; }

struct PawnlessRow {
    // the attacker, who has no pawn
    Range knights, bishops, minors, rooks, queens;
    // the defender; pieces counts knights, bishops and rooks
    Range pawns, defender_rooks, defender_queens, defender_minors, defender_pieces;
    std::int16_t reduction;
};
constexpr PawnlessRow pawnless_rows[] = {
    // the side without pawns         the defender
    // N     B     N+B   R     Q      p         R     Q     N+B       N+B+R
    {one,  one,  any,  none, none,  up_to(2), none, none, up_to(1), any, 150},  // bishop and knight
    {none, two,  any,  none, none,  up_to(2), none, none, one,      any, 150},  // two bishops v a minor
    {any,  any,  none, one,  none,  up_to(1), none, none, one,      any, 120},  // rook v a minor
    {any,  any,  one,  one,  none,  up_to(1), any,  none, any,      one, 250},  // rook and minor v a piece
    {any,  any,  none, none, one,   up_to(2), one,  none, none,     any, 150},  // queen v rook
    {any,  any,  none, none, one,   up_to(2), any,  none, any,      two, 120},  // queen v two pieces
};

int pawnless_reduction(const Forces& attacker, const Forces& defender) {
    for (const PawnlessRow& row : pawnless_rows) {
        if (row.knights.holds(attacker.knights) && row.bishops.holds(attacker.bishops) &&
            row.minors.holds(attacker.minors()) && row.rooks.holds(attacker.rooks) &&
            row.queens.holds(attacker.queens) && row.pawns.holds(defender.pawns) &&
            row.defender_rooks.holds(defender.rooks) && row.defender_queens.holds(defender.queens) &&
            row.defender_minors.holds(defender.minors()) &&
            row.defender_pieces.holds(defender.minors() + defender.rooks))
            return row.reduction;
    }
    return 0;
}

Wide pawnless_endings(const Forces& white, const Forces& black) {
    Wide score = 0;
    if (white.pawns == 0) score -= pawnless_reduction(white, black);
    if (black.pawns == 0) score += pawnless_reduction(black, white);
    // A pure pawn ending: the extra pawn is worth more than with pieces on the board.
    if (white.minors() + white.rooks + white.queens + black.minors() + black.rooks + black.queens == 0) {
        if (white.pawns > black.pawns) score += pawn_ending_extra_pawn;
        if (black.pawns > white.pawns) score -= pawn_ending_extra_pawn;
    }
    return score;
}

// Mobility that meets a weak shelter is worth more, together with the placement and the
// pieces near the king that go with it.
Wide attack_synergy() {
    const EvalState& e = eval_state;
    const Wide mob = Wide{e.stage_mobility} - e.stage_pin_cover;
    const Wide cen = Wide{e.stage_centre} - e.stage_mobility;
    const Wide near = Wide{e.stage_near_king} - e.stage_bishop_pair;
    if (mob > synergy_mobility && e.black_shelter > -synergy_weak_shelter)
        return mob + e.black_shelter + synergy_bonus + std::max<Wide>(cen, 0) + std::max<Wide>(near, 0);
    if (mob < -synergy_mobility && e.white_shelter < synergy_weak_shelter)
        return mob + e.white_shelter - synergy_bonus + std::min<Wide>(cen, 0) + std::min<Wide>(near, 0);
    return 0;
}

// The full evaluation after the material-only gate; returns the score before the clamps.
Wide full_score(std::int32_t mat, int phase, const Forces& white, const Forces& black) {
    EvalState& e = eval_state;
    Wide score = mat;
    opening_terms(score);
    score += king_safety(phase, white, black);
    e.stage_king_safety = narrow(score);
    score += bishop_pairs(white, black);
    e.stage_bishop_pair = narrow(score);
    if (settings.pieces_near_enemy_king != 0) score += pieces_near_king();
    e.stage_near_king = narrow(score);
    exposure_and_activity(phase);
    score += pin_and_cover();
    e.stage_pin_cover = narrow(score);
    const Wide mobility_weight = settings.mobility_weight;
    const Wide safe_squares = eval_acc.safe_square_sum / safe_squares_per_move;
    score += (mobility_weight * eval_acc.mobility_sum + mobility_weight * safe_squares) / mobility_divisor;
    e.stage_mobility = narrow(score);
    score += Wide{eval_acc.placement_sum} * settings.centre_weight * phase / placement_divisor;
    e.stage_centre = narrow(score);

    count_pawn_files();
    bool pawns_scored = false;
    if (settings.pawn_structure_weight != 0 && !pawn_term_cannot_matter(score)) {
        score += weighted_pawn_term(pawn_sum());
        pawns_scored = true;
    }
    e.stage_pawns = narrow(score);
    last_call.pawns_scored = pawns_scored;
    e.rook_term = narrow(rook_files(pawns_scored));
    score += e.rook_term;
    e.stage_rooks = narrow(score);
    score += piece_against_pawns(mat, white, black);
    e.stage_imbalance = narrow(score);
    score += early_queen(phase, white, black);
    e.stage_queen_early = narrow(score);

    score += king_placement(phase);
    score += mating_drive(mat);
    score += pawnless_defender(white, black);
    score = drawish_endings(score, white, black);
    if (rules.fairy_rules == 0) score += pawnless_endings(white, black);
    e.stage_king = narrow(score);

    Wide exchange = 0;
    // Ahead in material, trade down: the lead grows as the pieces come off.
    if (std::abs(mat) > trade_down_lead) exchange += Wide{mat / trade_down_share} * (max_phase - phase) / max_phase;
    exchange += attack_synergy();
    e.exchange_sum = narrow(exchange);
    return Wide{e.stage_king} + e.exchange_sum;
}

LineInputs line_inputs() {
    const int ply = position.ply;
    LineInputs in;
    in.nodes = search_line.nodes;
    in.ply = ply;
    // Material alone beyond the selective zone, in lines the search marked, or on request;
    // two experiment switches of bishop_pair lift the last two.
    in.material_only =
        settings.full_evaluation == 0 ||
        (settings.bishop_pair != bishop_pair_full_eval_lines && search_line.material_only[ply] != 0) ||
        (settings.bishop_pair != bishop_pair_full_eval_deep && ply > search_line.horizon + settings.selective_depth);
    in.draw_score = search_line.draw_score;
    in.home_rank_count = search_line.home_rank_count;
    in.opening_noise = search_line.opening_noise;
    return in;
}

// The experiment's selectors return one term group, most of them on top of the material
// and the noise, for the console's tuning runs; by magic_number.
enum EvalSelector : int {
    select_mobility_alone = magic_first_eval_selector,
    select_material_and_noise,
    select_material_and_opening,  // the running total after the development term
    select_king_safety,
    select_mobility,
    select_placement,
    select_bishop_pair,
    select_near_king,
    select_rooks,
    select_imbalance,
    select_queen_early,
    select_pawns,
    select_king_and_endings,
    select_pin_cover,
};
static_assert(select_pin_cover == magic_last_eval_selector);

std::int32_t debug_selection(int magic, std::int32_t score) {
    const EvalState& e = eval_state;
    const std::int32_t base = e.stage_material + e.stage_random - e.stage_opening;
    switch (magic) {
        case select_mobility_alone: return e.stage_mobility - e.stage_pin_cover;
        case select_material_and_noise: return base;
        case select_material_and_opening: return e.stage_opening;
        case select_king_safety: return base + e.stage_king_safety - e.stage_random;
        case select_mobility: return base + (e.stage_mobility - e.stage_pin_cover);
        case select_placement: return base + (e.stage_centre - e.stage_mobility);
        case select_bishop_pair: return base + (e.stage_bishop_pair - e.stage_king_safety);
        case select_near_king: return base + (e.stage_near_king - e.stage_bishop_pair);
        case select_rooks: return base + e.rook_term;
        case select_imbalance: return base + (e.stage_imbalance - e.stage_rooks);
        case select_queen_early: return base + (e.stage_queen_early - e.stage_imbalance);
        case select_pawns: return base + (e.stage_pawns - e.stage_centre);
        case select_king_and_endings: return base + (e.stage_king - e.stage_queen_early);
        case select_pin_cover: return base + (e.stage_pin_cover - e.stage_near_king);
        default: return score;
    }
}

bool is_eval_selector(int magic) { return magic >= magic_first_eval_selector && magic <= magic_last_eval_selector; }

// The cache serves a think's full scores, unless an experiment makes a score read more
// than the position and the line (the lazy pawn test reads the ply's bound, a selector
// the stage fields), or a side has two pieces of the queen's kind: the roaming-queen
// term reads the last of them in its list, and the list's order is the line's.
bool cache_serves() {
    if (eval_cache.think == 0 || eval_cache.plain != 0) return false;
    const int magic = settings.magic_number;
    if (magic == magic_lazy_pawn_term || is_eval_selector(magic)) return false;
    return position.list_of(QUEEN).count <= 1 && position.list_of(-QUEEN).count <= 1;
}

// A kept score, left as a fresh one leaves what evaluate_again() and the counters read.
std::int32_t score_kept(const EvalCacheEntry& kept, const LineInputs& inputs) {
    ++eval_cache.hits;
    last_call.full = true;
    last_call.clamped = kept.score;
    last_call.pawns_scored = kept.pawns_scored != 0;
    last_call.inputs = inputs;
    if (last_call.pawns_scored) {
        last_call.pawn_term_size = kept.pawn_term_size;
        count_pawn_term(kept.pawn_term_size);
    }
    eval_state.last_score = kept.score;
    return kept.score;
}

}  // namespace

std::int32_t evaluate() {
    EvalState& e = eval_state;

    // The same node asked twice: under its experiment switch the last score stands.
    if (search_line.nodes == e.last_node_stamp) {
        ++e.repeat_count;
        if (settings.magic_number == magic_repeat_node_score) return e.last_score;
    } else {
        e.last_node_stamp = search_line.nodes;
    }

    const LineInputs inputs = line_inputs();
    const PlyState& keys = position.ply_state(position.ply);
    const EvalCacheLine line{inputs.draw_score, inputs.home_rank_count, inputs.opening_noise};
    EvalCacheEntry* kept = nullptr;
    if (!inputs.material_only && cache_serves()) {
        kept = &eval_cache.entry_for(keys.key1, keys.key2);
        if (kept->holds(eval_cache.think, keys.key1, keys.key2, position.ply, line)) return score_kept(*kept, inputs);
    }

    // Every accumulator starts from zero, so that nothing of an earlier position remains.
    e.white_cannot_win = 0;
    e.black_cannot_win = 0;
    e.exchange_sum = 0;
    eval_acc.exposure_sum = 0;
    eval_acc.tactical_sum = 0;
    eval_acc.mobility_sum = 0;
    eval_acc.safe_square_sum = 0;
    eval_acc.placement_sum = 0;
    eval_acc.last_move_count = 0;
    eval_acc.rook_sum = 0;

    const Forces white = forces_of(WHITE);
    const Forces black = forces_of(BLACK);

    // Insufficient material; the fairy pieces are not what the theory knows.
    if (rules.fairy_rules == 0) {
        if (white.no_queen_rook_or_pawn()) {
            white_cannot_win_test();
            if (black.no_queen_rook_or_pawn()) black_cannot_win_test();
        } else if (black.no_queen_rook_or_pawn()) {
            black_cannot_win_test();
        }
    }

    // Material and phase.
    const int ply = position.ply;
    const std::int32_t mat = position.material_white[ply] - position.material_black[ply];
    const int phase = current_phase();
    e.phase = phase;
    e.stage_material = mat;

    const bool material_only = inputs.material_only;
    last_call.pawns_scored = false;
    Wide score = material_only ? Wide{mat} : full_score(mat, phase, white, black);

    // A side that cannot win gets no more than a draw.
    const Wide draw = search_line.draw_score;
    if (e.black_cannot_win != 0 && score < draw)
        score = draw;
    else if (e.white_cannot_win != 0 && score > draw)
        score = draw;
    last_call.full = !material_only;
    last_call.clamped = narrow(score);

    // The experiment's selectors return one group instead.
    const int magic = settings.magic_number;
    e.last_score = is_eval_selector(magic) ? debug_selection(magic, last_call.clamped) : last_call.clamped;
    last_call.inputs = inputs;
    if (kept != nullptr)
        *kept = EvalCacheEntry{keys.key1, keys.key2, e.last_score, last_call.pawn_term_size, line, eval_cache.think,
                               static_cast<std::int8_t>(position.ply), static_cast<std::uint8_t>(last_call.pawns_scored)};
    return e.last_score;
}

std::int32_t evaluate_again() {
    // The lazy pawn test reads the ply's bound and the pawn limit, which the caller and
    // the first call may have moved; under the repeat experiment evaluate() itself takes
    // the last score, without counting the pawn term again.
    const int magic = settings.magic_number;
    if (magic == magic_lazy_pawn_term || magic == magic_repeat_node_score || !(line_inputs() == last_call.inputs))
        return evaluate();
    // Counted as evaluate() counts the same node asked twice.
    ++eval_state.repeat_count;
    if (last_call.full && last_call.pawns_scored) count_pawn_term(last_call.pawn_term_size);
    return eval_state.last_score;
}

std::int32_t pawn_pass() {
    // The pawn evaluators read the phase: take this position's, not the last evaluation's.
    eval_state.phase = current_phase();
    last_call.inputs = LineInputs{};  // what it leaves is no evaluation's to reuse
    count_pawn_files();
    return narrow(weighted_pawn_term(pawn_sum()));
}

void white_cannot_win_test() {
    if (minors_cannot_win(WHITE)) eval_state.white_cannot_win = 1;
}

void black_cannot_win_test() {
    if (minors_cannot_win(BLACK)) eval_state.black_cannot_win = 1;
}

namespace {

// A group's score from its neighbouring stages, clamped: a stage held at the 32-bit end
// by a weight far out of range leaves the difference beyond 32 bits.
std::int32_t group(std::int32_t stage, std::int32_t before) { return narrow(Wide{stage} - before); }

}  // namespace

EvalBreakdown evaluation_breakdown() {
    const EvalState& e = eval_state;
    EvalBreakdown b;
    b.full = last_call.full;
    b.material = e.stage_material;
    b.score = last_call.clamped;
    if (!b.full) {
        b.draw_clamp = group(last_call.clamped, e.stage_material);
        return b;
    }
    b.opening = group(e.stage_opening, e.stage_material);
    b.noise = group(e.stage_random, e.stage_opening);
    b.king_safety = group(e.stage_king_safety, e.stage_random);
    b.bishop_pair = group(e.stage_bishop_pair, e.stage_king_safety);
    b.near_king = group(e.stage_near_king, e.stage_bishop_pair);
    b.pin_cover = group(e.stage_pin_cover, e.stage_near_king);
    b.mobility = group(e.stage_mobility, e.stage_pin_cover);
    b.placement = group(e.stage_centre, e.stage_mobility);
    b.pawns = group(e.stage_pawns, e.stage_centre);
    b.rooks = group(e.stage_rooks, e.stage_pawns);
    b.imbalance = group(e.stage_imbalance, e.stage_rooks);
    b.queen_early = group(e.stage_queen_early, e.stage_imbalance);
    b.king_and_endings = group(e.stage_king, e.stage_queen_early);
    b.exchange = e.exchange_sum;
    b.draw_clamp = narrow(Wide{last_call.clamped} - e.stage_king - e.exchange_sum);
    return b;
}
