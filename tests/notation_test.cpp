#include "board/notation.hpp"
#include "board/position.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

class NotationTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        position_text.read_solution = true;
        ASSERT_EQ(set_position_from_text(orthodox_start_text), nullptr);
    }
    void TearDown() override { reset_rules_to_built_in(); }
};

std::string fen() { return std::string(position_to_text().view()); }

struct RoundTrip { const char* text; const char* written; };

TEST_F(NotationTest, PositionTextsRoundTrip) {
    const RoundTrip cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 37 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 37 1"},
        // Knightmate's letters read as the knight and royal slots.
        {"rmbqubmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQUBMR/w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        // A short rank and a short board are filled with empty squares; no side letter is White.
        {"4k/8/8/8/8/8/8/4K", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/4K3", "4k3/8/4K3/8/8/8/8/8 w - - 0 1"},
        {"8/8/8/8/8/8/8/K6k/w", "8/8/8/8/8/8/8/K6k w - - 0 1"},
        // Digits written as "0" in place are skipped, a trailing carriage return is stripped.
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1\r", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"40k3/8/8/8/8/8/8/4K3/b", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        // Blanks before the board and before the side letter are skipped.
        {"  4k3/8/8/8/8/8/8/4K3   b - -", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        // A clock beyond the fifty-move limit is held at it.
        {"4k3/8/8/8/8/8/8/4K3 w - - 250 90", "4k3/8/8/8/8/8/8/4K3 w - - 100 1"},
    };
    for (const RoundTrip& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        EXPECT_EQ(fen(), c.written) << c.text;
        EXPECT_TRUE(position_is_consistent()) << c.text;
        ASSERT_EQ(set_position_from_text(c.written), nullptr) << c.written;
        EXPECT_EQ(fen(), c.written) << "written back: " << c.written;
    }
}

TEST_F(NotationTest, BadTextsAreRefusedAndThePositionStays) {
    const std::string long_text = "4k3/8/8/8/8/8/8/4K3 w - - 0 1 " + std::string(300, 'x');
    const char* cases[] = {
        "4k3/8/8/8/8/8/8/4K2X w",              // unknown letter
        "4k3/8/8/8/8/8/8/4K29 w",              // 9 is no square count
        "4k3/9/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4K4 w",               // nine squares in a rank
        "4k3/8/8/8/8/8/8/4K3p w",
        "4k3/8/8/8/8/8/8/8/4K3 w",             // nine ranks
        "8/8/8/8/8/8/8/4K3 w",                 // no black king
        "4k3/8/8/8/8/8/8/3KK3 w",              // two white kings
        "4k3/8/8/8/8/8/8/4K2P w",              // pawn on the first rank
        "p3k3/8/8/8/8/8/8/4K3 w",              // pawn on the last rank
        "QQQQQQQQ/QQQk4/8/8/8/8/8/4K3 w",      // eleven queens
        "K7/Qp6/r7/q2qqq2/r7/qq2qqQP/Rqpkq3/8 b - - 0 1",  // ten queens and a pawn that may promote
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",      // no such en-passant square
        "4k3/8/8/8/8/8/8/4K3 w KQ x 0 1",
        "4k3/8/8/8/8/8/8/4K3\x01 w",           // binary byte
        "4k3/8/8/8/8/8/8/4R1K1 w",             // Black, not to move, stands in check
        "4k3/3P4/8/8/8/8/8/6K1 w",             // ... from a pawn
        "4k3/8/8/8/8/8/4r3/4K3 b",             // White, not to move, stands in check
        long_text.c_str(),
        "",
    };
    ASSERT_EQ(set_position_from_text("4k3/3ppp2/8/8/8/8/QQQQQQQQ/QQ2K3 w"), nullptr);  // ten queens, no pawn
    ASSERT_EQ(set_position_from_text("4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w"), nullptr);  // eight pawns, two queens
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/8/8/4R1K1 b"), nullptr);  // the side to move may be in check
    ASSERT_EQ(set_position_from_text("r3k2r/8/8/8/8/8/8/R3K2R b Kq - 5 1"), nullptr);
    const Position before = position;
    const std::string before_text = position_text.saved_text.data();
    for (const char* text : cases) {
        EXPECT_NE(set_position_from_text(text), nullptr) << text;
        EXPECT_TRUE(position == before) << text;
        EXPECT_EQ(position_text.saved_text.data(), before_text) << text;
    }
}

struct CastlingCase { const char* text; const char* rights; };

TEST_F(NotationTest, CastlingRightsAreSetAfreshAtEveryLoad) {
    const CastlingCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R/w", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/S3K2R/w", "Kkq"},                   // S: a rook that may not castle
        {"s3k2s/8/8/8/8/8/8/R3K2S/w", "Q"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "Kq"},           // the FEN field withholds rights
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "-"},
        {"r3k3/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "q"},           // the field cannot grant what placement denies
        {"8/8/8/8/8/8/8/K6k/w", "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R/w", "KQkq"},                  // rights lost before come back
    };
    for (const CastlingCase& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        std::string rights = fen();
        rights = rights.substr(rights.find(' ') + 3);
        rights = rights.substr(0, rights.find(' '));
        EXPECT_EQ(rights, c.rights) << c.text;
    }
}

