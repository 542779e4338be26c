#include "eval/pawns_rooks.hpp"

#include "base/score.hpp"
#include "board/position.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawn_table.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

PawnMarks pawn_marks;

namespace {

// Tables seen from White, rank 8 on top; Black reads them through the mirrored rank.
using RankTable = std::array<std::array<std::int8_t, 8>, 8>;

// Cost of a blocked pawn still on its first two ranks, heaviest for the centre pawns
// that hold back the pieces behind them.
constexpr RankTable pawn_advance_table = {{
    {0, 0, 0, 0, 0, 0, 0, 0},          // 8
    {0, 0, 0, 0, 0, 0, 0, 0},          // 7
    {0, 0, 0, 0, 0, 0, 0, 0},          // 6
    {0, 0, 0, 0, 0, 0, 0, 0},          // 5
    {0, 0, 0, 0, 0, 0, 0, 0},          // 4
    {8, 12, 16, 20, 20, 16, 12, 8},    // 3
    {12, 16, 20, 24, 24, 20, 16, 12},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0},          // 1
}};

// Where a pawn stands well: the centre pawns forward, the wing pawns at home.
constexpr RankTable pawn_square_table = {{
    {8, 12, 16, 20, 20, 16, 12, 8},       // 8
    {8, 12, 16, 20, 20, 16, 12, 8},       // 7
    {8, 12, 16, 23, 23, 16, 12, 8},       // 6
    {6, 10, 16, 27, 27, 13, 8, 4},        // 5
    {2, 4, 10, 22, 22, 4, 2, -2},         // 4
    {-3, -2, -2, 0, 0, -4, -2, -3},       // 3
    {-6, -6, -6, -6, -6, -6, -6, -6},     // 2
    {0, 0, 0, 0, 0, 0, 0, 0},             // 1
}};

// relative_rank 1..8 counted from the own side, file 1..8.
constexpr int table_value(const RankTable& table, int relative_rank, int file) {
    return table[static_cast<std::size_t>(8 - relative_rank)][static_cast<std::size_t>(file - 1)];
}
static_assert(table_value(pawn_square_table, 4, 4) == 22 && table_value(pawn_square_table, 4, 8) == -2);
static_assert(table_value(pawn_advance_table, 2, 1) == 12 && table_value(pawn_advance_table, 3, 5) == 20);

// The weights, for the side of the pawn or rook scored. A "* phase / max_phase" term counts
// fully with all pieces on the board and fades with them; a "rank" divisor scales a
// weight by the relative rank.
constexpr int no_attacker = 8;  // the attack summary's slot when nobody attacks a square
constexpr int rank_bonus_divisor = 10;

// A blocked pawn at home: the table cost times the blocker's factor.
constexpr int blocked_by_own_piece = 2;
constexpr int blocked_by_enemy_pawn = 4;
constexpr int blocked_otherwise = 3;
constexpr int blocked_pawn_divisor = 16;
// Storming pawns: per relative rank, from the third rank on.
constexpr int storm_per_rank = 16;
constexpr int storm_start = 48;
constexpr int pawn_square_divisor = 3;
// A pawn out on the fifth rank without both pawns behind it, while pieces are on.
constexpr int fifth_rank_phase = 3;
constexpr int fifth_rank_bonus = 15;
constexpr int fifth_rank_fade = 5;
// Defence and attack: an unattacked loose pawn, and an attacked one per rank.
constexpr int loose_pawn_cost = 3;
constexpr int hanging_pawn_per_rank = 2;
constexpr int hanging_pawn_cost = 6;
// Hit by an enemy pawn, with and without an own pawn's cover.
constexpr int pawn_hit_defended = 10;
constexpr int pawn_hit_undefended = 20;
constexpr int pawn_hit_divisor = 5;
// Isolated pawns share the cost with the others of the file; doubled and tripled pawns.
constexpr int isolated_pawn = 20;
constexpr int isolated_doubled = 3;
constexpr int doubled_pawn = 7;
constexpr int tripled_pawns = 15;
// A weak pawn, and one an enemy pawn stops (on a file the enemy has a pawn on, and not).
constexpr int weak_pawn = 10;
constexpr int weak_pawn_stopped = 25;
constexpr int weak_pawn_stopped_on_enemy_file = 15;
// A passed pawn: per rank, fading with the phase; each further passer gets a third.
constexpr int passed_rank_bonus = 450;
constexpr int passed_rank_fade = 45;
constexpr int further_passer_divisor = 3;
constexpr int passed_fifth = 30;
constexpr int passed_sixth = 56;
constexpr int passed_sixth_free_step = 28;     // each of the two squares ahead empty and unattacked
constexpr int passed_sixth_covered_step = 20;  // each of them covered by an own piece
constexpr int passed_seventh = 56;
constexpr int passed_seventh_free = 90;
constexpr int passed_seventh_covered = 50;
constexpr int passed_bishop_ahead = 30;        // an own bishop diagonally in front, from the fourth rank
constexpr int passed_supported_bonus = 50;     // defended by a pawn, or a pawn covers its square ahead
constexpr int passed_supported_fade = 5;
// The king race of the ending, below this phase.
constexpr int king_race_phase = 6;
constexpr int king_race_divisor = 10;
constexpr int blockader_bonus = 200;           // taken off for a blockader no own pawn drives away
constexpr int blockader_fade = 20;

