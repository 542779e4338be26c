#include "shell/time_control.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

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

template <class Action>
std::string stdout_of(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// Everything the time control reads or writes is saved and put back, since the tests
// share one process.
class TimeControlTest : public testing::Test {
protected:
    void SetUp() override {
        saved_shell = shell;
        saved_think_flags = think_flags;
        saved_home_rank_count = search_state.home_rank_count;
        saved_full_material = game.full_material;
        saved_clocks = clocks;
        saved_speed_test = speed_test;
        saved_markers = event_markers;
        reset_rules_to_built_in();
        reset_to_orthodox();
        reset_settings();
        ASSERT_EQ(set_position_from_text(orthodox_start_text), nullptr);
        time_control = TimeControl{};
        shell = ShellFlags{};
        think_flags = ThinkFlags{};
        search_state.home_rank_count = 8;
        game.full_material = 8120;
    }
    void TearDown() override {
        time_control = TimeControl{};
        shell = saved_shell;
        think_flags = saved_think_flags;
        search_state.home_rank_count = saved_home_rank_count;
        game.full_material = saved_full_material;
        clocks = saved_clocks;
        speed_test = saved_speed_test;
        event_markers = saved_markers;
        reset_settings();
        position.game_move_counter = 0;
    }

    // Runs time commands as the command loop would hand them over: "level 40 5 0; time 300".
    static void run(std::string_view script) {
        while (!script.empty()) {
            const std::size_t end = script.find(';');
            std::string_view command = script.substr(0, end);
            script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
            while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
            if (command.empty()) continue;
            const std::size_t blank = command.find(' ');
            const std::string_view word = command.substr(0, blank);
            const std::string_view rest = blank == std::string_view::npos ? std::string_view{} : command.substr(blank + 1);
            if (word == "level") command_level_text(rest);
            else if (word == "time") command_time(scan_rounded(rest));
            else if (word == "otim") command_otim(scan_rounded(rest));
            else if (word == "st") command_st(scan_centiseconds(rest));
            else if (word == "sd") command_sd(scan_int(rest));
            else if (word == "analyze") set_analyze_limits();
            else ADD_FAILURE() << "no time command: " << command;
        }
    }

    ShellFlags saved_shell;
    ThinkFlags saved_think_flags;
    std::int32_t saved_home_rank_count = 0;
    std::int32_t saved_full_material = 0;
    Clocks saved_clocks;
    SpeedTest saved_speed_test;
    EventMarkers saved_markers;
};

// ---- Commands ----

struct LevelCase {
    const char* arguments;
    int level_moves, own_clock, level_increment;
    int control_moves, control_base, increment_base, increment, sudden_death_base;
};

// Each case starts from "level 0 1 7" (one minute plus 7 seconds a move), so that the
// numbers a short line does not give show through.
TEST_F(TimeControlTest, LevelReadsMinutesOrMinutesAndSeconds) {
    const LevelCase cases[] = {
        {"40 5 0", 40, 30000, 0, 40, 30000, 0, 0, 0},
        {"0 2:30 0", 0, 15000, 0, 0, 0, 0, 0, 15000},
        {"0 2:30 12", 0, 15000, 1200, 0, 0, 15000, 1200, 0},
        {"0 0:30 0", 0, 3000, 0, 0, 0, 0, 0, 3000},
        {"40 0:30 0", 40, 3000, 0, 40, 3000, 0, 0, 0},
        {"  0   3:05   2  ", 0, 18500, 200, 0, 0, 18500, 200, 0},
        {"0 0:10 0.1", 0, 1000, 10, 0, 0, 1000, 10, 0},    // decimal increments
        {"0 2 0.25", 0, 12000, 25, 0, 0, 12000, 25, 0},
        {"0 0:03 .02", 0, 300, 2, 0, 0, 300, 2, 0},
        {"0 1 0.001", 0, 6000, 1, 0, 0, 6000, 1, 0},      // above 0 is at least a centisecond
        {"0 1 0.004", 0, 6000, 1, 0, 0, 6000, 1, 0},
        {"0 1 0.015", 0, 6000, 2, 0, 0, 6000, 2, 0},      // rounded to the nearest
        {"0 0:07.5 0", 0, 750, 0, 0, 0, 0, 0, 750},       // decimal seconds and minutes
        {"0 1.5 0", 0, 9000, 0, 0, 0, 0, 0, 9000},
        {"40 25+5 0", 40, 150000, 0, 40, 150000, 0, 0, 0},  // what follows the base is passed over
        {"0 5", 0, 30000, 700, 0, 0, 30000, 700, 0},          // no increment: the old one stays
        {"0 5:xx 3", 0, 30000, 700, 0, 0, 30000, 700, 0},     // a broken base ends the scan
        {"0 5 x", 0, 30000, 700, 0, 0, 30000, 700, 0},
        {"40", 40, 6000, 700, 40, 6000, 0, 0, 0},             // moves alone
        {"", 0, 6000, 700, 0, 0, 6000, 700, 0},               // nothing read
        {"x 5 0", 0, 6000, 700, 0, 0, 6000, 700, 0},
        {"0 99999999 0", 0, longest_clock_cs, 0, 0, 0, 0, 0, longest_clock_cs},  // held to a day
        {"0 1 99999999", 0, 6000, longest_increment_cs, 0, 0, 6000, longest_increment_cs, 0},
        {"0 -1:30 0", 0, -9000, 0, 0, 0, 0, 0, -9000},    // no control is on
        {"0 -0:30.5 0", 0, -3050, 0, 0, 0, 0, 0, -3050},
        {"0 1 -0.5", 0, 6000, -50, 0, 0, 0, 0, 6000},       // no increment: sudden death
    };
    for (const LevelCase& c : cases) {
        time_control = TimeControl{};
        run("level 0 1 7; st 9");
        command_level_text(c.arguments);
        const TimeControl& tc = time_control;
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(tc.level_moves, c.level_moves);
        EXPECT_EQ(tc.own_clock_cs, c.own_clock);
        EXPECT_EQ(tc.level_increment_cs, c.level_increment);
        EXPECT_EQ(tc.control_moves, c.control_moves);
        EXPECT_EQ(tc.control_base_cs, c.control_base);
        EXPECT_EQ(tc.increment_base_cs, c.increment_base);
        EXPECT_EQ(tc.increment_cs, c.increment);
        EXPECT_EQ(tc.sudden_death_base_cs, c.sudden_death_base);
        EXPECT_EQ(tc.seconds_per_move_cs, 0);
        EXPECT_EQ(tc.move_budget_s, 0);
        EXPECT_TRUE(tc.own_clock_known);
    }
    EXPECT_EQ(event_markers.text[7], '7');
}

TEST_F(TimeControlTest, LevelWithNumbersReadTakesWholeMinutes) {
    command_level(40, 5, 0);
    EXPECT_EQ(time_control.control_base_cs, 30000);
    command_level(0, 2, 12);
    EXPECT_EQ(time_control.increment_base_cs, 12000);
    EXPECT_EQ(time_control.increment_cs, 1200);
    command_level(0, 5, std::nullopt);
    EXPECT_EQ(time_control.own_clock_cs, 30000);
    EXPECT_EQ(time_control.increment_cs, 1200);
    command_level(0, INT_MAX, 0);
    EXPECT_EQ(time_control.sudden_death_base_cs, longest_clock_cs);
    command_level(INT_MAX, 5, INT_MAX);  // held to what a game can use
    EXPECT_EQ(time_control.control_moves, most_level_moves);
    EXPECT_EQ(time_control.level_increment_cs, longest_increment_cs);
}

TEST_F(TimeControlTest, TimeAndStTakeTheirNumber) {
    run("time 30000");
    EXPECT_EQ(time_control.own_clock_cs, 30000);
    EXPECT_TRUE(time_control.own_clock_known);
    EXPECT_EQ(event_markers.text[8], '8');
    run("time; time x");  // nothing to read changes nothing
    EXPECT_EQ(time_control.own_clock_cs, 30000);
    run("level 40 5 0; st 10");
    EXPECT_EQ(time_control.seconds_per_move_cs, 1000);
    EXPECT_EQ(time_control.move_budget_s, 10);
    EXPECT_EQ(time_control.control_moves, 0);
    EXPECT_EQ(event_markers.text[9], '9');
    run("st");
    EXPECT_EQ(time_control.seconds_per_move_cs, 1000);
}

TEST_F(TimeControlTest, AtTheConsoleSdStAndLevelCancelEachOther) {
    run("level 40 5 0; sd 6");
    EXPECT_EQ(time_control.depth_limit, 6);
    EXPECT_EQ(time_control.half_depth, 2);
    EXPECT_EQ(time_control.own_clock_cs, 1000000);
    EXPECT_FALSE(time_control.own_clock_known);
    EXPECT_EQ(time_control.control_moves, 0);
    EXPECT_EQ(time_control.seconds_per_move_cs, 0);
    EXPECT_FALSE(compute_move_budget());
    EXPECT_EQ(time_control.hard_limit_cs, 0);
    EXPECT_EQ(depth_cap(), 6);

    run("st 10");  // st clears the depth setting again
    EXPECT_EQ(time_control.half_depth, 0);
    EXPECT_EQ(depth_cap(), 0);
    EXPECT_TRUE(compute_move_budget());

    run("sd 7; level 40 5 0");
    EXPECT_EQ(time_control.half_depth, 0);
    EXPECT_EQ(depth_cap(), 0);

    run("sd");  // a bad sd changes nothing
    EXPECT_EQ(time_control.control_moves, 40);
    command_sd(INT_MIN);  // the half depth of an absurd depth must not overflow
    EXPECT_EQ(depth_cap(), 0);
}

TEST_F(TimeControlTest, UnderTheProtocolSdOnlyCapsTheDepth) {
    shell.protocol_flag = 1;
    run("level 40 5 0; time 12345; sd 6");
    EXPECT_EQ(time_control.depth_limit, 6);
    EXPECT_EQ(time_control.half_depth, 0);
    EXPECT_EQ(time_control.own_clock_cs, 12345);
    EXPECT_TRUE(time_control.own_clock_known);
    EXPECT_EQ(time_control.control_moves, 40);
    EXPECT_TRUE(compute_move_budget());
    EXPECT_EQ(depth_cap(), 6);
    run("st 5");
    EXPECT_EQ(depth_cap(), 6);
    run("level 0 2 12");
    EXPECT_EQ(depth_cap(), 6);
    EXPECT_TRUE(compute_move_budget());
}

// sd with no clock and no control of the interface's is a search by depth alone; once
// the interface sets a clock or a control, sd only caps a timed think. Analysis's depth
// limit is no sd.
TEST_F(TimeControlTest, UnderTheProtocolSdAloneSearchesByDepth) {
    shell.protocol_flag = 1;
    run("sd 8");
    EXPECT_FALSE(compute_move_budget());
    EXPECT_EQ(time_control.hard_limit_cs, 0);
    EXPECT_FALSE(time_checks_active());
    EXPECT_EQ(depth_cap(), 8);
    run("time 3000");
    EXPECT_TRUE(compute_move_budget());
    EXPECT_TRUE(time_checks_active());

    time_control = TimeControl{};
    run("st 2; sd 8");
    EXPECT_TRUE(compute_move_budget());
    time_control = TimeControl{};
    run("level 0 0:30 0; sd 8");
    EXPECT_TRUE(compute_move_budget());
    time_control = TimeControl{};
    run("analyze");  // its depth 32 left behind is no sd: the built-in st 6 holds
    EXPECT_TRUE(compute_move_budget());
}

// Below 40 moves in 5 minutes the budget is shared out in centiseconds above a reserve of
// a third of the base (at most 1.5 s) and three increments; the rules in whole seconds,
// with their stop below 8 s left when the budget is one second, stay with the long games.
TEST_F(TimeControlTest, ShortControlsShareTheirClockAboveAReserve) {
    struct ShortCase { const char* commands; bool long_rules; int reserve; };
    const ShortCase cases[] = {
        {"level 0 0:10 0.1; time 790", false, 150 + 30},
        {"level 0 0:20 0.2; time 790", false, 150 + 60},
        {"level 0 0:03 0.02; time 200", false, 100 + 6},
        {"level 0 0:01 0.01; time 100", false, 33 + 3},
        {"level 40 1 0; time 790", false, 150},
        {"level 0 3 1.5; time 790", false, 150 + 450},
        {"level 0 4:20 1; time 790", true, 0},   // 4:20 and 40 increments: 5 minutes
        {"level 40 5 0; time 790", true, 0},
        {"level 0 5 0; time 790", true, 0},
        {"st 1", true, 0},
    };
    shell.protocol_flag = 1;
    search_state.home_rank_count = 0;
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.commands);
        time_control = TimeControl{};
        run(c.commands);
        time_control.first_move_flag = 1;
        EXPECT_EQ(long_control(), c.long_rules);
        ASSERT_TRUE(compute_move_budget());
        const TimeControl& tc = time_control;
        EXPECT_EQ(tc.reserve_cs, c.reserve);
        if (c.long_rules) {
            EXPECT_EQ(tc.move_budget_cs, 0);
            continue;
        }
        // The think is not cut short by the clock of the long rules: a fifth of the
        // budget in, it goes on; the hard limit, a little above the budget and within a
        // third of the clock, ends it.
        EXPECT_GT(tc.move_budget_cs, 2);
        EXPECT_FALSE(root_time_check(tc.move_budget_cs / 5, false));
        EXPECT_LE(tc.move_budget_cs, tc.hard_limit_cs);
        EXPECT_LE(tc.hard_limit_cs, (tc.own_clock_cs - move_overhead_cs) / 3);
        EXPECT_TRUE(checkpoint_time_check(tc.hard_limit_cs));
    }
    // At the reserve a move takes no more than the increment brings.
    time_control = TimeControl{};
    run("level 0 0:10 0.1; time 180");
    time_control.first_move_flag = 1;
    ASSERT_TRUE(compute_move_budget());
    EXPECT_LE(time_control.hard_limit_cs, 15);
}

