// Fast paths against the plain forms they stand in for: the check test that reads the
// descriptor digests against a step-by-step walk of the descriptors, in every variant
// (a digest left over from the previous variant would show here), and the table read
// that takes the slot alone against the record the block keeps for it.

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/settings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Whether the move, on the board before it, attacks the enemy royal piece from its
// destination: every step of the piece's descriptor walked out from the destination.
bool plain_gives_check(int from, int to) {
    const std::int8_t* board = position.board.data();
    const int c = position.side_to_move;
    const int slot = board[from] * c;
    const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
    if (slot == PAWN) return royal == to + 9 * c || royal == to + 11 * c;
    if (slot == KING) return false;
    const MoveDescriptor& descriptor = rules.descriptor[static_cast<std::size_t>(KING - slot)];
    const auto leaps_onto_royal = [&](const MoveDescriptor& leaper) {
        for (int i = 1; leaper.bytes[static_cast<std::size_t>(i)] != end_of_moves; ++i)
            if (to + leaper.bytes[static_cast<std::size_t>(i)] == royal) return true;
        return false;
    };
    if (slot == KNIGHT && descriptor.bytes[0] != 7) return leaps_onto_royal(descriptor);
    for (int i = 1; descriptor.bytes[static_cast<std::size_t>(i)] != end_of_moves; ++i) {
        const int step = descriptor.bytes[static_cast<std::size_t>(i)];
        int square = to + step;
        while (board[square] == EMPTY) square += step;
        if (square == royal) return true;
    }
    const bool queen_leaps = queen_leaps_like_knight();
    return slot == QUEEN && queen_leaps && leaps_onto_royal(rules.descriptor[knight_descriptor]);
}

class SpeedEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        generator.every_promotion = 1;
        search_state = SearchState{};
    }
    void TearDown() override {
        reset_to_orthodox();
        generator = Generator{};
    }

    // Every pseudo-legal move of every node `depth` plies deep; returns the moves compared.
    int compare_checks(int depth, const std::string& where) {
        generate_node_moves();
        const int ply = position.ply;
        const int count = move_lists.move_count[ply];
        int compared = 0;
        for (int i = 0; i < count; ++i) {
            const int from = move_lists.move_from[ply][i];
            const int to = move_lists.move_to[ply][i];
            if (is_promotion_code(to) || !on_board(to)) continue;
            EXPECT_EQ(gives_check(from, to), plain_gives_check(from, to))
                << where << " ply " << ply << ": " << square_text(from).view() << square_text(to).view();
            ++compared;
        }
        if (depth <= 1) return compared;
        for (int i = 0; i < count; ++i) {
            if (!enter_move(i)) continue;
            compared += compare_checks(depth - 1, where);
            leave_move();
        }
        return compared;
    }
};

TEST_F(SpeedEquivalenceTest, CheckTestAgreesWithTheDescriptorWalkInEveryVariant) {
    struct Case {
        Variant variant;
        const char* text;  // nullptr: the variant's start position
    };
    // Open lines, pieces next to and a knight's leap from the royal pieces, and a royal
    // piece at the edge of the board, so that rays and leaps meet the border.
    const char* const open_game = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* const edge_kings = "7k/1q6/6P1/3N4/8/8/1RB5/K7 w - - 0 1";
    const Case cases[] = {
        {Variant::orthodox, nullptr},      {Variant::orthodox, open_game},
        {Variant::orthodox, edge_kings},   {Variant::nightrider, nullptr},
        {Variant::chancellor, nullptr},    {Variant::chancellor, open_game},
        {Variant::archbishop, nullptr},    {Variant::archbishop, open_game},
        {Variant::knight_wazir, open_game}, {Variant::knight_ferz, open_game},
        {Variant::knight_velmora, open_game}, {Variant::knight_alfil, open_game},
        {Variant::extinct, open_game},     {Variant::gridchess, open_game},
        {Variant::rooksquare, edge_kings}, {Variant::knightmate, nullptr},
        {Variant::shatranj, nullptr},      {Variant::fischerandom, nullptr},
        {Variant::pawnfreeze, open_game},  {Variant::orthodox, open_game},  // back to the orthodox digests
    };
    for (const Case& c : cases) {
        set_up_variant(c.variant);
        const char* text = c.text != nullptr ? c.text : variant_start_text(c.variant);
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        const std::string where = std::string(variant_name(c.variant)) + " " + text;
        EXPECT_GT(compare_checks(2, where), 0) << where;
    }
}

TEST_F(SpeedEquivalenceTest, TableSlotsAndTheirRecordsHoldTheSameEntries) {
    const int saved = settings.use_hashtables;
    settings.use_hashtables = 1;
    allocate_hashtables();
    ASSERT_NE(hash_table.block, nullptr);
    clear_hashtables();
    // Stores of several depths and plies, some refused, some replacing an earlier entry.
    for (std::uint32_t n = 1; n <= 200; ++n) {
        PlyState& state = position.ply_state(static_cast<int>(n % 5));
        state.key1 = 0x9E3779B9u * n;
        state.key2 = (n * 2654435761u) >> (n % 3);
        hash_store({static_cast<int>(n % 5), static_cast<int>(n % 7)}, 21 + static_cast<int>(n % 78),
                   21 + static_cast<int>((n * 7) % 78), static_cast<std::int32_t>(n) - 100, kind_searched);
    }
    int differing = 0;
    for (std::uint32_t i = 0; i < hash_slot_count; ++i) {
        const unsigned char* record = hash_table.block + std::size_t{i} * hash_record_bytes;
        if (std::memcmp(record, &hash_table.slots[i], hash_record_used_bytes) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0);
    clear_hashtables();
    settings.use_hashtables = saved;
}

}  // namespace
