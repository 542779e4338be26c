// The test-suite runner: reading suite lines (the engine's own texts and EPD with SAN),
// the one judge of a think's move, the marks, counts and summary of a run, and the
// runner walked through the menus as a person types at it.

#include "console/suite_runner.hpp"

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/reports.hpp"
#include "engine_run.hpp"
#include "engine_state.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace transcript;

const std::string fixture = VELMORA_TEST_DATA "/suite_fixture.epd";
const std::string wac_subset = VELMORA_TEST_DATA "/wac_subset.epd";

std::string move_texts(const std::array<SanMove, SuiteSolution::capacity>& moves, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        if (k > 0) text += ' ';
        const SanMove& m = moves[static_cast<std::size_t>(k)];
        text += move_text(m.from, m.to, position.side_to_move).view();
    }
    return text;
}

// Sets the think's best move to the legal move with this coordinate text.
void set_best_move(const std::string& move) {
    const int count = generate_legal_moves();
    for (int k = 0; k < count; ++k)
        if (move_text(move_lists.move_from[0][k], move_lists.move_to[0][k], position.side_to_move).view() == move) {
            search_state.best_from[0] = move_lists.move_from[0][k];
            search_state.best_to[0] = move_lists.move_to[0][k];
            return;
        }
    ADD_FAILURE() << move << " is not legal here";
}

class SuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = settings;
        saved_time_ = time_control;
        reset_engine_state();
        prepare_search();
        time_control = TimeControl{};
        time_control.seconds_per_move_cs = 0;  // depth alone ends a think
        settings.open_random_moves_weight = 0;
        reset_suite_run();
        suite_run.exit_on_solution = 0;
        suite_run.pause = 0;
    }
    void TearDown() override {
        think_flags.poll_input = 1;
        report_state.suite_mode = 0;
        suite_run.exit_on_solution = 0;
        settings = saved_settings_;
        time_control = saved_time_;
        reset_engine_state();
    }

    static void depth(int brute_force, int selective) {
        settings.brute_force_depth = static_cast<std::int8_t>(brute_force);
        settings.selective_depth = static_cast<std::int8_t>(selective);
    }

    // A whole run over a file, its output captured.
    static std::string run_file(const std::string& path, int position_number = 0) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        EXPECT_NE(file, nullptr) << path;
        if (!file) return {};
        reset_suite_run();
        ::testing::internal::CaptureStdout();
        run_suite_file(file, position_number);
        std::fclose(file);
        return ::testing::internal::GetCapturedStdout();
    }

    static std::string temporary_file(const std::string& text) {
        const std::string path = ::testing::TempDir() + "velmora-suite-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".epd";
        write_file(path, text);
        return path;
    }

    static std::string marks() { return std::string(suite_run.result.data()); }

private:
    Settings saved_settings_;
    TimeControl saved_time_;
};

// What each kind of line leaves to judge by: the moves to find and to avoid.
TEST_F(SuiteTest, LinesGiveTheirSolutions) {
    struct Case {
        const char* line;
        const char* find;   // coordinate texts, blank separated
        const char* avoid;
        bool loads = true;
    };
    const Case cases[] = {
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";", "g3g6", ""},
        {"rb3qk1/pQ3ppp/4p3/3P4/8/1P3N2/1P3PPP/3R2K1 w - - bm Qxa8 d6 dxe6 g3; id \"WAC.031\";",
         "b7a8 d5d6 d5e6 g2g3", ""},
        {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - bm Qc4+; id \"WAC.005\";", "c6c4", ""},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - am Ra2 Rb1; c0 \"two; to avoid\";", "", "a1a2 a1b1"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; am Ra2;", "a1a8", "a1a2"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 bm Ra8#;", "a1a8", ""},  // with the move clocks
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - c0 \"bm Ra2; in a comment\"; bm Ra8", "a1a8", ""},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"none\";", "", ""},
        {"3r4/4P1k1/8/8/8/8/8/4K3 w - - bm exd8=N;", "e7d8n", ""},
        // The engine's own texts: the squares of the move, "?" for one to avoid.
        {"Q7/p4rkp/3q4/2p1p1N1/P1P5/8/7B/7K/w Bh2xe5!", "h2e5", ""},
        {"K2R4/8/k6q/8/8/8/8/8/b Qh6-c6! ", "h6c6", ""},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8?", "", "a1a8"},
        {"3r2bk/5p1p/4p3/8/1PP5/1PK4r/1Q6/B3b3/w", "", ""},
        // Unreadable: the position, or a move that is no legal move of it.
        {"8/8/8/8/8/8/8/R5K1 w - - bm Ra8;", "", "", false},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Rb9;", "", "", false},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8# Qd1;", "", "", false},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - bm Nd2;", "", "", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        const char* refusal = load_suite_line(c.line);
        EXPECT_EQ(refusal == nullptr, c.loads) << c.line << ": " << (refusal ? refusal : "");
        if (!c.loads) {
            EXPECT_FALSE(suite_run.solution.valid) << c.line;
            continue;
        }
        const SuiteSolution& s = suite_run.solution;
        EXPECT_EQ(move_texts(s.find, s.find_count), c.find) << c.line;
        EXPECT_EQ(move_texts(s.avoid, s.avoid_count), c.avoid) << c.line;
    }
    EXPECT_STREQ(load_suite_line("6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Rb9;"), "bm Rb9: no target square");
    EXPECT_STREQ(load_suite_line("4k3/8/8/8/8/8/8/1N2KN2 w - - bm Nd2;"), "bm Nd2: more than one legal move fits");
}