TEST_F(TimeControlTest, DepthCapStaysWithinTheSearch) {
    const std::pair<int, int> cases[] = {{0, 0}, {-3, 0}, {1, 1}, {48, 48}, {60, 48}, {INT_MAX, 48}};
    for (const auto& [limit, cap] : cases) {
        time_control.depth_limit = limit;
        EXPECT_EQ(depth_cap(), cap) << limit;
    }
    run("analyze");
    EXPECT_EQ(depth_cap(), 32);
    EXPECT_EQ(time_control.own_clock_cs, 1000000);
    EXPECT_FALSE(time_control.own_clock_known);
}

// ---- The move budget ----

struct BudgetCase {
    const char* name;
    const char* commands;
    int game_move_counter, home_rank_count;
    int first_move_flag;  // 1 once the game's first engine move is past
    int adjust_time;
    bool applies;
    int divisor, remaining, before_scaling, after_scaling, base_budget, limit;
};

// The long controls, 40 moves in 5 minutes or longer, keep their rules in whole seconds.
TEST_F(TimeControlTest, BudgetForEachKindOfControl) {
    // At the start position the phase is 10.
    const BudgetCase cases[] = {
        {"fresh start, first move", "", 0, 8, 0, 100, true, 0, 0, 6, 3, 3, 8},
        {"fresh start, later move", "", 0, 8, 1, 100, true, 0, 0, 6, 3, 3, 4},
        {"st 3 in the opening is at least 2", "st 3", 0, 8, 1, 100, true, 0, 0, 3, 2, 2, 2},
        {"st 1", "st 1", 0, 8, 1, 100, true, 0, 0, 1, 1, 1, 1},
        {"40 in 5, move 0", "level 40 5 0; time 30000", 0, 8, 1, 100, true, 42, 300, 7, 3, 3, 4},
        {"40 in 5, before move 40", "level 40 5 0; time 30000", 79, 0, 1, 100, true, 3, 300, 100, 100, 100, 140},
        {"40 in 5, second control", "level 40 5 0; time 30000", 80, 0, 1, 100, true, 42, 300, 7, 7, 7, 9},
        {"increment, low clock", "level 0 2 12; time 3000", 0, 8, 1, 100, true, 4, 30, 7, 3, 3, 4},
        {"increment, ample clock", "level 0 2 12; time 12000", 0, 0, 1, 100, true, 24, 408, 17, 17, 17, 23},
        {"increment without base", "level 0 0 10; time 500", 0, 0, 1, 100, true, 4, 5, 1, 1, 1, 1},
        {"sudden death", "level 0 5 0; time 30000", 0, 0, 1, 100, true, 27, 300, 11, 11, 11, 15},
        {"sudden death past the flag", "level 0 5 0; time -500", 0, 0, 1, 100, true, 27, -5, 0, 0, 0, 1},
        {"adjust_time 50 halves st", "st 10", 0, 0, 1, 50, true, 0, 0, 10, 10, 5, 7},
        {"adjust_time 50 leaves level", "level 40 5 0; time 30000", 0, 8, 1, 50, true, 42, 300, 7, 3, 3, 4},
        {"adjust_time below zero", "st 10", 0, 0, 1, -50, true, 0, 0, 10, 10, 0, 1},
        {"sd 6", "sd 6", 0, 8, 0, 100, false, 0, 0, 0, 0, 0, 0},
        {"no control on", "level 0 0 0", 0, 8, 0, 100, false, 0, 0, 0, 0, 0, 0},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        time_control = TimeControl{};
        run(c.commands);
        time_control.first_move_flag = c.first_move_flag;
        position.game_move_counter = c.game_move_counter;
        search_state.home_rank_count = c.home_rank_count;
        settings.adjust_time = c.adjust_time;
        EXPECT_EQ(compute_move_budget(), c.applies);
        const TimeControl& tc = time_control;
        EXPECT_EQ(tc.divisor, c.divisor);
        EXPECT_EQ(tc.remaining_seconds, c.remaining);
        EXPECT_EQ(tc.budget_before_scaling_s, c.before_scaling);
        EXPECT_EQ(tc.budget_after_scaling_s, c.after_scaling);
        EXPECT_EQ(tc.base_budget_s, c.base_budget);
        EXPECT_EQ(tc.limit_s, c.limit);
        EXPECT_EQ(tc.move_budget_s, c.limit);
        EXPECT_EQ(tc.phase, 10);
        if (c.applies) {
            EXPECT_EQ(tc.first_move_flag, 1);
        }
    }
}

