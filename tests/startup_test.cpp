#include "board/position.hpp"
#include "search/tt.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the start-up in a directory of its own with the given settings file; returns its output.
std::string start_up_with(const char* ini) {
    std::string pattern = (fs::temp_directory_path() / "velmora-startup-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    std::ofstream(dir / "velmora.ini") << ini;
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    reset_settings();
    ::testing::internal::CaptureStdout();
    start_up();
    std::string output = ::testing::internal::GetCapturedStdout();
    close_game_log();
    fs::current_path(here);
    return output;
}

TEST(StartUp, FirstGameCountsTheConfiguredPieceValues) {
    start_up_with("*pawn_piece_value 120\n*knight_piece_value 280\n*queen_piece_value 2500\n");
    EXPECT_EQ(rules.piece_value[PAWN], 120);
    EXPECT_EQ(rules.piece_value[KNIGHT], 280);
    EXPECT_EQ(rules.piece_value[BISHOP], 310);  // the setting's built-in value
    EXPECT_EQ(rules.piece_value[QUEEN], 1050);  // 2500 is beyond 2000: refused, the setting stays
    EXPECT_EQ(rules.piece_value_reset[PAWN], 120);
    // The start position is read after the values are in place.
    EXPECT_EQ(position.material_white[0], 8 * 120 + 2 * 280 + 2 * 310 + 2 * 505 + 1050 + royal_value);
    EXPECT_EQ(position.material_black[0], position.material_white[0]);
    reset_settings();
}

// The start position of a switched-on variant is played by that variant's rules from the
// first game on, without the announcement that `new` gives.
TEST(StartUp, SwitchedOnVariantRulesTheFirstGame) {
    const std::string output = start_up_with("*variant_shatranj 1\n");
    EXPECT_EQ(output.find("playing"), std::string::npos);
    EXPECT_EQ(rules.variant_code, 12);
    EXPECT_EQ(rules.fairy_rules, 1);
    const PlyState& state = position.ply_state(0);
    EXPECT_EQ(state.castle_white_short + state.castle_white_long + state.castle_black_short +
                  state.castle_black_long, 0);  // shatranj has no castling
    EXPECT_EQ(position.board[E1], QUEEN);     // the ferz
    EXPECT_EQ(position.material_white[0], 8 * 111 + 2 * 555 + 2 * 90 + 2 * 925 + 296 + royal_value);
    reset_settings();
    reset_to_orthodox();
}

TEST(StartUp, BuildsTheTableAndTheKeysAfterTheSettings) {
    random_generator.random_seed = 1;  // as at load
    const std::string output = start_up_with("*use_hashtables 1\n");
    const std::string table_lines = "hash_maxindex*sizeof(hash) = 10485760 bytes\n"
                                    "allocated 20971520 bytes for hashtables\n"
                                    " <10m \n maxil=  2146319796 "
                                    "\n End of check-hashtables\n";
    const std::size_t at = output.find(table_lines);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_LT(output.find("\ndone. \n\n"), at);
    EXPECT_GT(output.find("Ready for a new game now"), at);
    EXPECT_EQ(hash_table.hash_maxindex, 524287u);
    EXPECT_TRUE(hashtables_on());
    EXPECT_EQ(key_tables.key_table1[0][0], 282492086u);
    // The start position's keys are made from the new tables, castling rights included.
    const KeyPair keys = compute_keys();
    EXPECT_EQ(position.ply_state(0).key1, keys.key1);
    EXPECT_NE(keys.key1, 0u);
    // The self-check's entries are gone again.
    hash_read(50);
    EXPECT_EQ(hash_table.probe_buffer.from, 0);
    EXPECT_EQ(hash_table.probe_buffer.depth_left, -99);
    reset_settings();
}

TEST(StartUp, TableOffIsStillAllocatedAndCleared) {
    hash_table.slots[50].from = 35;  // left from an earlier game
    const std::string output = start_up_with("*use_hashtables 0\n");
    EXPECT_EQ(output.find("bytes"), std::string::npos) << output;
    EXPECT_EQ(output.find("check-hashtables"), std::string::npos) << output;
    EXPECT_NE(output.find("maxil="), std::string::npos);
    EXPECT_NE(hash_table.block, nullptr);
    EXPECT_EQ(hash_table.hash_maxindex, 524287u);
    EXPECT_EQ(hash_table.slots[50].from, 0);
    EXPECT_EQ(hash_table.slots[50].key2, 50u);
    reset_settings();
}

}  // namespace