// One judge for every verdict: "!" right when the move is named, "?" right when it is not;
// the square of a promotion's destination names the promotion.
TEST_F(SuiteTest, JudgeComparesTheBestMoveWithTheSolution) {
    struct Case {
        const char* line;
        const char* best;
        Verdict verdict;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8!", "a1a8", Verdict::right},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8!", "a1a7", Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8?", "a1a8", Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8?", "a1a7", Verdict::right},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Rb1-b8!", "a1b1", Verdict::wrong},  // same destination only
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"none\";", "a1a8", Verdict::none},
        {"8/4P1k1/8/8/8/8/8/4K3/w e7-e8!", "e7e8q", Verdict::right},
        {"8/4P1k1/8/8/8/8/8/4K3/w e7-e8!", "e7e8n", Verdict::right},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - bm e8=Q;", "e7e8q", Verdict::right},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - bm e8=Q;", "e7e8n", Verdict::wrong},
        {"rb3qk1/pQ3ppp/4p3/3P4/8/1P3N2/1P3PPP/3R2K1 w - - bm Qxa8 d6 dxe6 g3;", "d5e6", Verdict::right},
        {"rb3qk1/pQ3ppp/4p3/3P4/8/1P3N2/1P3PPP/3R2K1 w - - bm Qxa8 d6 dxe6 g3;", "f3e5", Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - am Ra2;", "a1a2", Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - am Ra2;", "a1a8", Verdict::right},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; am Ra8;", "a1a8", Verdict::wrong},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load_suite_line(c.line), nullptr) << c.line;
        set_best_move(c.best);
        EXPECT_EQ(judge_best_move(), c.verdict) << c.line << " with " << c.best;
    }
    // The reader's own solution serves a position loaded outside a suite too.
    ASSERT_EQ(set_position_from_text("Q7/p4rkp/3q4/2p1p1N1/P1P5/8/7B/7K/w Bh2xe5!"), nullptr);
    set_best_move("h2e5");
    EXPECT_EQ(judge_best_move(), Verdict::right);
    // No verdict once the game has left the test position, nor under the protocol.
    ++position.game_key_count;
    EXPECT_EQ(judge_best_move(), Verdict::none);
    --position.game_key_count;
    shell.protocol_flag = 1;
    EXPECT_EQ(judge_best_move(), Verdict::none);
    shell.protocol_flag = 0;
}

// The end-of-move report's lines, and the verdict kept for the runner.
TEST_F(SuiteTest, ReportVerdictPrintsAndKeepsTheVerdict) {
    struct Case {
        const char* line;
        const char* best;
        const char* printed;
        Verdict kept;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8!", "a1a8", "\nRight move, VELMORA!\n", Verdict::right},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8!", "a1a2", "\nWrong, VELMORA...  The right move is Ra1-a8 \n",
         Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8?", "a1a8", "\nWrong, VELMORA...  The move to avoid is Ra1-a8 \n",
         Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Rb1 Ra8#;", "a1a2",
         "\nWrong, VELMORA...  The right move is Ra1-b1 or Ra1-a8 \n", Verdict::wrong},
        {"3r4/4P1k1/8/8/8/8/8/4K3 w - - bm exd8=N;", "e7e8q",
         "\nWrong, VELMORA...  The right move is  e7xd8N\n", Verdict::wrong},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"none\";", "a1a8", "", Verdict::none},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load_suite_line(c.line), nullptr) << c.line;
        set_best_move(c.best);
        suite_run.last_verdict = Verdict::right;
        ::testing::internal::CaptureStdout();
        report_verdict();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.line;
        EXPECT_EQ(suite_run.last_verdict, c.kept) << c.line;
    }
}