TEST_F(TimeControlTest, NoBudgetKeepsTheMoveBudget) {
    run("level 0 0 0");
    time_control.move_budget_s = 5;  // as a console menu may leave it
    EXPECT_FALSE(compute_move_budget());
    EXPECT_EQ(time_control.move_budget_s, 5);
    EXPECT_EQ(time_control.limit_s, 0);
}

TEST_F(TimeControlTest, FirstMoveDoublingNeedsTheTable) {
    settings.use_hashtables = 0;  // the command loop's one-ply probe
    EXPECT_TRUE(compute_move_budget());
    EXPECT_EQ(time_control.limit_s, 4);
    EXPECT_EQ(time_control.first_move_flag, 0);
    settings.use_hashtables = 1;
    EXPECT_TRUE(compute_move_budget());
    EXPECT_EQ(time_control.limit_s, 8);
    EXPECT_TRUE(compute_move_budget());
    EXPECT_EQ(time_control.limit_s, 4);
}

struct PhaseCase { int material_above_kings, full_material, phase, sudden_death_divisor, increment_divisor; };

TEST_F(TimeControlTest, DivisorFollowsThePhase) {
    const PhaseCase cases[] = {
        {0, 8120, 0, 30, 30},    {4060, 8120, 5, 30, 30}, {4872, 8120, 6, 27, 24},
        {5684, 8120, 7, 24, 18}, {7308, 8120, 9, 24, 18}, {8120, 8120, 10, 27, 24},
        {8120, 0, 10, 27, 24},   // a full material never set counts as orthodox chess
        {4060, 4060, 10, 27, 24}, {9000, 5, 9000, 27, 24},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.material_above_kings);
        game.full_material = c.full_material;
        position.material_white[0] = royal_value + c.material_above_kings / 2;
        position.material_black[0] = royal_value + c.material_above_kings - c.material_above_kings / 2;
        search_state.home_rank_count = 0;
        time_control = TimeControl{};
        run("level 0 5 0; time 30000");
        compute_move_budget();
        EXPECT_EQ(time_control.phase, c.phase);
        EXPECT_EQ(time_control.divisor, c.sudden_death_divisor);
        run("level 0 2 12; time 12000");
        compute_move_budget();
        EXPECT_EQ(time_control.divisor, c.increment_divisor);
        EXPECT_EQ(time_control.remaining_seconds, 120 + 12 * c.increment_divisor);
    }
}

