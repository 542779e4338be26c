// Pawn structure and rook files: each pawn's score and class mark and the rook sum in
// small positions worked out by hand, the colour mirror of every case, and a sweep over
// pseudo-random game positions and edge-file pawns for the sanitizer builds.
//
// The frame's part is played here as the evaluation does it: count each side's pawns
// per file, set the passed-pawn base to 80 (own queen) or 40 before each side's pawns,
// score White's pawns and then Black's in list order, then the first two rooks of each
// side. A freshly loaded position lists its pieces from a1 towards h8.
//
// Mirror checks. The mirrored position (ranks reversed, colours and side to move
// swapped) must give each pawn the negated value and the same mark, and the rooks the
// negated sum. The passed-pawn base depends on list order, and the mirror lists Black's
// pawns in the reverse rank order of White's originals, so each pawn is compared with
// the base set to one fixed value right before its call (and the base it leaves behind
// is compared too). Two rook rules are Black's alone, so a rook that meets its own pawn
// that is not passed may differ from its mirror (see RookSumsByHand).

#include "eval/pawns_rooks.hpp"

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

class PawnsRooksTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine_state_for_bare_texts(); }
    void TearDown() override { reset_engine_state(); }
};

// Loads a position text and fills both colours' attack summaries.
void load(const std::string& text) {
    ASSERT_EQ(set_position_from_text(text), nullptr) << text;
    generate_node_moves();
}

// The current board as "board side" with the slot letters, for reloading.
std::string board_text() {
    static constexpr char letters[] = "  PNBRQK";
    std::string out;
    for (int rank = 8; rank >= 1; --rank) {
        int empties = 0;
        for (int file = 1; file <= 8; ++file) {
            const int piece = position.board[make_square(file, rank)];
            if (piece == EMPTY) { ++empties; continue; }
            if (empties) out += static_cast<char>('0' + empties);
            empties = 0;
            const char letter = letters[piece > 0 ? piece : -piece];
            out += piece > 0 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empties) out += static_cast<char>('0' + empties);
        if (rank > 1) out += '/';
    }
    return out + (position.side_to_move == WHITE ? " w" : " b");
}

int square_of(const char* text) { return parse_square(text[0], text[1]).value(); }
int mirrored_square(int square) { return make_square(file_index(square), 9 - rank_index(square)); }

void count_pawn_files() {
    eval_acc.pawn_files_white = {};
    eval_acc.pawn_files_black = {};
    for (const int colour : {WHITE, BLACK}) {
        auto& files = colour == WHITE ? eval_acc.pawn_files_white : eval_acc.pawn_files_black;
        const PieceList& pawns = position.list_of(PAWN * colour);
        for (int i = 0; i < pawns.count; ++i) ++files[static_cast<std::size_t>(file_index(pawns.squares[i]))];
    }
}

std::int32_t score_pawn(int square) {
    const int rank = position.rank_of[static_cast<std::size_t>(square)];
    const int file = position.file_of[static_cast<std::size_t>(square)];
    return position.board[square] > 0 ? pawn_score_white(square, rank, file) : pawn_score_black(square, rank, file);
}

struct PawnPass {
    std::array<std::int32_t, 120> value{};
    std::int32_t base_after_white = 0;
    std::int32_t base_after_black = 0;
    std::int32_t sum = 0;
};

// The frame's pawn pass; marks land in pawn_marks.
PawnPass run_pawn_pass() {
    PawnPass out;
    count_pawn_files();
    for (const int colour : {WHITE, BLACK}) {
        eval_acc.passed_pawn_base = position.list_of(QUEEN * colour).count > 0 ? 80 : 40;
        const PieceList& pawns = position.list_of(PAWN * colour);
        for (int i = 0; i < pawns.count; ++i) {
            const int square = pawns.squares[i];
            out.value[static_cast<std::size_t>(square)] = score_pawn(square);
            out.sum += out.value[static_cast<std::size_t>(square)];
        }
        (colour == WHITE ? out.base_after_white : out.base_after_black) = eval_acc.passed_pawn_base;
    }
    return out;
}

