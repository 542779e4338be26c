// Piece activity of single knights, bishops, rooks and queens: hand-worked positions for
// each group of terms, the colour mirror of every one, what the routines leave in the
// frame's running sums, and a sweep over random game positions (promotions and the fairy
// pieces included) that calls the routines on every piece and checks the mirror again.

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/activity.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine_state_for_bare_texts(); }
    void TearDown() override { reset_engine_state(); }
};

void load(const std::string& text) {
    const char* refused = set_position_from_text(text);
    ASSERT_TRUE(refused == nullptr) << text << ": " << refused;
}

int square_of(const std::string& text) { return parse_square(text[0], text[1]).value(); }
int mirrored_square(int square) { return make_square(file_index(square), 9 - rank_index(square)); }

struct Sums {
    int mobility = 0, safe = 0, placement = 0, tactical = 0, moves = 0;
    bool operator==(const Sums&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sums& s) {
    return out << "{mobility " << s.mobility << ", safe " << s.safe << ", placement " << s.placement << ", tactical "
               << s.tactical << ", moves " << s.moves << "}";
}
Sums negated(Sums s) { return {-s.mobility, -s.safe, -s.placement, -s.tactical, s.moves}; }

// Which routine a piece is run through: the knight routine, or the slider routine with
// the descriptor of a slot.
enum class Routine { knight, bishop_lines, rook_lines, queen_lines, knight_lines };

const MoveDescriptor& lines_of(Routine routine) {
    switch (routine) {
        case Routine::bishop_lines: return rules.descriptor[bishop_descriptor];
        case Routine::rook_lines: return rules.descriptor[rook_descriptor];
        case Routine::queen_lines: return rules.descriptor[queen_descriptor];
        default: return rules.descriptor[knight_descriptor];
    }
}

// Runs the routine of the piece's colour on `square` of the current position, whose attack
// summaries must be filled, from cleared sums.
Sums activity_of(Routine routine, int square, int phase) {
    eval_acc = EvalAccumulators{};
    eval_state.phase = phase;
    const bool white = position.board[square] > 1;
    if (routine == Routine::knight) {
        if (white) knight_activity_white(square);
        else knight_activity_black(square);
    } else {
        if (white) slider_activity_white(lines_of(routine), square);
        else slider_activity_black(lines_of(routine), square);
    }
    return {eval_acc.mobility_sum, eval_acc.safe_square_sum, eval_acc.placement_sum, eval_acc.tactical_sum,
            eval_acc.last_move_count};
}

Sums activity_in(const std::string& text, Routine routine, int square, int phase) {
    load(text);
    generate_node_moves();
    return activity_of(routine, square, phase);
}

struct Case {
    Variant variant;
    const char* text;
    const char* square;
    Routine routine;
    int phase;
    Sums expected;
};

// Every case is a White piece. Its colour mirror, a Black piece, must give the same figures
// with the signs of the sums reversed and the same move count. The Black forms differ from
// White's in one place only: the outpost walk goes down to rank 3 where White's goes up to
// rank 7; the squares told apart (rank 7 for White, rank 2 for Black) could only be hit by
// a pawn on its own first rank, so no position shows the difference.
void check_cases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        set_up_variant(c->variant);
        const int square = square_of(c->square);
        EXPECT_EQ(activity_in(c->text, c->routine, square, c->phase), c->expected) << c->text << " " << c->square;
        const std::string mirror = mirrored_text(c->text);
        EXPECT_EQ(activity_in(mirror, c->routine, mirrored_square(square), c->phase), negated(c->expected))
            << mirror;
        reset_to_orthodox();
    }
}

