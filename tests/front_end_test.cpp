// The search's seam: a front end of its own sees every report and answers every question
// of a think, and the search prints nothing by itself.

#include "search/front_end.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "shell/fixed_search.hpp"

#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// What the recording front end saw, one letter a call: R reset, H depth header, B new best
// root move, E end-of-move report, I internal error, M a move printed.
std::string calls;
WaitingInput verdict = WaitingInput::none;
bool solution_found = false;

FrontEnd recording_front_end() {
    return FrontEnd{
        .clock_cs = [] { return std::int64_t{0}; },
        .start_move_budget = [] { return false; },
        .clock_in_use = [] { return false; },
        .interface_depth_cap = [] { return std::int32_t{0}; },
        .budget_used_percent = [](std::int64_t) { return std::int64_t{0}; },
        .hard_limit_passed = [](std::int64_t) { return false; },
        .stop_before_root_move = [](std::int64_t, bool) { return false; },
        .abandon_root_move = [](std::int64_t) { return false; },
        .nodes_between_clock_readings = [] { return 1000.0; },
        .input_verdict = [] { return verdict; },
        .analysing = [] { return false; },
        .think_started = [] { calls += 'R'; },
        .iteration_started = [] { calls += 'H'; },
        .new_best_move = [] { calls += 'B'; },
        .internal_error = [](const char*, int) { calls += 'I'; },
        .table_error = [](const char*) { calls += 'T'; },
        .think_ended = [] { calls += 'E'; },
        .show_move = [](int, int, int, int) { calls += 'M'; },
        .test_move_found = [] { return solution_found; },
    };
}

struct ThinkSeen {
    std::string calls;
    std::string printed;
    std::string best;
    double nodes = 0;
    int reached_depth = 0;
};

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state();
        prepare_search();
        calls.clear();
        verdict = WaitingInput::none;
        solution_found = false;
    }
    void TearDown() override {
        install_engine_front_end();
        think_flags.poll_input = 1;
        reset_engine_state();
    }

    static ThinkSeen think_with(const FrontEnd& seam, int depth, bool poll_input = false, int dynamic_steps = 0) {
        reset_for_fixed_search(Variant::orthodox, depth);
        if (dynamic_steps > 0) settings.selektiv_search_dynamic = dynamic_steps;
        EXPECT_EQ(set_position_from_text("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), nullptr);
        position.engine_side = position.side_to_move;
        start_cold();
        front_end = seam;
        think_flags.poll_input = poll_input ? 1 : 0;
        calls.clear();
        ::testing::internal::CaptureStdout();
        think();
        ThinkSeen seen;
        seen.printed = ::testing::internal::GetCapturedStdout();
        seen.calls = calls;
        if (on_board(search_state.best_from[0]))
            seen.best = std::string(move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view());
        seen.nodes = search_state.nodes;
        seen.reached_depth = think_result.reached_depth;
        think_flags.poll_input = 0;
        return seen;
    }

private:
    SavedControls saved_;
};

TEST_F(FrontEndTest, EveryReportOfAThinkGoesThroughTheSeamAndTheSearchPrintsNothing) {
    const ThinkSeen seen = think_with(recording_front_end(), 3);
    EXPECT_EQ(seen.printed, "");
    EXPECT_EQ(seen.reached_depth, 3);
    ASSERT_FALSE(seen.calls.empty());
    EXPECT_EQ(seen.calls.front(), 'R');  // the reports start afresh before anything else
    EXPECT_EQ(seen.calls.back(), 'E');   // and the end-of-move report comes once, last
    EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), 'E'), 1);
    EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), 'H'), 3);  // one header an iteration
    EXPECT_EQ(seen.calls.find('I'), std::string::npos);
    // Each iteration reports at least its first best root move, after its header.
    EXPECT_EQ(seen.calls.find("HH"), std::string::npos) << seen.calls;
    EXPECT_EQ(seen.calls.find("HE"), std::string::npos) << seen.calls;
}

TEST_F(FrontEndTest, TheSameTreeWhateverTheFrontEndPrints) {
    const ThinkSeen recorded = think_with(recording_front_end(), 4);
    install_engine_front_end();
    const ThinkSeen engine = think_with(front_end, 4);
    EXPECT_EQ(recorded.nodes, engine.nodes);
    EXPECT_EQ(recorded.best, engine.best);
    EXPECT_FALSE(engine.printed.empty());  // the engine's own front end does print its reports
}

// The input verdict decides how a think ends: a move played from what was found so far, or
// no move and no report at all.
TEST_F(FrontEndTest, TheInputVerdictEndsTheThink) {
    struct Case { WaitingInput verdict; ThinkEnd end; bool reported; };
    for (const Case c : {Case{WaitingInput::play_now, ThinkEnd::play_now, true},
                         Case{WaitingInput::abandon, ThinkEnd::abandoned, false}}) {
        verdict = c.verdict;
        const ThinkSeen seen = think_with(recording_front_end(), 6, true);
        EXPECT_EQ(think_result.end, c.end);
        EXPECT_LT(seen.reached_depth, 6);
        EXPECT_EQ(seen.calls.find('E') != std::string::npos, c.reported) << seen.calls;
        EXPECT_FALSE(seen.best.empty());  // a legal move is still at hand
    }
}

// Settings that make even a two-ply tree explode (the doors refuse them; here they are
// set directly) still leave the think deaf for no longer than a shallow iteration's work:
// the input ends it, and the first two iterations of an ordinary think stay undisturbed.
TEST_F(FrontEndTest, AnExplodingShallowThinkStillHearsTheInput) {
    verdict = WaitingInput::abandon;
    const ThinkSeen ordinary = think_with(recording_front_end(), 2, true);
    EXPECT_EQ(think_result.end, ThinkEnd::finished);
    EXPECT_EQ(ordinary.reached_depth, 2);
    const ThinkSeen exploding = think_with(recording_front_end(), 2, true, 8);
    EXPECT_EQ(think_result.end, ThinkEnd::abandoned);
    EXPECT_LT(exploding.nodes, 100000);  // heard within a few hundred nodes of 20,000
}

TEST_F(FrontEndTest, AFoundSolutionEndsTheDeepeningAfterTheSecondIteration) {
    solution_found = true;
    const ThinkSeen seen = think_with(recording_front_end(), 6);
    EXPECT_EQ(seen.reached_depth, 2);  // the first iteration's choice is too shallow to count
}

}  // namespace
