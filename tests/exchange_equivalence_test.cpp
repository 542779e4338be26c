// The exchange evaluation that looks only at the lists whose front may capture, against
// the one that scans every list each round: the same value on every square of the
// pseudo-random game positions of every variant, with the attackers collected over the
// orthodox lines and along the descriptors, on the board and on the scratch boards the
// move ordering makes, under piece values that put the cheapest-capturer choice on its
// edges, and the same trace.

#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "random_games.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

class ExchangeEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        settings.magic_number = Settings{}.magic_number;
    }
};

// Both forms on every square, the attackers collected both ways.
void expect_same_exchanges_on_every_square(const std::string& where) {
    for (int square = A1; square <= H8; ++square) {
        if (!on_board(square)) continue;
        for (const std::int8_t plain_walks : {std::int8_t{0}, std::int8_t{1}}) {
            generator.plain_walks = plain_walks;
            EXPECT_EQ(static_exchange(square), plain_static_exchange(square))
                << where << " " << square_text(square).view() << " plain walks " << int{plain_walks};
        }
        generator.plain_walks = 0;
    }
}

// Both forms after each move the generator makes, tried on a scratch board as
// static_exchange_after tries it: the mover (or its promotion) on the landing square, its
// square emptied, and an en-passant victim lifted off.
void expect_same_exchanges_after_every_move(const std::string& where) {
    generate_node_moves();
    const int ply = position.ply;
    const int side = position.side_to_move;
    std::int8_t* board = position.board.data();
    for (int i = 0; i < move_lists.move_count[ply]; ++i) {
        const int from = move_lists.move_from[ply][i];
        const int to = move_lists.move_to[ply][i];
        const int square = destination(from, to, side);
        if (!on_board(square)) continue;
        const std::int8_t mover = board[from];
        const std::int8_t target = board[square];
        const bool en_passant = mover == PAWN * side && target == EMPTY && (square - from) % 10 != 0;
        const int passed = en_passant ? square - 10 * side : 0;
        const std::int8_t victim = passed != 0 ? board[passed] : EMPTY;
        board[square] = is_promotion_code(to) ? static_cast<std::int8_t>(QUEEN * side) : mover;
        board[from] = EMPTY;
        if (passed != 0) board[passed] = EMPTY;
        const std::int32_t plain = plain_static_exchange(square);
        EXPECT_EQ(static_exchange(square), plain)
            << where << " after " << move_text(from, to, side).view();
        if (passed != 0) board[passed] = victim;
        board[from] = mover;
        board[square] = target;
        if (!is_promotion_code(to) && passed == 0) {
            EXPECT_EQ(static_exchange_after(from, square, mover), plain) << where << " " << from << "-" << square;
        }
    }
}

TEST_F(ExchangeEquivalenceTest, SameExchangesOverRandomGamesInEveryVariant) {
    const int visited = random_games::for_each_position(2031, [](const std::string& where) {
        expect_same_exchanges_on_every_square(where);
        expect_same_exchanges_after_every_move(where);
    });
    EXPECT_GT(visited, 500);
}

TEST_F(ExchangeEquivalenceTest, SameExchangesUnderPieceValuesThatTieOrBlockTheChoice) {
    // Pawn, knight, bishop, rook, queen and king values. A tie leaves the choice to the
    // lists' order; a value of 0, of 9999 or more, or of the other sign never captures
    // and blocks its list behind it.
    struct Values {
        const char* what;
        std::array<std::int32_t, 6> value;
    };
    const Values cases[] = {
        {"knights and bishops alike, rooks and queens alike", {100, 300, 300, 500, 500, 0}},
        {"a king that captures", {100, 300, 300, 500, 900, 2000}},
        {"a king worth too much to capture", {100, 300, 300, 500, 900, 9999}},
        {"worthless pawns", {0, 300, 300, 500, 900, 0}},
        {"a knight of the other sign", {100, -300, 310, 500, 900, 0}},
        {"a queen just under the limit", {1, 300, 310, 500, 9998, 0}},
    };
    int visited = 0;
    for (const Values& c : cases) {
        int position_number = 0;
        random_games::for_each_position(2032, [&](const std::string& where) {
            if (++position_number % 5 != 0) return;
            // Only for the look: the game's moves keep its material by the true values.
            const auto kept = rules.piece_value;
            for (int slot = PAWN; slot <= KING; ++slot)
                rules.piece_value[static_cast<std::size_t>(slot)] = c.value[static_cast<std::size_t>(slot - PAWN)];
            expect_same_exchanges_on_every_square(std::string(c.what) + ": " + where);
            rules.piece_value = kept;
            ++visited;
        });
        if (HasFailure()) return;
    }
    EXPECT_GT(visited, 500);
}

TEST_F(ExchangeEquivalenceTest, SameTraceOnE5) {
    settings.magic_number = magic_exchange_trace;
    int traced = 0;
    random_games::for_each_position(2033, [&](const std::string& where) {
        for (const std::int8_t plain_walks : {std::int8_t{0}, std::int8_t{1}}) {
            generator.plain_walks = plain_walks;
            ::testing::internal::CaptureStdout();
            const std::int32_t fast = static_exchange(65);
            const std::string fast_trace = ::testing::internal::GetCapturedStdout();
            ::testing::internal::CaptureStdout();
            const std::int32_t plain = plain_static_exchange(65);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), fast_trace) << where;
            EXPECT_EQ(fast, plain) << where;
            traced += !fast_trace.empty();
        }
        generator.plain_walks = 0;
    });
    EXPECT_GT(traced, 50);
}

}  // namespace