// The pawn pass, then the first two rooks of each side.
std::int32_t run_rook_pass() {
    run_pawn_pass();
    eval_acc.rook_sum = 0;
    const PieceList& white = position.list_of(ROOK);
    for (int i = 0; i < white.count && i < 2; ++i) rook_score_white(white.squares[i]);
    const PieceList& black = position.list_of(-ROOK);
    for (int i = 0; i < black.count && i < 2; ++i) rook_score_black(black.squares[i]);
    return eval_acc.rook_sum;
}

// One pawn's value, mark and the base it leaves, with the base set to `base` first.
struct OnePawn {
    int code = 0;
    std::int32_t value = 0;
    char mark = 0;
    std::int32_t base_after = 0;
};
OnePawn score_one_pawn(int square, std::int32_t base) {
    eval_acc.passed_pawn_base = base;
    OnePawn p;
    p.code = position.board[square];
    p.value = score_pawn(square);
    p.mark = pawn_marks.mark[static_cast<std::size_t>(square)];
    p.base_after = eval_acc.passed_pawn_base;
    return p;
}

// Every pawn of the loaded position against its mirror image, each with the same base.
void expect_pawns_mirror(const std::string& text, int phase, std::int32_t base) {
    load(text);
    eval_state.phase = phase;
    count_pawn_files();
    std::array<OnePawn, 120> original{};
    std::vector<int> squares;
    for (const int code : {+PAWN, -PAWN}) {
        const PieceList& pawns = position.list_of(code);
        for (int i = 0; i < pawns.count; ++i) {
            squares.push_back(pawns.squares[i]);
            original[static_cast<std::size_t>(pawns.squares[i])] = score_one_pawn(pawns.squares[i], base);
        }
    }
    load(mirrored_text(text));
    eval_state.phase = phase;
    count_pawn_files();
    for (const int square : squares) {
        const int m = mirrored_square(square);
        ASSERT_EQ(position.board[m], -original[static_cast<std::size_t>(square)].code) << text;
        const OnePawn mirror = score_one_pawn(m, base);
        const OnePawn& o = original[static_cast<std::size_t>(square)];
        EXPECT_EQ(mirror.value, -o.value) << text << " pawn " << square_text(square).view() << " phase " << phase;
        EXPECT_EQ(mirror.mark, o.mark) << text << " pawn " << square_text(square).view();
        EXPECT_EQ(mirror.base_after, o.base_after) << text << " pawn " << square_text(square).view();
    }
}

struct PawnExpect {
    const char* square;
    std::int32_t value;  // White's sign
    char mark;
};
struct PawnCase {
    const char* text;
    int phase;
    std::vector<PawnExpect> pawns;  // every pawn on the board
    std::int32_t base_after_white;
};