// A rook's file: in the ending a flat cost, else by its distance from the d-file.
constexpr int rook_ending_phase = 3;
constexpr int rook_ending_cost = 10;
constexpr int rook_centre_file = 4;
constexpr int rook_file_cost = 3;
// On the seventh rank, and on the sixth or eighth, with the enemy's pawns.
constexpr int seventh_phase_offset = 3;
constexpr int seventh_pawn_offset = 55;
constexpr int seventh_king_home = 10;
constexpr int sixth_phase_offset = 5;
constexpr int sixth_pawn_offset = 35;
constexpr int rook_rank_divisor = 20;
// Own rooks and queens along the file count as support: a rook 1, a queen 5.
constexpr int rook_support = 1;
constexpr int queen_support = 5;
constexpr int queen_support_excess = queen_support - rook_support;  // a queen is one piece in a count
// Openness: 5 when the file is clear behind the rook, one more for each end the walks reach.
constexpr int clear_behind = 5;
constexpr int clear_both_ways = clear_behind + 1;
constexpr int both_ends_reached = 2;
// Entry squares on the enemy's side, shared out over the entries found.
constexpr int entry_seventh = 18;
constexpr int entry_other = 8;
constexpr int entry_king_home = 5;
constexpr int entry_on_enemy_piece = 4;
// A passed pawn on the rook's file.
constexpr int passer_on_file = 20;
constexpr int passer_ahead = 5;
constexpr int passer_rank_bonus = 50;
constexpr int passer_rank_fade = 5;
// Other pawns on the file.
constexpr int weak_pawn_on_file = 3;
constexpr int own_pawn_distance_weight = 2;
constexpr int own_pawn_ahead_cost = 6;
constexpr int free_path_bonus = 7;
constexpr int lever_near_bonus = 16;
constexpr int lever_bonus = 15;
constexpr int lever_blocked_cost = 4;
constexpr int lever_side_support = 2;
constexpr int enemy_pawn_rank_weight = 3;
constexpr int unguarded_enemy_pawn = 6;
constexpr int piece_guarded_enemy_pawn = 3;
// Enemy pieces on the file.
constexpr int rook_faces_queen_or_king = 8;
constexpr int rook_faces_loose_minor = 5;
// A file without pawns, and the support of its rook.
constexpr int open_file_bonus = 50;
constexpr int open_file_per_piece = 4;
constexpr int open_file_support = 3;
constexpr int open_file_queen_and_rook = 8;
constexpr int open_file_heavy_support = 6;

// One colour's view of the board and the attack summaries: own pieces positive, ranks
// counted from the own side, "ahead" towards the enemy.
template <int c>
struct Side {
    static constexpr int ahead = 10 * c;
    static constexpr int own_pawn = PAWN * c;
    static constexpr int enemy_pawn = -PAWN * c;

