// The search's own lines in the search trace: each mark where the search meets what it
// names, nothing from plies beyond the trace depth, nothing at all with the trace off,
// and a search that is the same whether it is traced or not.

#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "console/reports.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::size_t occurrences(const std::string& text, const std::string& mark) {
    std::size_t n = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) ++n;
    return n;
}

bool has(const std::string& text, const std::string& mark) { return text.find(mark) != std::string::npos; }

struct TracedThink {
    std::string trace;      // what the think wrote to the trace file
    std::string best;
    std::int32_t score = 0;
    double nodes = 0;
    double nodes_ply1 = 0;
    double nodes_ply2 = 0;
};

class SearchTrace : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = settings;
        saved_time_ = time_control;
        saved_reports_ = report_state;
        saved_hash_trace_ = hash_trace.print_read_write_hash;
        saved_shell_ = shell;
        saved_search_ = search_state;
        saved_counters_ = search_counters;
        saved_seed_ = random_generator.random_seed;
        reset_settings();
        reset_rules_to_built_in();
        reset_to_orthodox();
        prepare_search();
        search_state.draw_score = 0;
        time_control = TimeControl{};
        time_control.seconds_per_move_cs = 0;  // depth alone ends a think
        position_text.read_solution = true;
        report_state.screen_info = 0;
        shell.post_flag = 0;
        home_ = std::filesystem::current_path();
        dir_ = ::testing::TempDir() + "velmora-search-trace-XXXXXX";
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    }
    void TearDown() override {
        close_search_trace();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
        think_flags.poll_input = 1;
        settings = saved_settings_;
        time_control = saved_time_;
        report_state = saved_reports_;
        hash_trace.print_read_write_hash = saved_hash_trace_;
        shell = saved_shell_;
        search_state = saved_search_;
        search_counters = saved_counters_;
        random_generator.random_seed = saved_seed_;
        reset_rules_to_built_in();
        reset_to_orthodox();
    }

    // A think of `text` to `depth` from a cleared table and a fixed seed, with the trace
    // file created afresh just before it and covering `trace_depth` plies.
    TracedThink think_traced(const char* text, int depth, int trace_depth) {
        TracedThink out;
        reset_to_orthodox();
        EXPECT_EQ(set_position_from_text(text), nullptr) << text;
        position.engine_side = position.side_to_move;
        std::filesystem::current_path(dir_);
        const bool opened = open_search_trace();
        std::filesystem::current_path(home_);
        EXPECT_TRUE(opened);
        if (!opened) return out;
        search_trace.depth = trace_depth;
        settings.brute_force_depth = static_cast<std::int8_t>(depth);
        settings.open_random_moves_weight = 0;
        start_cold();
        ::testing::internal::CaptureStdout();
        think();
        ::testing::internal::GetCapturedStdout();
        search_trace.depth = 0;
        close_search_trace();
        std::ifstream in(std::filesystem::path(dir_) / "velmora.trc", std::ios::binary);
        std::ostringstream file;
        file << in.rdbuf();
        out.trace = file.str();
        if (on_board(search_state.best_from[0]))
            out.best = std::string(
                move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view());
        out.score = search_state.ply_score[0];
        out.nodes = search_state.nodes;
        out.nodes_ply1 = search_counters.nodes_per_ply[1];
        out.nodes_ply2 = search_counters.nodes_per_ply[2];
        return out;
    }

    std::filesystem::path home_;
    std::string dir_;

private:
    Settings saved_settings_{};
    TimeControl saved_time_{};
    ReportState saved_reports_{};
    std::int32_t saved_hash_trace_ = 0;
    ShellFlags saved_shell_{};
    SearchState saved_search_{};
    SearchCounters saved_counters_{};
    std::int32_t saved_seed_ = 1;
};

