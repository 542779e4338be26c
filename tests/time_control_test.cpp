#include "shell/command_loop.hpp"
#include "shell/time_control.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ScanCase { const char* text; std::optional<int> value; std::size_t used; };

TEST(ScanInt, ReadsLikePercentD) {
    const ScanCase cases[] = {
        {"7", 7, 1}, {"  -12x", -12, 5}, {"+3", 3, 2}, {"5:30", 5, 1},
        {"", std::nullopt, 0}, {"x7", std::nullopt, 0}, {"-", std::nullopt, 0},
        {"2147483647", INT_MAX, 10}, {"-2147483648", INT_MIN, 11},
        {"2147483648", std::nullopt, 0}, {"99999999999999999999", std::nullopt, 0},
    };
    for (const ScanCase& c : cases) {
        std::size_t used = 0;
        EXPECT_EQ(scan_int(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}

class TimeCommands : public ::testing::Test {
protected:
    void SetUp() override { time_control = TimeControl{}; }
};

TEST_F(TimeCommands, LevelChoosesTheKindOfControl) {
    command_level(40, 5, 0);  // 40 moves in 5 minutes
    EXPECT_EQ(time_control.control_moves, 40);
    EXPECT_EQ(time_control.control_base, 5);
    EXPECT_EQ(time_control.sudden_death_base, 0);
    command_level(0, 2, 12);  // 2 minutes plus 12 seconds a move
    EXPECT_EQ(time_control.control_moves, 0);
    EXPECT_EQ(time_control.increment_base, 2);
    EXPECT_EQ(time_control.increment, 12);
    command_level(0, 5, 0);  // 5 minutes sudden death
    EXPECT_EQ(time_control.sudden_death_base, 5);
    EXPECT_EQ(time_control.increment_base, 0);
    EXPECT_EQ(time_control.seconds_per_move, 0);
    EXPECT_EQ(event_markers.text[7], '7');
}

TEST_F(TimeCommands, LevelWithMinutesAndSecondsKeepsTheIncrement) {
    command_level(0, 2, 12);
    command_level(0, 5, std::nullopt);  // "level 0 5:30 ..." stops at the colon
    EXPECT_EQ(time_control.own_clock, 5);
    EXPECT_EQ(time_control.increment, 12);
    EXPECT_EQ(time_control.increment_base, 5);
}

TEST_F(TimeCommands, SdAndStCancelEachOther) {
    command_sd(6);
    EXPECT_EQ(time_control.depth_limit, 6);
    EXPECT_EQ(time_control.half_depth, 2);
    EXPECT_EQ(time_control.own_clock, 1000000);
    EXPECT_EQ(time_control.seconds_per_move, 0);
    command_st(10);
    EXPECT_EQ(time_control.half_depth, 0);
    EXPECT_EQ(time_control.seconds_per_move, 10);
    EXPECT_EQ(time_control.move_budget, 10);
    command_level(40, 5, 0);
    command_sd(std::nullopt);  // a bad sd changes nothing
    EXPECT_EQ(time_control.control_moves, 40);
    command_time(30000);
    EXPECT_EQ(time_control.own_clock, 30000);
    command_time(std::nullopt);
    EXPECT_EQ(time_control.own_clock, 30000);
}

}  // namespace