// ---- Never lose on time ----

struct ClockCase {
    const char* name;
    const char* commands;
    int game_move_counter;
    int first_move_flag;
    int clock_left;        // centiseconds the interface allows for this move and the rest
    int answer_within;     // centiseconds
};

// The latest moment a think can end: the root test sees the clock only between root
// moves, so a long root move is stopped by the first node checkpoint that says so.
std::int64_t latest_answer() {
    for (std::int64_t elapsed = 0; elapsed < 1000000; ++elapsed)
        if (checkpoint_time_check(elapsed)) return elapsed;
    return 1000000;
}

TEST_F(TimeControlTest, ClocksNearZeroStillAnswerInTime) {
    const ClockCase cases[] = {
        {"sudden death, 1 s left", "level 0 5 0; time 100", 60, 1, 100, 40},
        {"sudden death, 1 s left, first move", "level 0 5 0; time 100", 0, 0, 100, 40},
        {"sudden death, 2 s left", "level 0 5 0; time 200", 60, 1, 200, 80},
        {"sudden death, 5 s left, first move", "level 0 5 0; time 500", 0, 0, 500, 200},
        {"increment on a tiny base", "level 0 0:02 1; time 200", 10, 0, 200, 80},
        {"increment, base spent", "level 0 0:05 3; time 90", 30, 1, 90, 40},
        {"40 in 1, move 39 of white", "level 40 1 0; time 300", 78, 1, 300, 150},
        {"40 in 1, move 39 of black", "level 40 1 0; time 300", 77, 1, 300, 150},
        {"40 in 1, move 39, 1.5 s", "level 40 1 0; time 150", 78, 1, 150, 75},
        {"st 1, first move", "st 1", 0, 0, 100, 90},
        {"st 5, first move", "st 5", 0, 0, 500, 450},
        {"st 5 with its clock sent", "st 5; time 500", 0, 0, 500, 450},
    };
    for (const bool protocol : {false, true}) {
        shell.protocol_flag = protocol;
        for (const ClockCase& c : cases) {
            SCOPED_TRACE(c.name);
            time_control = TimeControl{};
            run(c.commands);
            time_control.first_move_flag = c.first_move_flag;
            position.game_move_counter = c.game_move_counter;
            ASSERT_TRUE(compute_move_budget());
            EXPECT_GT(time_control.hard_limit_cs, 0);
            const std::int64_t answer = latest_answer();
            EXPECT_LE(answer, c.answer_within);
            EXPECT_LT(answer + move_overhead_cs, c.clock_left);
            // A new best move holds off the share test, never the hard limit.
            think_flags.extension_mark = 3;
            EXPECT_TRUE(root_time_check(time_control.hard_limit_cs, false));
            think_flags.extension_mark = 0;
        }
    }
}