    static int relative_rank(int board_rank) { return c == WHITE ? board_rank : 9 - board_rank; }
    // The board with its border: a pawn looks at most two ranks ahead or behind, a rook
    // and the squares past a pawn stay within one border cell of the board.
    static int cell(int square) {
        assert(square >= -1 && square <= 120);
        return position.board[square];
    }
    // Cheapest own / enemy attacker of a square as a slot 2..7, 8 when none. Cells the
    // generator never writes (past the eighth rank) read as 8 too.
    static int own_least(int square) {
        assert(square >= 0 && square < 120);
        const int v = c == WHITE ? attack_summary.least_attacker_white[static_cast<std::size_t>(square)]
                                 : -attack_summary.least_attacker_black[static_cast<std::size_t>(square)];
        return v >= PAWN && v <= KING ? v : no_attacker;
    }
    static int enemy_least(int square) {
        assert(square >= 0 && square < 120);
        const int v = c == WHITE ? -attack_summary.least_attacker_black[static_cast<std::size_t>(square)]
                                 : attack_summary.least_attacker_white[static_cast<std::size_t>(square)];
        return v >= PAWN && v <= KING ? v : no_attacker;
    }
    static bool own_covers(int square) { return own_least(square) != no_attacker; }
    static bool enemy_attacks(int square) { return enemy_least(square) != no_attacker; }
    static bool own_pawn_covers(int square) { return own_least(square) == PAWN; }
    static bool enemy_pawn_attacks(int square) { return enemy_least(square) == PAWN; }

    static const std::array<std::int8_t, 10>& own_files() {
        return c == WHITE ? eval_acc.pawn_files_white : eval_acc.pawn_files_black;
    }
    static const std::array<std::int8_t, 10>& enemy_files() {
        return c == WHITE ? eval_acc.pawn_files_black : eval_acc.pawn_files_white;
    }
    static int own_king() { return c == WHITE ? position.king_square_white : position.king_square_black; }
    static int enemy_king() { return c == WHITE ? position.king_square_black : position.king_square_white; }
};

// ---------------------------------------------------------------------------------------
// One pawn: its terms in the order they are added, then the passed pawn's bonus.
// ---------------------------------------------------------------------------------------

// A blocked pawn at home keeps its pieces in; worst behind an enemy pawn, mildest behind
// an own piece that can step aside.
template <int c>
std::int32_t blocked_at_home(int square, int r, int file, int phase) {
    using S = Side<c>;
    if ((r != 2 && r != 3) || S::cell(square + S::ahead) == EMPTY) return 0;
    const int blocker = S::cell(square + S::ahead) * c;
    const int k = blocker > PAWN     ? blocked_by_own_piece
                  : blocker == -PAWN ? blocked_by_enemy_pawn
                                     : blocked_otherwise;
    return -(phase * table_value(pawn_advance_table, r, file) * k) / blocked_pawn_divisor;
}

// Kings castled on opposite wings: the pawns facing the enemy king storm forward. Which
// wing storms is the kings' alone, so a side's pass looks it up once.
struct StormWings {
    bool queen_side = false;  // files a-c, the enemy king there and the own king on f-h
    bool king_side = false;   // files f-h, the other way round
};
template <int c>
StormWings storm_wings() {
    using S = Side<c>;
    const int own_king_file = position.file_of[static_cast<std::size_t>(S::own_king())];
    const int enemy_king_file = position.file_of[static_cast<std::size_t>(S::enemy_king())];
    return {enemy_king_file <= 3 && own_king_file >= 6, enemy_king_file >= 6 && own_king_file <= 3};
}
inline std::int32_t storm(StormWings wings, int r, int file, int phase) {
    if (!wings.queen_side && !wings.king_side) return 0;  // the kings on one wing, or one in the middle
    const bool facing = (file >= 6 && wings.king_side) || (file <= 3 && wings.queen_side);
    return facing ? (storm_per_rank * r - storm_start) * phase / max_phase : 0;
}

// Out on the fifth in the middlegame without two pawns behind it.
template <int c>
std::int32_t alone_on_fifth(int square, int r, int phase) {
    using S = Side<c>;
    if (r != 5 || phase <= fifth_rank_phase) return 0;
    if (S::cell(square - 9 * c) == S::own_pawn && S::cell(square - 11 * c) == S::own_pawn) return 0;
    return fifth_rank_bonus - fifth_rank_fade * phase;
}

// Any defender and any attacker of the square.
template <int c>
std::int32_t defence_cost(int square, int r) {
    using S = Side<c>;
    const bool defended = S::own_covers(square);
    const bool attacked = S::enemy_attacks(square);
    if (defended && attacked) return r;
    if (!defended && !attacked) return r + loose_pawn_cost;
    if (!defended) return hanging_pawn_per_rank * r + hanging_pawn_cost;
    return 0;
}

