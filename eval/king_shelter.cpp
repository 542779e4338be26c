#include "eval/king_shelter.hpp"

#include "base/search_line.hpp"
#include "base/settings.hpp"
#include "board/position.hpp"
#include "eval/evaluate.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// ---------------------------------------------------------------------------------------
// King shelter
//
// One routine serves both kings: `side` is +1 for White, -1 for Black, "ahead" is the
// direction of the side's pawns and the back rank its home rank. The amounts are White's;
// Black's are the same with the sign turned, and the result already carries that sign.
// The one place where the two kings differ: White earns the piece diagonally ahead toward
// the centre only while its king is on its first two ranks, Black wherever its king is.
// ---------------------------------------------------------------------------------------

// An own piece on the square right in front (an enemy pawn there counts too), and on
// each square diagonally in front; an own pawn beside the king.
constexpr int shelter_front = 18;
constexpr int shelter_front_diagonal = 8;
constexpr int shelter_pawn_beside = 8;
// An own piece beside the king toward the centre, and diagonally in front toward it.
constexpr int shelter_centre_side = 4;
constexpr int shelter_centre_front = 4;
// The king on its home rank: on b1 or g1 (b8, g8 for Black), on c1 (c8).
constexpr int king_on_knight_file = 8;
constexpr int king_on_c_file = 6;
// From e1: castling whose squares between king and rook are empty, or still blocked.
constexpr int short_castling_clear = 18;
constexpr int short_castling_blocked = 8;
constexpr int long_castling_clear = 14;
constexpr int long_castling_blocked = 6;
constexpr int no_castling_cost = 10;
constexpr int pawn_front_file = 10;  // each wing file with a pawn on its second or third rank
constexpr int shelter_hole = 3;

// The development sum counts by the home-rank count and the setting, over this divisor.
constexpr int development_divisor = 64;

std::int32_t shelter_of(int side) {
    const Position& p = position;
    const int king = side == WHITE ? p.king_square_white : p.king_square_black;
    if (!on_board(king)) return 0;  // a set-up without this royal piece has nothing to shelter
    const Board& board = p.board;
    const int ahead = 10 * side;
    const int back = side == WHITE ? 20 : 90;  // cell before the a-file square of the home rank
    const int file = file_index(king);
    const int home_distance = side == WHITE ? rank_index(king) : 9 - rank_index(king);  // 1 = home rank
    const int toward_centre = file <= 4 ? 1 : -1;
    const auto own_piece = [&](int cell) { return board[cell] * side > 1; };
    const auto own_pawn = [&](int cell) { return board[cell] == PAWN * side; };

    int score = 0;
    // The three squares in front of the king; the middle one also counts when an enemy
    // pawn stands there, since it blocks the file as well as an own piece would.
    if (own_piece(king + ahead + 1)) score += shelter_front_diagonal;
    if (own_piece(king + ahead) || board[king + ahead] == -PAWN * side) score += shelter_front;
    if (own_piece(king + ahead - 1)) score += shelter_front_diagonal;
    if (own_pawn(king + 1)) score += shelter_pawn_beside;
    if (own_pawn(king - 1)) score += shelter_pawn_beside;

    // Cover on the side of the centre, where the attack usually comes from.
    if (own_piece(king + toward_centre)) score += shelter_centre_side;
    if ((side == BLACK || home_distance <= 2) && own_piece(king + ahead + toward_centre)) score += shelter_centre_front;

    // Where the king stands on its home rank, and what castling still promises from e1.
    const PlyState& rights = p.ply_state(p.ply);
    if (king == back + 2 || king == back + 7) {
        score += king_on_knight_file;
    } else if (king == back + 3) {
        score += king_on_c_file;
    } else if (king == back + 5) {
        const bool may_short = (side == WHITE ? rights.castle_white_short : rights.castle_black_short) != 0;
        const bool may_long = (side == WHITE ? rights.castle_white_long : rights.castle_black_long) != 0;
        if (may_short)
            score += board[back + 6] == EMPTY && board[back + 7] == EMPTY ? short_castling_clear
                                                                            : short_castling_blocked;
        if (may_long)
            score += board[back + 4] == EMPTY && board[back + 3] == EMPTY && board[back + 2] == EMPTY
                     ? long_castling_clear
                     : long_castling_blocked;
        if (!may_short && !may_long) score -= no_castling_cost;
    }

    // The pawn front of a king on a wing: a pawn on the second or third rank of each of
    // the three files. A king on the d- or e-file has no such front.
    if (home_distance <= 2 && (file <= 3 || file >= 6)) {
        const int first_file = file <= 3 ? 1 : 6;
        for (int f = first_file; f < first_file + 3; ++f)
            if (own_pawn(back + f + ahead) || own_pawn(back + f + 2 * ahead)) score += pawn_front_file;
    }

    // Holes: empty squares beside and in front of the king that the enemy already hits.
    const auto& enemy_attacks =
        side == WHITE ? attack_summary.least_attacker_black : attack_summary.least_attacker_white;
    const int no_attacker = -8 * side;
    for (const int step : {-1, 1, ahead - 1, ahead, ahead + 1}) {
        const int cell = king + step;
        if (board[cell] == EMPTY && enemy_attacks[static_cast<std::size_t>(cell)] != no_attacker) score -= shelter_hole;
    }
    return side * score;
}

