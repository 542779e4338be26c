#include "eval/pawns_rooks.hpp"

#include "base/score.hpp"
#include "board/position.hpp"
#include "eval/evaluate.hpp"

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
constexpr int lever_near = 16;
constexpr int lever = 15;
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

// The pawn's score for its own side (positive is good for the pawn's owner).
template <int c>
std::int32_t pawn_score(int s, int rank, int file) {
    using S = Side<c>;
    const int ph = eval_state.phase;
    const int r = S::relative_rank(rank);
    const int ahead = S::ahead;
    char mark = 'N';
    std::int32_t v = 0;

    // A blocked pawn at home keeps its pieces in; worst behind an enemy pawn, mildest
    // behind an own piece that can step aside.
    if ((r == 2 || r == 3) && S::cell(s + ahead) != EMPTY) {
        const int blocker = S::cell(s + ahead) * c;
        const int k = blocker > PAWN     ? blocked_by_own_piece
                      : blocker == -PAWN ? blocked_by_enemy_pawn
                                         : blocked_otherwise;
        v = -(ph * table_value(pawn_advance_table, r, file) * k) / blocked_pawn_divisor;
    }

    // Kings castled on opposite wings: the pawns facing the enemy king storm forward.
    const int own_king_file = position.file_of[static_cast<std::size_t>(S::own_king())];
    const int enemy_king_file = position.file_of[static_cast<std::size_t>(S::enemy_king())];
    if ((file >= 6 && enemy_king_file >= 6 && own_king_file <= 3) ||
        (file <= 3 && enemy_king_file <= 3 && own_king_file >= 6))
        v += (storm_per_rank * r - storm_start) * ph / max_phase;

    v += ph * table_value(pawn_square_table, r, file) / pawn_square_divisor;

    // Out on the fifth in the middlegame without two pawns behind it.
    if (r == 5 && ph > fifth_rank_phase && !(S::cell(s - 9 * c) == S::own_pawn && S::cell(s - 11 * c) == S::own_pawn))
        v += fifth_rank_bonus - fifth_rank_fade * ph;

    const bool defended = S::own_covers(s);
    const bool attacked = S::enemy_attacks(s);
    if (defended && attacked) v -= r;
    else if (!defended && !attacked) v -= r + loose_pawn_cost;
    else if (!defended) v -= hanging_pawn_per_rank * r + hanging_pawn_cost;

    // Hit by an enemy pawn: worse when a neighbour has already gone past it.
    const bool pawn_defended = S::own_pawn_covers(s);
    if (S::enemy_pawn_attacks(s) && (r <= 4 || (r == 5 && S::enemy_pawn_attacks(s + ahead)))) {
        if (S::cell(s + 9 * c) == S::own_pawn || S::cell(s + 11 * c) == S::own_pawn)
            v -= r + (pawn_defended ? pawn_hit_defended : pawn_hit_undefended);
        else
            v -= r * (pawn_defended ? pawn_hit_defended : pawn_hit_undefended) / pawn_hit_divisor;
    }

    // The frame counts this pawn on its file; never divide by zero for a caller that did not.
    const auto& own_files = S::own_files();
    const int m = std::max<int>(own_files[static_cast<std::size_t>(file)], 1);
    if (own_files[static_cast<std::size_t>(file - 1)] == 0 && own_files[static_cast<std::size_t>(file + 1)] == 0) {
        v -= isolated_pawn / m;
        if (m > 1) v -= isolated_doubled;
        mark = 'I';
    }
    if (m > 1) v -= m == 2 ? doubled_pawn : tripled_pawns / m;

    // Weak: no own pawn guards it, the square it goes to or the one it came from.
    const bool supported = pawn_defended || S::own_pawn_covers(s + ahead) || S::own_pawn_covers(s - ahead) ||
                           (r == 2 && S::own_pawn_covers(s + 2 * ahead));
    const bool enemy_on_file = S::enemy_files()[static_cast<std::size_t>(file)] > 0;
    if (!supported) {
        v -= weak_pawn;
        if (S::enemy_pawn_attacks(s + ahead) ||
            (S::enemy_pawn_attacks(s + 2 * ahead) && !S::own_pawn_covers(s + 2 * ahead)))
            v -= enemy_on_file ? weak_pawn_stopped_on_enemy_file : weak_pawn_stopped;
        mark = 'R';
    }

    const auto done = [&](std::int32_t value) {
        pawn_marks.mark[static_cast<std::size_t>(s)] = mark;
        return value;
    };
    if (enemy_on_file) return done(v);
    for (int square = s, rr = r; rr <= 7; square += ahead, ++rr)
        if (S::enemy_pawn_attacks(square)) return done(v);

    // Passed. Each further passer of the side is worth a third of the one before.
    mark = 'F';
    std::int32_t w =
        v + eval_acc.passed_pawn_base + (passed_rank_bonus - passed_rank_fade * ph) * r / rank_bonus_divisor;
    eval_acc.passed_pawn_base /= further_passer_divisor;
    const int front = s + ahead;
    const int front2 = s + 2 * ahead;
    if (r == 5) {
        w += passed_fifth;
    } else if (r == 6) {
        w += passed_sixth;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) {
            w += passed_sixth_free_step;
            if (S::cell(front2) == EMPTY && !S::enemy_attacks(front2)) w += passed_sixth_free_step;
        }
        if (S::own_covers(front)) {
            w += passed_sixth_covered_step;
            if (S::own_covers(front2)) w += passed_sixth_covered_step;
        }
    } else if (r == 7) {
        w += passed_seventh;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) w += passed_seventh_free;
        if (S::own_covers(front)) w += passed_seventh_covered;
    }

    if (r >= 4 && (S::cell(s + 9 * c) == BISHOP * c || S::cell(s + 11 * c) == BISHOP * c)) w += passed_bishop_ahead;
    if (pawn_defended || S::own_pawn_covers(front))
        w += (passed_supported_bonus - passed_supported_fade * ph) * r / rank_bonus_divisor;

    // In the ending the kings race: the enemy king should be far from the square two
    // ahead, the own king near the square ahead.
    if (ph < king_race_phase) {
        const int b = r * (max_phase - ph);
        const int own_king = S::own_king();
        const int enemy_king = S::enemy_king();
        w += b * std::abs(file - position.file_of[static_cast<std::size_t>(enemy_king)]) / king_race_divisor +
             b * std::abs(rank + 2 * c - position.rank_of[static_cast<std::size_t>(enemy_king)]) / king_race_divisor -
             b * std::abs(file - position.file_of[static_cast<std::size_t>(own_king)]) / king_race_divisor -
             b * std::abs(rank + c - position.rank_of[static_cast<std::size_t>(own_king)]) / king_race_divisor;
    }

    // A blockader the own pawns cannot drive away.
    if (S::cell(front) * c < -1 && !S::own_pawn_covers(front))
        w -= (blockader_bonus - blockader_fade * ph) * r / rank_bonus_divisor;
    return done(w);
}

