// The built-in test positions: every one loads with a legal solution, those with small
// depths in their menu line are solved there, and the positions menu through a pipe.

#include "console/test_positions.hpp"

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/suite_runner.hpp"
#include "engine_run.hpp"
#include "engine_state.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace transcript;

const BuiltinPosition* menu_position(char key) {
    for (const BuiltinPosition& p : positions_menu_table())
        if (p.key == key) return &p;
    return nullptr;
}

// The solution squares name a legal move of the side to move.
bool solution_is_legal() {
    const int count = generate_legal_moves();
    for (int k = 0; k < count; ++k) {
        const int from = move_lists.move_from[0][k], to = move_lists.move_to[0][k];
        if (from == position_text.solution_from && destination(from, to, position.side_to_move) == position_text.solution_to)
            return true;
    }
    return false;
}

TEST(TestPositions, EveryPositionLoadsWithALegalSolution) {
    reset_engine_state();
    std::set<char> keys;
    for (const BuiltinPosition& p : positions_menu_table()) {
        EXPECT_TRUE(keys.insert(p.key).second) << "key " << p.key << " twice";
        ASSERT_NE(p.menu_text, nullptr);
        if (p.key == 'E') {
            EXPECT_EQ(p.text, nullptr);  // typed by the user
            continue;
        }
        ASSERT_EQ(set_position_from_text(p.text), nullptr) << p.key << ": " << p.text;
        if (p.key == 'A') {  // its line names the move instead
            EXPECT_EQ(position_text.solution_from, 0);
            continue;
        }
        EXPECT_EQ(position_text.solution_mark, '!') << p.key;
        EXPECT_TRUE(solution_is_legal()) << p.key << ": " << p.text;
    }
    for (const char key : std::string("YZLMNOPUVXW")) {
        const char* text = main_menu_position(key);
        ASSERT_NE(text, nullptr) << key;
        EXPECT_EQ(set_position_from_text(text), nullptr) << key << ": " << text;
        EXPECT_EQ(position_text.solution_from, 0) << key;
        EXPECT_GT(generate_legal_moves(), 0) << key;
    }
    EXPECT_STREQ(main_menu_position('Z'), main_menu_position('L'));
    for (const char key : std::string("Q1!2E")) EXPECT_EQ(main_menu_position(key), nullptr) << key;
    reset_engine_state();
}

class TestPositionSolved : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = settings;
        saved_time_ = time_control;
        reset_engine_state();
        prepare_search();
        time_control = TimeControl{};
        time_control.seconds_per_move_cs = 0;
        settings.open_random_moves_weight = 0;
    }
    void TearDown() override {
        think_flags.poll_input = 1;
        settings = saved_settings_;
        time_control = saved_time_;
        reset_engine_state();
    }

private:
    Settings saved_settings_;
    TimeControl saved_time_;
};

// The positions the engine solves at the depths given (brute force, selective), as
// option 2 of the main menu computes them: the verdict comes from the one judge.
TEST_F(TestPositionSolved, SolvedAtSmallDepths) {
    struct Case { char key; int brute_force, selective; };
    const Case cases[] = {
        {'2', 4, 4}, {'3', 4, 4}, {'4', 4, 6}, {'6', 4, 4}, {'7', 6, 2}, {'8', 2, 6}, {'B', 6, 4},
        {'C', 4, 4}, {'F', 4, 4}, {'G', 4, 4}, {'H', 4, 4}, {'I', 4, 4}, {'K', 3, 2},
        {'L', 2, 2}, {'M', 3, 2}, {'N', 5, 2},
    };
    for (const Case& c : cases) {
        const BuiltinPosition* p = menu_position(c.key);
        ASSERT_NE(p, nullptr) << c.key;
        ASSERT_EQ(set_position_from_text(p->text), nullptr) << c.key;
        settings.brute_force_depth = static_cast<std::int8_t>(c.brute_force);
        settings.selective_depth = static_cast<std::int8_t>(c.selective);
        clear_hashtables();
        ::testing::internal::CaptureStdout();
        think();
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(suite_run.last_verdict, Verdict::right) << c.key << ": " << p->menu_text << output;
        EXPECT_NE(output.find("\nRight move, VELMORA!\n"), std::string::npos) << c.key;
    }
    // A names its move in the menu line: the discovered check Kc2+, a mate.
    ASSERT_EQ(set_position_from_text(menu_position('A')->text), nullptr);
    settings.brute_force_depth = 2;
    settings.selective_depth = 10;
    clear_hashtables();
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(move_text(search_state.best_from[0], search_state.best_to[0], WHITE).view()), "c3c2");
    EXPECT_GT(search_state.ply_score[0], 29900);
    EXPECT_EQ(suite_run.last_verdict, Verdict::none);
}