// Knights: placement and outposts, the trap test, moves and safe squares, few moves.
TEST_F(ActivityTest, KnightTermsMatchHandWorkedPositions) {
    const Case cases[] = {
        // Na1, attacked by the b2 pawn and undefended; c2 and b3 are covered by the d3 and c4
        // pawns. Two moves, neither safe nor an escape: trapped with no way out, -150.
        // Placement: corner -6 at phase 8, 8 * -6 / 8 = -6.
        {Variant::orthodox, "7k/8/8/8/2p5/3p4/1p6/N6K w", "a1", Routine::knight, 8, {2, 0, -6, -150, 2}},
        // Na1 boxed in by its own pawns on b3 and c2, but nobody attacks it: no trap penalty,
        // and no move at all counts -6 instead of 0.
        {Variant::orthodox, "7k/8/8/8/8/1P6/2P5/N6K w", "a1", Routine::knight, 8, {-6, 0, -6, 0, 0}},
        // Na1 attacked by the a3 rook (i = 0), one move: taking the b3 bishop, which the rook
        // guards but the c2 pawn takes back, so it is safe; a capture of a piece worth a
        // knight ends all worry of a trap. One move counts 4 * 1 - 6 = -2.
        {Variant::orthodox, "7k/8/8/8/8/rb6/2P5/N6K w", "a1", Routine::knight, 8, {-2, 1, -6, 0, 1}},
        // Na1 attacked by the b2 pawn; c2 is covered by the b3 pawn, and b3 itself can be taken
        // safely, but a pawn capture is no escape: still trapped, -150.
        // Placement at phase 10: 10 * -6 / 8 = -7 (rounded toward zero).
        {Variant::orthodox, "7k/8/8/8/8/1p6/1p6/N6K w", "a1", Routine::knight, 10, {2, 1, -7, -150, 2}},
        // Nh3 attacked by the g4 pawn, undefended. f2 and g1 hold its own pieces, g5 is covered
        // by the h6 pawn, f4 is free: one escape, -50. Placement -5 at phase 7: -35 / 8 = -4.
        {Variant::orthodox, "4k3/8/7p/8/6p1/7N/5P2/6K1 w", "h3", Routine::knight, 7, {2, 1, -4, -50, 2}},
        // Nd5 on an outpost: no Black pawn on the c- or e-file can ever attack d5 or the
        // squares ahead, the e4 pawn supports it (+6 attacked by White, +6 by a pawn), Black
        // does not attack it (+6), and it blocks the d6 pawn (+3). Placement at phase 5:
        // 5 * 12 / 8 = 7, then 5 * (12 + 18 + 3) / 8 = 20. Eight moves, b6 covered by a7.
        {Variant::orthodox, "7k/p6p/3p4/3N4/4P3/8/8/K7 w", "d5", Routine::knight, 5, {8, 7, 27, 0, 8}},
        // The same knight chased by the c6 pawn: no outpost, 8 * 12 / 8 = 12 only. Attacked by
        // a pawn it must find squares, and it has plenty, so no penalty.
        {Variant::orthodox, "7k/p6p/2p5/3N4/4P3/8/8/K7 w", "d5", Routine::knight, 8, {8, 7, 12, 0, 8}},
        // Na1 attacked by the e5 bishop and undefended. c2 is covered by the c8 rook, but the
        // king and the knight guard it and the rook is worth more: safe, and an escape; b3 is
        // covered by the a4 pawn. One escape, -50.
        {Variant::orthodox, "2r4k/8/8/4b3/p7/8/8/N2K4 w", "a1", Routine::knight, 8, {2, 1, -6, -50, 2}},
        // Nb6 (table 8, just enough for an outpost): no pawn on the a- or c-file can reach it,
        // the a5 pawn supports it, nobody attacks it, and it stops the b7 pawn:
        // 8 + (8 + 18 + 3) = 37 at phase 8. c8, a8, d7, d5, c4, a4 all free.
        {Variant::orthodox, "6k1/1p6/1N6/P7/8/8/8/6K1 w", "b6", Routine::knight, 8, {6, 6, 37, 0, 6}},
        // Nd5 with the e7 pawn able to come to e6 and chase it: the pawn covers d6, a square
        // ahead on its file, so no outpost. Not attacked now; eight moves, Nxe7 included,
        // f6 covered by that pawn.
        {Variant::orthodox, "7k/4p3/8/3N4/8/8/8/K7 w", "d5", Routine::knight, 8, {8, 7, 12, 0, 8}},
        // A nightrider is weighed by its single leaps, as a knight: c3, a3, d2 from b1.
        {Variant::nightrider, "4k3/8/8/8/8/8/8/1H2K3 w", "b1", Routine::knight, 8, {3, 3, -4, 0, 3}},
        // Knight and alfil on h8: g6, f7 and the alfil leap to f6 (its leap to the other side
        // lands beyond the board). f7 is covered by the king but the knight guards it, f6 is
        // covered by the g7 pawn: two safe. Placement -9.
        {Variant::knight_alfil, "7N/4k1p1/8/8/8/8/8/4K3 w", "h8", Routine::knight, 8, {3, 2, -9, 0, 3}},
    };
    check_cases(std::begin(cases), std::end(cases));
}

