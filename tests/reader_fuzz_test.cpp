// Pseudo-random position texts: each is either loaded whole into a sound position or
// refused with the previous position left exactly as it was.

#include "board/notation.hpp"
#include "board/position.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Counts by piece value, negative for Black, and gives up at the first pawn on either back rank.
// Neither king may be missing or doubled.
bool placement_is_playable() {
    int white_kings = 0, black_kings = 0;
    // Squares are numbered ten to a rank (f3 is 46, e5 is 65), so this walk also crosses the cells
    // between ranks, which must never hold a king's value.
    for (int square = A1; square <= H8; ++square) {
        const int piece = position.board[square];
        white_kings += piece == KING;
        black_kings += piece == -KING;
        const bool back_rank = square <= H1 || square >= A8;
        if (back_rank && (piece == PAWN || piece == -PAWN)) return false;
    }
    return white_kings == 1 && black_kings == 1;
}

std::string random_text(std::mt19937& rng) {
    // Repeated characters are drawn more often: the slash stands here four times.
    static const std::string alphabet = "KQRBNPkqrbnpSsUuHhMmxX0123456789//// wb-KQkqe3e6!?\r\t\n";
    static const char* seeds[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "6k1/8/8/8/8/8/6P1/6K1/w g3-g4+!",
    };
    std::string text = seeds[rng() % std::size(seeds)];
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        // The position may equal the length: an insertion then appends, while a replacement or
        // erasure does nothing.
        const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        const char c = alphabet[rng() % alphabet.size()];
        switch (rng() % 4) {
            case 0: text.insert(at, 1, c); break;
            case 1: if (at < text.size()) text[at] = c; break;
            case 2: if (at < text.size()) text.erase(at, 1); break;
            // A run of 0 to 39 copies stretches one field far beyond its normal length.
            default: text.insert(at, std::string(rng() % 40, c)); break;
        }
    }
    return text;
}

TEST(ReaderFuzz, EveryTextIsLoadedSoundlyOrRefusedWhole) {
    reset_rules_to_built_in();
    position_text.read_solution = true;
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(20261222);
    int loaded = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = random_text(rng);
        // Rounds share the position, so a refusal is compared with what the last accepted text
        // left.
        const Position before = position;
        if (set_position_from_text(text) == nullptr) {
            ++loaded;
            ASSERT_TRUE(position_is_consistent()) << text;
            ASSERT_TRUE(placement_is_playable()) << text;
            ASSERT_GE(position.ply_state(0).halfmove_clock, 0) << text;
        } else {
            ++refused;
            ASSERT_TRUE(position == before) << text;
        }
    }
    // Both paths must really be taken for the check to mean anything.
    EXPECT_GT(loaded, 1000);
    EXPECT_GT(refused, 1000);
}

}  // namespace