std::string masked_summary(const std::string& output) {
    std::string text = output.substr(std::min(output.size(), output.rfind("\n [+ :solved]")));
    text = std::regex_replace(text, std::regex("lasted for +[0-9.]+ sec"), "lasted for T sec");
    return std::regex_replace(text, std::regex("Sumscore = +-?[0-9]+"), "Sumscore = S");
}

// A run over the fixture: each line judged once, the unreadable ones reported and left
// unmarked, the marks, counts and summary in agreement.
TEST_F(SuiteTest, RunMarksCountsAndSummaryAgree) {
    depth(3, 2);
    const std::string output = run_file(fixture);
    EXPECT_EQ(marks(), "+-?...-++++" + std::string(39, '.'));
    EXPECT_EQ(suite_run.positions_read, 11);
    EXPECT_EQ(suite_run.solved, 5);
    EXPECT_EQ(suite_run.wrong, 2);
    EXPECT_EQ(suite_run.without_solution, 1);
    EXPECT_EQ(masked_summary(output),
              "\n [+ :solved]  [- :wrong]  [? :no solution in the input-position]\n"
              "\n12345678901234567890123456789012345678901234567890"
              "\n+-?...-++++.......................................\n"
              "\n The test lasted for T sec.     5 positions solved"
              "\n 2 positions wrong solution  |  3 positions unsolved/without a solution\n"
              " Sumscore = S\n");
    EXPECT_NE(output.find("\nline 5 skipped: each side needs exactly one king"), std::string::npos) << output;
    EXPECT_NE(output.find("\nline 6 skipped: bm Rb9: no target square"), std::string::npos) << output;
    EXPECT_NE(output.find("\nline 7 skipped: longer than 239 characters"), std::string::npos) << output;
    // Every line is shown before it is run, with the marks so far.
    EXPECT_NE(output.find("\n6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a2!\n+.........."), std::string::npos) << output;
    EXPECT_EQ(report_state.suite_mode, 0);
}

// A position number runs that position alone; a negative one skips that many first.
TEST_F(SuiteTest, PositionNumbersChooseWhatRuns) {
    depth(3, 2);
    run_file(fixture, 2);
    EXPECT_EQ(marks(), ".-" + std::string(48, '.'));
    EXPECT_EQ(suite_run.positions_read, 2);
    run_file(fixture, 11);
    EXPECT_EQ(marks(), std::string(10, '.') + "+" + std::string(39, '.'));
    run_file(fixture, -7);
    EXPECT_EQ(marks(), "++++" + std::string(46, '.'));
    EXPECT_EQ(suite_run.solved, 4);
}

// The ends of a file: "#x" stops at once, an empty file is said to be one, and only the
// first fifty positions of a longer file are run.
TEST_F(SuiteTest, FileEndsAndCapacity) {
    depth(1, 1);
    const std::string dots(50, '.');
    std::string output = run_file(temporary_file("#x stop here\n6k1/5ppp/8/8/8/8/8/R5K1/w Ra1-a8!\n"));
    EXPECT_EQ(marks(), dots);
    EXPECT_EQ(suite_run.solved + suite_run.wrong + suite_run.without_solution, 0);
    EXPECT_NE(output.find("     0 positions solved"), std::string::npos) << output;

    output = run_file(temporary_file(""));
    EXPECT_NE(output.find("\nThe file is empty: no position to test.\n [+ :solved]"), std::string::npos) << output;
    EXPECT_EQ(marks(), dots);

    std::string many;
    for (int k = 0; k < 52; ++k) many += "6k1/5ppp/8/8/8/8/8/R5K1 w - -\r\n";  // written the DOS way
    run_file(temporary_file(many));
    EXPECT_EQ(suite_run.positions_read, 50);
    EXPECT_EQ(suite_run.without_solution, 50);
    EXPECT_EQ(marks(), std::string(50, '?'));
}

