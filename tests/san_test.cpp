// Standard algebraic notation as suite files write it, resolved against the legal moves.

#include "board/san.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"
#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SanCase {
    const char* position;
    const char* san;
    const char* move;  // coordinate text of the one legal move meant; nullptr when refused
};

const SanCase san_cases[] = {
    // Pieces and pawns from the start, marks at the end ignored.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2e4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", "g1f3"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3+!?", "g1f3"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Ng1-f3", "g1f3"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e2e4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nd2", nullptr},  // own pawn there
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Ke2", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Pe4", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "+", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nbcd3", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Qz9", nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Nc6", "b8c6"},
    // Disambiguation by file, by rank and by the whole square; ambiguity is refused.
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Ne3", "f1e3"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", "b1d2"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", "f1d2"},
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", nullptr},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra3", nullptr},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R1a3", "a1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", "a5a3"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qab2", nullptr},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Q1b2", nullptr},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qa1b2", "a1b2"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "Qa1xb2", "a1b2"},
    // Pawn captures name their file; a pawn named without one only pushes.
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "cxd5", "c4d5"},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "xd5", nullptr},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "d5", nullptr},
    {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "c5", "c4c5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},  // en passant
    // Promotions: the piece must be named, with or without "=".
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8Q+", "e7e8q"},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8=N", "e7e8n"},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "exd8=R", "e7d8r"},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8(B)", "e7e8b"},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8", nullptr},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8=K", nullptr},
    {"3r4/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "Ke8=Q", nullptr},
    {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e1=Q+", "e2e1q"},
    // Castling, with letters or zeros, only where it is legal.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O+", "e8c8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", nullptr},
    {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O", nullptr},  // through an attacked square
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O-O", nullptr},
    // A move that would leave the own king in check is no legal move.
    {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "Bd3", nullptr},
};

TEST(San, ResolvesAgainstTheLegalMoves) {
    reset_engine_state_for_bare_texts();
    for (const SanCase& c : san_cases) {
        ASSERT_EQ(set_position_from_text(c.position), nullptr) << c.position;
        SanMove move{11, 12};
        const char* refusal = resolve_san(c.san, move);
        if (c.move == nullptr) {
            EXPECT_NE(refusal, nullptr) << c.san << " in " << c.position;
            EXPECT_EQ(move.from, 11) << "a refused move leaves the answer alone: " << c.san;
            continue;
        }
        ASSERT_EQ(refusal, nullptr) << c.san << " in " << c.position << ": " << refusal;
        EXPECT_EQ(std::string(move_text(move.from, move.to, position.side_to_move).view()), c.move)
            << c.san << " in " << c.position;
    }
    reset_engine_state();
}

// The reason names what is wrong: no move at all, or more than one.
TEST(San, RefusalsSayWhy) {
    reset_engine_state_for_bare_texts();
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"), nullptr);
    SanMove move;
    EXPECT_STREQ(resolve_san("Nd2", move), "more than one legal move fits");
    EXPECT_STREQ(resolve_san("Nd4", move), "no such legal move");
    reset_engine_state();
}

}  // namespace
