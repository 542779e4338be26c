// The ponder switch of the search's seam: a think started while the front end ponders
// has no clock until ponder_hit(), waits at its depth cap for its input, never plays a
// move of its own on a miss, and searches the tree a normal timed think searches.

#include "search/front_end.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "shell/fixed_search.hpp"

#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the interface does once the ponder has reached its depth cap.
enum class Arrival { hit, miss };

struct Script {
    bool pondering = true;
    Arrival arrival = Arrival::hit;
    int cap = 4;
    int budgets_taken = 0;         // start_move_budget calls
    int time_questions = 0;        // time tests asked of the front end, each saying stop
    int verdicts_at_cap = 0;       // input verdicts asked while the ponder waited
    std::string calls;             // E: the end-of-move report
};
Script script;

// The clock of the scripted front end says stop whenever it is asked.
bool ask_the_clock() {
    ++script.time_questions;
    return true;
}

// A front end whose clock would stop every think at once: only a ponder never asks it.
FrontEnd scripted_front_end() {
    return FrontEnd{
        .clock_cs = [] { return std::int64_t{0}; },
        .start_move_budget =
            [] {
                ++script.budgets_taken;
                return true;
            },
        .clock_in_use = [] { return true; },
        .interface_depth_cap = [] { return std::int32_t{script.cap}; },
        .budget_used_percent = [](std::int64_t) { return std::int64_t{0}; },
        .hard_limit_passed = [](std::int64_t) { return ask_the_clock(); },
        .stop_before_root_move = [](std::int64_t, bool) { return ask_the_clock(); },
        .abandon_root_move = [](std::int64_t) { return ask_the_clock(); },
        .nodes_between_clock_readings = [] { return 1000.0; },
        .input_verdict =
            [] {
                if (!think_result.pondering || think_result.reached_depth < script.cap) return WaitingInput::none;
                if (++script.verdicts_at_cap < 3) return WaitingInput::none;  // it waits, hearing its input
                if (script.arrival == Arrival::miss) return WaitingInput::abandon;
                ponder_hit();
                return WaitingInput::none;
            },
        .analysing = [] { return false; },
        .pondering = [] { return script.pondering; },
        .think_started = [] {},
        .iteration_started = [] {},
        .new_best_move = [] {},
        .internal_error = [](const char*, int) { script.calls += 'I'; },
        .table_error = [](const char*) {},
        .think_ended = [] { script.calls += 'E'; },
        .show_move = [](int, int, int, int) {},
        .test_move_found = [] { return false; },
    };
}

struct Seen {
    std::string best;
    double nodes = 0;
    int reached_depth = 0;
    ThinkEnd end = ThinkEnd::finished;
};

class PonderTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state();
        prepare_search();
        script = Script{};
    }
    void TearDown() override {
        install_engine_front_end();
        think_flags.poll_input = 1;
        reset_engine_state();
    }

    static Seen think_once() {
        reset_for_fixed_search(Variant::orthodox, 8);
        EXPECT_EQ(set_position_from_text("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), nullptr);
        position.engine_side = position.side_to_move;
        start_cold();
        front_end = scripted_front_end();
        think_flags.poll_input = 1;
        ::testing::internal::CaptureStdout();
        think();
        ::testing::internal::GetCapturedStdout();
        think_flags.poll_input = 0;
        Seen seen;
        if (on_board(search_state.best_from[0]))
            seen.best = std::string(move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view());
        seen.nodes = search_state.nodes;
        seen.reached_depth = think_result.reached_depth;
        seen.end = think_result.end;
        return seen;
    }

private:
    SavedControls saved_;
};

TEST_F(PonderTest, AHitAtTheCapPlaysWhatANormalThinkPlays) {
    const Seen ponder = think_once();
    EXPECT_EQ(ponder.end, ThinkEnd::finished);
    EXPECT_EQ(ponder.reached_depth, script.cap);  // no cut for time before the hit
    EXPECT_EQ(script.time_questions, 0);
    EXPECT_EQ(script.verdicts_at_cap, 3);         // it waited for its input at the cap
    EXPECT_EQ(script.budgets_taken, 2);           // at the start, and again at the hit
    EXPECT_TRUE(think_result.time_checks);        // a timed think of the engine's own now
    EXPECT_FALSE(think_result.pondering);
    EXPECT_EQ(script.calls, "E");

    // A normal think with no clock to stop it, to the same cap: the same tree.
    script = Script{};
    script.pondering = false;
    const FrontEnd patient = [] {
        FrontEnd f = scripted_front_end();
        f.hard_limit_passed = [](std::int64_t) { return false; };
        f.stop_before_root_move = [](std::int64_t, bool) { return false; };
        f.abandon_root_move = [](std::int64_t) { return false; };
        return f;
    }();
    reset_for_fixed_search(Variant::orthodox, 8);
    ASSERT_EQ(set_position_from_text("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), nullptr);
    position.engine_side = position.side_to_move;
    start_cold();
    front_end = patient;
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_state.nodes, ponder.nodes);
    EXPECT_EQ(std::string(move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view()),
              ponder.best);
}

TEST_F(PonderTest, AMissEndsThePonderWithoutAMove) {
    script.arrival = Arrival::miss;
    const Seen ponder = think_once();
    EXPECT_EQ(ponder.end, ThinkEnd::abandoned);
    EXPECT_EQ(script.calls, "");  // no end-of-move report: no move line
    EXPECT_FALSE(think_result.pondering);
    EXPECT_EQ(script.budgets_taken, 1);
}

TEST_F(PonderTest, APonderThatCannotHearItsInputEndsAsAMiss) {
    // Without its input a ponder would wait for ever at its cap.
    reset_for_fixed_search(Variant::orthodox, 8);
    ASSERT_EQ(set_position_from_text("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), nullptr);
    position.engine_side = position.side_to_move;
    start_cold();
    front_end = scripted_front_end();
    script.cap = 2;
    think_flags.poll_input = 0;
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(think_result.end, ThinkEnd::abandoned);
    EXPECT_EQ(script.calls, "");
}

}  // namespace