// Hit by an enemy pawn: worse when a neighbour has already gone past it.
template <int c>
std::int32_t pawn_hit_cost(int square, int r, bool pawn_defended) {
    using S = Side<c>;
    if (!S::enemy_pawn_attacks(square) || !(r <= 4 || (r == 5 && S::enemy_pawn_attacks(square + S::ahead)))) return 0;
    const int hit = pawn_defended ? pawn_hit_defended : pawn_hit_undefended;
    if (S::cell(square + 9 * c) == S::own_pawn || S::cell(square + 11 * c) == S::own_pawn) return r + hit;
    return r * hit / pawn_hit_divisor;
}

// No own pawn on either neighbouring file; the cost is shared with the others on the file.
template <int c>
bool isolated(int file) {
    const auto& own_files = Side<c>::own_files();
    return own_files[static_cast<std::size_t>(file - 1)] == 0 && own_files[static_cast<std::size_t>(file + 1)] == 0;
}
std::int32_t isolated_cost(int on_file) { return isolated_pawn / on_file + (on_file > 1 ? isolated_doubled : 0); }
std::int32_t doubled_cost(int on_file) {
    if (on_file <= 1) return 0;
    return on_file == 2 ? doubled_pawn : tripled_pawns / on_file;
}

// Weak: no own pawn guards it, the square it goes to or the one it came from; worse when
// an enemy pawn stops it.
template <int c>
bool supported(int square, int r, bool pawn_defended) {
    using S = Side<c>;
    return pawn_defended || S::own_pawn_covers(square + S::ahead) || S::own_pawn_covers(square - S::ahead) ||
           (r == 2 && S::own_pawn_covers(square + 2 * S::ahead));
}
template <int c>
std::int32_t weakness_cost(int square, bool enemy_on_file) {
    using S = Side<c>;
    const int ahead = S::ahead;
    const bool stopped = S::enemy_pawn_attacks(square + ahead) ||
                         (S::enemy_pawn_attacks(square + 2 * ahead) && !S::own_pawn_covers(square + 2 * ahead));
    if (!stopped) return weak_pawn;
    return weak_pawn + (enemy_on_file ? weak_pawn_stopped_on_enemy_file : weak_pawn_stopped);
}

// No enemy pawn on its file, and none guards a square of its way up to the seventh rank.
template <int c>
bool passed(int square, int r, bool enemy_on_file) {
    using S = Side<c>;
    if (enemy_on_file) return false;
    for (int at = square, rank = r; rank <= 7; at += S::ahead, ++rank)
        if (S::enemy_pawn_attacks(at)) return false;
    return true;
}

// The passer's own rank: on the sixth and seventh more for a free and a covered way.
template <int c>
std::int32_t passed_rank_extra(int square, int r) {
    using S = Side<c>;
    const int front = square + S::ahead;
    const int front2 = square + 2 * S::ahead;
    std::int32_t bonus = 0;
    if (r == 5) {
        bonus += passed_fifth;
    } else if (r == 6) {
        bonus += passed_sixth;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) {
            bonus += passed_sixth_free_step;
            if (S::cell(front2) == EMPTY && !S::enemy_attacks(front2)) bonus += passed_sixth_free_step;
        }
        if (S::own_covers(front)) {
            bonus += passed_sixth_covered_step;
            if (S::own_covers(front2)) bonus += passed_sixth_covered_step;
        }
    } else if (r == 7) {
        bonus += passed_seventh;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) bonus += passed_seventh_free;
        if (S::own_covers(front)) bonus += passed_seventh_covered;
    }
    return bonus;
}

// In the ending the kings race: the enemy king should be far from the square two ahead,
// the own king near the square ahead.
template <int c>
std::int32_t king_race(int rank, int file, int r, int phase) {
    using S = Side<c>;
    if (phase >= king_race_phase) return 0;
    const int b = r * (max_phase - phase);
    const int own_king = S::own_king();
    const int enemy_king = S::enemy_king();
    return b * std::abs(file - position.file_of[static_cast<std::size_t>(enemy_king)]) / king_race_divisor +
           b * std::abs(rank + 2 * c - position.rank_of[static_cast<std::size_t>(enemy_king)]) / king_race_divisor -
           b * std::abs(file - position.file_of[static_cast<std::size_t>(own_king)]) / king_race_divisor -
           b * std::abs(rank + c - position.rank_of[static_cast<std::size_t>(own_king)]) / king_race_divisor;
}

