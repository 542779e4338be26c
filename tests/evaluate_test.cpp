#include "eval/evaluate.hpp"

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/king_shelter.hpp"
#include "eval/pawns_rooks.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"

#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Piece values of these tests, the engine's own: pawn 100, knight 290, bishop 310, rook 505,
// queen 1050. A full board holds 8120 besides the kings, so the phase is material / 812.

// Every weight that scales a term off, so that a case sees the term it switches on alone.
void quiet(Settings& s) {
    s.bishop_pair = 0;
    s.king_in_centre = 0;
    s.king_in_corner = 0;
    s.pieces_near_enemy_king = 0;
    s.rooks_placement = 0;
    s.mobility_weight = 0;
    s.centre_weight = 0;
    s.king_safety_weight = 0;
    s.open_random_moves_weight = 0;
    s.pawn_structure_weight = 0;
    s.open_weight = 0;
}

using Tune = void (*)(Settings&);
using Group = std::int32_t EvalBreakdown::*;

class EvaluateTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_search_ = search_state;
        saved_generator_ = generator;
        saved_statistics_ = pawn_statistics;
        reset_settings();
        reset_rules_to_built_in();
        reset_to_orthodox();
        install_piece_values();
        generator = Generator{};
        search_state = SearchState{};
        search_state.horizon = max_ply;  // every ply of these tests lies inside the full-width zone
        eval_state = EvalState{};
        eval_acc = EvalAccumulators{};
        pawn_statistics = PawnStatistics{};
        pawn_marks = PawnMarks{};
    }
    void TearDown() override {
        reset_settings();
        reset_rules_to_built_in();
        reset_to_orthodox();
        search_state = saved_search_;
        generator = saved_generator_;
        pawn_statistics = saved_statistics_;
        eval_state = EvalState{};
        eval_acc = EvalAccumulators{};
    }

    static void load(std::string_view text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

    // The evaluation of the current position at a new node, with both attack summaries
    // describing it, as at a leaf of the search.
    static std::int32_t score_here() {
        search_state.nodes += 1;
        generator.filter_moves = 0;
        generate_node_moves();
        return evaluate();
    }
    static std::int32_t score_of(std::string_view text) {
        load(text);
        return score_here();
    }

    // Plays coordinate moves from the current position, as the search enters them.
    static void play(std::string_view moves) {
        std::istringstream words{std::string(moves)};
        std::string word;
        while (words >> word) {
            const int count = generate_legal_moves();
            const int ply = position.ply;
            int index = -1;
            for (int i = 0; i < count; ++i)
                if (move_text(move_lists.move_from[ply][i], move_lists.move_to[ply][i], position.side_to_move).view() == word)
                    index = i;
            ASSERT_GE(index, 0) << word << " is not legal here";
            ASSERT_TRUE(enter_move(index)) << word;
        }
    }

    struct TermCase {
        const char* text;
        Tune tune;         // weights switched on over the quiet ones; nullptr for none
        Group group;
        std::int32_t expected;
    };
    void expect_terms(const std::vector<TermCase>& cases) {
        for (const TermCase& c : cases) {
            SCOPED_TRACE(c.text);
            reset_settings();
            quiet(settings);
            if (c.tune != nullptr) c.tune(settings);
            score_of(c.text);
            const EvalBreakdown b = evaluation_breakdown();
            EXPECT_TRUE(b.full);
            EXPECT_EQ(b.*c.group, c.expected);
        }
    }

private:
    SearchState saved_search_;
    Generator saved_generator_;
    PawnStatistics saved_statistics_;
};

TEST(EvaluateMirror, HelperFlipsRanksColoursSideAndRights) {
    EXPECT_EQ(mirrored_text("r3k2r/pp6/8/3Pp3/8/8/8/R3K3 w Qk e6 0 3"), "r3k3/8/8/8/3pP3/8/PP6/R3K2R b Kq e3 0 3");
}

TEST_F(EvaluateTest, PhaseCountsTheMaterialBesidesTheKings) {
    struct Case { const char* text; int phase; };
    const Case cases[] = {
        {orthodox_start_text, 10},                          // 8120 / 812
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 1},  // 1600 / 812
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},               // bare kings
        {"4k3/8/8/8/8/8/QQ6/QQQQKQQQ w - - 0 1", 10},        // nine queens, 9450 / 812 = 11, capped
        {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9},  // a knight off: 7830 / 812
        {"r1bqkb1r/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1", 8},  // four knights off: 6960 / 812
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        score_of(c.text);
        EXPECT_EQ(eval_state.phase, c.phase);
    }
}

