// The table's size as an interface chooses it: 20 MiB is the table the engine always had.

#include "search/tt.hpp"
#include "shell/settings.hpp"

#include <gtest/gtest.h>

namespace {

class UciTableTest : public ::testing::Test {
protected:
    void SetUp() override { allocate_hashtables(); }
    void TearDown() override { allocate_hashtables(); }  // back to the default for the next test
};

TEST_F(UciTableTest, SizesGiveThePowerOfTwoThatFits) {
    struct Case { std::uint32_t megabytes, slots; };
    for (const Case c : {Case{1, 32768}, Case{2, 65536}, Case{16, 524288}, Case{20, 524288}, Case{31, 524288},
                         Case{32, 1048576}, Case{64, 2097152}, Case{1024, 33554432}})
        EXPECT_EQ(hash_slots_for(c.megabytes), c.slots) << c.megabytes;
}

// xboard's memory N is all the table may take: the largest table whose block and slots fit.
TEST_F(UciTableTest, MemoryGetsTheLargestTableThatFitsInAll) {
    struct Case { std::uint32_t memory, megabytes; };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{20, 14}, Case{64, 42}, Case{100000, 1024}}) {
        EXPECT_EQ(hash_megabytes_within(c.memory), c.megabytes) << c.memory;
        if (c.megabytes == 0) continue;
        EXPECT_LE(hash_total_bytes(c.megabytes), std::size_t{c.memory} << 20) << c.memory;
        if (c.megabytes < most_hash_megabytes) {
            EXPECT_GT(hash_total_bytes(c.megabytes + 1), std::size_t{c.memory} << 20) << c.memory;
        }
    }
}

TEST_F(UciTableTest, TwentyIsTodaysTableAndOthersWorkTheSameWay) {
    for (const std::uint32_t mb : {1u, 64u, 20u}) {
        ASSERT_TRUE(resize_hashtables(mb)) << mb;
        const std::uint32_t slots = hash_slots_for(mb);
        EXPECT_EQ(hash_table.slots.size(), slots);
        EXPECT_EQ(hash_table.hash_maxindex, slots - 1);
        EXPECT_EQ(hash_table.block_bytes, std::size_t{mb} << 20);
        // The top slot and slot 0 stay unwritten; one below the top takes a store.
        hash_table.probe_buffer = HashEntry{};
        hash_table.probe_buffer.from = 35;
        hash_table.probe_buffer.kind = kind_searched;
        hash_write(slots - 1);
        hash_write(slots - 2);
        hash_read(slots - 1);
        EXPECT_EQ(hash_table.probe_buffer.from, 0) << mb;
        hash_read(slots - 2);
        EXPECT_EQ(hash_table.probe_buffer.from, 35) << mb;
        hash_write(slots);  // beyond the top: refused and counted
        EXPECT_EQ(hash_table.probe_buffer.from, 35);
    }
    EXPECT_EQ(hash_table.slots.size(), hash_slot_count);
    EXPECT_EQ(hash_table.hash_maxindex, 524287u);
    EXPECT_EQ(hash_table.block_bytes, hash_block_bytes);
}

TEST_F(UciTableTest, SizesOutOfRangeChangeNothing) {
    ASSERT_TRUE(resize_hashtables(2));
    for (const std::uint32_t mb : {0u, 1025u, 100000u}) {
        EXPECT_FALSE(resize_hashtables(mb)) << mb;
        EXPECT_EQ(hash_table.slots.size(), 65536u);
        EXPECT_EQ(hash_table.megabytes, 2u);
    }
}

TEST(UciSettings, TheTunableSettingsAreTheFilesOwnWithTheirRanges) {
    reset_settings();
    std::size_t count = 0;
    for (; tunable_setting(count); ++count) {
        const SettingView s = *tunable_setting(count);
        EXPECT_FALSE(s.key.starts_with("variant_")) << s.key;
        EXPECT_EQ(s.value, s.built_in) << s.key;
        // The range's ends are taken, one beyond is refused and changes nothing.
        EXPECT_FALSE(set_tunable_setting(s.key, std::int64_t{s.range.high} + 1)) << s.key;
        EXPECT_EQ(tunable_setting(count)->value, s.built_in) << s.key;
        EXPECT_TRUE(set_tunable_setting(s.key, s.range.low)) << s.key;
        EXPECT_EQ(tunable_setting(count)->value, s.range.low) << s.key;
    }
    // 50 keys: 16 variant switches and 2 without effect are not among them.
    EXPECT_EQ(count, 32u);
    EXPECT_FALSE(set_tunable_setting("variant_shatranj", 1));
    EXPECT_FALSE(set_tunable_setting("check_search_depth", 1));
    reset_settings();
}

}  // namespace