// ---------------------------------------------------------------------------------------
// Opening development: a table of patterns on fixed squares
//
// Each row is a condition and the change it brings (positive favours White); some rows
// carry a second, stricter condition that replaces the change when it holds as well.
// A condition is written as text and read into tests when the program is compiled:
//
//   "p e6"          a black pawn on e6 (upper case White, lower case Black; several
//                   letters: any of these pieces, "Pp" a pawn of either colour)
//   "n a6 h6 a5 h5" a black knight on any of these squares
//   "!P e2 e3"      no white pawn on e2 nor on e3
//   "* e6"          e6 is not empty;  ". e7"  e7 is empty
//   "q[1] ranks 6-8" the first entry of Black's queen list stands on ranks 6 to 8
//   "k files e-h"   the black king stands on the e- to h-file
//   "castles K"     White may still castle short (K Q k q as in a FEN castling field)
//
// Tests are joined by "," (and), "|" (or) and "&" (and, binding tighter than "|"), so
// "n f6, rqk e7 | . e7 & rqk d8" reads: a knight on f6, and either a rook, queen or king
// on e7, or e7 empty and one of them on d8. An empty condition always holds.
// ---------------------------------------------------------------------------------------

enum class Join : std::uint8_t { first, all, any, also };
enum class Subject : std::uint8_t { cells, listed, royal, castles };
enum class Area : std::uint8_t { squares, ranks, files };

struct Test {
    Join join = Join::first;
    bool negate = false;
    Subject subject = Subject::cells;
    Area area = Area::squares;
    std::uint16_t codes = 0;              // cells: bit (code + 8) for every code that fits
    std::int8_t code = 0;                 // listed: the list's piece code; royal: the colour; castles: the right
    std::int8_t entry = 0;                // listed: the place in the list
    std::int8_t low = 0, high = 0;        // ranks or files, both included
    std::array<std::int8_t, 4> squares{};  // unused places hold 0
};

inline constexpr std::size_t max_tests = 8;
struct Condition {
    std::array<Test, max_tests> tests{};
    std::uint8_t count = 0;
};

[[noreturn]] inline void bad_pattern(const char*) { throw "malformed development pattern"; }

constexpr int code_of_letter(char letter) {
    switch (letter) {
        case 'P': return PAWN;    case 'p': return -PAWN;
        case 'N': return KNIGHT;  case 'n': return -KNIGHT;
        case 'B': return BISHOP;  case 'b': return -BISHOP;
        case 'R': return ROOK;    case 'r': return -ROOK;
        case 'Q': return QUEEN;   case 'q': return -QUEEN;
        case 'K': return KING;    case 'k': return -KING;
        case '.': return EMPTY;
        default: return 0;
    }
}

constexpr bool is_square_word(std::string_view w) {
    return w.size() == 2 && w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8';
}

class PatternReader {
public:
    explicit constexpr PatternReader(std::string_view text) : text_(text) {}