// ---- The positions menu through a pipe.

std::string positions_menu_text() {
    std::string text = "\n\n\n 1  Quit (ends the program)";
    for (const BuiltinPosition& p : positions_menu_table()) text += std::string("\n ") + p.key + "  " + p.menu_text;
    return text + "\n X  Back to the main menu\n\n? ";
}

const std::string loaded = "\nposition loaded.\nto analyze this position now,\ngo back to main menu and select (2)\n";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PositionsMenu, ShowsItsLinesAndGoesBack) {
    const EngineRun run = run_velmora("help\n3\nq\nx\n!\nquit\n");
    EXPECT_EQ(run.status, 0);
    const std::string menu = positions_menu_text();
    const std::string head = "\n\n\n 1  Quit (ends the program)\n 2  The matesearch finds g4+!! in a few seconds. (1,0,0)"
                             "\n 3  Mate in 3 - 1.Nh6++ (4,4,0)\n";
    const std::string tail = "\n N  Position: 1.d6 mate in 3\n X  Back to the main menu\n\n? ";
    EXPECT_EQ(menu.substr(0, head.size()), head);
    EXPECT_EQ(menu.substr(menu.size() - tail.size()), tail);
    // Shown, an unknown key shows it again, x goes back to the main menu.
    EXPECT_EQ(count_of(run.output, menu + menu + "\n\n 0  Level:"), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "position loaded."), 0u);
}

// Key 1 says that it ends the program and ends it at once, with status 0.
TEST(PositionsMenu, QuitEndsTheProgram) {
    const EngineRun run = run_velmora("help\n3\n1\n!\nquit\n");
    EXPECT_EQ(run.status, 0);
    const std::string menu = positions_menu_text() + "\nQuitting Velmora.\n";
    ASSERT_GE(run.output.size(), menu.size());
    EXPECT_EQ(run.output.substr(run.output.size() - menu.size()), menu);
}

// A built-in position loaded, then computed with option 2: the verdict follows the move.
TEST(PositionsMenu, LoadedPositionIsComputedAndJudged) {
    const EngineRun run = run_velmora_dialog({
        {"", "help\n0\n4\n2\n6\n3\n8\n"},
        {"select (2)\n", "\nx\n2\n"},  // a key for the pause, back, compute
        {"VELMORA", "!\nquit\n"},
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.output, loaded), 1u) << run.output;
    EXPECT_NE(run.output.find("\nmove Bh2xe5 \n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nRight move, VELMORA!\n"), std::string::npos) << run.output;
}

// Key E reads one word; a text the reader refuses is said to be one and changes nothing.
TEST(PositionsMenu, TypedPositions) {
    const EngineRun run = run_velmora_dialog({
        {"", "help\n0\n4\n2\n1\n3\ne\n"},
        {"RNBQKBNR/w\n? ", "nonsense/8/8/8/8/8/8/8/w\n"},
        {"position not loaded", "\nE\n"},
        {"RNBQKBNR/w\n? ", "6k1/5ppp/8/8/8/8/8/R5K1/w these words are not read\n"},
        {"select (2)\n", "\nX\n2\n"},
        {"\nmove ", "!\nquit\n"},
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\n Type or copy/paste in a position - be careful!"
                              "\n [example:] the startposition look like this"
                              "\n  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w\n? "
                              "\nposition not loaded: unknown character in the board\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(count_of(run.output, loaded), 1u);
    EXPECT_NE(run.output.find("\nmove Ra1-a8 \n"), std::string::npos) << run.output;
}

// The main menu's own keys load their positions without a menu line.
TEST(PositionsMenu, MainMenuKeysLoadPositions) {
    const EngineRun run = run_velmora("help\ny\n\nq\n!\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count_of(run.output, loaded), 1u) << run.output;
}

// The end of input in the menu or at its position prompt ends the process as the loop does.
TEST(PositionsMenu, EndOfInputEndsTheProcess) {
    for (const char* input : {"help\n3\n", "help\n3\nE\n", "help\n3\n8\n"}) {
        const EngineRun run = run_velmora(input);
        EXPECT_EQ(run.status, 1) << input;
    }
}

}  // namespace