// The rook's file score for its own side (positive is good for the rook's owner).
template <int c>
std::int32_t rook_score(int s) {
    using S = Side<c>;
    const int ph = eval_state.phase;
    const int f = position.file_of[static_cast<std::size_t>(s)];
    const int r = S::relative_rank(position.rank_of[static_cast<std::size_t>(s)]);
    const int enemy_pawns = position.list_of(S::enemy_pawn).count;
    const bool enemy_king_home =
        S::relative_rank(position.rank_of[static_cast<std::size_t>(S::enemy_king())]) == 8;
    std::int32_t sum = 0;

    sum -= ph <= rook_ending_phase ? rook_ending_cost : std::abs(rook_centre_file - f) + rook_file_cost;

    if (r == 7) {
        sum += (ph + seventh_phase_offset) * (enemy_pawns + seventh_pawn_offset) / rook_rank_divisor;
        if (enemy_king_home) sum += seventh_king_home;
    } else if (r == 6 || r == 8) {
        sum += (ph - sixth_phase_offset + r) * (enemy_pawns + sixth_pawn_offset) / rook_rank_divisor;
    }

    // Own rooks and queens behind; the file may be clear to the edge behind the rook.
    int support_behind = 0;
    int openness = 0;
    for (int square = s - S::ahead;; square -= S::ahead) {
        const int cell = S::cell(square);
        if (cell == EMPTY) continue;
        if (cell == OFF_BOARD) { openness = clear_behind; break; }
        if (cell * c == ROOK) { support_behind += rook_support; continue; }
        if (cell * c == QUEEN) { support_behind += queen_support; continue; }
        break;
    }

    int entries = 0;  // entry squares rewarded so far, over both passes
    int support_prev = support_behind;
    for (int pass = 0; pass < 2; ++pass) {
        const bool forward = pass == 0;
        const int step = forward ? S::ahead : -S::ahead;
        int passed = 0;   // pieces walked past
        int support = 0;  // own rooks and queens met before any other piece

        // A square on the enemy's three ranks the rook can reach and hold.
        const auto entry_square = [&](int square, int extra) {
            const int enemy = S::enemy_least(square);
            const int own = S::own_least(square);
            const bool holds = enemy == no_attacker ||
                               ((enemy == QUEEN || enemy == KING) && (own != no_attacker || support_prev >= 1)) ||
                               (enemy == ROOK && ((own >= PAWN && own <= BISHOP) || support_prev >= 1));
            if (!holds) return;
            const int sr = S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
            int b = sr == 7 ? entry_seventh : entry_other;
            if (sr >= 7 && enemy_king_home) b += entry_king_home;
            b += extra;
            ++entries;
            sum += (enemy_pawns + b) * ph / (max_phase * entries);
        };
        const auto pieces_before = [&] {
            return (support > queen_support_excess ? support - queen_support_excess : support) + passed;
        };

        for (int square = s + step;; square += step) {
            const int cell = S::cell(square);
            if (cell == OFF_BOARD) {
                ++openness;
                break;
            }
            const bool open_so_far = passed == 0 && support == 0 &&
                                     S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]) >= 6;
            if (cell == EMPTY) {
                if (open_so_far) entry_square(square, 0);
                continue;
            }
            const int piece = cell * c;
            if (piece < 0 && open_so_far) entry_square(square, entry_on_enemy_piece);

            if (piece == PAWN) {
                int t = pieces_before();
                const char mark = pawn_marks.mark[static_cast<std::size_t>(square)];
                const int pr = S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
                if (mark == 'F') {
                    if (t == 1) t = 2;
                    sum += (forward ? passer_ahead : -passer_ahead) + passer_on_file +
                           pr * (passer_rank_bonus - passer_rank_fade * ph) / (rank_bonus_divisor * (t + 1));
                    break;
                }
                if (mark == 'R') sum += weak_pawn_on_file;
                if (forward) {
                    // Black's count of pieces in between works for it, where White's works against.
                    const int distance = own_pawn_distance_weight * std::abs(pr - r);
                    if constexpr (c == WHITE) sum += distance - t - own_pawn_ahead_cost;
                    else sum += distance + t - own_pawn_ahead_cost;
                }
                if constexpr (c == BLACK) {
                    // A Black pawn whose path is free (White has no such term).
                    if (S::cell(square - 10) == EMPTY && (pr > 7 || S::cell(square - 20) == EMPTY))
                        sum += (free_path_bonus - std::abs(rook_centre_file - f)) - t;
                }
                // The first square ahead of the pawn that an enemy pawn guards: the lever
                // the rook supports.
                int k = 0, occupied = 0;
                for (int x = square + S::ahead;; x += S::ahead) {
                    const int ahead_cell = S::cell(x);
                    if (ahead_cell == OFF_BOARD || ahead_cell == PAWN || ahead_cell == -PAWN) break;
                    ++k;
                    if (ahead_cell != EMPTY) ++occupied;
                    if (!S::enemy_pawn_attacks(x)) continue;
                    const bool left = S::cell(x + 9 * c) == S::enemy_pawn;
                    const bool right = S::cell(x + 11 * c) == S::enemy_pawn;
                    if (!(left && right && !S::own_pawn_covers(x))) {
                        const int xr = S::relative_rank(position.rank_of[static_cast<std::size_t>(x)]);
                        sum += (xr < 3 && k == 2 ? lever_near : lever) - k - lever_blocked_cost * occupied;
                        if (left && S::cell(x - c) != EMPTY) sum += lever_side_support;
                        if (right && S::cell(x + c) != EMPTY) sum += lever_side_support;
                    }
                    break;
                }
                break;
            }
            if (piece == -PAWN) {
                int t = pieces_before();
                const char mark = pawn_marks.mark[static_cast<std::size_t>(square)];
                const int pr = S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
                if (mark == 'F') {
                    if (t == 1) t = 2;
                    sum += passer_on_file - (forward ? passer_ahead : -passer_ahead) +
                           (9 - pr) * (passer_rank_bonus - passer_rank_fade * ph) / (rank_bonus_divisor * (t + 1));
                    break;
                }
                if (mark == 'R' || mark == 'I') sum += weak_pawn_on_file;
                if (forward) sum += enemy_pawn_rank_weight * (pr - t);
                const int guard = S::enemy_least(square);
                if (guard == no_attacker) sum += unguarded_enemy_pawn - t;
                else if (guard != PAWN) sum += piece_guarded_enemy_pawn - t;
                break;
            }
            if (piece > 0) {
                if (passed == 0 && piece == ROOK) support += rook_support;
                else if (passed == 0 && piece == QUEEN) support += queen_support;
                else ++passed;
                continue;
            }
            if (piece == -QUEEN || piece == -KING) {
                sum += rook_faces_queen_or_king;
            } else if ((piece == -KNIGHT || piece == -BISHOP) && passed == 0 && support == 0 &&
                       !S::enemy_pawn_attacks(square)) {  // no enemy pawn guards it
                sum += rook_faces_loose_minor;
            }
            ++passed;
        }

        // A file without pawns: open, or half of it clear and the rest only pieces.
        const auto file_bonus = [&] {
            sum += (open_file_bonus - open_file_per_piece * passed) * ph / max_phase;
            if (support_prev >= rook_support && support_prev <= queen_support) sum += open_file_support;
            else if (support_prev == queen_support + rook_support) sum += open_file_queen_and_rook;
            else if (support_prev > queen_support + rook_support) sum += open_file_heavy_support;
        };
        if (openness == clear_both_ways) {
            file_bonus();
            break;
        }
        if (openness == clear_behind) openness = 0;
        if (!forward && openness >= both_ends_reached) file_bonus();
        support_prev = support;
    }
    return sum;
}

}  // namespace

std::int32_t pawn_score_white(int square, int rank, int file) { return pawn_score<WHITE>(square, rank, file); }
std::int32_t pawn_score_black(int square, int rank, int file) { return -pawn_score<BLACK>(square, rank, file); }
void rook_score_white(int square) { eval_acc.rook_sum += rook_score<WHITE>(square); }
void rook_score_black(int square) { eval_acc.rook_sum -= rook_score<BLACK>(square); }