// Passed. Each further passer of the side is worth a third of the one before.
template <int c>
std::int32_t passed_bonus(int square, int rank, int file, int r, int phase, bool pawn_defended) {
    using S = Side<c>;
    const int front = square + S::ahead;
    std::int32_t bonus =
        eval_acc.passed_pawn_base + (passed_rank_bonus - passed_rank_fade * phase) * r / rank_bonus_divisor;
    eval_acc.passed_pawn_base /= further_passer_divisor;
    bonus += passed_rank_extra<c>(square, r);
    if (r >= 4 && (S::cell(square + 9 * c) == BISHOP * c || S::cell(square + 11 * c) == BISHOP * c))
        bonus += passed_bishop_ahead;
    if (pawn_defended || S::own_pawn_covers(front))
        bonus += (passed_supported_bonus - passed_supported_fade * phase) * r / rank_bonus_divisor;
    bonus += king_race<c>(rank, file, r, phase);
    // A blockader the own pawns cannot drive away.
    if (S::cell(front) * c < -1 && !S::own_pawn_covers(front))
        bonus -= (blockader_bonus - blockader_fade * phase) * r / rank_bonus_divisor;
    return bonus;
}

// What only the pawns decide of a pawn's score, for its own side: its square, its
// neighbours and the squares the pawns guard (the summary's pawn slots), and its mark for
// the rooks: 'F' passed, 'R' weak, 'I' isolated, 'N' none of them.
template <int c>
std::int32_t pawn_structure(int square, int r, int file, int phase, char& mark) {
    using S = Side<c>;
    mark = 'N';
    std::int32_t score = phase * table_value(pawn_square_table, r, file) / pawn_square_divisor;
    score += alone_on_fifth<c>(square, r, phase);
    const bool pawn_defended = S::own_pawn_covers(square);
    score -= pawn_hit_cost<c>(square, r, pawn_defended);

    // The frame counts this pawn on its file; never divide by zero for a caller that did not.
    const int on_file = std::max<int>(S::own_files()[static_cast<std::size_t>(file)], 1);
    if (isolated<c>(file)) {
        score -= isolated_cost(on_file);
        mark = 'I';
    }
    score -= doubled_cost(on_file);

    const bool enemy_on_file = S::enemy_files()[static_cast<std::size_t>(file)] > 0;
    if (!supported<c>(square, r, pawn_defended)) {
        score -= weakness_cost<c>(square, enemy_on_file);
        mark = 'R';
    }
    if (passed<c>(square, r, enemy_on_file)) mark = 'F';
    return score;
}

// The rest, which the pieces and the kings decide: a blocker at home, the storm, the
// square's defenders and attackers, and a passer's bonus (which uses up passed_pawn_base,
// so the passers come in list order).
template <int c>
inline __attribute__((always_inline)) std::int32_t pawn_piece_terms(int square, int rank, int file, int r, int phase,
                                                                    StormWings wings, bool passer) {
    using S = Side<c>;
    std::int32_t score = blocked_at_home<c>(square, r, file, phase);
    score += storm(wings, r, file, phase);
    score -= defence_cost<c>(square, r);
    if (passer) score += passed_bonus<c>(square, rank, file, r, phase, S::own_pawn_covers(square));
    return score;
}

// The pawn's score for its own side (positive is good for the pawn's owner).
template <int c>
std::int32_t pawn_score(int square, int rank, int file) {
    const int phase = eval_state.phase;
    const int r = Side<c>::relative_rank(rank);
    char& mark = pawn_marks.mark[static_cast<std::size_t>(square)];
    const std::int32_t structure = pawn_structure<c>(square, r, file, phase, mark);
    return structure + pawn_piece_terms<c>(square, rank, file, r, phase, storm_wings<c>(), mark == 'F');
}

constexpr int passed_base_with_queen = 80;
constexpr int passed_base_without_queen = 40;

void start_passers(int colour) {
    eval_acc.passed_pawn_base =
        position.list_of(QUEEN * colour).count > 0 ? passed_base_with_queen : passed_base_without_queen;
}