// Eighty moves in a row, each taking its whole hard limit and a little more for the pipe
// (1 cs in a three-second game, 2 cs otherwise): the clock must last the game.
TEST_F(TimeControlTest, EveryThinkAtItsHardLimitStillLastsTheGame) {
    struct Game { const char* level; std::int32_t clock; std::int32_t increment_cs; std::int32_t pipe_cs; };
    const Game games[] = {{"level 0 0:03 0", 300, 0, 1}, {"level 0 0:05 0", 500, 0, 2}, {"level 0 1 0", 6000, 0, 2},
                          {"level 0 0:02 1", 200, 100, 2}, {"level 40 0:10 0", 1000, 0, 2}};
    shell.protocol_flag = 1;
    for (const Game& g : games) {
        SCOPED_TRACE(g.level);
        time_control = TimeControl{};
        run(g.level);
        std::int32_t clock = g.clock;
        for (int move = 0; move < 80; ++move) {
            command_time(clock);
            position.game_move_counter = 2 * move;
            compute_move_budget();
            clock -= time_control.hard_limit_cs + g.pipe_cs;
            ASSERT_GT(clock, 0) << "move " << move;
            clock += g.increment_cs;
            if (std::string_view(g.level) == "level 40 0:10 0" && move == 39) clock += 1000;  // the next control
        }
    }
}

