#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "shell/settings.hpp"

#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Piece values here are the built-in ones: pawn 100, knight 300, bishop 320, rook 500,
// queen 1200, royal piece 6666. Every table is run a second time on the colour-mirrored
// position (ranks reversed, colours swapped), where the same answer must come out.

namespace {

class AttacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_settings();
        position_text.read_solution = false;
    }
    void TearDown() override {
        reset_rules_to_built_in();
        reset_settings();
    }
};

// Square or move text on the mirrored board: every rank digit d becomes 9 - d.
std::string mirrored_word(std::string word) {
    for (char& c : word)
        if (c >= '1' && c <= '8') c = static_cast<char>('9' - (c - '0'));
    return word;
}

int square_of(const std::string& text) { return parse_square(text[0], text[1]).value(); }

void load(const std::string& text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

// Plays a move of the side to move as the search does: generate, make, switch sides.
void play(const std::string& word) {
    const std::optional<MoveInput> input = decode_move_word(word);
    ASSERT_TRUE(input) << word;
    generate_node_moves();
    Position& p = position;
    const int parent = p.ply;
    const int count = move_lists.move_count[parent];
    int index = 0;
    while (index < count && !(move_lists.move_from[parent][index] == input->from &&
                              move_lists.move_to[parent][index] == input->to))
        ++index;
    ASSERT_LT(index, count) << word << " is not among the moves";
    move_lists.move_index[parent] = static_cast<std::int16_t>(index);
    ++p.ply;
    make_move(parent);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
}

struct ExchangeCase {
    const char* text;
    const char* square;
    std::int32_t expected;
};

TEST_F(AttacksTest, ExchangeValues) {
    const ExchangeCase cases[] = {
        // A knight attacked only by a pawn is simply won.
        {"8/7k/8/3n4/4P3/8/7K/8 w", "d5", 300},
        // Nxd5 exd5: the knight buys a pawn, so White does not start.
        {"8/7k/4p3/3p4/5N2/8/7K/8 w", "d5", 0},
        // Nxd5 exd5 still wins the exchange: rook for knight.
        {"8/7k/4p3/3r4/5N2/8/7K/8 w", "d5", 200},
        // exd5 and Black keeps the bishop: Bxd5 would lose it to Rxd5.
        {"8/1b5k/8/3n4/4P3/8/7K/3R4 w", "d5", 300},
        // Nothing on the square, or nothing attacking it, wins nothing.
        {"8/7k/5p2/8/3P4/8/7K/8 w", "e5", 0},
        {"8/7k/8/q7/8/8/7K/8 w", "a5", 0},
        // Rook in front of the queen: Rxe5 Nxe5 Qxe5 nets a knight.
        {"8/k7/2n5/4r3/8/8/4R3/4Q2K w", "e5", 300},
        // Queen in front: Qxe5 Nxe5 loses the queen, so White leaves it.
        {"8/k7/2n5/4r3/8/8/4Q3/4R2K w", "e5", 0},
        // The royal piece takes only where nothing recaptures.
        {"8/k7/5p2/4n3/4K3/8/8/8 w", "e5", 0},
        {"8/k7/8/4n3/4K3/8/8/8 w", "e5", 300},
        // Two squares away down the file the royal piece attacks nothing.
        {"8/k7/8/4n3/8/4K3/8/8 w", "e5", 0},
        // Rxe5 and the black royal piece cannot retake: Qxe5 would follow.
        {"8/8/4k3/4p3/8/8/4R3/4Q2K w", "e5", 100},
        // dxe5 fxe5 Bxe5: the bishop behind the pawn wins the knight.
        {"8/k7/5p2/4n3/3P4/2B5/8/7K w", "e5", 300},
        // With Black's bishop behind its pawn Bxe5 is met by Bxe5: knight for pawn.
        {"8/k5b1/5p2/4n3/3P4/2B5/8/7K w", "e5", 200},
        // A queen behind the pawn x-rays along the diagonal just as a bishop does.
        {"8/k7/5p2/4n3/3P4/2Q5/8/7K w", "e5", 300},
        // A pawn that captures away from the square shields it on the diagonal.
        {"8/k7/8/4n3/3p4/2B5/8/7K w", "e5", 0},
        {"k7/2Q5/3P4/4n3/8/8/8/7K w", "e5", 0},
        // Rxe5 opens the file to the black rook behind it: Rxe5 Rxe5 loses the exchange.
        {"8/k7/8/4p3/8/4R3/K7/4r3 w", "e5", 0},
        // A bishop that opens nothing takes instead and keeps the pawn.
        {"8/k7/8/4p3/8/4R3/KB6/4r3 w", "e5", 100},
        // The queen opens the diagonal to the bishop on b2 as the rook opens the file:
        // either capture loses more than the pawn.
        {"8/k7/8/4p3/8/2Q1R3/Kb6/4r3 w", "e5", 0},
        // Nine queens and seven rooks: Rxa1 Nxa1 Rxa1 Nxa1 Rxa1 nets a pawn's worth.
        {"Q7/Q7/Qp5k/Q7/Q6K/QnQ5/QQn5/rRRRRRRR w", "a1", 100},
    };
    for (const ExchangeCase& c : cases) {
        load(c.text);
        EXPECT_EQ(static_exchange(square_of(c.square)), c.expected) << c.text;
        load(mirrored_text(c.text));
        EXPECT_EQ(static_exchange(square_of(mirrored_word(c.square))), c.expected) << mirrored_text(c.text);
    }
}

TEST_F(AttacksTest, ExchangeFollowsTheActiveKnightSteps) {
    // A knight-slot piece that steps like a king (as in knightmate) attacks from e4.
    load("8/k7/8/4n3/4N3/8/8/7K w");
    EXPECT_EQ(static_exchange(65), 0);
    rules.descriptor[knight_descriptor] = rules.descriptor[royal_descriptor];
    note_new_descriptors();
    EXPECT_EQ(static_exchange(65), 300);
}

TEST_F(AttacksTest, ExchangeOnE5IsTracedWithMagicNumber44) {
    struct TraceCase {
        const char* text;
        std::int32_t pawn_value;
        std::int32_t expected;
        const char* trace;
    };
    const TraceCase cases[] = {
        // Rxe5 uncovers the rook on e1; no other white piece can take, so Rxe5 answers.
        {"8/k7/8/4p3/8/4R3/K7/4r3 w", 100, 0,
         " x=0  x=1  x=2  x=4  x=5  x=6  x=7 "
         "\n w-cap wmin=500 piece=-100 accwmin=0 accbmin=-100 value=-100 \n"
         "\n b-cap bmin=-500 piece=500 accwmin=0 accbmin=-100 value=400 "},
        // A capturer worth 1 is flagged.
        {"8/k7/8/4n3/3P4/8/8/7K w", 1, 300,
         "\n wwwwwwwwwwwwwwwwwwwwwwwwwmin=1 "
         "\n w-cap wmin=1 piece=-300 accwmin=0 accbmin=-300 value=-300 \n"},
    };
    settings.magic_number = 44;
    for (const TraceCase& c : cases) {
        load(c.text);
        rules.piece_value[PAWN] = c.pawn_value;
        ::testing::internal::CaptureStdout();
        const std::int32_t value = static_exchange(65);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.trace) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // Only e5 is traced, and only with that number.
    load("8/7k/4p3/3r4/5N2/8/7K/8 w");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(static_exchange(64), 200);
    settings.magic_number = 1;
    load("8/k7/8/4p3/8/4R3/K7/4r3 w");
    EXPECT_EQ(static_exchange(65), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(AttacksTest, HangingPieces) {
    struct HangingCase {
        const char* text;
        const char* square;
        std::int32_t returned;
        int quiet;
    };
    const HangingCase cases[] = {
        // Undefended and attacked: hanging.
        {"8/k7/8/4n3/8/8/8/4R2K w", "e5", 0, 0},
        // Defended, but a pawn attacks a knight: hanging without an exchange count.
        {"8/k7/5p2/4n3/3P4/8/8/7K w", "e5", 0, 0},
        // Nxe5 fxe5 wins nothing: the pawn is safe.
        {"8/k7/5p2/4p3/8/5N2/8/7K w", "e5", 0, 1},
        // Nxe5 Rxe5 Rxe5: Black must leave the knight, which is lost.
        {"4r3/k7/8/4n3/8/5N2/8/4R2K w", "e5", 300, 0},
        // Nxe5 Nxe5 trades bishop for knight: 20 is within the margin.
        {"8/k7/2n5/4b3/8/5N2/8/7K w", "e5", 20, 1},
        // Not attacked at all.
        {"8/k7/8/n7/8/8/8/7K w", "a5", 0, 1},
    };
    for (const HangingCase& c : cases) {
        load(c.text);
        generate_node_moves();
        quiet_state.quiet_position = 1;
        EXPECT_EQ(hanging_black_piece(square_of(c.square)), c.returned) << c.text;
        EXPECT_EQ(quiet_state.quiet_position, c.quiet) << c.text;

        load(mirrored_text(c.text));
        generate_node_moves();
        quiet_state.quiet_position = 1;
        EXPECT_EQ(hanging_white_piece(square_of(mirrored_word(c.square))), c.returned) << mirrored_text(c.text);
        EXPECT_EQ(quiet_state.quiet_position, c.quiet) << mirrored_text(c.text);
    }
}

TEST_F(AttacksTest, QuietTest) {
    struct QuietCase {
        const char* text;
        const char* moves;
        std::int32_t bishop_pair;
        int quiet;
    };
    const QuietCase cases[] = {
        // Nothing hangs and the last move was a knight's.
        {"4k3/8/8/8/8/8/8/4K1N1 w", "g1f3", 20, 1},
        // At the root there is no previous move to look at.
        {"4k3/8/8/8/4P3/8/8/4K3 b", "", 20, 1},
        // e5 is passed: nothing of Black's on the d-, e- or f-file stands ahead of it.
        {"4k3/8/8/8/4P3/8/8/4K3 w", "e4e5", 20, 0},
        // The f7 pawn still guards the way.
        {"4k3/5p2/8/8/4P3/8/8/4K3 w", "e4e5", 20, 1},
        // A pawn behind it does not stop it.
        {"4k3/8/8/8/4P3/3p4/8/4K3 w", "e4e5", 20, 0},
        // The experiment 15 does not look at the last move.
        {"4k3/8/8/8/4P3/8/8/4K3 w", "e4e5", 15, 1},
        // A promotion.
        {"8/P7/8/8/8/8/k7/4K3 w", "a7a8q", 20, 0},
        // A black knight attacked by a pawn hangs.
        {"4k3/8/8/3n4/4P3/8/8/4K1N1 w", "g1f3", 20, 0},
        // A hanging pawn is left to the search.
        {"4k3/8/8/3p4/8/8/8/3RK1N1 w", "g1f3", 20, 1},
        // The pawn became passed two moves ago; experiment 14 does not look that far.
        {"4k3/8/8/8/4P3/8/8/4K1N1 w", "e4e5 e8d8 g1f3", 20, 0},
        {"4k3/8/8/8/4P3/8/8/4K1N1 w", "e4e5 e8d8 g1f3", 14, 1},
        // d7 three moves ago, d8 empty and the black rook watches it.
        {"r6k/8/3P4/8/8/8/8/4K1N1 w", "d6d7 h8g8 g1h3 g8h8 h3g1", 20, 0},
        // Without the rook nobody watches d8.
        {"7k/8/3P4/8/8/8/8/4K1N1 w", "d6d7 h8g8 g1h3 g8h8 h3g1", 20, 1},
    };
    for (const QuietCase& c : cases) {
        for (const bool mirror : {false, true}) {
            const std::string text = mirror ? mirrored_text(c.text) : std::string(c.text);
            SCOPED_TRACE(text + " " + c.moves);
            load(text);
            settings.bishop_pair = c.bishop_pair;
            std::stringstream moves(c.moves);
            for (std::string word; moves >> word;) {
                play(mirror ? mirrored_word(word) : word);
                if (HasFatalFailure()) return;
            }
            generate_node_moves();
            EXPECT_EQ(quiet_test(), c.quiet);
            EXPECT_EQ(quiet_state.quiet_position, c.quiet);
        }
    }
}

std::vector<std::string> sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

TEST_F(AttacksTest, CheckEvasionsAndDoubleCheck) {
    struct CheckCase {
        const char* text;  // Black to move, in check
        bool double_check;
        std::vector<std::string> royal_moves;
        std::vector<std::string> other_moves;
    };
    const CheckCase cases[] = {
        // Ra8+: d8 is covered and f8 lies on the rook's line; the others may only take
        // the rook or block on b8..d8.
        {"R3k3/1b2n3/8/8/8/7q/3r4/K7 b", false, {"e8d7", "e8f7"}, {"b7a8", "b7c8", "e7c8", "d2d8", "h3c8"}},
        // A knight check is answered on the knight's square or by the royal piece.
        {"4k3/8/3N4/8/5b2/8/8/6K1 b", false, {"e8d8", "e8f8", "e8d7", "e8e7"}, {"f4d6"}},
        // Rook and queen: Rxa4 would leave the rook's check.
        {"4k3/8/8/8/Q6r/8/8/4R1K1 b", true, {"e8d8", "e8f8", "e8f7"}, {}},
        // Two rooks.
        {"R3k3/8/8/8/7r/8/8/4R1K1 b", true, {"e8d7", "e8f7"}, {}},
        // Pawn and knight: Rxf6 is no answer, and the pawn on d7 is defended.
        {"4k3/3P4/5N1r/8/8/8/8/6K1 b", true, {"e8d8", "e8f8", "e8f7", "e8e7"}, {}},
        // Bishop and queen: Rxb5 would leave the queen's check.
        {"4k3/8/8/1B5r/8/8/8/4Q1K1 b", true, {"e8d8", "e8f8", "e8f7"}, {}},
    };
    for (const CheckCase& c : cases) {
        for (const bool mirror : {false, true}) {
            const std::string text = mirror ? mirrored_text(c.text) : std::string(c.text);
            SCOPED_TRACE(text);
            load(text);
            generate_node_moves();
            const int side = position.side_to_move;
            EXPECT_TRUE(royal_attacked(side));
            EXPECT_FALSE(royal_attacked(-side));
            EXPECT_NE(generator.check.check_step, 0);
            EXPECT_EQ(generator.check.second_check_step != 0, c.double_check);
            const int royal = side == WHITE ? position.king_square_white : position.king_square_black;
            std::vector<std::string> royal_moves, other_moves;
            for (int i = 0; i < move_lists.move_count[0]; ++i) {
                const int from = move_lists.move_from[0][i];
                const std::string word(move_text(from, move_lists.move_to[0][i], side).view());
                (from == royal ? royal_moves : other_moves).push_back(word);
            }
            std::vector<std::string> expected_royal = c.royal_moves, expected_other = c.other_moves;
            if (mirror) {
                for (std::string& word : expected_royal) word = mirrored_word(word);
                for (std::string& word : expected_other) word = mirrored_word(word);
            }
            EXPECT_EQ(sorted(royal_moves), sorted(expected_royal));
            EXPECT_EQ(sorted(other_moves), sorted(expected_other));
            // The evasion marks live only through the move pass.
            EXPECT_EQ(std::count(attack_summary.evasion_target.begin(), attack_summary.evasion_target.end(), 1), 0);
        }
    }
}

TEST_F(AttacksTest, NotInCheck) {
    load("4k3/8/8/8/8/8/8/R3K3 b");
    generate_node_moves();
    EXPECT_FALSE(royal_attacked(BLACK));
    EXPECT_FALSE(royal_attacked(WHITE));
    EXPECT_EQ(generator.check.check_step, 0);
    EXPECT_EQ(move_lists.move_count[0], 5);  // d8, f8, d7, e7, f7
}

}  // namespace