    constexpr Condition read() {
        Condition condition{};
        if (at_end()) return condition;
        Join join = Join::first;
        for (;;) {
            if (condition.count == max_tests) bad_pattern("too many tests");
            Test& t = condition.tests[condition.count++];
            t = read_test();
            t.join = join;
            if (at_end()) break;
            const char sep = text_[at_++];
            join = sep == ',' ? Join::all : sep == '|' ? Join::any : sep == '&' ? Join::also : Join::first;
            if (join == Join::first) bad_pattern("expected , | or &");
        }
        return condition;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;

    constexpr bool at_end() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
        return at_ >= text_.size();
    }
    constexpr std::string_view word() {
        at_end();
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != ',' && text_[at_] != '|' && text_[at_] != '&')
            ++at_;
        if (at_ == start) bad_pattern("missing word");
        return text_.substr(start, at_ - start);
    }
    constexpr std::string_view peek_word() {
        const std::size_t saved = at_;
        at_end();
        std::string_view w{};
        if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '|' && text_[at_] != '&') w = word();
        at_ = saved;
        return w;
    }

    constexpr Test read_test() {
        Test t{};
        std::string_view w = word();
        if (w[0] == '!') {
            t.negate = true;
            w.remove_prefix(1);
        }
        if (w == "castles") {
            t.subject = Subject::castles;
            const std::string_view right = word();
            if (right == "K") t.code = white_short_right;
            else if (right == "k") t.code = black_short_right;
            else if (right == "Q") t.code = white_long_right;
            else if (right == "q") t.code = black_long_right;
            else bad_pattern("castling right");
            return t;
        }
        if (w.size() == 4 && w[1] == '[' && w[3] == ']') {
            const int code = code_of_letter(w[0]);
            if (code == 0 || code == EMPTY || code == KING || code == -KING || w[2] < '1' || w[2] > '2')
                bad_pattern("list entry");
            t.subject = Subject::listed;
            t.code = static_cast<std::int8_t>(code);
            t.entry = static_cast<std::int8_t>(w[2] - '1');
        } else {
            for (const char letter : w) {
                if (letter == '*') {
                    for (int code = PAWN; code <= KING; ++code)
                        t.codes |= static_cast<std::uint16_t>(1u << (code + 8) | 1u << (8 - code));
                    continue;
                }
                const int code = code_of_letter(letter);
                if (code == 0) bad_pattern("piece letter");
                t.codes |= static_cast<std::uint16_t>(1u << (code + 8));
            }
            if (w.size() == 1 && (w[0] == 'K' || w[0] == 'k')) t.code = w[0] == 'K' ? WHITE : BLACK;
        }
        read_area(t);
        if (t.area != Area::squares && t.subject == Subject::cells) {
            if (t.code == 0) bad_pattern("ranks and files need a royal piece or a list entry");
            t.subject = Subject::royal;
        }
        return t;
    }

    constexpr void read_area(Test& t) {
        const std::string_view w = word();
        if (w == "ranks" || w == "files") {
            const std::string_view range = word();
            const char base = w == "ranks" ? '0' : 'a' - 1;
            if (range.size() != 3 || range[1] != '-') bad_pattern("range");
            t.area = w == "ranks" ? Area::ranks : Area::files;
            t.low = static_cast<std::int8_t>(range[0] - base);
            t.high = static_cast<std::int8_t>(range[2] - base);
            if (t.low < 1 || t.high > 8 || t.low > t.high) bad_pattern("range");
            return;
        }
        if (!is_square_word(w)) bad_pattern("square");
        std::size_t n = 0;
        t.squares[n++] = static_cast<std::int8_t>(make_square(w[0] - 'a' + 1, w[1] - '0'));
        while (is_square_word(peek_word())) {
            if (n == t.squares.size()) bad_pattern("too many squares");
            const std::string_view next = word();
            t.squares[n++] = static_cast<std::int8_t>(make_square(next[0] - 'a' + 1, next[1] - '0'));
        }
    }
};

struct Row {
    int number;
    Condition when;
    int change;
    Condition stricter;  // when it holds too, `stricter_change` replaces `change`
    int stricter_change;
    bool has_stricter;

    constexpr Row(int n, const char* condition, int amount)
        : number(n), when(PatternReader(condition).read()), change(amount), stricter(), stricter_change(0),
          has_stricter(false) {}
    constexpr Row(int n, const char* condition, int amount, const char* refined, int refined_change)
        : number(n), when(PatternReader(condition).read()), change(amount), stricter(PatternReader(refined).read()),
          stricter_change(refined_change), has_stricter(true) {}
};