// Leaving a position at its solution: after the first iteration that is deeper than one
// and has the move, and only in a suite run, for a move to find.
TEST_F(SuiteTest, ExitOnSolutionEndsTheThinkEarly) {
    depth(5, 1);
    const auto reached = [](const char* line, int exit_on_solution, std::int8_t suite_mode) {
        EXPECT_EQ(load_suite_line(line), nullptr) << line;
        suite_run.exit_on_solution = exit_on_solution;
        report_state.suite_mode = suite_mode;
        clear_hashtables();
        ::testing::internal::CaptureStdout();
        think();
        ::testing::internal::GetCapturedStdout();
        report_state.suite_mode = 0;
        return think_result.reached_depth;
    };
    const char* capture = "4k3/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5;";
    EXPECT_EQ(reached(capture, 1, 1), 2);
    EXPECT_EQ(reached(capture, 0, 1), 5);
    EXPECT_EQ(reached(capture, 1, 0), 5);
    EXPECT_EQ(reached("4k3/8/8/3q4/8/8/8/3RK3 w - - am Rd2;", 1, 1), 5);
    EXPECT_EQ(reached("4k3/8/8/3q4/8/8/8/3RK3/w Rd1-d5!", 1, 1), 2);
}

// Well-known tactics from the public Win At Chess suite, solved at a modest depth.
TEST_F(SuiteTest, WinAtChessSubsetIsSolved) {
    depth(4, 3);
    const std::string output = run_file(wac_subset);
    EXPECT_EQ(suite_run.positions_read, 16);
    EXPECT_EQ(suite_run.solved, 16) << marks() << masked_summary(output);
}

// The exchange test shows the squares where a capture wins material, and e5 always.
TEST_F(SuiteTest, ExchangeTestShowsWinningCaptures) {
    ASSERT_EQ(set_position_from_text("4k3/8/8/3q4/8/8/8/3RK3 w - -"), nullptr);
    ::testing::internal::CaptureStdout();
    exchange_test();
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "\n ** SEE " + std::to_string(rules.piece_value[QUEEN]) + "  d5 " +
                          std::to_string(rules.piece_value[QUEEN]) + " ** \n ** SEE 0  e5\ne5e5e5e5e5e5e5e5e5e5e5 e5 e5 e5 = 0 \n");
}

// ---- Through the menus, as a person types.

const std::string runner_prompt =
    "Type in an epd filename [example: wac.epd]\n"
    "(must be in engine folder)\n"
    "or choose from below:\n\n"
    "  (e=endgame, i=insufmat, rb=rookbish\n"
    "  b=badmoves, bt=bt2630, c=Colditz, l=Brannik1, m=matesrch, t=timetest)\n\n? ";

std::string after_prompt(const std::string& output) {
    const std::size_t at = output.find(runner_prompt);
    return at == std::string::npos ? output : output.substr(at + runner_prompt.size());
}

// The fixture through option 5: the prompts, a word where a number belongs, the lines,
// the marks and the summary; the pause after it, then back to the loop.
TEST(SuiteTranscript, RunsAFileThroughTheMenu) {
    const EngineRun run = run_velmora_dialog({
        {"", "help\n0\n4\n3\n2\n5\n"},
        {"timetest)\n\n? ", fixture + "\n"},
        {"(0=all)\n? ", "all\n"},
        {"(1=yes)\n? ", "0\n"},
        {"(depth/0=no)\n? ", "0\n"},
        {"found (1=yes)\n? ", "0\n"},
        {"Show full info? (1=yes)\n? ", "1\n"},
        {"Sumscore = ", "\n"},
        {"\n\n? ", "!\nquit\n"},
    });
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string runner = after_prompt(run.output);
    EXPECT_EQ(runner.substr(0, runner.find("\n# runner fixture")),
              "Which position number do you want (0=all)\n? \nno number - nothing changed\n"
              "Pause at every position (1=yes)\n? "
              "Make a tracefile (velmora.trc) (depth/0=no)\n? "
              "Exit position when right move is found (1=yes)\n? "
              "Show full info? (1=yes)\n? ");
    EXPECT_NE(runner.find("\n+-?...-++++.......................................\n"
                          "\n The test lasted for "),
              std::string::npos)
        << runner;
    EXPECT_NE(runner.find("     5 positions solved\n 2 positions wrong solution  |  3 positions unsolved/without a "
                          "solution\n Sumscore = "),
              std::string::npos)
        << runner;
    EXPECT_NE(runner.find("\nRight move, VELMORA!\n"), std::string::npos);
    EXPECT_NE(runner.find("\nWrong, VELMORA...  The right move is Ra1-a2 \n"), std::string::npos);
    EXPECT_NE(runner.find("\nline 7 skipped: longer than 239 characters"), std::string::npos);
    // The level menu's fixed depth held: no think went deeper.
    EXPECT_EQ(runner.find("Search to depth 4"), std::string::npos);
}

