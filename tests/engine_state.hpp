#pragma once
// Tests share one process: the state that the board, search and evaluation tests touch,
// put back as a fresh engine has it.

#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawns_rooks.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/fixed_search.hpp"
#include "shell/front_end.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <gtest/gtest.h>

// Every test of this process thinks through the engine's own seam, as the engine does,
// also those that need no other preparation.
inline const bool engine_front_end_installed = (install_engine_front_end(), true);

inline void reset_engine_state() {
    reset_rules_to_built_in();
    reset_to_orthodox();
    reset_settings();
    generator = Generator{};
    search_state = SearchState{};
    eval_state = EvalState{};
    eval_acc = EvalAccumulators{};
    pawn_marks = PawnMarks{};
    position_text.read_solution = true;
}

// The same before a test that loads bare position texts, whose last words are no solution.
inline void reset_engine_state_for_bare_texts() {
    reset_engine_state();
    position_text.read_solution = false;
}

// What a think needs besides the position: the piece values of the settings, the table
// block and the position keys as start-up makes them (seed 1), made without their lines;
// the input is not polled.
inline void prepare_search() {
    ::testing::internal::CaptureStdout();
    prepare_fixed_searches();
    ::testing::internal::GetCapturedStdout();
}

// The settings and the time control as they were when it was made, put back when it goes.
struct SavedControls {
    Settings saved_settings = settings;
    TimeControl saved_time = time_control;
    ~SavedControls() {
        settings = saved_settings;
        time_control = saved_time;
    }
};