// One side's pawns in list order, for the own side, every term afresh; the structure
// terms and marks go to `entry` when it is given.
template <int c>
std::int64_t side_pawns_afresh(PawnTableEntry* entry) {
    const PieceList& pawns = position.list_of(PAWN * c);
    const int phase = eval_state.phase;
    const StormWings wings = storm_wings<c>();
    start_passers(c);
    std::int64_t sum = 0;
    std::int32_t structure_sum = 0;
    for (int i = 0; i < pawns.count; ++i) {
        const int square = pawns.squares[static_cast<std::size_t>(i)];
        const int rank = position.rank_of[static_cast<std::size_t>(square)];
        const int file = position.file_of[static_cast<std::size_t>(square)];
        const int r = Side<c>::relative_rank(rank);
        char& mark = pawn_marks.mark[static_cast<std::size_t>(square)];
        const std::int32_t structure = pawn_structure<c>(square, r, file, phase, mark);
        structure_sum += structure;
        if (entry != nullptr) entry->add_mark(square, mark);
        sum += structure + pawn_piece_terms<c>(square, rank, file, r, phase, wings, mark == 'F');
    }
    if (entry != nullptr) entry->structure[c == WHITE ? 0 : 1] = structure_sum;
    return sum;
}

// One side's pawns with the structure terms and marks of the table's entry.
template <int c>
std::int64_t side_pawns_from(const PawnTableEntry& entry) {
    const PieceList& pawns = position.list_of(PAWN * c);
    const int phase = eval_state.phase;
    const StormWings wings = storm_wings<c>();
    start_passers(c);
    const int count = pawns.count;  // read once: the marks written below are bytes, as it is
    const auto pass = [&](StormWings storming) __attribute__((always_inline)) {
        std::int64_t sum = entry.structure[c == WHITE ? 0 : 1];
        for (int i = 0; i < count; ++i) {
            const int square = pawns.squares[static_cast<std::size_t>(i)];
            const char mark = entry.mark_of(square);
            pawn_marks.mark[static_cast<std::size_t>(square)] = mark;
            const int rank = position.rank_of[static_cast<std::size_t>(square)];
            const int file = position.file_of[static_cast<std::size_t>(square)];
            sum += pawn_piece_terms<c>(square, rank, file, Side<c>::relative_rank(rank), phase, storming, mark == 'F');
        }
        return sum;
    };
    // Mostly no storm: that pass is written out with none, so it never asks.
    return wings.queen_side || wings.king_side ? pass(wings) : pass(StormWings{});
}

// ---------------------------------------------------------------------------------------
// One rook: its rank, then a walk along its file forward and one back, each stopping at
// the first pawn; a file the walks find free of pawns is open.
// ---------------------------------------------------------------------------------------

template <int c>
class RookFile {
public:
    using S = Side<c>;

    explicit RookFile(int square)
        : rook_(square),
          file_(position.file_of[static_cast<std::size_t>(square)]),
          r_(S::relative_rank(position.rank_of[static_cast<std::size_t>(square)])),
          phase_(eval_state.phase),
          enemy_pawns_(position.list_of(S::enemy_pawn).count) {}

    std::int32_t score() {
        rank_terms();
        look_behind();
        for (int pass = 0; pass < 2; ++pass) {
            const bool forward = pass == 0;
            walk(forward);
            if (openness_ == clear_both_ways) {
                file_bonus();
                break;
            }
            if (openness_ == clear_behind) openness_ = 0;
            if (!forward && openness_ >= both_ends_reached) file_bonus();
            support_prev_ = support_;
        }
        return sum_;
    }

private:
    const int rook_;
    const int file_;
    const int r_;  // the rook's relative rank
    const int phase_;
    const int enemy_pawns_;
    std::int32_t sum_ = 0;
    int openness_ = 0;
    int entries_ = 0;       // entry squares rewarded so far, over both passes
    int support_prev_ = 0;  // the support behind the rook, then that of the forward walk
    // The walk under way: its direction, the pieces walked past and the own rooks and
    // queens met before any other piece.
    bool forward_ = true;
    int passed_ = 0;
    int support_ = 0;

    int relative_rank_of(int square) const {
        return S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
    }
    // Asked only of a rook on the enemy's last ranks.
    bool enemy_king_home() const { return relative_rank_of(S::enemy_king()) == 8; }
    int pieces_before() const {
        return (support_ > queen_support_excess ? support_ - queen_support_excess : support_) + passed_;
    }