// Whole games at every kind of control, each think as long as the time check lets it run
// (the first checkpoint past the share test or the hard limit) and a pipe's delay more;
// the first ten moves from the start position, the rest from a middle game. No clock
// runs out, and a short control ends its game with its clock mostly used: at most the
// stated share of its base left. A long control keeps its rules in whole seconds.
TEST_F(TimeControlTest, SimulatedGamesUseTheClockAndNeverLoseOnTime) {
    struct Game {
        const char* level;
        std::int32_t base_cs, increment_cs, pipe_cs;
        int moves;
        int most_left_percent;  // of the base, at the end of the game or of its first control
        bool long_rules;
    };
    const Game games[] = {
        {"level 0 0:01 0.01", 100, 1, 1, 60, 40, false},
        {"level 0 0:03 0.02", 300, 2, 1, 60, 40, false},
        {"level 0 0:03 0", 300, 0, 1, 60, 35, false},
        {"level 0 0:10 0.1", 1000, 10, 2, 60, 20, false},
        {"level 0 0:20 0.2", 2000, 20, 2, 60, 12, false},
        {"level 0 1 0", 6000, 0, 2, 60, 10, false},
        {"level 0 1 1", 6000, 100, 2, 60, 10, false},
        {"level 40 0:30 0", 3000, 0, 2, 80, 10, false},
        {"level 40 2 0", 12000, 0, 2, 80, 5, false},
        {"level 0 3 2", 18000, 200, 2, 60, 5, false},
        {"level 40 5 0", 30000, 0, 2, 80, 5, true},
        {"level 0 5 0", 30000, 0, 2, 60, 10, true},
        {"level 0 2 12", 12000, 1200, 2, 60, 40, true},
        {"level 40 120 0", 720000, 0, 2, 80, 5, true},
    };
    const char* middle_game = "r4r1k/2p2ppp/p2b1n2/8/Q2pP2P/P2q4/1P1PNP2/R1B1R1K1 b - - 3 18";
    shell.protocol_flag = 1;
    for (const Game& g : games) {
        SCOPED_TRACE(g.level);
        time_control = TimeControl{};
        run(g.level);
        EXPECT_EQ(long_control(), g.long_rules);
        std::int32_t clock = g.base_cs, least = clock, left_at_control = -1;
        for (int move = 0; move < g.moves; ++move) {
            if (move == 0 || move == 10) {
                ASSERT_EQ(set_position_from_text(move == 0 ? orthodox_start_text : middle_game), nullptr);
            }
            search_state.home_rank_count = move < 10 ? 8 : 0;
            position.game_move_counter = 2 * move;
            command_time(clock);
            ASSERT_TRUE(compute_move_budget());
            EXPECT_EQ(time_control.move_budget_cs > 0, !g.long_rules);
            clock -= static_cast<std::int32_t>(latest_answer()) + g.pipe_cs;
            ASSERT_GT(clock, 0) << "move " << move;
            least = std::min(least, clock);
            clock += g.increment_cs;
            if (time_control.control_moves > 0 && (move + 1) % time_control.control_moves == 0) {
                if (left_at_control < 0) left_at_control = clock;
                clock += g.base_cs;
            }
        }
        const std::int32_t left = left_at_control >= 0 ? left_at_control : clock;
        EXPECT_LE(100 * left, g.most_left_percent * g.base_cs) << "left " << left << ", least " << least;
    }
}

TEST_F(TimeControlTest, HardLimitLeavesAmpleClocksToTheBudget) {
    run("level 40 5 0; time 30000");
    ASSERT_TRUE(compute_move_budget());
    EXPECT_EQ(time_control.move_budget_s, 8);
    // One and a half fair shares of the 42 moves the budget counts, above the reserve.
    EXPECT_EQ(time_control.hard_limit_cs, 3 * (30000 - 150) / (2 * 42));
    EXPECT_EQ(latest_answer(), 9 * 91);  // the share test: 91 per cent of 9

    time_control = TimeControl{};  // console st 6: no clock known, the st time bounds it
    ASSERT_TRUE(compute_move_budget());
    EXPECT_EQ(time_control.hard_limit_cs, 600 - 60 - move_overhead_cs);

    run("sd 6");  // a search by depth has no clock to watch
    EXPECT_FALSE(compute_move_budget());
    EXPECT_EQ(time_control.hard_limit_cs, 0);
    EXPECT_FALSE(time_checks_active());

    shell.protocol_flag = 1;  // the interface's clock is watched even with no control on
    run("level 0 0 0; time 400");
    EXPECT_FALSE(compute_move_budget());
    EXPECT_EQ(time_control.hard_limit_cs, (400 - move_overhead_cs) / 3);
    EXPECT_TRUE(time_checks_active());
    run("time 2");
    compute_move_budget();
    EXPECT_EQ(time_control.hard_limit_cs, minimal_hard_limit_cs);
}