// Rows of one number share it when the pattern counts twice ("each"). The rows run in
// this order; Black's patterns first, then White's, then the centre and the details.
constexpr Row development_rows[] = {
    // Black's queen, rim knights and bishops shut in by their own pawns
    { 1, "q[1] ranks 6-8 | q[1] a5",                    -8},
    { 2, "n a6 h6 a5 h5",                               +25},
    { 3, "p e6, b c8, p b7",                            +20},
    { 4, "p d6, b f8, p g7",                            +20},
    { 5, "",                                            -20},
    // Black's pawns at home, fianchettoes, pieces not yet out
    { 6, "p e7",                                        +10},
    { 6, "p d7",                                        +10},
    { 7, "!p c7",                                       -5},
    { 8, "p a7",                                        -10},
    { 9, "p h7",                                        -10},
    {10, "b g7, p g6",                                  -8},
    {11, "b b7, p b6",                                  -5},
    {12, "!n g8",                                       -33},
    {13, "!n b8",                                       -23},
    {14, "!b f8",                                       -17},
    {15, "!b c8",                                       -14},
    // Black's bishops and centre pawns blocked
    {16, "b f8, p g7, * e7",                            +30},
    {17, "b c8, p b7, * d7",                            +20},
    {18, "p e7, * e6",                                  +25},
    {19, "p d7, * d6",                                  +25},
    {20, "p c7, * c6, p d5, P d4",                      +11},
    // Black's rooks out early, its king walked by hand
    {21, "r[1] ranks 1-6",                              +20},
    {21, "r[2] ranks 1-6",                              +20},
    {22, "k h8, p f7, p g7 g6",                         +22},
    {23, "k a8, p c7, p b7 b6",                         +22},
    {24, "k f8 g8, r h8",                               +32},
    // White's queen, rim knights and bishops shut in by their own pawns
    {25, "Q[1] ranks 1-3 | Q[1] a4",                    +8},
    {26, "N a3 h3 a4 h4",                               -25},
    {27, "P e3, B c1, P b2",                            -20},
    {28, "P d3, B f1, P g2",                            -20},
    // White's pawns moved or at home, fianchettoes, pieces out
    {29, "!P e2",                                       +10},
    {30, "!P d2",                                       +10},
    {31, "!P c2",                                       +5},
    {32, "P a2",                                        +10},
    {33, "P h2",                                        +10},
    {34, "B g2, P g3",                                  +8},
    {35, "B b2, P b3",                                  +5},
    {36, "!N g1",                                       +33},
    {37, "!N b1",                                       +23},
    {38, "!B f1",                                       +17},
    {39, "!B c1",                                       +14},
    // White's bishops and centre pawns blocked
    {40, "B f1, P g2, * e2",                            -30},
    {41, "B c1, P b2, * d2",                            -20},
    {42, "P e2, * e3",                                  -25},
    {43, "P d2, * d3",                                  -25},
    {44, "P c2, * c3, P d4, p d5",                      -11},
    // White's rooks out early, its king walked by hand
    {45, "R[1] ranks 3-8",                              -20},
    {45, "R[2] ranks 3-8",                              -20},
    {46, "K h1, P f2, P g2 g3",                         -22},
    {47, "K a1, P c2, P b2 b3",                         -22},
    {48, "K f1 g1, R h1",                               -32},
    // The centre
    {49, "!p e7 e6",                                    -8},
    {50, "!p d7 d6",                                    -8},
    {51, "!P e2 e3",                                    +8},
    {52, "!P d2 d3",                                    +8},
    {53, "P e4, P d4",                                  +12},
    {54, "P c4, P d4",                                  +6},
    {55, "p e5, p d5",                                  -12},
    {56, "p c5, p d5",                                  -6},
    // Small details of development
    {57, "p e6, b d7 c8",                               +2},
    {58, "P e3, B d2 c1",                               -2},
    {59, "b b7, p c6 | Pp d5",                          +2},
    {60, "b g7, p f6 | Pp e5",                          +2},
    {61, "B b2, P c3 | Pp d4",                          -2},
    {62, "B g2, P f3 | Pp e4",                          -2},
    {63, "N b1, P c3",                                  -2},
    {64, "N g1, P f3",                                  -2},
    {65, "R a1, * b1, P a2 a3",                         -2},
    {66, "R h1, * g1, P h2 h3",                         -2},
    {67, "K e1, P h4",                                  -2},
    {68, "K e1, P a4",                                  -2},
    {69, "n b8, p c6",                                  +2},
    {70, "n g8, p f6",                                  +2},
    {71, "r a8, * b8, p a7 a6",                         +2},
    {72, "r h8, * g8, p h7 h6",                         +2},
    {73, "k e8, p h5",                                  +2},
    {73, "k e8, p a5",                                  +2},
    // A bishop on b5 or b4 before the pawns in front of its target have moved
    {74, "B b5, p b7, p c7, p d7",                      -1, "!n c6", -2},
    {75, "b b4, P b2, P c2, P d2",                      +1, "!N c3", +2},
    // Bishops aimed at f7 and f2
    {76, "B c4 b3 a2, !p e6, k files e-h, !Pp d5 c4",   +8},
    {77, "b c5 b6 a7, !P e3, K files e-h, !Pp d4 c5",   -8},
    // Knights pinned to a rook, queen or king behind them
    {78, "B g5 h4, n f6, rqk e7 | . e7 & rqk d8",       +6},
    {79, "b g4 h5, N f3, RQK e2 | . e2 & RQK d1",       -6},
    {80, "B b5 a4, n c6, rqk d7 | . d7 & rqk e8",       +6},
    {81, "b b4 a5, N c3, RQK d2 | . d2 & RQK e1",       -6},
    // Castling still open behind a broken pawn front
    {82, "castles K, !P f2",                            -16, "P h2, P f3 & P e4 | P f4 & P e3 e5", -6},
    {83, "castles k, !p f7",                            +16, "p h7, p f6 & p e5 | p f5 & p e6 e4", +6},
    {84, "castles K, !P g2 g3",                         -24, "castles Q, P b2 b3, P c2 c3",        -12},
    {85, "castles k, !p g7 g6",                         +24, "castles q, p b7 b6, p c7 c6",        +12},
};
static_assert(std::size(development_rows) == 89 && development_rows[88].number == 85);