// Bishops, rooks and queens: placement, lines and what stands on them, traps, few moves.
TEST_F(ActivityTest, SliderTermsMatchHandWorkedPositions) {
    const Case cases[] = {
        // Ba1 on the open long diagonal: seven free squares. Corner placement (0 - 20) / 3 = -6.
        {Variant::orthodox, "4k3/8/8/8/8/8/8/B3K3 w", "a1", Routine::bishop_lines, 8, {7, 7, -6, 0, 7}},
        // Bd4 with all thirteen squares; g7 and h8 are touched by the g8 king, but the bishop
        // covers them and the king is worth more, so they count as safe. Placement
        // (48 - 20) / 3 = 9.
        {Variant::orthodox, "6k1/8/8/8/3B4/8/8/7K w", "d4", Routine::bishop_lines, 8, {13, 13, 9, 0, 13}},
        // Re2 behind the e4 knight, pinned against the undefended e6 queen with the king behind:
        // taking the knight is a move (its safety judged on e6, unguarded), the queen is worth
        // one more than the rook, (6 - 5) * 10 = 10, hanging adds 10 + 6, the king beyond +12.
        // Moves e3, Nxe4, e1, f2, g2, h2, d2, c2, b2, a2; f2 and d2 are covered by the knight;
        // a2 by the queen, but the rook covers it and the queen is worth more.
        {Variant::orthodox, "4k3/8/4q3/8/4n3/8/4R3/7K w", "e2", Routine::rook_lines, 8, {10, 8, 0, 38, 10}},
        // Re1 behind its own e2 pawn with the Black queen beyond: a pawn does not leave the file,
        // so nothing is uncovered. Seven moves along the first rank, a1 covered by the queen
        // and the rook.
        {Variant::orthodox, "7k/8/8/4q3/8/K7/4P3/4R3 w", "e1", Routine::rook_lines, 8, {7, 7, 0, 0, 7}},
        // Bb2 behind its own d4 knight, the undefended g7 rook beyond: moving the knight
        // uncovers the rook, (5 - 4) * 10 = 10 plus 10 + 5 for hanging. c3, a3, c1, a1 free.
        // Placement (16 - 20) / 3 = -1.
        {Variant::orthodox, "4k3/6r1/8/8/3N4/8/1B5K/8 w", "b2", Routine::bishop_lines, 8, {4, 4, -1, 25, 4}},
        // The same with the c3 pawn in between: a pawn move uncovers less, 1 * 3 + 3 + 5 = 11.
        {Variant::orthodox, "4k3/6r1/8/8/8/2P5/1B5K/8 w", "b2", Routine::bishop_lines, 8, {3, 3, -1, 11, 3}},
        // Qd1, attacked by the a1 rook and undefended, with its own bishop on d2 (the king on
        // d8 behind) and its own knight on e2 (the bishop on h5 behind): a queen gains nothing
        // from either, both move along its lines. The a1 rook with nothing behind gives no
        // move. Moves e1, f1, g1, c1, b1, c2, b3, a4; the rook covers c1, b1, a4, and a rook
        // is worth less than the queen. e1 and f1 are free escapes, so no trap.
        {Variant::orthodox, "3k4/8/8/7b/8/8/3BN3/r2Q3K w", "d1", Routine::queen_lines, 8, {8, 5, 0, 0, 8}},
        // Ba7 cut off by the b6 pawn and attacked by the a8 rook, undefended. Only b8, covered
        // by the rook but guarded by the bishop: one escape, -50, and one move counts
        // 3 * 1 - 4 = -1. Placement (8 - 20) / 3 = -4.
        {Variant::orthodox, "r3k3/B7/1p6/8/8/8/8/7K w", "a7", Routine::bishop_lines, 8, {-1, 1, -4, -50, 1}},
        // Ra1 attacked by the d4 bishop, hemmed in by its own a2 pawn and c1 king; b1 is
        // covered by the d2 knight, which a rook cannot afford to meet: no escape, -150.
        // Behind its pawn on the file stands the Black king, no credit.
        {Variant::orthodox, "k7/8/8/8/3b4/8/P2n4/R1K5 w", "a1", Routine::rook_lines, 8, {-1, 0, 0, -150, 1}},
        // Bc1 attacked by the b2 pawn pins the e3 bishop to the g5 rook, the queen on h6
        // behind. d2 is covered by the bishop but guarded: safe, one escape. Taking e3 is a
        // move (on g5 Black's bishop covers and White nothing: not safe), a bishop is worth as
        // much as ours, so no trap: (5 - 4) * 10 = 10, the rook is guarded; the queen +6.
        {Variant::orthodox, "6k1/8/7q/6r1/8/4b3/1p6/2B1K3 w", "c1", Routine::bishop_lines, 8, {2, 1, -1, 16, 2}},
        // Bc1 pins the e3 pawn to the lone g5 rook: 1 * 3 + 3 + 5 = 11, the capture is a move.
        // d2 is covered by the pawn; b2, a3 free.
        {Variant::orthodox, "6k1/8/8/6r1/8/4p3/8/2B1K3 w", "c1", Routine::bishop_lines, 8, {4, 3, -1, 11, 4}},
        // Bc1 attacked by the b2 pawn, blocked by its own f4 pawn: only d2 and e3, both covered
        // by the f1 knight. Not safe, but a knight there would only trade itself for the
        // bishop, which guards them: two escapes, no trap.
        {Variant::orthodox, "7k/8/8/8/5P2/8/1p6/2B1Kn2 w", "c1", Routine::bishop_lines, 8, {2, 0, -1, 0, 2}},
        // Bc1 attacked by the b2 pawn pins the e3 knight to the lone g5 rook: a knight is worth
        // a bishop, so the capture frees it of any trap; (5 - 4) * 10 + 10 + 5 = 25. d2 free.
        {Variant::orthodox, "7k/8/8/6r1/8/4n3/1p6/2B1K3 w", "c1", Routine::bishop_lines, 8, {2, 2, -1, 25, 2}},
        // Ba1 attacked by the b3 knight but defended by the king holds its square (a knight
        // trades evenly with a bishop): no trap, though its own b2 pawn leaves it no move,
        // (3 * 0 - 4). Moving that pawn uncovers the h8 king: (7 - 4) * 3 + 3 + 7 = 19.
        {Variant::orthodox, "7k/8/8/8/8/1n6/1P6/BK6 w", "a1", Routine::bishop_lines, 8, {-4, 0, -6, 19, 0}},
        // Rd4 hemmed in on all four sides. Up: the d5 bishop with a pawn behind, no target. Right:
        // its own queen, which moves along the rank itself, and left its own rook: nothing
        // uncovered. Down: its own d3 bishop steps aside to uncover the undefended d1 knight,
        // worth a bishop, less than the rook: 10 + 4 = 14.
        {Variant::orthodox, "7k/3p4/8/3b4/r1RRQ1r1/3B4/8/3n3K w", "d4", Routine::rook_lines, 8, {-4, 0, 0, 14, 0}},
        // A nightrider walked along its lines counts as a bishop: c3, d5, e7, a3, d2, f3, h4,
        // e7 touched by the king but guarded. Placement on b1 (8 - 20) / 3 = -4.
        {Variant::nightrider, "4k3/8/8/8/8/8/8/1H2K3 w", "b1", Routine::knight_lines, 8, {7, 7, -4, 0, 7}},
        // The shatranj alfil on c1: its lines are walked as far as they go, e3, g5 and a3.
        {Variant::shatranj, "3k4/8/8/8/8/8/8/2B1K3 w", "c1", Routine::bishop_lines, 8, {3, 3, -1, 0, 3}},
    };
    check_cases(std::begin(cases), std::end(cases));
}

