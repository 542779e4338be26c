#include "eval/pawns_rooks.hpp"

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
        return v >= PAWN && v <= KING ? v : 8;
    }
    static int enemy_least(int square) {
        assert(square >= 0 && square < 120);
        const int v = c == WHITE ? -attack_summary.least_attacker_black[static_cast<std::size_t>(square)]
                                 : attack_summary.least_attacker_white[static_cast<std::size_t>(square)];
        return v >= PAWN && v <= KING ? v : 8;
    }
    static bool own_covers(int square) { return own_least(square) != 8; }
    static bool enemy_attacks(int square) { return enemy_least(square) != 8; }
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
        const int k = blocker > PAWN ? 2 : blocker == -PAWN ? 4 : 3;
        v = -(ph * table_value(pawn_advance_table, r, file) * k) / 16;
    }

    // Kings castled on opposite wings: the pawns facing the enemy king storm forward.
    const int own_king_file = position.file_of[static_cast<std::size_t>(S::own_king())];
    const int enemy_king_file = position.file_of[static_cast<std::size_t>(S::enemy_king())];
    if ((file >= 6 && enemy_king_file >= 6 && own_king_file <= 3) ||
        (file <= 3 && enemy_king_file <= 3 && own_king_file >= 6))
        v += (16 * r - 48) * ph / 10;

    v += ph * table_value(pawn_square_table, r, file) / 3;

    // Out on the fifth in the middlegame without two pawns behind it.
    if (r == 5 && ph > 3 && !(S::cell(s - 9 * c) == S::own_pawn && S::cell(s - 11 * c) == S::own_pawn))
        v += 15 - 5 * ph;

    const bool defended = S::own_covers(s);
    const bool attacked = S::enemy_attacks(s);
    if (defended && attacked) v -= r;
    else if (!defended && !attacked) v -= r + 3;
    else if (!defended) v -= 2 * r + 6;

    // Hit by an enemy pawn: worse when a neighbour has already gone past it.
    const bool pawn_defended = S::own_pawn_covers(s);
    if (S::enemy_pawn_attacks(s) && (r <= 4 || (r == 5 && S::enemy_pawn_attacks(s + ahead)))) {
        if (S::cell(s + 9 * c) == S::own_pawn || S::cell(s + 11 * c) == S::own_pawn)
            v -= r + (pawn_defended ? 10 : 20);
        else
            v -= r * (pawn_defended ? 10 : 20) / 5;
    }

    // The frame counts this pawn on its file; never divide by zero for a caller that did not.
    const auto& own_files = S::own_files();
    const int m = std::max<int>(own_files[static_cast<std::size_t>(file)], 1);
    if (own_files[static_cast<std::size_t>(file - 1)] == 0 && own_files[static_cast<std::size_t>(file + 1)] == 0) {
        v -= 20 / m;
        if (m > 1) v -= 3;
        mark = 'I';
    }
    if (m > 1) v -= m == 2 ? 7 : 15 / m;

    // Weak: no own pawn guards it, the square it goes to or the one it came from.
    const bool supported = pawn_defended || S::own_pawn_covers(s + ahead) || S::own_pawn_covers(s - ahead) ||
                           (r == 2 && S::own_pawn_covers(s + 2 * ahead));
    const bool enemy_on_file = S::enemy_files()[static_cast<std::size_t>(file)] > 0;
    if (!supported) {
        v -= 10;
        if (S::enemy_pawn_attacks(s + ahead) ||
            (S::enemy_pawn_attacks(s + 2 * ahead) && !S::own_pawn_covers(s + 2 * ahead)))
            v -= enemy_on_file ? 15 : 25;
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
    std::int32_t w = v + eval_acc.passed_pawn_base + (450 - 45 * ph) * r / 10;
    eval_acc.passed_pawn_base /= 3;
    const int front = s + ahead;
    const int front2 = s + 2 * ahead;
    if (r == 5) {
        w += 30;
    } else if (r == 6) {
        w += 56;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) {
            w += 28;
            if (S::cell(front2) == EMPTY && !S::enemy_attacks(front2)) w += 28;
        }
        if (S::own_covers(front)) {
            w += 20;
            if (S::own_covers(front2)) w += 20;
        }
    } else if (r == 7) {
        w += 56;
        if (S::cell(front) == EMPTY && !S::enemy_attacks(front)) w += 90;
        if (S::own_covers(front)) w += 50;
    }

    if (r >= 4 && (S::cell(s + 9 * c) == BISHOP * c || S::cell(s + 11 * c) == BISHOP * c)) w += 30;
    if (pawn_defended || S::own_pawn_covers(front)) w += (50 - 5 * ph) * r / 10;

    // In the ending the kings race: the enemy king should be far from the square two
    // ahead, the own king near the square ahead.
    if (ph < 6) {
        const int b = r * (10 - ph);
        const int own_king = S::own_king();
        const int enemy_king = S::enemy_king();
        w += b * std::abs(file - position.file_of[static_cast<std::size_t>(enemy_king)]) / 10 +
             b * std::abs(rank + 2 * c - position.rank_of[static_cast<std::size_t>(enemy_king)]) / 10 -
             b * std::abs(file - position.file_of[static_cast<std::size_t>(own_king)]) / 10 -
             b * std::abs(rank + c - position.rank_of[static_cast<std::size_t>(own_king)]) / 10;
    }

    // A blockader the own pawns cannot drive away.
    if (S::cell(front) * c < -1 && !S::own_pawn_covers(front)) w -= (200 - 20 * ph) * r / 10;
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

    sum -= ph <= 3 ? 10 : std::abs(4 - f) + 3;

    if (r == 7) {
        sum += (ph + 3) * (enemy_pawns + 55) / 20;
        if (enemy_king_home) sum += 10;
    } else if (r == 6 || r == 8) {
        sum += (ph - 5 + r) * (enemy_pawns + 35) / 20;
    }

    // Own rooks and queens behind; openness counts 5 when the file is clear to the edge.
    int support_behind = 0;
    int openness = 0;
    for (int square = s - S::ahead;; square -= S::ahead) {
        const int cell = S::cell(square);
        if (cell == EMPTY) continue;
        if (cell == OFF_BOARD) { openness = 5; break; }
        if (cell * c == ROOK) { support_behind += 1; continue; }
        if (cell * c == QUEEN) { support_behind += 5; continue; }
        break;
    }

    int entries = 0;  // entry squares rewarded so far, over both passes
    int support_prev = support_behind;
    for (int pass = 0; pass < 2; ++pass) {
        const bool forward = pass == 0;
        const int step = forward ? S::ahead : -S::ahead;
        int passed = 0;   // pieces walked past
        int support = 0;  // own rooks (1) and queens (5) met before any other piece

        // A square on the enemy's three ranks the rook can reach and hold.
        const auto entry_square = [&](int square, int extra) {
            const int enemy = S::enemy_least(square);
            const int own = S::own_least(square);
            const bool holds = enemy == 8 ||
                               ((enemy == QUEEN || enemy == KING) && (own != 8 || support_prev >= 1)) ||
                               (enemy == ROOK && ((own >= PAWN && own <= BISHOP) || support_prev >= 1));
            if (!holds) return;
            const int sr = S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
            int b = sr == 7 ? 18 : 8;
            if (sr >= 7 && enemy_king_home) b += 5;
            b += extra;
            ++entries;
            sum += (enemy_pawns + b) * ph / (10 * entries);
        };
        const auto pieces_before = [&] { return (support > 4 ? support - 4 : support) + passed; };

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
            if (piece < 0 && open_so_far) entry_square(square, 4);

            if (piece == PAWN) {
                int t = pieces_before();
                const char mark = pawn_marks.mark[static_cast<std::size_t>(square)];
                const int pr = S::relative_rank(position.rank_of[static_cast<std::size_t>(square)]);
                if (mark == 'F') {
                    if (t == 1) t = 2;
                    sum += (forward ? 5 : -5) + 20 + pr * (50 - 5 * ph) / (10 * (t + 1));
                    break;
                }
                if (mark == 'R') sum += 3;
                if (forward) {
                    // Black's count of pieces in between works for it, where White's works against.
                    if constexpr (c == WHITE) sum += 2 * std::abs(pr - r) - t - 6;
                    else sum += 2 * std::abs(pr - r) + t - 6;
                }
                if constexpr (c == BLACK) {
                    // A Black pawn whose path is free (White has no such term).
                    if (S::cell(square - 10) == EMPTY && (pr > 7 || S::cell(square - 20) == EMPTY))
                        sum += (7 - std::abs(4 - f)) - t;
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
                        sum += (xr < 3 && k == 2 ? 16 : 15) - k - 4 * occupied;
                        if (left && S::cell(x - c) != EMPTY) sum += 2;
                        if (right && S::cell(x + c) != EMPTY) sum += 2;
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
                    sum += 20 - (forward ? 5 : -5) + (9 - pr) * (50 - 5 * ph) / (10 * (t + 1));
                    break;
                }
                if (mark == 'R' || mark == 'I') sum += 3;
                if (forward) sum += 3 * (pr - t);
                const int guard = S::enemy_least(square);
                if (guard == 8) sum += 6 - t;
                else if (guard != PAWN) sum += 3 - t;
                break;
            }
            if (piece > 0) {
                if (passed == 0 && piece == ROOK) support += 1;
                else if (passed == 0 && piece == QUEEN) support += 5;
                else ++passed;
                continue;
            }
            if (piece == -QUEEN || piece == -KING) {
                sum += 8;
            } else if ((piece == -KNIGHT || piece == -BISHOP) && passed == 0 && support == 0 &&
                       !S::enemy_pawn_attacks(square)) {  // no enemy pawn guards it
                sum += 5;
            }
            ++passed;
        }

        // A file without pawns: open, or half of it clear and the rest only pieces.
        const auto file_bonus = [&] {
            sum += (50 - 4 * passed) * ph / 10;
            if (support_prev >= 1 && support_prev <= 5) sum += 3;
            else if (support_prev == 6) sum += 8;
            else if (support_prev > 6) sum += 6;
        };
        if (openness == 6) {
            file_bonus();
            break;
        }
        if (openness == 5) openness = 0;
        if (!forward && openness >= 2) file_bonus();
        support_prev = support;
    }
    return sum;
}

}  // namespace

std::int32_t pawn_score_white(int square, int rank, int file) { return pawn_score<WHITE>(square, rank, file); }
std::int32_t pawn_score_black(int square, int rank, int file) { return -pawn_score<BLACK>(square, rank, file); }
void rook_score_white(int square) { eval_acc.rook_sum += rook_score<WHITE>(square); }
void rook_score_black(int square) { eval_acc.rook_sum -= rook_score<BLACK>(square); }
