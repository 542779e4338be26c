// The generator: move counts against published perft values, list order, promotions,
// en passant, castling, royal safety, filter mode and the list capacity.

#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class MovegenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        search_state = SearchState{};
    }
    void TearDown() override { generator = Generator{}; }
    void load(const char* text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

    // The move texts of the current ply's pseudo-legal list, in list order.
    std::vector<std::string> move_texts() {
        std::vector<std::string> texts;
        const int ply = position.ply;
        for (int i = 0; i < move_lists.move_count[ply]; ++i)
            texts.emplace_back(move_text(move_lists.move_from[ply][i], move_lists.move_to[ply][i],
                                         position.side_to_move).view());
        return texts;
    }
    std::vector<std::string> legal_texts() {
        generate_legal_moves();
        return move_texts();
    }
};

// Published counts; the depths keep the suite quick under the sanitizers, the full
// depths run from velmora-perft.
TEST_F(MovegenTest, PerftCountsMatchPublishedValues) {
    struct Case { const char* text; int depth; std::uint64_t nodes; };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},  // the same, mirrored
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -", 1, 218},
        // Promotions, under-promotions into check and stalemate traps.
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},
        // En passant that would expose the king along the rank.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 1, 6},
    };
    generator.every_promotion = 1;
    for (const Case& c : cases) {
        load(c.text);
        EXPECT_EQ(count_legal_paths(c.depth), c.nodes) << c.text;
        EXPECT_TRUE(position_is_consistent()) << c.text;
    }
}

TEST_F(MovegenTest, StartPositionListsPawnsFirstThenKnightsInStepOrder) {
    load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    generate_node_moves();
    const std::vector<std::string> expected = {
        "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
        "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(move_texts(), expected);
}

TEST_F(MovegenTest, UnderPromotionsOnlyWhenTheSearchNeedsThem) {
    load("8/4P3/8/8/8/8/k7/6K1 w - - 0 1");
    const auto push_codes = [&] {
        generate_node_moves();
        std::vector<int> codes;
        for (int i = 0; i < move_lists.move_count[0]; ++i)
            if (move_lists.move_from[0][i] == 85) codes.push_back(move_lists.move_to[0][i]);
        return codes;
    };
    EXPECT_EQ(push_codes(), (std::vector<int>{116, 119}));  // queen and knight
    search_state.stalemates_found = 1;
    EXPECT_EQ(push_codes(), (std::vector<int>{116, 117, 118, 119}));
    search_state.stalemates_found = 0;
    search_state.ply_score[0] = -50;  // the engine, White, stands worse than a draw
    EXPECT_EQ(push_codes(), (std::vector<int>{116, 117, 118, 119}));
    search_state.ply_score[0] = 0;
    generator.every_promotion = 1;
    EXPECT_EQ(push_codes(), (std::vector<int>{116, 117, 118, 119}));
}

TEST_F(MovegenTest, EnPassantCaptureOnTheSquarePassedOver) {
    load("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    generate_legal_moves();
    const int index = [] {
        for (int i = 0; i < move_lists.move_count[0]; ++i)
            if (move_lists.move_from[0][i] == 84 && move_lists.move_to[0][i] == 64) return i;
        return -1;
    }();
    ASSERT_GE(index, 0);
    move_lists.move_index[0] = static_cast<std::int16_t>(index);
    position.ply = 1;
    make_move(0);
    position.side_to_move = WHITE;
    EXPECT_EQ(position.ply_state(1).ep_square, 74);
    const std::vector<std::string> moves = legal_texts();
    EXPECT_NE(std::find(moves.begin(), moves.end(), "e5d6"), moves.end());
}

TEST_F(MovegenTest, CastlingNeedsEveryPassedSquareFree) {
    struct Case { const char* text; bool short_castle; bool long_castle; };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},   // f1 attacked, e1 and g1 not
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked on the long path
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // b1 must be empty, not safe
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", false, true},      // right given up
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},  // pieces in the way
        {"r3k2r/8/8/8/8/8/8/R3K2r w Q - 0 1", false, false},       // in check along the first rank
    };
    for (const Case& c : cases) {
        load(c.text);
        const std::vector<std::string> moves = legal_texts();
        EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1g1") != moves.end(), c.short_castle) << c.text;
        EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1c1") != moves.end(), c.long_castle) << c.text;
    }
}