// The rows are constants, so each test is instantiated with its squares and piece codes
// fixed: the compiler turns the table into the straight-line board reads of a list of
// conditions written out by hand, with nothing left to interpret at run time.

template <std::size_t R, bool Stricter>
constexpr const Condition& condition_of() {
    return Stricter ? development_rows[R].stricter : development_rows[R].when;
}

// Whether the cell holds one of the codes; square 0 marks an unused place of a test. One
// or two codes are compared with the cell, more are looked up as bits.
template <int square, std::uint16_t codes>
inline bool holds_code() {
    if constexpr (square == 0) {
        return false;
    } else {
        const int cell = position.board[square];
        constexpr int low = std::countr_zero(codes) - 8;
        constexpr int high = 15 - std::countl_zero(codes) - 8;
        if constexpr (std::popcount(codes) == 1) return cell == low;
        else if constexpr (std::popcount(codes) == 2) return cell == low || cell == high;
        else return (codes >> (cell + 8)) & 1u;
    }
}
static_assert(std::countl_zero(std::uint16_t{1u << 15}) == 0);

template <std::size_t R, bool Stricter, std::size_t I>
inline bool test_holds() {
    constexpr Test t = condition_of<R, Stricter>().tests[I];
    const Position& p = position;
    if constexpr (t.subject == Subject::cells) {
        const bool hit = holds_code<t.squares[0], t.codes>() || holds_code<t.squares[1], t.codes>() ||
                         holds_code<t.squares[2], t.codes>() || holds_code<t.squares[3], t.codes>();
        return hit != t.negate;
    } else if constexpr (t.subject == Subject::castles) {
        const PlyState& r = p.ply_state(p.ply);
        std::int8_t right = 0;
        if constexpr (t.code == white_short_right) right = r.castle_white_short;
        else if constexpr (t.code == black_short_right) right = r.castle_black_short;
        else if constexpr (t.code == white_long_right) right = r.castle_white_long;
        else right = r.castle_black_long;
        return (right != 0) != t.negate;
    } else {
        int square = 0;
        if constexpr (t.subject == Subject::listed)
            square = p.list_of(t.code).squares[static_cast<std::size_t>(t.entry)];
        else
            square = t.code == WHITE ? p.king_square_white : p.king_square_black;
        bool hit = false;
        if (on_board(square)) {  // 0 when the list has no such entry
            if constexpr (t.area == Area::squares)
                hit = square == t.squares[0] || square == t.squares[1] || square == t.squares[2] ||
                      square == t.squares[3];
            else if constexpr (t.area == Area::ranks) hit = rank_index(square) >= t.low && rank_index(square) <= t.high;
            else hit = file_index(square) >= t.low && file_index(square) <= t.high;
        }
        return hit != t.negate;
    }
}

