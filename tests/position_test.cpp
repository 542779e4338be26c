/*
 * Loads positions from text into the one global position and checks what that fills in: board
 * cells, piece lists, king squares, material, keys and game history. The fixture loads the start
 * position before each test, and a test may load another over it, then call the list, history or
 * key helpers on the same globals. Loading returns null on success, so each load is asserted
 * before its results are read.
 */
#include "board/notation.hpp"
#include "board/position.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

namespace {

class PositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the load because the expected material rests on the built-in piece values.
        reset_rules_to_built_in();
        position_text.read_solution = true;
        ASSERT_EQ(set_position_from_text(orthodox_start_text), nullptr);
    }
};

TEST_F(PositionTest, StartPositionHasItsPiecesListsAndMaterial) {
    // White lists Q R B N P, then Black's: one queen, two rooks, bishops and knights, eight pawns.
    const int expected_counts[10] = {1, 2, 2, 2, 8, 1, 2, 2, 2, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(position.piece_lists[i].count, expected_counts[i]) << "list " << i;
    // The ten lists hold no kings; each king has a single square field instead.
    EXPECT_EQ(position.king_square_white, E1);
    EXPECT_EQ(position.king_square_black, E8);
    // 8 x 100 + 2 x 300 + 2 x 320 + 2 x 500 + 1200 + 6666 with the built-in values.
    EXPECT_EQ(position.material_white[0], 10906);
    EXPECT_EQ(position.material_black[0], 10906);
    EXPECT_EQ(position.side_to_move, WHITE);
    EXPECT_EQ(position.ply, 0);
    EXPECT_EQ(position.parent_ply, -1);
    // Ply 0 names -1 as its parent, so that slot must be readable and blank.
    EXPECT_EQ(position.ply_state(-1), PlyState{});
    EXPECT_TRUE(position_is_consistent());
}

TEST_F(PositionTest, BorderCellsAreOffTheBoard) {
    for (int cell = 0; cell < 120; ++cell) {
        const bool border = cell < 21 || cell > 98 || cell % 10 == 0 || cell % 10 == 9;
        if (border) EXPECT_EQ(position.board[cell], OFF_BOARD) << cell;
        else EXPECT_NE(position.board[cell], OFF_BOARD) << cell;
    }
    for (int square = A1; square <= H8; ++square) {
        // The run from 21 to 98 also crosses the side columns, such as 29 and 30.
        if (!on_board(square)) continue;
        // For h8, 98 - 10 = 88 gives file 8 and rank 8; files and ranks count from 1.
        EXPECT_EQ(position.file_of[square], (square - 10) % 10);
        EXPECT_EQ(position.rank_of[square], (square - 10) / 10);
    }
}

TEST_F(PositionTest, ListMaintenanceKeepsTheTerminator) {
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/8/8/R3K2R w - - 0 1"), nullptr);
    // The new square takes the old one's slot: a1 (21) at index 0 becomes 24, and h1 (28) stays at
    // index 1.
    replace_in_list(ROOK, A1, 24);
    EXPECT_THAT(position.list_of(ROOK).squares, ::testing::ElementsAre(24, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    remove_from_list(ROOK, 24);  // the last entry fills the hole
    EXPECT_EQ(position.list_of(ROOK).count, 1);
    EXPECT_EQ(position.list_of(ROOK).squares[0], 28);
    remove_from_list(ROOK, 28);
    EXPECT_EQ(position.list_of(ROOK).count, 0);
    EXPECT_EQ(position.list_of(ROOK).squares[0], 0);
    // With a king code the same call moves the king's square field.
    replace_in_list(-KING, E8, 94);
    EXPECT_EQ(position.king_square_black, 94);
}

TEST_F(PositionTest, TenPiecesOfAKindFitAList) {
    ASSERT_EQ(set_position_from_text("RRRRRRRR/RR6/8/8/8/8/p7/k6K w - - 0 1"), nullptr);
    EXPECT_EQ(position.list_of(ROOK).count, 10);
    // Ten entries fill indexes 0 to 9, leaving the eleventh slot for the terminating 0.
    EXPECT_EQ(position.list_of(ROOK).squares[10], 0);
    EXPECT_TRUE(position_is_consistent());
}

TEST_F(PositionTest, GameKeyHistoryHoldsAHundredAndThreePositions) {
    // The loaded position already holds index 0, so key n lands at index n and the count is the
    // last index, one less than the number of entries.
    for (std::uint32_t n = 1; n <= 102; ++n) append_game_keys(n, 1000 + n);
    EXPECT_EQ(position.game_key_count, 102);
    EXPECT_EQ(position.game_key1[102], 102u);
    append_game_keys(103, 1103);  // full: the oldest entry goes
    EXPECT_EQ(position.game_key_count, 102);
    EXPECT_EQ(position.game_key1[0], 1u);
    EXPECT_EQ(position.game_key1[101], 102u);
    EXPECT_EQ(position.game_key1[102], 103u);
    EXPECT_EQ(position.game_key2[102], 1103u);
}

TEST_F(PositionTest, KeyIndexMapsPiecesAndRingsForOthers) {
    EXPECT_EQ(piece_key_index(-KING), 0);
    EXPECT_EQ(piece_key_index(-PAWN), 5);
    EXPECT_EQ(piece_key_index(PAWN), 6);
    EXPECT_EQ(piece_key_index(KING), 11);
    ::testing::internal::CaptureStdout();
    // An empty cell shares index 6 with the white pawn; only the bell written to stdout tells them
    // apart.
    EXPECT_EQ(piece_key_index(EMPTY), 6);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
}

TEST_F(PositionTest, KeysFollowPiecesSideAndEnPassant) {
    // Distinct numbers per cell make every term of the key visible.
    for (int row = 0; row < 99; ++row)
        for (int column = 0; column < 12; ++column) {
            // One bit per column and row parity, at most bit 23: e1 (25) with column 11 sets bit
            // 23, e8 (95) with column 0 sets bit 12.
            key_tables.key_table1[row][column] = 1u << (column + 12 * (row % 2));
            key_tables.key_table2[row][column] = static_cast<std::uint32_t>(row * 12 + column + 1) * 2654435761u;
        }
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    const KeyPair white_to_move = compute_keys();
    EXPECT_EQ(white_to_move.key1, key_tables.key_table1[E1][11] ^ key_tables.key_table1[E8][0]);
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/8/8/4K3 b - - 0 1"), nullptr);
    // Black to move adds one term from row 0, which no piece uses as it is off the board.
    EXPECT_EQ(compute_keys().key2, white_to_move.key2 ^ key_tables.key_table2[0][0]);
    ASSERT_EQ(set_position_from_text("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), nullptr);
    EXPECT_EQ(position.ply_state(0).ep_square, 74);  // d6
    const std::uint32_t pieces = key_tables.key_table1[E1][11] ^ key_tables.key_table1[E8][0] ^
                                 key_tables.key_table1[64][5] ^ key_tables.key_table1[65][6];  // d5, e5
    // The stored key was computed during the load, so the tables had to be filled first; the
    // en-passant term is bit 1, apart from the four piece bits.
    EXPECT_EQ(position.ply_state(0).key1, pieces ^ key_tables.key_table1[0][1]);
    EXPECT_EQ(position.game_key1[0], position.ply_state(0).key1);
    EXPECT_TRUE(position_is_consistent());
    key_tables = {};
}

}  // namespace