constexpr const char* mate_in_one = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";       // Ra8 mates at ply 1
constexpr const char* stalemate_trap = "7k/8/8/8/8/8/8/K4Q2 w - - 0 1";       // Qf7 stalemates at once
constexpr const char* busy_middle_game = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Every event the search counts leaves its line when the trace covers the whole tree, so
// a line missing from a path (or written twice) shows as a difference from the counter.
TEST_F(SearchTrace, EveryCountedEventOfTheTreeHasItsLine) {
    struct Case {
        const char* why;
        const char* text;
        int depth;
        std::vector<std::string> marks;  // each must appear at least once
    };
    const Case cases[] = {
        {"a mate in one: the check, the new best move, its value backed up", mate_in_one, 1,
         {" Check! NBM(29999)", " mmax 29999 29999 UP-mms:29999"}},
        {"a quiet queen move stalemates: the exhausted list scores the draw", stalemate_trap, 2,
         {" v=stalemate2", " Ecut"}},
        {"a crowded middle game: cut-offs, extensions, reductions, illegal moves", busy_middle_game, 3,
         {" Ecut! ", " Cut ", " ScAgree=", " pseudomove", " ///No-sel-moves///", " fsp-1=", " fsp+1=", " LMR=",
          " LastPly=", " lastply=", " (NBM-mms(", "<>:", "-mms:", " mms-set-to:", " NoHashHit ", " NoWrite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const TracedThink out = think_traced(c.text, c.depth, max_ply);
        for (const std::string& mark : c.marks) EXPECT_TRUE(has(out.trace, mark)) << mark;
        EXPECT_EQ(occurrences(out.trace, " UP"), out.nodes);  // one back-up step per node
        EXPECT_EQ(occurrences(out.trace, " pseudomove"), search_counters.pseudo_moves);
        EXPECT_EQ(occurrences(out.trace, " fsp+1="), search_counters.extension_full);
        EXPECT_EQ(occurrences(out.trace, " LMR="), search_counters.lmr);
        EXPECT_EQ(occurrences(out.trace, " LastPly=") + occurrences(out.trace, " lastply="), search_counters.sel);
        EXPECT_EQ(occurrences(out.trace, " fsp-1="), search_counters.fsp_minus_1);
        EXPECT_EQ(occurrences(out.trace, " Cut "), search_counters.cut_offs);
        EXPECT_EQ(occurrences(out.trace, " v=stalemate"), static_cast<std::size_t>(search_state.stalemates_found));
        EXPECT_EQ(occurrences(out.trace, " NoWrite"), hash_counters.nowrite);
        EXPECT_EQ(occurrences(out.trace, " NoHashHit "), hash_counters.no_hash_hit);
        // The main line is walked once, after the search, inside its frame.
        EXPECT_EQ(occurrences(out.trace, " mainline"), 2u);
        EXPECT_TRUE(out.trace.ends_with(" mainline mainlineExit")) << out.trace.substr(out.trace.size() - 200);
    }
}

// The trace depth bounds the plies traced, the table's lines included; without a depth,
// or without the file, nothing is written; and the search is the same in every case.
TEST_F(SearchTrace, OnlyPliesWithinTheTraceDepthAreTraced) {
    hash_trace.print_read_write_hash = 1;
    const TracedThink off = think_traced(busy_middle_game, 3, 0);
    EXPECT_TRUE(off.trace.empty()) << off.trace.substr(0, 400);

    const TracedThink one = think_traced(busy_middle_game, 3, 1);
    EXPECT_EQ(occurrences(one.trace, " UP"), one.nodes_ply1);
    EXPECT_TRUE(has(one.trace, " (H-read: ")) << one.trace.substr(0, 400);
    EXPECT_TRUE(has(one.trace, " (H-write: ")) << one.trace.substr(0, 400);
    // A cut-off test, a failed probe and a bound-only update need a ply of 2 or more.
    for (const char* deeper : {" Ecut", " NoHashHit ", " (NBM-mms("}) EXPECT_FALSE(has(one.trace, deeper)) << deeper;

    const TracedThink two = think_traced(busy_middle_game, 3, 2);
    EXPECT_EQ(occurrences(two.trace, " UP"), two.nodes_ply1 + two.nodes_ply2);
    for (const char* deeper : {" Ecut", " NoHashHit ", " (NBM-mms("}) EXPECT_TRUE(has(two.trace, deeper)) << deeper;
    EXPECT_GT(occurrences(two.trace, " (H-read: "), occurrences(one.trace, " (H-read: "));

    hash_trace.print_read_write_hash = 0;
    const TracedThink quiet_table = think_traced(busy_middle_game, 3, 2);
    EXPECT_FALSE(has(quiet_table.trace, " (H-read: "));
    EXPECT_FALSE(has(quiet_table.trace, " (H-write: "));
    EXPECT_EQ(occurrences(quiet_table.trace, " UP"), occurrences(two.trace, " UP"));

    for (const TracedThink* traced : {&one, &two, &quiet_table}) {
        EXPECT_EQ(traced->nodes, off.nodes);
        EXPECT_EQ(traced->best, off.best);
        EXPECT_EQ(traced->score, off.score);
    }

    // A trace depth with the file closed: nothing to write to, and the same search.
    reset_to_orthodox();
    ASSERT_EQ(set_position_from_text(busy_middle_game), nullptr);
    position.engine_side = position.side_to_move;
    search_trace.depth = max_ply;
    settings.brute_force_depth = 3;
    settings.open_random_moves_weight = 0;
    start_cold();
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_state.nodes, off.nodes);
}

}  // namespace