// Clauses joined by "," must all hold; within a clause, the "&"-terms joined by "|" need
// one that holds. `clause`: some finished term of the current clause held; `term`: every
// test so far of the current term held.
template <std::size_t R, bool Stricter, std::size_t I = 0>
inline bool condition_holds(bool clause = false, bool term = true) {
    constexpr const Condition& condition = condition_of<R, Stricter>();
    if constexpr (I == condition.count) {
        return clause || term;
    } else {
        constexpr Join join = condition.tests[I].join;
        if constexpr (join == Join::all) {
            if (!(clause || term)) return false;
            clause = false;
            term = true;
        } else if constexpr (join == Join::any) {
            clause = clause || term;
            term = true;
        }
        if (term && !clause) term = test_holds<R, Stricter, I>();  // a clause already met needs no more tests
        return condition_holds<R, Stricter, I + 1>(clause, term);
    }
}

template <std::size_t R>
inline std::int32_t row_change() {
    constexpr const Row& row = development_rows[R];
    if (!condition_holds<R, false>()) return 0;
    if constexpr (row.has_stricter) return condition_holds<R, true>() ? row.stricter_change : row.change;
    return row.change;
}

template <std::size_t... R>
std::int32_t sum_of_rows(std::index_sequence<R...>) {
    return (row_change<R>() + ...);
}

// ---------------------------------------------------------------------------------------
// The rows by half of the board
//
// Most rows read only White's four ranks (with White's first queen and rooks and its
// castling rights) or only Black's. A half's sum is kept by what its rows read, so a
// position whose half stands as in an earlier one adds it without testing a row; the
// rows that read both halves or a king's file are tested every time.
// ---------------------------------------------------------------------------------------

enum class Half : std::uint8_t { none, white, black, both };

constexpr Half joined(Half a, Half b) {
    if (a == Half::none) return b;
    if (b == Half::none || a == b) return a;
    return Half::both;
}

// The first queen and the first two rooks of the half's side are the list entries a
// half's key holds; a row reading any other entry counts as reading both halves.
constexpr bool entry_in_key(const Test& t) {
    const int code = t.code < 0 ? -t.code : t.code;
    return (code == QUEEN && t.entry == 0) || (code == ROOK && t.entry <= 1);
}

constexpr Half half_of_test(const Test& t) {
    switch (t.subject) {
        case Subject::cells: {
            Half half = Half::none;
            for (const std::int8_t square : t.squares)
                if (square != 0) half = joined(half, square / 10 - 1 <= 4 ? Half::white : Half::black);
            return half;
        }
        case Subject::listed:
            if (!entry_in_key(t)) return Half::both;
            return t.code > 0 ? Half::white : Half::black;
        case Subject::castles: return white_right(t.code) ? Half::white : Half::black;
        case Subject::royal: return Half::both;
    }
    return Half::both;
}

constexpr Half half_of_condition(const Condition& condition) {
    Half half = Half::none;
    for (std::size_t i = 0; i < condition.count; ++i) half = joined(half, half_of_test(condition.tests[i]));
    return half;
}

// An empty condition reads nothing: such a row goes with White's half.
template <std::size_t R>
constexpr Half half_of_row() {
    constexpr const Row& row = development_rows[R];
    const Half half = joined(half_of_condition(row.when), row.has_stricter ? half_of_condition(row.stricter) : Half::none);
    return half == Half::none ? Half::white : half;
}

template <Half H, std::size_t... R>
std::int32_t sum_of_half(std::index_sequence<R...>) {
    return ((half_of_row<R>() == H ? row_change<R>() : 0) + ...);
}

// The cells of a half's four ranks that its rows read, as a byte mask per rank (the
// half's first rank in ranks[0]); a cell no row of the half reads is left out of its key.
struct CellMask {
    std::array<std::uint64_t, 4> ranks{};
};

template <Half H, std::size_t... R>
constexpr CellMask cells_read(std::index_sequence<R...>) {
    CellMask mask;
    const int first_rank = H == Half::white ? 1 : 5;
    const auto add = [&](const Condition& condition) {
        for (std::size_t i = 0; i < condition.count; ++i) {
            const Test& t = condition.tests[i];
            if (t.subject != Subject::cells) continue;
            for (const std::int8_t square : t.squares) {
                if (square == 0) continue;
                const int rank = square / 10 - 1, file = square % 10;
                mask.ranks[static_cast<std::size_t>(rank - first_rank)] |= std::uint64_t{0xFF} << (8 * (file - 1));
            }
        }
    };
    ((half_of_row<R>() == H ? (add(development_rows[R].when), add(development_rows[R].stricter)) : void()), ...);
    return mask;
}
template <Half H>
inline constexpr CellMask cells_read_by = cells_read<H>(std::make_index_sequence<std::size(development_rows)>{});