// The steps are summed in the order the evaluator takes them: blocked at home, storm,
// square table, early advance, own/enemy cover of the pawn, enemy pawn attack, isolated,
// doubled, weak, and then the passed-pawn terms. Black's values are worked from Black's
// side and negated at the end.
TEST_F(PawnsRooksTest, PawnScoresAndMarksByHand) {
    const PawnCase cases[] = {
        // A lone e4 pawn at full phase: square table 10*22/3 = 73, neither guarded nor
        // attacked -4-3 = 66, isolated -20 = 46 ('I'), weak -10 = 36 ('R'), then passed
        // ('F'): 36 + base 40 (no queen) + (450-450)*4/10 = 76.
        {"7k/8/8/8/4P3/8/8/K7 w", 10, {{"e4", 76, 'F'}}, 13},
        // Blocked at home. c2 stands behind a black pawn: -(10*20*4)/16 = -50, table
        // 10*-6/3 = -20, guarded by the knight and unattacked 0, isolated -20, weak -10,
        // and a black pawn on its file stops it: -100 'R'. e2 behind its own knight:
        // -(10*24*2)/16 = -30, -20, unguarded -5, isolated -20, weak -10 = -85, passed:
        // -85 + 40 = -45 'F'. Black's c3, for Black: storm on the queen side, Black's king
        // on h8 against White's on a1, (16*6-48)*10/10 = 48, table 10*16/3 = 53, unguarded
        // -9, isolated -20, weak -10 = 62, a white pawn on its file: -62 for White.
        {"7k/8/8/8/8/2p1N3/2P1P3/K7 w", 10, {{"c2", -100, 'R'}, {"e2", -45, 'F'}, {"c3", -62, 'R'}}, 13},
        // Storm with the kings on opposite wings, White's on b1 and Black's on g8. A lone
        // g5: (16*5-48)*10/10 = 32, table 10*8/3 = 26, out too early without two pawns
        // behind 15-50 = -35, unguarded -8, isolated -20, weak -10 = -15, passed
        // -15 + 40 + 30 (fifth rank) = 55.
        {"6k1/8/8/6P1/8/8/8/1K6 w", 10, {{"g5", 55, 'F'}}, 13},
        // The same with f4 and h4 behind it. f4: storm 16, table 13, unguarded -7, weak
        // -10 = 12, passed 12 + 40 = 52 (base now 13). h4: 16, table -20/3 = -6, -7, weak
        // -10 = -7, passed -7 + 13 = 6 (base 4). g5 guarded by both, so no early-advance
        // cost and not weak: 32 + 26 + 4 + 30 = 92, base 1.
        {"6k1/8/8/6P1/5P1P/8/8/1K6 w", 10, {{"f4", 52, 'F'}, {"h4", 6, 'F'}, {"g5", 92, 'F'}}, 1},
        // A pawn at home is not weak when its double step reaches a square its neighbour
        // guards: d2 has only the king beside it, table -20, and c3 covers d4; passed
        // -20 + 40 = 20. c3, guarded by d2: table -6, passed -6 + 13 = 7.
        {"4k3/8/8/8/8/2P5/3P4/4K3 w", 10, {{"d2", 20, 'F'}, {"c3", 7, 'F'}}, 4},
        // Hit by a pawn. d4 is attacked by e5 while c5 has gone past it: table 73,
        // unguarded and attacked -14, attacked by a pawn with an own pawn diagonally ahead
        // -(4+20) = 35, weak -10 = 25, and e5 stops it being passed: 25 'R'. c5 is guarded
        // by d4: table 53, early -35, passed 18 + 40 + 30 = 88. Black's e5: table 73,
        // unguarded and attacked -14, hit by d4 with no own pawn beside it 4*20/5 = -16,
        // isolated -20, weak -10 = 13, hit by a pawn so not passed: -13.
        {"4k3/8/8/2P1p3/3P4/8/8/4K3 w", 10, {{"d4", 25, 'R'}, {"c5", 88, 'F'}, {"e5", -13, 'R'}}, 13},
        // Doubled and isolated on the c-file, a black pawn in front. c3: blocked by its own
        // pawn -(10*16*3)/16 = -30, table -6, unguarded -6, isolated -20/2-3 = -13, doubled
        // -7, weak -10 = -72. c4: table 33, -7, -13, -7, weak -10 = -4. Black's c7: table
        // -20, -5, isolated -20, weak -10 = -55 for Black: +55.
        {"4k3/2p5/8/8/2P5/2P5/8/4K3 w", 10, {{"c3", -72, 'R'}, {"c4", -4, 'R'}, {"c7", 55, 'R'}}, 40},
        // Backward pawns. d3 cannot advance past the e5 pawn: unguarded -6, weak -10, and
        // d4 is hit by a pawn while Black has a d-pawn -15 = -31. c4, guarded by d3: table
        // 33, and c6 is hit by d7, so not passed. Black's e5: table 73, unguarded -7 = 66,
        // guarded from behind by d7 so not weak; e4 is hit by d3: -66. Black's d7: table
        // -20, guarded by its king 0, weak -10, d5 hit by c4 and White has a d-pawn -15 =
        // -45 for Black: +45.
        {"4k3/3p4/8/4p3/2P5/3P4/8/4K3 w", 10,
         {{"d3", -31, 'R'}, {"c4", 33, 'N'}, {"e5", -66, 'N'}, {"d7", 45, 'R'}}, 40},
        // A fifth-rank pawn rammed by d6 with e6 also under f7: e5 table 90, early -35,
        // guarded and attacked -5, hit by a pawn while guarded by one 5*10/5 = -10 = 40.
        // d4: table 73, -7, weak -10 = 56 (d6 on its file). Black's d6: table 0, unguarded
        // and attacked -12, hit by e5, 3*20/5 = -12, isolated -20, weak -10 = -54 for Black.
        // Black's f7: table -20, guarded by its king, isolated -20, weak -10, f6 under e5
        // and no white f-pawn -25 = -75 for Black.
        {"4k3/5p2/3p4/4P3/3P4/8/8/4K3 w", 10,
         {{"d4", 56, 'R'}, {"e5", 40, 'N'}, {"d6", 54, 'R'}, {"f7", 75, 'R'}}, 40},
        // Three passers with a queen on the board: the bases are 80, 26, 8 and 2 remains.
        // a4: table 6, unguarded -7, isolated -20, weak -10 = -31, + 80 = 49. c6: table 53,
        // -9, -20, -10 = 14, + 26 + 56 (sixth), c7 and c8 free and unattacked +28 +28 = 152.
        // e7: table 66, -10, -20, -10 = 26, + 8 + 56 (seventh), e8 free +90, the queen on
        // h5 covers e8 +50 = 230.
        {"k7/4P3/2P5/7Q/P7/8/8/4K3 w", 10, {{"a4", 49, 'F'}, {"c6", 152, 'F'}, {"e7", 230, 'F'}}, 2},
        // Phase 4: the passer formula (450-180)*r/10 and the kings count. a4: table 2,
        // attacked by the knight and unguarded -14, weak -10 = -22, + 40 + 108 = 126; kings
        // 24*3/10 + 0 - 24*6/10 - 24*4/10 = 7 - 14 - 9 = -16: 110. b5: table 13, early -5,
        // guarded by a4 = 8, + 13 + 135 + 30 (fifth) + 30 (bishop c6 beside it) + 15
        // (protected, (50-20)*5/10) = 231, kings 6 + 3 - 15 - 15 = -21, and the knight on
        // b6 blockades it -(200-80)*5/10 = -60: 150.
        {"8/8/1nBk4/1P6/P7/8/8/6K1 w", 4, {{"a4", 110, 'F'}, {"b5", 150, 'F'}}, 4},
        // Phase 2, a sixth-rank passer escorted by its king on e7: table 15, isolated -20,
        // weak -10 = -15, + 40 + 360*6/10 = 241, + 56, d7 and d8 free +28 +28, the king
        // covers d7 and d8 +20 +20 = 393; kings B = 48: 48*3/10 + 48*7/10 - 48*1/10 - 0 =
        // 14 + 33 - 4 = 43: 436.
        {"8/4K3/3P4/8/8/8/8/k7 w", 2, {{"d6", 436, 'F'}}, 13},
    };
    for (const PawnCase& c : cases) {
        load(c.text);
        eval_state.phase = c.phase;
        const PawnPass pass = run_pawn_pass();
        ASSERT_EQ(static_cast<std::size_t>(position.list_of(PAWN).count + position.list_of(-PAWN).count),
                  c.pawns.size()) << c.text;
        std::int32_t sum = 0;
        for (const PawnExpect& e : c.pawns) {
            const auto square = static_cast<std::size_t>(square_of(e.square));
            EXPECT_EQ(pass.value[square], e.value) << c.text << " " << e.square;
            EXPECT_EQ(pawn_marks.mark[square], e.mark) << c.text << " " << e.square;
            sum += e.value;
        }
        EXPECT_EQ(pass.sum, sum) << c.text;
        EXPECT_EQ(pass.base_after_white, c.base_after_white) << c.text;
        for (const std::int32_t base : {80, 40})
            for (const int phase : {c.phase, 0, 5, 10}) expect_pawns_mirror(c.text, phase, base);
    }
}