// A name that opens no file is said to, and the menu comes back: a missing file, a short
// name whose file is not there, no name, a directory.
TEST(SuiteTranscript, MissingFileIsReported) {
    for (const char* name : {"no-such-suite.epd", "b", "", "."}) {
        const EngineRun run = run_velmora(std::string("help\n5\n") + name + "\n!\nquit\n");
        EXPECT_EQ(run.status, 0) << name;
        const std::string runner = after_prompt(run.output);
        EXPECT_EQ(runner.substr(0, runner.find("\n\n 0  Level:")), "Bad OPEN of file...") << name;
    }
}

// The end of input at any prompt of the runner, or while its positions run, ends the
// process as the command loop does.
TEST(SuiteTranscript, EndOfInputEndsTheProcess) {
    const std::string menu = "help\n0\n4\n2\n1\n5\n";
    const std::string open = menu + fixture + "\n";
    for (const std::string& input : {menu, open, open + "0\n", open + "0\n0\n0\n",
                                     open + "0\n0\n0\n0\n1\n", open + "0\n0\n0\n0\n1\n\n"}) {
        const EngineRun run = run_velmora(input);
        EXPECT_EQ(run.status, 1) << input;
    }
}

// One position asked for by its number: no pause question (it pauses before and after
// the think), the trace's two questions, and the summary without a last pause.
TEST(SuiteTranscript, OnePositionWithATrace) {
    const EngineRun run = run_velmora_dialog({
        {"", "help\n0\n4\n2\n1\n5\n"},
        {"timetest)\n\n? ", fixture + "\n"},
        {"(0=all)\n? ", "2\n"},
        {"(depth/0=no)\n? ", "2\n"},
        {"(1=yes/0=no)\n? ", "1\n"},
        {"(1=yes/0=no)\n? ", "0\n"},
        {"found (1=yes)\n? ", "0\n"},
        {"Show full info? (1=yes)\n? ", "0\n\n\n"},  // and a key for each pause
        {"Sumscore = ", "!\nquit\n"},
    });
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string runner = after_prompt(run.output);
    EXPECT_EQ(runner.substr(0, runner.find("\n# runner fixture")),
              "Which position number do you want (0=all)\n? "
              "Make a tracefile (velmora.trc) (depth/0=no)\n? "
              "Print read and write hash (1=yes/0=no)\n? "
              "Print prevalue of moves (1=yes/0=no)\n? "
              "Exit position when right move is found (1=yes)\n? "
              "Show full info? (1=yes)\n? ");
    EXPECT_NE(runner.find("\n..................................................\n\n Press any key to continue...\n"
                          "\nComputing a move now.....\n"),
              std::string::npos)
        << runner;
    EXPECT_NE(runner.find("\n.-................................................\n"), std::string::npos) << runner;
    EXPECT_NE(runner.find("     0 positions solved\n 1 positions wrong solution"), std::string::npos) << runner;
    // The trace holds the position read, the iterations' headers, and closes with the run's time.
    const std::string trace = run.file("velmora.trc");
    EXPECT_NE(trace.find("\nSearch to depth 1"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" sec.   End of Disc-ztrace\n"), std::string::npos) << trace;
}

// A trace file that cannot be created is reported; the run goes on without a trace.
TEST(SuiteTranscript, UncreatableTraceIsReported) {
    const EngineRun run = run_velmora_dialog(
        {
            {"", "help\n0\n4\n2\n1\n5\n"},
            {"timetest)\n\n? ", fixture + "\n"},
            {"(0=all)\n? ", "2\n"},
            {"(depth/0=no)\n? ", "2\n"},
            {"found (1=yes)\n? ", "0\n"},
            {"Show full info? (1=yes)\n? ", "0\n\n\n"},
            {"Sumscore = ", "!\nquit\n"},
        },
        nullptr, {"velmora.trc"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("(depth/0=no)\n? \ncannot create velmora.trc - going on without it\n"
                              "Exit position when right move is found (1=yes)\n? "),
              std::string::npos)
        << run.output;
}

}  // namespace