// ---- The time check ----

struct RootCase {
    const char* name;
    int budget;
    int own_clock;       // -1: never sent
    const char* control; // "sd": sudden death, "i1"/"i2": increment of 1 or 2 s, "" other
    int hard_limit, u1, extension_mark;
    bool before_first_root_move;
    int elapsed;
    bool stop;
};

TEST_F(TimeControlTest, RootTimeCheck) {
    const RootCase cases[] = {
        {"no budget", 0, 30000, "", 0, 0, 0, true, 100000, false},
        {"1 s, sudden death, under 8 s", 1, 799, "sd", 0, 0, 0, false, 0, true},
        {"1 s, sudden death, 8 s", 1, 800, "sd", 0, 0, 0, false, 20, false},
        {"1 s, sudden death, 8 s, late", 1, 800, "sd", 0, 0, 0, false, 21, true},
        {"1 s, sudden death, 9.99 s", 1, 999, "sd", 0, 0, 0, false, 21, true},
        {"1 s, sudden death, 10 s", 1, 1000, "sd", 0, 0, 0, false, 30, false},
        {"1 s, sudden death, 10 s, late", 1, 1000, "sd", 0, 0, 0, false, 31, true},
        {"1 s, sudden death, 19.99 s", 1, 1999, "sd", 0, 0, 0, false, 31, true},
        {"1 s, sudden death, 20 s: share", 1, 2000, "sd", 0, 0, 0, false, 181, false},
        {"1 s, sudden death, 20 s: share, late", 1, 2000, "sd", 0, 0, 0, false, 182, true},
        {"1 s, increment 1, under 8 s", 1, 799, "i1", 0, 0, 0, false, 0, true},
        {"1 s, increment 2, 7.99 s", 1, 799, "i2", 0, 0, 0, false, 0, false},
        {"1 s, moves control, under 2 s", 1, 199, "", 0, 0, 0, false, 0, true},
        {"1 s, moves control, 2 s", 1, 200, "", 0, 0, 0, false, 0, false},
        {"1 s, clock never sent", 1, -1, "", 0, 0, 0, false, 100, false},
        {"1 s, under 8 s, new best move", 1, 799, "sd", 0, 0, 2, false, 0, true},
        {"4 s, 90 per cent", 4, 30000, "", 0, 0, 0, false, 454, false},
        {"4 s, 91 per cent", 4, 30000, "", 0, 0, 0, false, 455, true},
        {"4 s, 91 per cent, new best move", 4, 30000, "", 0, 0, 2, false, 455, false},
        {"4 s, 31 per cent more before an iteration", 4, 30000, "", 0, 0, 0, true, 155, true},
        {"4 s, 31 per cent more within it", 4, 30000, "", 0, 0, 0, false, 155, false},
        {"4 s, 30 per cent more after 5", 4, 30000, "", 0, 5, 0, true, 175, false},
        {"4 s, 31 per cent more after 5", 4, 30000, "", 0, 5, 0, true, 180, true},
        {"4 s, 31 per cent more, new best move", 4, 30000, "", 0, 0, 1, true, 155, false},
        {"hard limit reached", 4, 30000, "", 50, 0, 3, false, 50, true},
        {"hard limit not yet", 4, 30000, "", 50, 0, 0, false, 49, false},
        {"hard limit without budget", 0, 400, "", 50, 0, 0, false, 50, true},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimeControl& tc = time_control;
        tc = TimeControl{};
        tc.move_budget_s = c.budget;
        tc.own_clock_known = c.own_clock >= 0;
        tc.own_clock_cs = c.own_clock >= 0 ? c.own_clock : 0;
        const std::string_view control = c.control;
        if (control == "sd") tc.sudden_death_base_cs = 30000;
        if (control == "i1" || control == "i2") tc.increment_cs = control == "i1" ? 100 : 200;
        if (control.empty()) tc.control_moves = 40;
        tc.hard_limit_cs = c.hard_limit;
        think_flags.u1 = c.u1;
        think_flags.extension_mark = c.extension_mark;
        EXPECT_EQ(root_time_check(c.elapsed, c.before_first_root_move), c.stop);
    }
}