// What a half's rows read: the cells of its four ranks that they test, and the squares
// of its side's first queen and first two rooks with its two castling rights.
struct HalfKey {
    std::array<std::uint64_t, 4> ranks{};
    std::uint64_t extra = 0;
    bool operator==(const HalfKey&) const = default;
};

template <int side>
HalfKey half_key() {
    const Position& p = position;
    HalfKey key;
    const std::int8_t* first = p.board.data() + (side == WHITE ? A1 : A1 + 40);
    constexpr CellMask read = cells_read_by<side == WHITE ? Half::white : Half::black>;
    for (std::size_t rank = 0; rank < key.ranks.size(); ++rank) {
        std::memcpy(&key.ranks[rank], first + 10 * rank, sizeof key.ranks[rank]);
        key.ranks[rank] &= read.ranks[rank];
    }
    const PieceList& queens = p.list_of(QUEEN * side);
    const PieceList& rooks = p.list_of(ROOK * side);
    const PlyState& rights = p.ply_state(p.ply);
    const bool may_short = (side == WHITE ? rights.castle_white_short : rights.castle_black_short) != 0;
    const bool may_long = (side == WHITE ? rights.castle_white_long : rights.castle_black_long) != 0;
    key.extra = std::uint64_t{static_cast<std::uint8_t>(queens.squares[0])} |
                std::uint64_t{static_cast<std::uint8_t>(rooks.squares[0])} << 8 |
                std::uint64_t{static_cast<std::uint8_t>(rooks.squares[1])} << 16 |
                std::uint64_t{may_short} << 24 | std::uint64_t{may_long} << 25 | std::uint64_t{1} << 32;
    return key;
}

struct HalfSum {
    HalfKey key;  // extra 0: never written (a written key has bit 32 set)
    std::int32_t sum = 0;
};

// The kept half sums, one table per half.
struct DevelopmentHalves {
    static constexpr int size = 1024;
    std::array<std::array<HalfSum, size>, 2> kept{};
};
DevelopmentHalves development_halves;

// Out of line: a half found kept runs none of its rows.
template <Half H>
[[gnu::noinline]] std::int32_t rows_of_half() {
    return sum_of_half<H>(std::make_index_sequence<std::size(development_rows)>{});
}

template <int side>
std::int32_t half_sum() {
    constexpr Half half = side == WHITE ? Half::white : Half::black;
    const HalfKey key = half_key<side>();
    const std::uint64_t mixed = (key.ranks[0] ^ std::rotl(key.ranks[1], 16) ^ std::rotl(key.ranks[2], 32) ^
                                 std::rotl(key.ranks[3], 48) ^ key.extra) *
                                0x9E3779B97F4A7C15ULL;
    HalfSum& slot = development_halves.kept[side == WHITE ? 0 : 1][static_cast<std::size_t>(mixed >> 54)];
    if (slot.key == key) return slot.sum;
    slot.key = key;
    slot.sum = rows_of_half<half>();
    return slot.sum;
}
static_assert(DevelopmentHalves::size == 1024, "the slot is the top ten bits of the mix");

}  // namespace

std::int32_t king_shelter() {
    if (shatranj_game()) return 0;
    eval_state.white_shelter = shelter_of(WHITE);
    eval_state.black_shelter = shelter_of(BLACK);
    return eval_state.white_shelter + eval_state.black_shelter;
}

std::int32_t development_pattern_sum() {
    return sum_of_rows(std::make_index_sequence<std::size(development_rows)>{});
}

std::int32_t development_sum_by_halves() {
    return half_sum<WHITE>() + half_sum<BLACK>() +
           sum_of_half<Half::both>(std::make_index_sequence<std::size(development_rows)>{});
}

std::int32_t opening_development() {
    // In 64 bits, so that no weight a settings file can hold makes the product overflow.
    const std::int64_t scaled = std::int64_t{search_line.home_rank_count} * development_sum_by_halves() *
                                settings.open_weight / development_divisor;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled < low ? low : scaled > high ? high : scaled);
}