    // The file's cost, and the enemy's last ranks with its pawns on them.
    void rank_terms() {
        sum_ -= phase_ <= rook_ending_phase ? rook_ending_cost : std::abs(rook_centre_file - file_) + rook_file_cost;
        if (r_ == 7) {
            sum_ += (phase_ + seventh_phase_offset) * (enemy_pawns_ + seventh_pawn_offset) / rook_rank_divisor;
            if (enemy_king_home()) sum_ += seventh_king_home;
        } else if (r_ == 6 || r_ == 8) {
            sum_ += (phase_ - sixth_phase_offset + r_) * (enemy_pawns_ + sixth_pawn_offset) / rook_rank_divisor;
        }
    }

    // Own rooks and queens behind; the file may be clear to the edge behind the rook.
    void look_behind() {
        int support = 0;
        for (int square = rook_ - S::ahead;; square -= S::ahead) {
            const int cell = S::cell(square);
            if (cell == EMPTY) continue;
            if (cell == OFF_BOARD) { openness_ = clear_behind; break; }
            if (cell * c == ROOK) { support += rook_support; continue; }
            if (cell * c == QUEEN) { support += queen_support; continue; }
            break;
        }
        support_prev_ = support;
    }

    // A square on the enemy's three ranks the rook can reach and hold.
    void entry_square(int square, int extra) {
        const int enemy = S::enemy_least(square);
        const int own = S::own_least(square);
        const bool holds = enemy == no_attacker ||
                           ((enemy == QUEEN || enemy == KING) && (own != no_attacker || support_prev_ >= 1)) ||
                           (enemy == ROOK && ((own >= PAWN && own <= BISHOP) || support_prev_ >= 1));
        if (!holds) return;
        const int sr = relative_rank_of(square);
        int b = sr == 7 ? entry_seventh : entry_other;
        if (sr >= 7 && enemy_king_home()) b += entry_king_home;
        b += extra;
        ++entries_;
        sum_ += (enemy_pawns_ + b) * phase_ / (max_phase * entries_);
    }

    void walk(bool forward) {
        forward_ = forward;
        passed_ = 0;
        support_ = 0;
        const int step = forward ? S::ahead : -S::ahead;
        for (int square = rook_ + step;; square += step) {
            const int cell = S::cell(square);
            if (cell == OFF_BOARD) {
                ++openness_;
                return;
            }
            const bool open_so_far = passed_ == 0 && support_ == 0 && relative_rank_of(square) >= 6;
            if (cell == EMPTY) {
                if (open_so_far) entry_square(square, 0);
                continue;
            }
            const int piece = cell * c;
            if (piece < 0 && open_so_far) entry_square(square, entry_on_enemy_piece);
            if (piece == PAWN) {
                own_pawn(square);
                return;
            }
            if (piece == -PAWN) {
                enemy_pawn(square);
                return;
            }
            if (piece > 0) {
                if (passed_ == 0 && piece == ROOK) support_ += rook_support;
                else if (passed_ == 0 && piece == QUEEN) support_ += queen_support;
                else ++passed_;
                continue;
            }
            if (piece == -QUEEN || piece == -KING) {
                sum_ += rook_faces_queen_or_king;
            } else if ((piece == -KNIGHT || piece == -BISHOP) && passed_ == 0 && support_ == 0 &&
                       !S::enemy_pawn_attacks(square)) {  // no enemy pawn guards it
                sum_ += rook_faces_loose_minor;
            }
            ++passed_;
        }
    }

    // A passer on the file, ahead of the rook or behind it, by its rank counted from its
    // own side; one piece in between counts as two.
    std::int32_t passer_on_file_bonus(int pawn_rank, int between) const {
        if (between == 1) between = 2;
        return pawn_rank * (passer_rank_bonus - passer_rank_fade * phase_) / (rank_bonus_divisor * (between + 1));
    }