TEST_F(EvaluateTest, MaterialOnlyGate) {
    // Rook against a bare king with the quiet weights: 505, the pawnless defender's +125 and
    // the exchange bonus 50 * (10 - 0) / 10 = 50; the full evaluation gives 680.
    const char* rook_up = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    quiet(settings);
    EXPECT_EQ(score_of(rook_up), 680);
    EXPECT_TRUE(evaluation_breakdown().full);

    settings.full_evaluation = 0;
    EXPECT_EQ(score_of(rook_up), 505);
    EXPECT_FALSE(evaluation_breakdown().full);
    EXPECT_EQ(evaluation_breakdown().score, 505);
    settings.full_evaluation = 1;

    // A line the search marked material-only, unless the experiment switch 23 ignores the mark.
    search_state.material_only[0] = 1;
    EXPECT_EQ(score_of(rook_up), 505);
    settings.bishop_pair = 23;
    EXPECT_EQ(score_of(rook_up), 680);  // no bishops, so the weight 23 adds nothing
    settings.bishop_pair = 0;
    search_state.material_only[0] = 0;

    // Beyond horizon + selective_depth (1 + 3) only material counts, unless switch 24 is set.
    search_state.horizon = 1;
    load(rook_up);
    play("e1d1 e8d8 d1c1 d8c8");
    EXPECT_EQ(score_here(), 680);  // ply 4
    play("c1b1");
    EXPECT_EQ(score_here(), 505);  // ply 5
    settings.bishop_pair = 24;
    EXPECT_EQ(score_here(), 680);
}

TEST_F(EvaluateTest, FullEvaluationZeroGivesExactlyTheMaterial) {
    settings.full_evaluation = 0;
    const char* texts[] = {
        orthodox_start_text,
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        load(text);
        EXPECT_EQ(score_here(), position.material_white[0] - position.material_black[0]);
    }
}

TEST_F(EvaluateTest, InsufficientMaterialFlags) {
    struct Case { const char* text; int white_cannot_win; int black_cannot_win; };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K1n1 w - - 0 1", 1, 1},   // bare king v king and knight: neither side can mate
        {"4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", 1, 1},   // both bishops on light squares (d1, f1)
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 1},  // bishops on both colours mate
        {"4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", 0, 1},  // bishop and knight mate
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", 0, 1},  // two knights: only deeper in the line than ply 3
        {"4k3/8/8/8/8/8/8/1NN1KN2 w - - 0 1", 0, 1}, // three knights mate
        {"4k3/8/8/8/8/8/P7/3NK3 w - - 0 1", 0, 1},   // a pawn can still queen
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 1, 0},   // Black's pawn can queen
        {"4k3/8/8/8/8/8/8/R3K1n1 w - - 0 1", 0, 1},  // a rook mates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        score_of(c.text);
        EXPECT_EQ(eval_state.white_cannot_win, c.white_cannot_win);
        EXPECT_EQ(eval_state.black_cannot_win, c.black_cannot_win);
    }

    // The fairy pieces are not what the theory knows: no flags there.
    set_up_variant(Variant::knight_ferz);
    score_of("4k3/8/8/8/8/8/8/4K1n1 w - - 0 1");
    EXPECT_EQ(eval_state.white_cannot_win, 0);
    EXPECT_EQ(eval_state.black_cannot_win, 0);
}

TEST_F(EvaluateTest, TwoKnightsCannotWinOnlyBeyondPlyThree) {
    // Two knights against a bare king, quiet weights: 580 + 125 (pawnless defender)
    // + 58 * 10 / 10 (exchange) = 763 until the flag clamps it to the draw score.
    quiet(settings);
    search_state.draw_score = 7;
    load("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
    play("e1e2 e8e7 e2e1");
    EXPECT_EQ(score_here(), 763);
    EXPECT_EQ(eval_state.white_cannot_win, 0);
    play("e7e8");
    EXPECT_EQ(score_here(), 7);
    EXPECT_EQ(eval_state.white_cannot_win, 1);
}

TEST_F(EvaluateTest, DrawClampsMoveTheScoreToTheDrawScore) {
    struct Case { const char* text; std::int32_t draw; std::int32_t expected; std::int32_t clamp; };
    const Case cases[] = {
        // King and knight against a bare king, both flags: raw -290 - 125 (pawnless defender)
        // - 29 (exchange) = -444 is raised to the draw score...
        {"4k3/8/8/8/8/8/8/4K1n1 w - - 0 1", 7, 7, 451},
        // ...and the colours swapped, +444 is lowered to it.
        {"4k1N1/8/8/8/8/8/8/4K3 w - - 0 1", 7, 7, -437},
        {"4k1N1/8/8/8/8/8/8/4K3 w - - 0 1", -20, -20, -464},
        // Only White is flagged; its score below the draw stays: -100 - 70 (pawn ending).
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 7, -170, 0},
        // Only Black is flagged; White's bishops on both colours keep 620 + 125 + 62.
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 7, 807, 0},
        // Two light bishops: both flagged, 807 comes down to the draw.
        {"4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", 0, 0, -807},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_settings();
        quiet(settings);
        search_state.draw_score = c.draw;
        EXPECT_EQ(score_of(c.text), c.expected);
        EXPECT_EQ(evaluation_breakdown().draw_clamp, c.clamp);
    }
    // The clamp also holds in a material-only line.
    settings.full_evaluation = 0;
    search_state.draw_score = 7;
    EXPECT_EQ(score_of("4k3/8/8/8/8/8/8/4K1n1 w - - 0 1"), 7);
}