struct RookCase {
    const char* text;
    int phase;
    std::int32_t rook_sum;
    // What the mirrored position's sum differs by from -rook_sum. Black's rook behind or in
    // front of its own pawn that is not passed gets two terms White's does not: the count
    // of pieces in between works for it on the first pass (2 * t more for Black), and
    // (7 - |4 - f|) - t more when the pawn's next two squares are free.
    std::int32_t mirror_difference;
};

// Each White rook's walk: base, the seventh rank, the squares behind, the pass ahead and,
// when the file is not open, the pass behind; entry squares on the enemy's three ranks
// share their bonus (enemy pawns + b) * phase / (10 * n) in the order they are found.
TEST_F(PawnsRooksTest, RookSumsByHand) {
    const RookCase cases[] = {
        // An empty a-file with Black's king at home: base -(3+3) = -6, entries a6 (8),
        // a7 (18+5)*10/20 = 11, a8 (8+5)*10/30 = 4, open file 50: 67.
        {"7k/8/8/8/8/8/8/R3K3 w", 10, 67, 0},
        // Doubled on the d-file. Rd1: base -3, entry d6 (5 pawns + 8) = 13, then its own
        // rook on d7 ends the entries, open file 50: 60. Rd7: base -3, seventh rank
        // 13*60/20 = 39 + 10 with the king on e8, entry d8 guarded by the king but covered
        // by the rook (5+8+5) = 18, open file 50 + 3 for the rook behind: 117.
        {"4k3/pp1R1ppp/8/8/8/8/8/3RK3 w", 10, 177, 0},
        // Behind its own passer and in front of Black's, at phase 4 (50-20 = 30). Ra1:
        // base -6, a5 passed: 5 + 20 + 5*30/10 = 40, and the pass behind meets the edge
        // at once: 34. Rh1: base -7, h3 passed: 20 - 5 + 6*30/10 = 33: 26.
        {"7k/8/8/P7/8/7p/8/R3K2R w", 4, 60, 0},
        // A knight between rook and passer: one piece counts as two,
        // 25 + 5*30/30 = 30, base -6: 24.
        {"7k/8/8/P7/8/N7/8/R3K3 w", 4, 24, 0},
        // Rd1 against a lone black pawn: base -3, d6 is an entry square holding a black
        // piece (1 + 8 + 4) = 13, the weak pawn +3, 3*6 = 18 for its rank, undefended +6:
        // 37. Re1 behind its weak e4: base -4, +3, 2*3 - 0 - 6 = 0, and past the pawn e5
        // is the first square d6 guards: 15 - 1 = 14: 13. The mirror's Black e-pawn has
        // e4 and e3 free: (7 - 1) - 0 = 6 more for Black.
        {"4k3/8/3p4/8/4P3/8/8/3RRK2 w", 10, 50, -6},
        // Black's rook behind its own weak pawn with its knight in between (t = 1): base -4,
        // +3, 2*3 + 1 - 6 = 1, the free path (7 - 1) - 1 = 5, past the pawn e4 is hit by
        // d3: 14; 19 for Black. White's mirror has -1 where Black has +1 and no path term:
        // 12 instead of 19.
        {"k3r3/4n3/8/4p3/8/3P4/8/K7 w", 10, -19, -7},
        // Half-open behind: the knight on d1 stops the look behind, entries d6, d7, d8 give
        // 8 + 11 + 4, the pass ahead reaches the edge, the pass behind passes the knight
        // and reaches it too: file bonus (50 - 4)*10/10 = 46; base -3: 66.
        {"7k/8/8/8/3R4/8/8/3NK3 w", 10, 66, 0},
        // The queen ahead counts on the pass behind: the pass ahead stops the entries at
        // the queen and reaches the edge, the pass behind passes the knight and reaches it
        // too, (50 - 4) + 3 for the queen met ahead; base -3: 46.
        {"7k/8/8/3Q4/8/3R4/8/3NK3 w", 10, 46, 0},
        // Heavy pieces behind. Rd2: queen behind (5), its own rook ahead ends the entries,
        // open 50 + 3: 50. Rd3: rook and queen behind (6), entries 8 + 11 + 4, open 50 + 8:
        // 78.
        {"7k/8/8/8/8/3R4/3R4/3QK3 w", 10, 128, 0},
        // Two queens behind (10): 50 + 6, entries 23, base -3: 76.
        {"7k/8/8/8/8/3R4/3Q4/3QK3 w", 10, 76, 0},
        // Entry squares denied and allowed. Rd1: d6 is hit by the bishop, d7 by the black
        // rook while only White's rook covers it, d8 only by the king and covered by the
        // rook: (8+5) = 13; open 50, base -3: 60. Black's Rc7: base -4, entries c3 (8) and
        // c2 (18+5)*10/20 = 11, c1 is hit by White's rook and guarded only by Black's:
        // none; open 50: 65 for Black.
        {"4kb2/2r5/8/8/8/8/8/3RK3 w", 10, -5, 0},
        // Enemy pieces on the file: a knight no pawn guards +5, the queen +8, two pieces
        // passed: (50 - 8)*10/10 = 42, base -3: 52.
        {"7k/3q4/8/8/3n4/8/8/3R3K w", 10, 52, 0},
        // In front of its own passer at phase 4: base -6, sixth rank 5*35/20 = 8, entries
        // a7 23*4/10 = 9 and a8 13*4/20 = 2; the pawn a4 is behind: -5 + 20 + 4*30/10 = 27:
        // 40.
        {"7k/8/R7/8/P7/8/8/4K3 w", 4, 40, 0},
        // The lever e5 guarded by two black pawns and by no white one earns nothing:
        // base -4, +3, 0: -1. Black's mirror pawn has a free path: 6 more for Black.
        {"4k3/8/3p1p2/8/4P3/8/8/4RK2 w", 10, -1, -6},
        // The lever with a piece beside the guarding pawn's file: 13 + 2 = 15.
        {"4k3/8/3p4/3N4/4P3/8/8/4RK2 w", 10, 15, -6},
        // Past e3 the bishop on e4 is one occupied step, the lever e5 the second:
        // 15 - 2 - 4 = 9; base -4, +3, 2*2 - 6 = -2: 6. Black's mirror pawn is blocked by
        // its bishop, so no path term.
        {"4k3/8/3p4/8/4B3/4P3/8/4RK2 w", 10, 6, 0},
        // d6 guarded by the king: as an entry square it still counts, covered by the rook
        // (1 + 12) = 13; +3, 18, and a guard that is not a pawn 3: 34.
        {"8/4k3/3p4/8/4P3/8/8/3R2K1 w", 10, 34, 0},
        // Eighth rank at phase 2: base -10, (2 - 5 + 8)*35/20 = 8, open 50*2/10 = 10: 8.
        {"R7/6k1/8/8/8/8/8/4K3 w", 2, 8, 0},
    };
    for (const RookCase& c : cases) {
        load(c.text);
        eval_state.phase = c.phase;
        EXPECT_EQ(run_rook_pass(), c.rook_sum) << c.text;
        load(mirrored_text(c.text));
        eval_state.phase = c.phase;
        EXPECT_EQ(run_rook_pass(), -c.rook_sum + c.mirror_difference) << mirrored_text(c.text);
    }
}