    void own_pawn(int square) {
        const int between = pieces_before();
        const char mark = pawn_marks.mark[static_cast<std::size_t>(square)];
        const int pr = relative_rank_of(square);
        if (mark == 'F') {
            sum_ += (forward_ ? passer_ahead : -passer_ahead) + passer_on_file + passer_on_file_bonus(pr, between);
            return;
        }
        if (mark == 'R') sum_ += weak_pawn_on_file;
        if (forward_) {
            // Black's count of pieces in between works for it, where White's works against.
            const int distance = own_pawn_distance_weight * std::abs(pr - r_);
            if constexpr (c == WHITE) sum_ += distance - between - own_pawn_ahead_cost;
            else sum_ += distance + between - own_pawn_ahead_cost;
        }
        if constexpr (c == BLACK) {
            // A Black pawn whose path is free (White has no such term).
            if (S::cell(square - 10) == EMPTY && (pr > 7 || S::cell(square - 20) == EMPTY))
                sum_ += (free_path_bonus - std::abs(rook_centre_file - file_)) - between;
        }
        lever(square);
    }

    // The first square ahead of the own pawn that an enemy pawn guards: the lever the rook
    // supports.
    void lever(int pawn_square) {
        int steps = 0, occupied = 0;
        for (int x = pawn_square + S::ahead;; x += S::ahead) {
            const int ahead_cell = S::cell(x);
            if (ahead_cell == OFF_BOARD || ahead_cell == PAWN || ahead_cell == -PAWN) return;
            ++steps;
            if (ahead_cell != EMPTY) ++occupied;
            if (!S::enemy_pawn_attacks(x)) continue;
            const bool left = S::cell(x + 9 * c) == S::enemy_pawn;
            const bool right = S::cell(x + 11 * c) == S::enemy_pawn;
            if (!(left && right && !S::own_pawn_covers(x))) {
                const int xr = relative_rank_of(x);
                sum_ += (xr < 3 && steps == 2 ? lever_near_bonus : lever_bonus) - steps - lever_blocked_cost * occupied;
                if (left && S::cell(x - c) != EMPTY) sum_ += lever_side_support;
                if (right && S::cell(x + c) != EMPTY) sum_ += lever_side_support;
            }
            return;
        }
    }

    void enemy_pawn(int square) {
        const int between = pieces_before();
        const char mark = pawn_marks.mark[static_cast<std::size_t>(square)];
        const int pr = relative_rank_of(square);
        if (mark == 'F') {
            sum_ += passer_on_file - (forward_ ? passer_ahead : -passer_ahead) + passer_on_file_bonus(9 - pr, between);
            return;
        }
        if (mark == 'R' || mark == 'I') sum_ += weak_pawn_on_file;
        if (forward_) sum_ += enemy_pawn_rank_weight * (pr - between);
        const int guard = S::enemy_least(square);
        if (guard == no_attacker) sum_ += unguarded_enemy_pawn - between;
        else if (guard != PAWN) sum_ += piece_guarded_enemy_pawn - between;
    }

    // A file without pawns: open, or half of it clear and the rest only pieces.
    void file_bonus() {
        sum_ += (open_file_bonus - open_file_per_piece * passed_) * phase_ / max_phase;
        if (support_prev_ >= rook_support && support_prev_ <= queen_support) sum_ += open_file_support;
        else if (support_prev_ == queen_support + rook_support) sum_ += open_file_queen_and_rook;
        else if (support_prev_ > queen_support + rook_support) sum_ += open_file_heavy_support;
    }
};

// The rook's file score for its own side (positive is good for the rook's owner).
template <int c>
std::int32_t rook_score(int square) {
    return RookFile<c>(square).score();
}

}  // namespace

std::int32_t pawn_score_white(int square, int rank, int file) { return pawn_score<WHITE>(square, rank, file); }
std::int32_t pawn_score_black(int square, int rank, int file) { return -pawn_score<BLACK>(square, rank, file); }
std::int64_t pawn_pass_sum_afresh() {
    return side_pawns_afresh<WHITE>(nullptr) - side_pawns_afresh<BLACK>(nullptr);
}

std::int64_t pawn_pass_sum() {
    const PawnTableKey key = pawn_table_key();
    if (!key.usable || pawn_table.plain != 0) return pawn_pass_sum_afresh();
    PawnTableEntry& entry = pawn_table.entry_for(key);
    if (entry.holds(key)) return side_pawns_from<WHITE>(entry) - side_pawns_from<BLACK>(entry);
    entry.start(key);
    return side_pawns_afresh<WHITE>(&entry) - side_pawns_afresh<BLACK>(&entry);
}

void rook_score_white(int square) { eval_acc.rook_sum += rook_score<WHITE>(square); }
void rook_score_black(int square) { eval_acc.rook_sum -= rook_score<BLACK>(square); }