TEST_F(EvaluateTest, BishopPairs) {
    const Tune pair_20 = [](Settings& s) { s.bishop_pair = 20; };
    expect_terms({
        // White's pair with all sixteen pawns: 20 * (13 - |10 - 16|) / 13 = 140 / 13 = 10.
        {"4kb2/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", pair_20, &EvalBreakdown::bishop_pair, 10},
        // Black's pair with ten pawns is worth the full 20.
        {"2b1kb2/ppppp3/8/8/8/8/PPPPP3/4K3 w - - 0 1", pair_20, &EvalBreakdown::bishop_pair, -20},
        // Both pairs cancel.
        {"2b1kb2/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", pair_20, &EvalBreakdown::bishop_pair, 0},
        // No pawns: 20 * 3 / 13 = 4.
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", pair_20, &EvalBreakdown::bishop_pair, 4},
    });
}

TEST_F(EvaluateTest, PiecesNearTheEnemyKing) {
    const Tune near_14 = [](Settings& s) { s.pieces_near_enemy_king = 14; };
    const Tune nightrider = [](Settings& s) { s.pieces_near_enemy_king = 14; s.variant_nightrider = 1; };
    expect_terms({
        // Queen d6, three king steps (one file, two ranks) from e8: 24 - 9 = 15; 14 * 15 / 16 = 13.
        {"4k3/8/3Q4/8/8/8/8/4K3 w - - 0 1", near_14, &EvalBreakdown::near_king, 13},
        // Knight e5, three steps from e8: 32 - 12 = 20; 280 / 16 = 17.
        {"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", near_14, &EvalBreakdown::near_king, 17},
        // A nightrider is not counted.
        {"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", nightrider, &EvalBreakdown::near_king, 0},
        // Far pieces count against: rook a1 is 11 steps from e8 (16 - 22 = -6), bishop c1 9
        // steps (8 - 9 = -1); Black's queen d2 is 2 steps from e1 (-(24 - 6) = -18).
        // 14 * -25 / 16 = -21.
        {"4k3/8/8/8/8/8/3q4/R1B1K3 w - - 0 1", near_14, &EvalBreakdown::near_king, -21},
        // Three knights three steps away: only the first two count, 14 * 40 / 16 = 35.
        {"1N2k2N/8/8/4N3/8/8/8/4K3 w - - 0 1", near_14, &EvalBreakdown::near_king, 35},
    });
}

TEST_F(EvaluateTest, ExposureOfLooseAndAttackedPieces) {
    // The pieces below have free squares and no enemy piece on their lines, so only their
    // exposure makes up the pin-and-cover term: weight 14 / 32, damped beyond +-10.
    const Tune near_14 = [](Settings& s) { s.pieces_near_enemy_king = 14; };
    expect_terms({
        // A loose knight nobody attacks: -9; -126 / 32 = -3.
        {"4k3/8/8/8/4N3/8/8/K7 w - - 0 1", near_14, &EvalBreakdown::pin_cover, -3},
        // A loose rook attacked by a pawn: -(505 / 15) - 9 = -42; -588 / 32 = -18, damped to
        // (-18 + 10) / 2 - 10 = -14.
        {"4k3/8/8/4p3/3R4/8/8/K7 w - - 0 1", near_14, &EvalBreakdown::pin_cover, -14},
        // Black's bishop c5, guarded by b6 and attacked by the cheaper d4 pawn:
        // (310 - 100) / 15 + 6 = 20 for White; 280 / 32 = 8.
        {"4k3/8/1p6/2b5/3P4/8/8/4K3 w - - 0 1", near_14, &EvalBreakdown::pin_cover, 8},
        // Knight c3 guarded by b2 and attacked only by the dearer rook: -6; the loose rook c8
        // that nothing attacks: +9 for White. 3 * 14 / 32 = 1.
        {"2r1k3/8/8/8/8/2N5/1P6/4K3 w - - 0 1", near_14, &EvalBreakdown::pin_cover, 1},
        // A guarded, unattacked knight costs nothing.
        {"4k3/8/8/8/4N3/3P4/8/K7 w - - 0 1", near_14, &EvalBreakdown::pin_cover, 0},
    });
}