// The frame keeps running sums over all pieces: a routine adds to them, and only the
// low-mobility rule rewrites the mobility sum, from the value it found on entry.
TEST_F(ActivityTest, RoutinesAddToTheRunningSums) {
    const auto preset = [] {
        eval_acc = EvalAccumulators{};
        eval_acc.mobility_sum = 25;
        eval_acc.safe_square_sum = 4;
        eval_acc.placement_sum = -3;
        eval_acc.tactical_sum = 7;
        eval_acc.last_move_count = 99;
        eval_state.phase = 8;
    };
    // The boxed-in knight on a1 (no move) and its Black mirror on a8.
    load("7k/8/8/8/8/1P6/2P5/N6K w");
    generate_node_moves();
    preset();
    knight_activity_white(A1);
    EXPECT_EQ(eval_acc.mobility_sum, 25 - 6);
    EXPECT_EQ(eval_acc.placement_sum, -3 - 6);
    EXPECT_EQ(eval_acc.last_move_count, 0);
    load(mirrored_text("7k/8/8/8/8/1P6/2P5/N6K w"));
    generate_node_moves();
    preset();
    knight_activity_black(A8);
    EXPECT_EQ(eval_acc.mobility_sum, 25 + 6);
    EXPECT_EQ(eval_acc.placement_sum, -3 + 6);

    // The pinning rook on e2 adds its ten moves, eight safe, and 38 to the tactical sum.
    load("4k3/8/4q3/8/4n3/8/4R3/7K w");
    generate_node_moves();
    preset();
    slider_activity_white(rules.descriptor[rook_descriptor], square_of("e2"));
    EXPECT_EQ(eval_acc.mobility_sum, 35);
    EXPECT_EQ(eval_acc.safe_square_sum, 12);
    EXPECT_EQ(eval_acc.tactical_sum, 45);
    EXPECT_EQ(eval_acc.last_move_count, 10);
    // The Black form subtracts, and still reports a positive move count.
    load(mirrored_text("4k3/8/4q3/8/4n3/8/4R3/7K w"));
    generate_node_moves();
    preset();
    slider_activity_black(rules.descriptor[rook_descriptor], square_of("e7"));
    EXPECT_EQ(eval_acc.mobility_sum, 15);
    EXPECT_EQ(eval_acc.safe_square_sum, -4);
    EXPECT_EQ(eval_acc.tactical_sum, -31);
    EXPECT_EQ(eval_acc.last_move_count, 10);
    // One trapped slider with a single move: 25 + 3 * 1 - 4.
    load("r3k3/B7/1p6/8/8/8/8/7K w");
    generate_node_moves();
    preset();
    slider_activity_white(rules.descriptor[bishop_descriptor], square_of("a7"));
    EXPECT_EQ(eval_acc.mobility_sum, 24);
    EXPECT_EQ(eval_acc.tactical_sum, 7 - 50);
}