TEST_F(TimeControlTest, ShareAndCheckpoint) {
    time_control.move_budget_s = 4;
    EXPECT_EQ(budget_share(455), 91);
    EXPECT_EQ(budget_share(0), 0);
    EXPECT_FALSE(checkpoint_time_check(454));
    think_flags.extension_mark = 5;  // the checkpoint abandons the root move all the same
    EXPECT_TRUE(checkpoint_time_check(455));
    time_control.move_budget_s = -1;  // never a division by zero
    EXPECT_EQ(budget_share(455), 455);
    EXPECT_FALSE(checkpoint_time_check(100000));
    time_control.move_budget_s = 0;
    time_control.hard_limit_cs = 30;
    EXPECT_FALSE(checkpoint_time_check(29));
    EXPECT_TRUE(checkpoint_time_check(30));
    EXPECT_TRUE(past_hard_limit(30));
    time_control.hard_limit_cs = 0;
    EXPECT_FALSE(past_hard_limit(1000000));
}

TEST_F(TimeControlTest, CheckpointSpacingKeepsTheClockInSight) {
    const std::pair<int, double> cases[] = {{0, 1000}, {-7, 1000}, {5, 5000}, {20, 20000}, {500, 20000}, {10000, 20000}};
    for (const auto& [factor, spacing] : cases) {
        speed_test.speed_factor = factor;
        EXPECT_EQ(checkpoint_spacing(), spacing) << factor;
    }
}

// ---- Speed test and clocks ----

TEST_F(TimeControlTest, SpeedTestRunsOnce) {
    speed_test = SpeedTest{};
    const std::string out = stdout_of(run_speed_test);
    std::smatch found;
    ASSERT_TRUE(std::regex_match(out, found, std::regex("running PC-speedtest\\.\\.\\.\n"
                                                        "PC-timetest: *([0-9]+\\.[0-9][0-9]) \n"
                                                        "PC-speedfactor: ([0-9]+) ")))
        << out;
    EXPECT_GT(speed_test.measured_seconds, 0);
    EXPECT_EQ(speed_test.speed_factor, static_cast<int>(500 / speed_test.measured_seconds));
    EXPECT_EQ(std::stoi(found[2]), speed_test.speed_factor);
    EXPECT_NEAR(std::stod(found[1]), speed_test.measured_seconds, 0.005);
    EXPECT_EQ(position_to_text().view().substr(0, 43), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_EQ(stdout_of(run_speed_test), "");
}

// The charge of the engine's think; `shift` places the clock reference that many
// centiseconds before now.
struct ChargeCase { const char* name; int engine_side; std::int64_t shift; int force_flag; double white, black; bool midnight; };

TEST_F(TimeControlTest, EngineClockIsChargedAndShown) {
    const ChargeCase cases[] = {
        {"white thinks 2.5 s", WHITE, 250, 0, 2.5, 0, false},
        {"black thinks 4 s", BLACK, 400, 0, 0, 4, false},
        {"clock went back", WHITE, -1000, 0, 30, 0, true},
        {"clock jumped over an hour", BLACK, 400000, 1, 0, 30, true},
        {"self-play is not shown", WHITE, 100, 3, 1, 0, false},
        {"endless play is not shown", BLACK, 100, 4, 0, 1, false},
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(c.name);
        clocks = Clocks{};
        event_markers = EventMarkers{};
        position.engine_side = static_cast<std::int8_t>(c.engine_side);
        shell.force_flag = static_cast<std::int8_t>(c.force_flag);
        const std::int64_t reference = now_centiseconds() - c.shift;
        clocks.clock_reference_cs = reference;
        const std::string out = stdout_of(charge_engine_clock);
        EXPECT_NEAR(clocks.white_total_s, c.white, 0.05);
        EXPECT_NEAR(clocks.black_total_s, c.black, 0.05);
        EXPECT_EQ(clocks.clock_reference_cs, reference);
        EXPECT_EQ(event_markers.text[3], c.midnight ? '3' : '.');
        std::array<char, 96> line{};
        format_time_line(line.data(), line.size());
        EXPECT_EQ(out, c.force_flag >= 3 ? std::string{} : std::string{line.data()});
    }
    position.engine_side = WHITE;
}

TEST_F(TimeControlTest, TimeLineShowsTotalsAndMarkers) {
    clocks.white_total_s = 12.5;
    clocks.black_total_s = 7;
    event_markers = EventMarkers{};
    stamp_event_marker(9, '9');
    stamp_event_marker(19, 'X');  // past the string: ignored
    std::array<char, 96> line{};
    format_time_line(line.data(), line.size());
    EXPECT_EQ(std::string{line.data()}, "\ntime: white: 12.50 black:  7.00 .........9.........");
}

TEST_F(TimeControlTest, OpponentClockSharesTheMidnightRule) {
    position.engine_side = WHITE;
    clocks = Clocks{};
    event_markers = EventMarkers{};
    clocks.clock_reference_cs = now_centiseconds() + 1000;
    credit_opponent_clock();
    EXPECT_EQ(clocks.black_total_s, 30);
    EXPECT_EQ(event_markers.text[3], '3');
    EXPECT_NEAR(static_cast<double>(clocks.clock_reference_cs), static_cast<double>(now_centiseconds()), 2);
}

}  // namespace