TEST_F(EvaluateTest, PieceAgainstPawnsEarlyQueen) {
    expect_terms({
        // Knight against three pawns: w = -10 + 3 * 100 = 290 > 250, so 8 * 290 * 3 / 200 = 34.
        {"4k3/5ppp/8/8/8/8/8/3NK3 w - - 0 1", nullptr, &EvalBreakdown::imbalance, 34},
        {"3nk3/8/8/8/8/8/5PPP/4K3 w - - 0 1", nullptr, &EvalBreakdown::imbalance, -34},
        // Rook against two pawns: w = 305 + 200 = 505, held at 400: 8 * 400 * 2 / 200 = 32.
        {"4k3/6pp/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalBreakdown::imbalance, 32},
        // Bishop against a pawn: w = 310, 8 * 310 / 200 = 12.
        {"4k3/7p/8/8/8/8/8/2B1K3 w - - 0 1", nullptr, &EvalBreakdown::imbalance, 12},
        // Extra pawns alone are no imbalance.
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", nullptr, &EvalBreakdown::imbalance, 0},

        // Phase 10: Black's queen at home, (9 - 8) * 10 / 3 = 3; White's out on d5, -5 * 10 / 3 = -16.
        {"rnbqkbnr/pppppppp/8/3Q4/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", nullptr, &EvalBreakdown::queen_early, -13},
        // Two rooks off, phase 7110 / 812 = 8: Black's queen d4, 5 * 8 / 3 = 13; White's at
        // home, -8 / 3 = -2.
        {"rnb1kbn1/pppppppp/8/8/3q4/8/PPPPPPPP/1NBQKBNR w Kq - 0 1", nullptr, &EvalBreakdown::queen_early, 11},
        // Two bishops off as well, phase 7: no term.
        {"rn2kbn1/pppppppp/8/8/3q4/8/PPPPPPPP/1N1QKBNR w Kq - 0 1", nullptr, &EvalBreakdown::queen_early, 0},
    });
}

TEST_F(EvaluateTest, KingPlacementAndMatingDrive) {
    const Tune centre = [](Settings& s) { s.king_in_centre = 350; };
    const Tune corner = [](Settings& s) { s.king_in_corner = 1; };
    expect_terms({
        // Phase 10, H = 7 - 10 = -3, so the centre costs: 350 * 3 * -3 / 100 = -31 per
        // coordinate 3 away. Kings on e1 and e8 cancel.
        {orthodox_start_text, centre, &EvalBreakdown::king_and_endings, 0},
        // White castled to g1: the g-file is 2 from the centre, +21, the rank +31; e8 -31.
        {"rnbqkbnr/pppppppp/8/1B6/8/5N2/PPPPPPPP/RNBQ1RK1 w kq - 0 1", centre, &EvalBreakdown::king_and_endings, 21},
        // On h1 the king is in the corner behind its pawns: 31 + 31 - 6 - 31 = 25.
        {"rnbqkbnr/pppppppp/8/1B6/8/5N2/PPPPPPPP/RNBQ1R1K w kq - 0 1", centre, &EvalBreakdown::king_and_endings, 25},
        // Queens and rooks, phase 3110 / 812 = 3: H = 3, the centre is sought. White's king
        // on e4 is central; Black's a8 gives 350 * 3 * 3 / 100 = 31 twice to White.
        {"k2qr3/8/8/8/4K3/8/8/3QR3 w - - 0 1", centre, &EvalBreakdown::king_and_endings, 62},
        // Phase 0 with pawns, quiet pawn weight: White's king on a3 stands on a pawn file
        // (+8); Black's on h6 by the h- and g-pawns (-8 - 4). The pawn ending gives -70 for
        // Black's extra pawn: -4 - 70.
        {"8/6pp/7k/8/8/K7/P7/8 w - - 0 1", centre, &EvalBreakdown::king_and_endings, -74},
        // Kings on one file: only the pawn ending counts.
        {"8/6pp/8/7k/8/8/P7/7K w - - 0 1", centre, &EvalBreakdown::king_and_endings, -70},

        // White a rook up: 3 * (8 * 8 + 8 * 8) - 4 * (3 + 7) = 344 for the king on h8, and 125
        // for the pawnless defender.
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", corner, &EvalBreakdown::king_and_endings, 469},
        // Black a rook up, White's king on a1: 4 * (4 + 7) - 3 * (1 + 1) = 38, and -125.
        {"r3k3/8/8/8/8/8/8/K7 w - - 0 1", corner, &EvalBreakdown::king_and_endings, -87},
        // Black a rook up, White's king on h8's corner square is what Black aims for:
        // 4 * (|8 - 5| + |8 - 1|) - 3 * (64 + 64) = -344, and -125.
        {"7K/8/8/8/8/8/8/r3k3 w - - 0 1", corner, &EvalBreakdown::king_and_endings, -469},
        // So the mirror of the first case is not its negation: White's king on h1 is far from
        // h8, 4 * (3 + 7) - 3 * (64 + 1) = -155, and -125.
        {"r3k3/8/8/8/8/8/8/7K b - - 0 1", corner, &EvalBreakdown::king_and_endings, -280},
    });
}

TEST_F(EvaluateTest, EndgameKnowledge) {
    expect_terms({
        // Rook against a bare king: the pawnless defender's +125.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 125},
        // The defender still has a pawn to play with.
        {"4k3/7p/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 0},

        // Opposite bishops (c2 light, e7 dark) with pawns only: 100 is halved to 50...
        {"4k3/p3b3/8/8/8/8/PPB5/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -50},
        // ...300 loses 80 to 220 (e2 light)...
        {"4k3/p3b3/8/8/8/8/PPPPB3/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -80},
        // ...and -300 becomes -220.
        {"4k3/ppppb3/8/8/8/8/P3B3/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 80},
        // With knights on the board 100 loses 40.
        {"4k1n1/p3b3/8/8/8/8/PPB5/4K1N1 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -40},
        // Bishops on one colour (c2 and f7 are light): no change.
        {"4k3/p4b2/8/8/8/8/PPB5/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 0},
        // One rook each and a single pawn: 100 loses 50.
        {"r3k3/8/8/8/8/8/P7/R3K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -50},

        // Bishop and knight against a bare king: -150, and +125 for the pawnless defender.
        {"4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -25},
        {"2b1kn2/8/8/8/8/8/8/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 25},
        // Two bishops against a knight (lead 330): -150 + 125.
        {"4kn2/8/8/8/8/8/8/2B1KB2 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -25},
        // Rook against a bishop (lead 195, no defender bonus): -120.
        {"1b2k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -120},
        // Rook and knight against a rook (lead 290): -250 + 125.
        {"r3k3/8/8/8/8/8/8/R3KN2 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -125},
        // Queen against a rook and two pawns: -150.
        {"3rk3/3pp3/8/8/8/8/8/3QK3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -150},
        // Queen against rook and bishop (lead 235): -120.
        {"2brk3/8/8/8/8/8/8/3QK3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, -120},

        // Pawn endings: five pawns against four, +70; equal numbers, nothing.
        {"4k3/pppp4/8/8/8/8/PPPPP3/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 70},
        {"4k3/pppp4/8/8/8/8/PPPPP3/4K3 w - - 0 1", nullptr, &EvalBreakdown::score, 170},
        {"4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", nullptr, &EvalBreakdown::king_and_endings, 0},

        // The opposite bishops' 300 -> 220, then the exchange bonus 30 * (10 - 1) / 10 = 27.
        {"4k3/p3b3/8/8/8/8/PPPPB3/4K3 w - - 0 1", nullptr, &EvalBreakdown::score, 247},
        {"4k3/ppppb3/8/8/8/8/P3B3/4K3 w - - 0 1", nullptr, &EvalBreakdown::score, -247},
    });
}

TEST_F(EvaluateTest, PawnlessTablesAreOrthodoxOnly) {
    // In a fairy game (here the knight also steps as a ferz, worth 500) bishop and knight lose
    // nothing and are not flagged: 810, the pawnless defender's 125 and the exchange bonus
    // 81 * (10 - 0) / 10 = 81.
    set_up_variant(Variant::knight_ferz);
    quiet(settings);
    EXPECT_EQ(score_of("4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1"), 810 + 125 + 81);
}

TEST_F(EvaluateTest, ExchangeBonus) {
    expect_terms({
        // A rook up with nothing else, phase 0: 50 * 10 / 10 = 50.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, &EvalBreakdown::exchange, 50},
        // A knight up on a full board, phase 9: 29 * 1 / 10 = 2.
        {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, &EvalBreakdown::exchange, 2},
        // Black a bishop for a pawn up, phase 0: -21 * 10 / 10 = -21.
        {"4k3/1b6/8/8/8/8/P7/4K3 w - - 0 1", nullptr, &EvalBreakdown::exchange, -21},
        // A pawn up is not enough.
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", nullptr, &EvalBreakdown::exchange, 0},
    });
}

TEST_F(EvaluateTest, OpeningTermAndNoise) {
    quiet(settings);
    settings.open_weight = 3;
    settings.open_random_moves_weight = 8;
    search_state.opening_noise = 5;
    const char* text = "rnbqkbnr/pppp1ppp/8/4p3/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 1";

    search_state.home_rank_count = 8;
    load(text);
    score_here();
    const std::int32_t development = opening_development();
    EvalBreakdown b = evaluation_breakdown();
    EXPECT_EQ(b.opening, development);
    EXPECT_EQ(b.noise, 5);
    settings.magic_number = 102;  // material and the development term alone
    EXPECT_EQ(score_here(), 0 + development);
    settings.magic_number = 101;  // material and the noise
    EXPECT_EQ(score_here(), 5);
    settings.magic_number = 1;

    settings.open_random_moves_weight = 0;  // the noise is drawn, but not used
    score_here();
    EXPECT_EQ(evaluation_breakdown().noise, 0);

    search_state.home_rank_count = 2;  // Black's pieces have left home: no opening term
    settings.open_random_moves_weight = 8;
    score_here();
    b = evaluation_breakdown();
    EXPECT_EQ(b.opening, 0);
    EXPECT_EQ(b.noise, 0);
}

TEST_F(EvaluateTest, ShelterHalves) {
    // Phase 2 or less: no shelter term, the halves stand at +-80 for the attack synergy.
    score_of("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
    EXPECT_EQ(eval_state.white_shelter, 80);
    EXPECT_EQ(eval_state.black_shelter, -80);
    EXPECT_EQ(evaluation_breakdown().king_safety, 0);

    // Shatranj has no shelter; the halves must not keep the ending's +-80.
    set_up_variant(Variant::shatranj);
    score_of(shatranj_start_text);
    EXPECT_GT(eval_state.phase, 2);
    EXPECT_EQ(eval_state.white_shelter, 0);
    EXPECT_EQ(eval_state.black_shelter, 0);
    EXPECT_EQ(evaluation_breakdown().king_safety, 0);
}

TEST_F(EvaluateTest, PawnFilesAreCountedOnEveryCall) {
    const auto expect_files = [](const std::array<std::int8_t, 10>& white, const std::array<std::int8_t, 10>& black) {
        EXPECT_EQ(eval_acc.pawn_files_white, white);
        EXPECT_EQ(eval_acc.pawn_files_black, black);
    };
    const char* many = "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1";
    const char* few = "8/6pp/7k/8/8/K7/P7/8 w - - 0 1";
    score_of(many);
    expect_files({0, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0});

    // Without the pawn term...
    settings.pawn_structure_weight = 0;
    score_of(few);
    expect_files({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    EXPECT_EQ(pawn_statistics.pawn_evaluations, 1);  // the first call's only

    // ...and when the experiment's lazy skip drops it: White to move, the score far above the bound.
    settings.pawn_structure_weight = 12;
    settings.magic_number = 4;
    search_state.ply_score[0] = -10000;
    score_of(many);
    score_of(few);
    expect_files({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    EXPECT_EQ(pawn_statistics.pawn_evaluations, 1);
    // A bound the score does not clear: the pass runs.
    search_state.ply_score[0] = 10000;
    score_of(few);
    EXPECT_EQ(pawn_statistics.pawn_evaluations, 2);
    // Black to move: skipped when the score is far below the bound.
    search_state.ply_score[0] = 10000;
    score_of("8/6pp/7k/8/8/K7/P7/8 b - - 0 1");
    EXPECT_EQ(pawn_statistics.pawn_evaluations, 2);
}

TEST_F(EvaluateTest, PawnPassOnItsOwn) {
    score_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(eval_state.phase, 0);
    // The think driver runs the pass on a new root before any evaluation of it; the pawn
    // evaluators must see that position's phase, not the last one evaluated.
    load(orthodox_start_text);
    generate_node_moves();
    const double evaluations = pawn_statistics.pawn_evaluations;
    pawn_pass();
    EXPECT_EQ(eval_state.phase, 10);
    EXPECT_EQ(eval_acc.pawn_files_white, (std::array<std::int8_t, 10>{0, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(eval_acc.passed_pawn_base, 80);  // Black's queen is on the board
    EXPECT_EQ(pawn_statistics.pawn_evaluations, evaluations + 1);
}

TEST_F(EvaluateTest, DebugSelectors) {
    // Knight and pawn against three pawns, quiet but for the king placement. mat = 90; the
    // knight against pawns gives w = 90 + 2 * 100 = 290, 8 * 290 * 3 / 200 = 34; in the
    // ending White's king on e1 stands next to the f-pawns' file (+4), Black's on d8 has no
    // pawns near. Score 90 + 34 + 4 = 128.
    quiet(settings);
    settings.king_in_centre = 350;
    const char* text = "3k4/5ppp/8/8/8/8/P7/3NK3 w - - 0 1";
    struct Case { int magic; std::int32_t expected; };
    const Case cases[] = {
        {1, 128}, {99, 128}, {114, 128},
        {100, 0},    // the mobility group
        {101, 90},   // material and noise
        {102, 90},   // material and opening
        {103, 90}, {104, 90}, {105, 90}, {106, 90}, {107, 90}, {108, 90},
        {109, 124},  // + piece against pawns
        {110, 90},   // + early queen
        {111, 90},   // + pawns
        {112, 94},   // + king and endings
        {113, 90},   // + pin and cover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        settings.magic_number = c.magic;
        EXPECT_EQ(score_of(text), c.expected);
        EXPECT_EQ(eval_state.last_score, c.expected);
    }
    // After a material-only call the selectors read the last full evaluation's groups:
    // the new material 505 and the knight's old 34.
    settings.magic_number = 109;
    settings.full_evaluation = 0;
    EXPECT_EQ(score_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 505 + 34);
}

TEST_F(EvaluateTest, NodeStampCache) {
    quiet(settings);
    search_state.nodes = 41;
    load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    generate_node_moves();
    EXPECT_EQ(evaluate(), 680);
    EXPECT_EQ(eval_state.repeat_count, 0);

    // The same node count again: counted, and under switch 9 the last score comes back.
    load("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    generate_node_moves();
    settings.magic_number = 9;
    EXPECT_EQ(evaluate(), 680);
    EXPECT_EQ(eval_state.repeat_count, 1);
    settings.magic_number = 1;
    EXPECT_EQ(evaluate(), 170);  // a pawn up in a pawn ending: 100 + 70
    EXPECT_EQ(eval_state.repeat_count, 2);
    settings.magic_number = 9;
    search_state.nodes = 42;
    EXPECT_EQ(evaluate(), 170);
    EXPECT_EQ(eval_state.repeat_count, 2);
}

TEST_F(EvaluateTest, BreakdownAddsUpToTheScore) {
    const char* texts[] = {
        orthodox_start_text,
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 6 5",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "4k3/p3b3/8/8/8/8/PPPPB3/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K1n1 w - - 0 1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        search_state.draw_score = 3;
        const std::int32_t score = score_of(text);
        const EvalBreakdown b = evaluation_breakdown();
        EXPECT_EQ(b.score, score);
        EXPECT_EQ(b.material + b.opening + b.noise + b.king_safety + b.bishop_pair + b.near_king + b.pin_cover +
                      b.mobility + b.placement + b.pawns + b.rooks + b.imbalance + b.queen_early +
                      b.king_and_endings + b.exchange + b.draw_clamp,
                  score);
        EXPECT_EQ(b.rooks, eval_state.rook_term);
    }
}

// Every variant's pieces, and promoted pieces beyond the usual two, along a line of play:
// the evaluation stays inside the board and the lists (the sanitizer build checks) and
// gives no score in the mate range.
TEST_F(EvaluateTest, VariantsAndPromotedPiecesAlongALine) {
    // Returns the plies played.
    const auto walk = [](const char* text) {
        load(text);
        int ply = 0;
        for (; ply < 24; ++ply) {
            const std::int32_t score = score_here();
            EXPECT_LT(std::abs(score), 29900) << text << " at ply " << ply;
            const int count = generate_legal_moves();
            if (count == 0) break;
            if (!enter_move((ply * 7) % count)) break;  // a spread of moves, the same every run
        }
        return ply;
    };
    for (int v = static_cast<int>(Variant::orthodox); v <= static_cast<int>(Variant::pawnfreeze); ++v) {
        const auto variant = static_cast<Variant>(v);
        SCOPED_TRACE(std::string(variant_name(variant)));
        reset_to_orthodox();
        set_up_variant(variant);
        EXPECT_GE(walk(variant_start_text(variant)), 8);  // a short game may end in mate
    }
    reset_to_orthodox();
    walk("qqqqkqqq/qq6/8/8/8/8/QQ6/QQQQKQQQ w - - 0 1");
    walk("r3k2r/rrnnbb2/8/8/8/8/RRNNBB2/R3K2R w - - 0 1");
}

// The score is a function of the position: whatever was evaluated before, and whatever
// the pawn-structure settings, a position scores the same.
TEST_F(EvaluateTest, ScoreDoesNotDependOnThePreviousPosition) {
    const char* texts[] = {
        orthodox_start_text,
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 6 5",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/6pp/7k/8/8/K7/P7/8 w - - 0 1",
        "4k3/p3b3/8/8/8/8/PPPPB3/4K3 w - - 0 1",
        "r3k3/1p6/8/8/3P4/8/8/R3K3 b - - 0 1",
        "4k3/8/8/8/8/8/8/4K1n1 w - - 0 1",
    };
    const Tune variants[] = {
        [](Settings&) {},
        [](Settings& s) { s.pawn_structure_weight = 0; },
        [](Settings& s) { s.magic_number = 4; },  // with a bound that always skips the pawn term
    };
    for (const Tune tune : variants) {
        reset_settings();
        tune(settings);
        std::vector<std::int32_t> fresh;
        for (const char* text : texts) {
            eval_state = EvalState{};
            eval_acc = EvalAccumulators{};
            pawn_marks = PawnMarks{};
            load(text);
            search_state.ply_score[0] = position.side_to_move == WHITE ? -100000 : 100000;
            pawn_statistics.pawn_limit = 50000;
            fresh.push_back(score_here());
        }
        for (std::size_t before = 0; before < std::size(texts); ++before) {
            for (std::size_t i = 0; i < std::size(texts); ++i) {
                SCOPED_TRACE(std::string(texts[before]) + " then " + texts[i]);
                score_of(texts[before]);
                load(texts[i]);
                search_state.ply_score[0] = position.side_to_move == WHITE ? -100000 : 100000;
                pawn_statistics.pawn_limit = 50000;
                EXPECT_EQ(score_here(), fresh[i]);
            }
        }
    }
}

TEST_F(EvaluateTest, TranspositionsScoreTheSame) {
    search_state.home_rank_count = 8;  // the think driver's count for the game; the same for both lines
    struct Transposition { const char* first; const char* second; };
    const Transposition lines[] = {
        // An Italian game, castling included.
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5", "g1f3 b8c6 e2e4 e7e5 f1c4 f8c5 e1g1 g8f6"},
        // A queen's gambit with captures, which reorder the piece lists.
        {"d2d4 b7b5 e2e3 d7d5 c2c4 d5c4", "e2e3 b7b5 c2c4 d7d5 d2d4 d5c4"},
        // The Scandinavian's queen goes home, knights out in either order.
        {"e2e4 d7d5 e4d5 d8d5 b1c3 d5d8 g1f3 g8f6", "g1f3 g8f6 e2e4 d7d5 e4d5 d8d5 b1c3 d5d8"},
    };
    for (const Transposition& t : lines) {
        SCOPED_TRACE(std::string(t.first) + " / " + t.second);
        load(orthodox_start_text);
        play(t.first);
        const std::int32_t first = score_here();
        const std::string text(position_to_text().view());
        load(orthodox_start_text);
        play(t.second);
        // The same position: board, side, castling rights, en-passant square (the move
        // clocks differ and the evaluation does not read them).
        const auto position_fields = [](const std::string& fen) { return fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1)); };
        EXPECT_EQ(position_fields(std::string(position_to_text().view())), position_fields(text));
        EXPECT_EQ(score_here(), first);
        // The same position set up from its text, at ply 0.
        load(text);
        EXPECT_EQ(score_here(), first);
    }
}

// Mirror symmetry of the whole evaluation: the mirrored position scores the negated value.
// Where the rules themselves treat the colours differently, the test holds them apart:
// - the mating drive of a side a rook ahead uses the raw coordinates, so it drives the
//   defending king toward h8 for either side: off when the material differs by a rook;
// - Black's king shelter counts a piece diagonally ahead of its king on any rank, White's
//   only with the king on its first two ranks: the positions with a shelter term (phase
//   above 2) keep both kings on their first two ranks;
// - Black's rook on a file with an own pawn has two rules of its own: the rook term is off
//   for positions with such a rook of either colour;
// - the home-rank count is the think driver's count of Black's back rank alone, an input
//   held the same for both positions;
// - only the first two knights, bishops and rooks and the first queen of a list are
//   scored, and the mirror lists them in another order: at most two of each, one queen;
// - the draw clamps move the score to the draw score, which stays 0 here.
TEST_F(EvaluateTest, ColourMirrorNegatesTheScore) {
    const char* texts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 6 5",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 b - - 0 8",
        "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 1 4",
        "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 11",
        "2r2rk1/pp1b1ppp/1q2pn2/3p4/1b1P4/2NBPN2/PPQ2PPP/2R2RK1 w - - 4 14",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/5pk1/6p1/8/2B5/6P1/5PK1/8 b - - 0 40",
        "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
        "8/6pp/7k/8/8/K7/P7/8 w - - 0 1",
        "4k3/p3b3/8/8/8/8/PPPPB3/4K3 w - - 0 1",
        "r3k3/8/8/8/8/8/P7/R3K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1",
        "7k/8/8/8/8/8/8/R3K3 w - - 0 1",
        "3rk3/3pp3/8/8/8/8/8/3QK3 w - - 0 1",
        "4k3/8/8/4p3/3R4/8/8/K7 b - - 0 1",
        "4k3/8/1p6/2b5/3P4/8/8/4K3 w - - 0 1",
        "r1b1k2r/ppq2ppp/2n1pn2/2b5/8/2N2N2/PPPBBPPP/R2QK2R w KQkq - 0 9",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "r4rk1/pp3ppp/2n5/3q4/3P4/5N2/PP3PPP/R2Q1R1K b - - 0 15",
    };
    // A rook of either colour on a file that holds a pawn of its own colour.
    const auto rook_behind_own_pawn = [] {
        for (const int colour : {WHITE, BLACK}) {
            const PieceList& rooks = position.list_of(ROOK * colour);
            const PieceList& pawns = position.list_of(PAWN * colour);
            for (int r = 0; r < rooks.count; ++r)
                for (int p = 0; p < pawns.count; ++p)
                    if (position.file_of[rooks.squares[r]] == position.file_of[pawns.squares[p]]) return true;
        }
        return false;
    };
    const auto score_with_exceptions = [&](const std::string& text) {
        load(text);
        reset_settings();
        const std::int32_t mat = position.material_white[0] - position.material_black[0];
        if (std::abs(mat) >= rules.piece_value[ROOK]) settings.king_in_corner = 0;
        if (rook_behind_own_pawn()) settings.rooks_placement = 0;
        const std::int32_t score = score_here();
        if (eval_state.phase > 2) {
            EXPECT_LE(position.rank_of[position.king_square_white], 2) << "shelter differs by colour off the home ranks";
            EXPECT_GE(position.rank_of[position.king_square_black], 7) << "shelter differs by colour off the home ranks";
        }
        for (const int code : {KNIGHT, BISHOP, ROOK})
            EXPECT_LE(position.list_of(code).count + 0, 2) << "only two of a kind are scored";
        EXPECT_LE(position.list_of(QUEEN).count + 0, 1);
        return score;
    };
    for (const int home : {0, 8}) {
        search_state.home_rank_count = home;
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " home " + std::to_string(home));
            const std::int32_t original = score_with_exceptions(text);
            const std::int32_t mirror = score_with_exceptions(mirrored_text(text));
            EXPECT_EQ(mirror, -original);
        }
    }
}

}  // namespace