// One rook's own change of the rook sum; the pawn pass must have set the marks.
std::int32_t score_one_rook(int square) {
    eval_acc.rook_sum = 0;
    if (position.board[square] > 0) rook_score_white(square);
    else rook_score_black(square);
    return eval_acc.rook_sum;
}

// Whether the first pawn either way along the rook's file is its own and not passed:
// the only walks in which Black's rook terms differ from White's.
bool meets_own_pawn_not_passed(int square) {
    const int colour = position.board[square] > 0 ? WHITE : BLACK;
    for (const int step : {10, -10}) {
        int x = square + step;
        while (position.board[x] != OFF_BOARD && position.board[x] != PAWN && position.board[x] != -PAWN) x += step;
        if (position.board[x] == PAWN * colour && pawn_marks.mark[static_cast<std::size_t>(x)] != 'F') return true;
    }
    return false;
}

// Pseudo-random games from orthodox and fairy set-ups, edge-file pawns and crowded
// promoted boards: every position is scored in the game (the lists in their played order)
// twice with the same result, then reloaded with its mirror, where every pawn and every
// rook whose walk has no Black-only term must come out negated. Run under the sanitizer
// build (and the evaluator's own range asserts) it also shows that no read leaves the
// board, the border cells or the attack summaries.
TEST_F(PawnsRooksTest, RandomGamesAndEdgeFilesMirrorAndStayInBounds) {
    struct Start { Variant variant; const char* text; };
    const Start starts[] = {
        {Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        {Variant::orthodox, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w"},
        {Variant::orthodox, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b"},
        {Variant::orthodox, "r3k2r/p6p/8/8/8/8/P6P/R3K2R w"},
        {Variant::orthodox, "7k/P6P/8/8/8/8/p6p/K7 w"},
        {Variant::orthodox, "R6R/1p4p1/8/3k4/8/4K3/1P4P1/r6r w"},
        {Variant::orthodox, "Q7/Q7/Qp5k/Q7/Q6K/QnQ5/QQn5/rRRRRRRR w"},
        {Variant::orthodox, "4k3/pppppppp/8/8/8/8/P3P2P/RRRRKRRR w"},  // as many rooks as promotions allow
        {Variant::nightrider, nightrider_start_text},
        {Variant::knight_alfil, "r3k2r/pp4pp/8/3n4/8/8/PP4PP/N3K2N w"},
        {Variant::chancellor, orthodox_start_text},
        {Variant::archbishop, orthodox_start_text},
        {Variant::shatranj, shatranj_start_text},
        {Variant::knightmate, knightmate_start_text},
        {Variant::gridchess, orthodox_start_text},
        {Variant::pawnfreeze, orthodox_start_text},
        {Variant::fischerandom, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w"},
    };
    std::mt19937 rng(4242);
    int pawns_compared = 0, rooks_compared = 0;
    for (const Start& start : starts) {
        set_up_variant(start.variant);
        for (int game = 0; game < 4; ++game) {
            std::vector<std::pair<std::string, int>> seen;
            load(start.text);
            for (int ply = 0; ply + 1 < max_ply; ++ply) {
                generate_node_moves();
                eval_state.phase = static_cast<int>(rng() % 11);
                const PawnPass first = run_pawn_pass();
                const std::int32_t rooks = run_rook_pass();
                const PawnPass again = run_pawn_pass();
                EXPECT_EQ(again.sum, first.sum) << board_text();
                EXPECT_EQ(again.base_after_white, first.base_after_white);
                EXPECT_EQ(again.base_after_black, first.base_after_black);
                EXPECT_EQ(run_rook_pass(), rooks) << board_text();
                seen.emplace_back(board_text(), eval_state.phase);
                const int count = generate_legal_moves();
                if (count == 0) break;
                ASSERT_TRUE(enter_move(static_cast<int>(rng() % static_cast<unsigned>(count))));
            }
            for (const auto& [text, phase] : seen) {
                expect_pawns_mirror(text, phase, 80);
                pawns_compared += position.list_of(PAWN).count + position.list_of(-PAWN).count;

                load(text);
                eval_state.phase = phase;
                run_pawn_pass();
                std::vector<std::pair<int, std::int32_t>> rooks;
                for (const int code : {+ROOK, -ROOK}) {
                    const PieceList& list = position.list_of(code);
                    for (int i = 0; i < list.count; ++i)
                        if (!meets_own_pawn_not_passed(list.squares[i]))
                            rooks.emplace_back(list.squares[i], score_one_rook(list.squares[i]));
                }
                load(mirrored_text(text));
                eval_state.phase = phase;
                run_pawn_pass();
                for (const auto& [square, sum] : rooks) {
                    EXPECT_EQ(score_one_rook(mirrored_square(square)), -sum)
                        << text << " rook " << square_text(square).view() << " phase " << phase;
                    ++rooks_compared;
                }
            }
        }
    }
    EXPECT_GT(pawns_compared, 0);
    EXPECT_GT(rooks_compared, 0);
}

}  // namespace