TEST_F(NotationTest, VariantsWithoutCastlingGrantNoRights) {
    for (std::uint8_t code : {1, 12, 14}) {
        rules.variant_code = code;
        ASSERT_EQ(set_position_from_text("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), nullptr);
        const PlyState& state = position.ply_state(0);
        EXPECT_EQ(state.castle_white_short + state.castle_white_long + state.castle_black_short +
                      state.castle_black_long, 0) << int(code);
    }
}

TEST_F(NotationTest, EnPassantSquareNeedsThePawnThatPassedIt) {
    ASSERT_EQ(set_position_from_text("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), nullptr);
    EXPECT_EQ(position.ply_state(0).ep_square, 74);
    ASSERT_EQ(set_position_from_text("4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1"), nullptr);  // no pawn on d5
    EXPECT_EQ(position.ply_state(0).ep_square, 0);
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 4 1"), nullptr);
    EXPECT_EQ(position.ply_state(0).ep_square, 44);  // d3
    EXPECT_EQ(position.ply_state(0).halfmove_clock, 4);
}

struct SolutionCase { const char* text; int from, to; char mark; };

TEST_F(NotationTest, TestPositionsCarryTheirSolution) {
    const SolutionCase cases[] = {
        {"6k1/8/8/8/8/8/6P1/6K1/w g3-g4+!", 47, 57, '!'},
        {"6k1/5N2/8/8/8/8/8/6K1/w Nf7-h6+!", 86, 78, '!'},
        {"6k1/8/8/4p3/8/8/7B/6K1/w Bh2xe5!", 38, 65, '!'},
        {"6k1/8/7Q/8/8/8/8/6K1/w Qh6-c6?", 78, 73, '?'},
        {"6k1/8/8/8/8/8/8/6K1/w", 0, 0, '!'},
        // EPD operations after the FEN fields are not a solution.
        {"6k1/8/8/8/8/8/8/6K1 w - - bm Kg2;", 0, 0, '!'},
    };
    for (const SolutionCase& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        EXPECT_EQ(position_text.solution_from, c.from) << c.text;
        EXPECT_EQ(position_text.solution_to, c.to) << c.text;
        EXPECT_EQ(position_text.solution_mark, c.mark) << c.text;
        EXPECT_STREQ(position_text.saved_text.data(), c.text);
    }
    // In protocol mode the solution fields are left as they were.
    position_text.read_solution = false;
    ASSERT_EQ(set_position_from_text("6k1/8/7Q/8/8/8/8/6K1/w Qh6-c6?"), nullptr);
    EXPECT_EQ(position_text.solution_from, 0);
    EXPECT_EQ(position_text.solution_mark, '!');
}

struct TestPositionCase { const char* text; const char* written; int from, to; };

// The console's test positions use the engine's own forms: short ranks, the side letter
// after a ninth "/", blanks around the solution.
TEST_F(NotationTest, TestPositionFormsLoad) {
    const TestPositionCase cases[] = {
        {"K1k4/8/P1r5/4rR2/5B2/4P1b1/7q/5Q2 w", "K1k5/8/P1r5/4rR2/5B2/4P1b1/7q/5Q2 w - - 0 1", 0, 0},
        {"K2R4/8/k6q/8/8/8/8/8/b Qh6-c6! ", "K2R4/8/k6q/8/8/8/8/8 b - - 0 1", 78, 73},
        {"3nn3/2p2p1k/1p1pp1p1/p2B3p/r2B2N1/4P2N/3PKPP1/6q1/w  Nh3-g5+!",
         "3nn3/2p2p1k/1p1pp1p1/p2B3p/r2B2N1/4P2N/3PKPP1/6q1 w - - 0 1", 48, 67},
        {"1k4rr/1bpnqp2/1pnpp3/6p1/p1PPP3/2P2P2/PKQNBBP1/3R3R b ",
         "1k4rr/1bpnqp2/1pnpp3/6p1/p1PPP3/2P2P2/PKQNBBP1/3R3R b - - 0 1", 0, 0},
    };
    for (const TestPositionCase& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        EXPECT_EQ(fen(), c.written) << c.text;
        EXPECT_EQ(position_text.solution_from, c.from) << c.text;
        EXPECT_EQ(position_text.solution_to, c.to) << c.text;
    }
}

TEST_F(NotationTest, SquareAndMoveText) {
    EXPECT_EQ(square_text(21).view(), "a1");
    EXPECT_EQ(square_text(98).view(), "h8");
    EXPECT_EQ(square_text(20).view(), "??");
    EXPECT_EQ(parse_square('E', '2'), 35);
    EXPECT_EQ(parse_square('i', '2'), std::nullopt);
    EXPECT_EQ(move_text(35, 55, WHITE).view(), "e2e4");
    EXPECT_EQ(move_text(85, 116, WHITE).view(), "e7e8q");
    EXPECT_EQ(move_text(85, 114, WHITE).view(), "e7d8n");   // 9 leads towards the a-file for White
    EXPECT_EQ(move_text(35, 122, BLACK).view(), "e2d1r");   // for Black 11 leads towards the a-file
    EXPECT_EQ(move_text(35, 113, BLACK).view(), "e2f1b");
    rules.variant_code = 12;                                  // shatranj promotes to the ferz alone
    EXPECT_EQ(move_text(85, 119, WHITE).view(), "e7e8q");
}

struct MoveWordCase { const char* word; bool well_formed; int from, to; const char* logged; };

TEST_F(NotationTest, MoveWordsAreDecodedOnlyWhenWellFormed) {
    ASSERT_EQ(set_position_from_text("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    const MoveWordCase cases[] = {
        {"e1e2", true, 25, 35, "e1e2"},
        {"E1E2", true, 25, 35, "E1E2"},
        {"e7e8", true, 85, 116, "e7e8Q"},
        {"e7e8n", true, 85, 119, "e7e8N"},   // the interface's choice of piece is kept
        {"e7e8R", true, 85, 117, "e7e8R"},
        {"e7f8b", true, 85, 123, "e7f8B"},
        {"e7d8q", true, 85, 111, "e7d8Q"},
        {"e7e8k", false, 0, 0, ""},          // no piece to promote to
        {"e2e4q", true, 35, 55, "e2e4q"},    // a letter after a plain move is not read
        {"ping", false, 0, 0, ""},
        {"draw", false, 0, 0, ""},
        {"told", false, 0, 0, ""},
        {"quit", false, 0, 0, ""},
        {"e2e", false, 0, 0, ""},
        {"e2e4e4", false, 0, 0, ""},
        {"e2e9", false, 0, 0, ""},
        {"e7e8+", false, 0, 0, ""},
        {"i2e4", false, 0, 0, ""},
    };
    for (const MoveWordCase& c : cases) {
        const std::optional<MoveInput> input = decode_move_word(c.word);
        ASSERT_EQ(input.has_value(), c.well_formed) << c.word;
        if (!input) continue;
        EXPECT_EQ(input->from, c.from) << c.word;
        EXPECT_EQ(input->to, c.to) << c.word;
        EXPECT_STREQ(input->logged_word.data(), c.logged);
    }
}

}  // namespace