// The sums over every piece of both colours, each run with the routine the frame uses for
// its kind, and each knight also walked along its lines (the nightrider's way).
Sums activity_of_all_pieces(int phase) {
    Sums total;
    const auto add = [&total](const Sums& s) {
        total.mobility += s.mobility;
        total.safe += s.safe;
        total.placement += s.placement;
        total.tactical += s.tactical;
        total.moves += s.moves;
    };
    struct Kind { int code; Routine routine; };
    const Kind kinds[] = {{KNIGHT, Routine::knight},       {KNIGHT, Routine::knight_lines},
                          {BISHOP, Routine::bishop_lines}, {ROOK, Routine::rook_lines},
                          {QUEEN, Routine::queen_lines}};
    for (const int side : {WHITE, BLACK})
        for (const Kind& kind : kinds) {
            const PieceList& list = position.list_of(side * kind.code);
            for (int i = 0; i < list.count; ++i) {
                const Sums s = activity_of(kind.routine, list.squares[static_cast<std::size_t>(i)], phase);
                EXPECT_GE(s.moves, 0);
                EXPECT_LE(s.moves, 27);
                add(s);
            }
        }
    return total;
}

// Random games from crowded, promoting and fairy positions: every piece of every position
// goes through the routines (the sanitizer build watches every read), and the colour
// mirror of each position gives the negated sums.
TEST_F(ActivityTest, RandomGamePositionsAreMirrorSymmetric) {
    struct Start { Variant variant; const char* text; };
    const Start starts[] = {
        {Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {Variant::orthodox, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {Variant::orthodox, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"},
        {Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/QQQQQQQQ/Q3K3 w - - 0 1"},  // nine queens
        {Variant::orthodox, "4k3/PPP3PP/8/8/8/8/ppp3pp/4K3 w - - 0 1"},
        {Variant::nightrider, nightrider_start_text},
        {Variant::knight_alfil, "r3k2r/pppppppp/8/3n4/8/8/PPPPPPPP/N3K2N w - - 0 1"},
        {Variant::knight_velmora, orthodox_start_text},
        {Variant::knight_ferz, orthodox_start_text},
        {Variant::shatranj, shatranj_start_text},
        {Variant::chancellor, orthodox_start_text},
        {Variant::archbishop, orthodox_start_text},
        {Variant::knightmate, knightmate_start_text},
        {Variant::pawnfreeze, orthodox_start_text},
    };
    generator.every_promotion = 1;
    std::mt19937 rng(4242);
    for (const Start& start : starts) {
        set_up_variant(start.variant);
        std::vector<std::string> texts;
        for (int game = 0; game < 4; ++game) {
            ASSERT_NO_FATAL_FAILURE(load(start.text));
            for (int ply = 0; ply < max_ply; ++ply) {
                texts.emplace_back(position_to_text().view());
                const int count = generate_legal_moves();
                if (count == 0) break;
                ASSERT_TRUE(enter_move(static_cast<int>(rng() % static_cast<unsigned>(count))));
            }
        }
        for (const std::string& text : texts) {
            const int phase = static_cast<int>(rng() % 11);
            ASSERT_NO_FATAL_FAILURE(load(text));
            generate_node_moves();
            const Sums sums = activity_of_all_pieces(phase);
            const std::string mirror = mirrored_text(text);
            ASSERT_NO_FATAL_FAILURE(load(mirror));
            generate_node_moves();
            ASSERT_EQ(activity_of_all_pieces(phase), negated(sums)) << text << " against " << mirror;
        }
        reset_to_orthodox();
    }
}

}  // namespace