TEST_F(MovegenTest, RoyalPieceAvoidsAttackedSquaresAndTheCheckingLine) {
    // The rook on a1 checks along the first rank: d1 is on its line, f1 stays attacked
    // behind the king, and the knight on c3 covers e2.
    load("4k3/8/8/8/8/2n5/8/r3K3 w - - 0 1");
    generate_node_moves();
    const std::vector<std::string> moves = move_texts();
    EXPECT_EQ(std::set<std::string>(moves.begin(), moves.end()), (std::set<std::string>{"e1d2", "e1f2"}));
}

TEST_F(MovegenTest, RoyalPieceMayStepAwayFromALeapingChecker) {
    // A knight that also steps like a wazir checks from e4 by its one-square step: e6,
    // straight away from it, is out of its reach, unlike a square behind a rook's check.
    rules.variant_code = 6;
    rules.fairy_rules = 1;
    MoveDescriptor& knight = rules.descriptor[knight_descriptor];
    const int steps[] = {1, 8, 19, 21, 12, -8, -19, -21, -12, -1, 10, 1, -10, 111};
    for (std::size_t i = 0; i < std::size(steps); ++i) knight.bytes[i] = static_cast<std::int8_t>(steps[i]);
    note_new_descriptors();
    load("8/8/8/4k3/4N3/8/8/4K3 b - - 0 1");
    const std::vector<std::string> moves = legal_texts();
    EXPECT_EQ(std::set<std::string>(moves.begin(), moves.end()),
              (std::set<std::string>{"e5e6", "e5d5", "e5f5", "e5e4"}));
}

TEST_F(MovegenTest, SingleCheckEvasionsEndBetweenCheckerAndKing) {
    // The rook on a8 checks the king on e8 along the empty rank: the other pieces may
    // only take it or block on b8, c8 or d8.
    load("R3k3/8/1n6/3b4/6q1/8/8/4K3 b - - 0 1");
    generate_node_moves();
    std::set<std::string> non_royal;
    for (const std::string& m : move_texts())
        if (m.substr(0, 2) != "e8") non_royal.insert(m);
    EXPECT_EQ(non_royal, (std::set<std::string>{"b6a8", "b6c8", "d5a8", "g4c8"}));
}

TEST_F(MovegenTest, FilterModeDropsQuietMovesAndCountsThem) {
    load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    generator.filter_moves = 1;
    generate_node_moves();
    // Ra8 gives check; the nine other rook moves and the five royal steps are quiet.
    EXPECT_EQ(move_texts(), (std::vector<std::string>{"a1a8"}));
    EXPECT_EQ(generator.dropped_quiet_moves, 14u);
}

TEST_F(MovegenTest, PrescoresRateForcingMoves) {
    struct Case { const char* text; const char* move; int score; };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 50},         // rook check along the empty rank
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", 0},          // quiet
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "e1d2", 0},          // the royal piece never scores
        {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5f6", 50},        // knight check
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4f6", 50},        // knight check
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", 50},
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4g5", 0},         // near the king, no leap onto it
        {"4k3/8/5P2/8/8/8/8/4K3 w - - 0 1", "f6f7", 5},         // nearing promotion
        {"4k3/8/8/8/5P2/8/8/4K3 w - - 0 1", "f4f5", 4},         // free passed pawn, little material left
        {"4k3/6p1/8/8/5P2/8/8/4K3 w - - 0 1", "f4f5", 0},       // the g7 pawn guards its path
        {"4k3/8/8/2n1b3/8/3P4/8/4K3 w - - 0 1", "d3d4", 3},     // forks knight and bishop
        {"4k3/8/8/8/3q4/4P3/8/4K3 w - - 0 1", "e3d4", 20},      // takes the queen: the score can rise
    };
    for (const Case& c : cases) {
        load(c.text);
        const std::optional<MoveInput> input = decode_move_word(c.move);
        ASSERT_TRUE(input) << c.move;
        EXPECT_EQ(prescore_move(input->from, input->to), c.score) << c.text << " " << c.move;
    }
}

TEST_F(MovegenTest, ListsHoldMoreMovesThanASignedByteCounts) {
    // The most moves a reachable position is known to have: 218, and more pseudo-legal ones.
    load("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -");
    generate_node_moves();
    const int count = move_lists.move_count[0];
    EXPECT_GE(count, 218);
    EXPECT_LE(count, max_moves);
    std::set<std::pair<int, int>> distinct;
    for (int i = 0; i < count; ++i) distinct.insert({move_lists.move_from[0][i], move_lists.move_to[0][i]});
    EXPECT_EQ(static_cast<int>(distinct.size()), count);
    EXPECT_EQ(generate_legal_moves(), 218);
    EXPECT_EQ(move_lists.move_from[0][218], end_of_moves);
}

}  // namespace
