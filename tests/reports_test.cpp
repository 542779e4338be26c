// The search reports: score texts, the new-best-move line in both of its forms, the
// board display, the search line and the search trace.

#include "console/reports.hpp"

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/suite_runner.hpp"
#include "engine_state.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/settings.hpp"
#include "shell/terminal.hpp"
#include "shell/time_control.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <typename Step>
std::string captured(Step step) {
    ::testing::internal::CaptureStdout();
    step();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

class Reports : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state();
        report_state = ReportState{};
        root_notes = RootNotes{};
        shell = ShellFlags{};
        think_flags = ThinkFlags{};
        event_markers = EventMarkers{};
        suite_run = SuiteRun{};
    }
    void TearDown() override {
        close_search_trace();
        report_state = ReportState{};
        root_notes = RootNotes{};
        shell = ShellFlags{};
        suite_run = SuiteRun{};
        reset_engine_state();
    }

    // A root at `text` whose new best move is `move` (coordinates), scored `score`, found
    // at depth 3 after 1234 nodes, five seconds after the clock reference.
    static void set_up_root(const char* text, const char* move, std::int32_t score) {
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        const int count = generate_legal_moves();
        move_lists.move_count[0] = static_cast<std::int16_t>(count);
        const std::optional<MoveInput> input = decode_move_word(move);
        ASSERT_TRUE(input.has_value()) << move;
        const int index = root_move_index(input->from, input->to);
        ASSERT_GE(index, 0) << move;
        move_lists.move_index[0] = static_cast<std::int16_t>(index);
        SearchState& s = search_state;
        s.best_from[0] = input->from;
        s.best_to[0] = input->to;
        s.initial_score[0] = position.side_to_move == WHITE ? -30000 : 30000;
        s.ply_score[0] = score;
        s.ply_score[1] = score;
        s.depth = 3;
        s.nodes = 1234;
        clocks.clock_reference_cs = now_centiseconds() - 500;
        think_flags.start_time_cs = now_centiseconds() - 300;  // the think began after the clock
    }
};

TEST_F(Reports, ScoreTexts) {
    const struct { std::int32_t score; const char* text; } cases[] = {
        {29995, " mate in 3"},  {-29995, " mate in 3"},    {29997, " mate in 2"},     {150, " score: 150"},
        {-40, " score: -40"},   {29900, " mate in 51"},    {29899, " score: 29899"},  {-29900, " score: -29900"},
        {-29901, " mate in 50"},
    };
    for (const auto& c : cases) EXPECT_EQ(captured([&] { print_score_text(c.score); }), c.text) << c.score;
}

// Under the protocol the thinking line comes first: depth, score, centiseconds searched,
// nodes and the main line; then the report as it reads at the console (its time counted
// from the clock's start), which the protocol stream sends as a comment. Black is the
// engine, so -40 reads as 40 to it.
TEST_F(Reports, ThinkingLineShowsTheEngineViewOfTheScore) {
    shell.protocol_flag = 1;
    report_state.screen_info = 0;
    root_notes.score_previous_move = -30;  // -40 is not 20 better for Black: no extension
    set_up_root("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", -40);
    position.engine_side = BLACK;
    const std::string line = captured(new_best_root_move);
    const std::regex form(R"(\n3 40 30[0-9] 1234 e7e5\n\n3 40 50[0-9] 1234 e7e5  40 ([0-9]+)/20 happens= \.{19} mat=10/10 score: -40)"
                          R"( n=1234 time=5\.0[0-9] N/S=24[0-9])");
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    EXPECT_EQ(root_notes.report_score, -40);
    EXPECT_EQ(think_flags.extension_mark, 0);
    EXPECT_EQ(move_lists.prevalue[0][move_lists.move_index[0]], -40);  // the root move's order value
}

// At the console the line starts with the move (decorated) and ends " NBM " before the
// statistics; a score 20 better than the last move's marks the extended search.
TEST_F(Reports, ConsoleLineEndsWithNewBestMoveMark) {
    root_notes.score_previous_move = 0;
    set_up_root("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "g8f6", -40);
    position.engine_side = BLACK;
    const int mark = move_lists.move_index[0] + 1;
    const std::string line = captured(new_best_root_move);
    const std::string head = "Ng8-f6  40 " + std::to_string(mark) + "/20 Extended search at move " +
                             std::to_string(mark) + "!  happens= ................... mat=10/10 score: -40 NBM  n=1234 time=5.0";
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    EXPECT_EQ(think_flags.extension_mark, mark);
}

// With a mate level the engine's mate is remembered and the root kept one point short
// of it; without one the mate sets the iteration that found it instead.
TEST_F(Reports, MateForTheEngine) {
    for (const int level : {0, 1}) {
        SetUp();
        root_notes.mate_level = level;
        set_up_root("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 29999);
        position.engine_side = WHITE;
        captured(new_best_root_move);
        if (level == 0) {
            EXPECT_EQ(root_notes.mate_found_iteration, 4);
            EXPECT_EQ(root_notes.remembered_mate_score, no_remembered_mate);
            EXPECT_EQ(search_state.ply_score[0], 29999);
        } else {
            EXPECT_EQ(root_notes.mate_found_iteration, -1);
            EXPECT_EQ(root_notes.remembered_mate_score, 29999);
            EXPECT_EQ(root_notes.remembered_mate_from, A1);
            EXPECT_EQ(root_notes.remembered_mate_to, 91);
            EXPECT_EQ(search_state.ply_score[0], 29998);
        }
    }
    // Black's mate is moved toward 0 the other way.
    SetUp();
    root_notes.mate_level = 1;
    set_up_root("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", -29999);
    position.engine_side = BLACK;
    captured(new_best_root_move);
    EXPECT_EQ(root_notes.remembered_mate_score, -29999);
    EXPECT_EQ(search_state.ply_score[0], -29998);
}

std::string rank_line(const char* squares) { return "\n" + std::string(29, ' ') + squares; }

TEST_F(Reports, BoardDisplay) {
    const std::string ranks_english = rank_line(" r n b q k b n r") + rank_line(" p p p p p p p p") +
                                      rank_line("   *   *   *   *") + rank_line(" *   *   *   *  ") +
                                      rank_line("   *   *   *   *") + rank_line(" *   *   *   *  ") +
                                      rank_line(" P P P P P P P P") + rank_line(" R N B Q K B N R");
    ASSERT_EQ(set_position_from_text(orthodox_start_text), nullptr);
    EXPECT_EQ(captured(show_board), "\n white 0-0 & 0-0-0: +   +      black 0-0 & 0-0-0: +   +    e.p. :  no"
                                    "\n     white to move " + ranks_english);

    // The Danish letters; the pawn's letter is the text's first character.
    rules.piece_letter = {'B', ' ', ' ', 'S', 'L', 'T', 'D', 'K', '\0'};
    const std::string ranks_danish = rank_line(" t s l d k l s t") + rank_line(" b b b b b b b b") +
                                     rank_line("   *   *   *   *") + rank_line(" *   *   *   *  ") +
                                     rank_line("   *   *   *   *") + rank_line(" *   *   *   *  ") +
                                     rank_line(" B B B B B B B B") + rank_line(" T S L D K L S T");
    EXPECT_EQ(captured(show_board), "\n white 0-0 & 0-0-0: +   +      black 0-0 & 0-0-0: +   +    e.p. :  no"
                                    "\n     white to move " + ranks_danish);
    reset_rules_to_built_in();

    // Rights that were lost, an en-passant square, Black to move.
    ASSERT_EQ(set_position_from_text("r3k2r/8/8/8/3pP3/8/8/R3K2R b Kq e3 0 1"), nullptr);
    const std::string board = captured(show_board);
    EXPECT_EQ(board.substr(0, board.find(rank_line(""))),
              "\n white 0-0 & 0-0-0: +   -      black 0-0 & 0-0-0: -   +    e.p. : e3\n     black to move ");
    EXPECT_NE(board.find(rank_line(" r *   * k *   r")), std::string::npos) << board;
    EXPECT_NE(board.find(rank_line("   *   p P *   *")), std::string::npos) << board;

    shell.protocol_flag = 1;
    EXPECT_EQ(captured(show_board), "");
}

const std::string eight_blanks(8, ' ');

// A search line two plies deep over a hand-made ply stack.
class SearchLine : public Reports {
protected:
    static void set_ply_move(int ply, int index, int from, int to, int piece, int captured_piece) {
        move_lists.move_index[ply] = static_cast<std::int16_t>(index);
        move_lists.move_from[ply][index] = static_cast<std::int8_t>(from);
        move_lists.move_to[ply][index] = static_cast<std::int8_t>(to);
        move_lists.moved_piece[ply] = static_cast<std::int8_t>(piece);
        move_lists.captured_piece[ply] = static_cast<std::int8_t>(captured_piece);
    }
    void SetUp() override {
        Reports::SetUp();
        position.ply = 2;
        position.parent_ply = 1;
        set_ply_move(0, 0, 46, 65, KNIGHT, -PAWN);   // Nf3xe5, the root's best so far
        search_state.best_from[0] = 46;
        search_state.best_to[0] = 65;
        set_ply_move(1, 0, 97, 76, -KNIGHT, EMPTY);  // Ng8-f6, under test
        search_state.ply_score[2] = 25;
    }
};

TEST_F(SearchLine, UnchangedPliesShowAsBlanks) {
    EXPECT_EQ(captured(print_search_line), "\n\nNf3xe5  Ng8-f6s  score: 25");
    // Another reply: the root move is the one printed last, so eight blanks stand for it.
    set_ply_move(1, 1, 84, 64, -PAWN, EMPTY);
    search_state.in_check[2] = 1;
    EXPECT_EQ(captured(print_search_line), "\n\n" + eight_blanks + " d7-d5$  score: 25");
    // The parent ply is always printed, changed or not.
    search_state.best_from[1] = 84;
    search_state.best_to[1] = 64;
    EXPECT_EQ(captured(print_search_line), "\n\n" + eight_blanks + " d7-d5+  score: 25");
    // A new root move is printed again.
    set_ply_move(0, 1, 35, 55, PAWN, EMPTY);
    search_state.in_check[2] = 0;
    EXPECT_EQ(captured(print_search_line), "\n\n e2-e4s  d7-d5   score: 25");
}

// With the node prefix every line starts with the node count and every ninth is full.
TEST_F(SearchLine, NodePrefixPrintsEveryNinthLineInFull) {
    report_state.node_prefix = 1;
    search_state.nodes = 1234;
    captured(print_search_line);  // counter 0: remembers the line, becomes 1
    std::string lines;
    for (int k = 0; k < 10; ++k) lines += captured(print_search_line);
    const std::string full = "\n  1234 Nf3xe5  Ng8-f6s  score: 25";
    const std::string blank = "\n  1234 " + eight_blanks + "Ng8-f6s  score: 25";
    std::string expected = full;
    for (int k = 0; k < 8; ++k) expected += blank;
    expected += full;
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(report_state.line_counter, 2);
}

// Promotions carry their piece's letter; under the protocol there are no piece letters
// nor "-" and "x"; in a suite the ruler and the result string follow.
TEST_F(SearchLine, PromotionProtocolAndSuite) {
    set_ply_move(1, 0, 32, 111, -PAWN, ROOK);  // b2xc1 = queen
    EXPECT_EQ(captured(print_search_line), "\n\nNf3xe5   b2xc1Q  score: 25");
    shell.protocol_flag = 1;
    report_state.screen_info = 0;
    report_state.last_printed_from = {};
    EXPECT_EQ(captured(print_search_line), "\nf3e5  b2c1Q  score: 25");
    shell.protocol_flag = 0;
    report_state.suite_mode = 1;
    suite_run.result.fill('\0');
    std::copy_n("+-?..", 5, suite_run.result.begin());
    EXPECT_EQ(captured(print_search_line),
              "\n" + eight_blanks + " b2xc1Q  score: 25\n12345678901234567890123456789012345678901234567890\n+-?..");
    settings.magic_number = 13;
    EXPECT_EQ(captured(print_search_line), "\n" + eight_blanks + " b2xc1Q  score: 25");
}

// What `body` prints in a child process whose standard input holds `typed`, and the
// child's own report after it; the child's exit keeps the pause's reads from this process.
template <typename Body>
std::string in_child_with_input(const std::string& typed, Body body) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return "no pipe";
    if (write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return "no write";
    close(in[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    std::string text;
    char bytes[512];
    for (ssize_t got; (got = read(out[0], bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "[child failed]";
    return text;
}

const std::string pause_text = "\n\n Press any key to continue...\n";

// At the console an internal error shows the line being searched and waits for a key,
// once per think; under the protocol it is one line and nothing waits.
TEST_F(SearchLine, InternalErrorAtTheConsoleShowsTheLineAndPauses) {
    search_state.nodes = 77;
    const std::string console = in_child_with_input("\nnext\n", [] {
        report_internal_error("fr-is-wrong", 5);
        report_internal_error("fr-is-wrong", 6);
        InputLine line;
        read_line(line);
        std::printf("[%s][%c]", std::string(line.view()).c_str(), event_markers.text[0]);
    });
    EXPECT_EQ(console, "\n fr-is-wrong:5 nodes=77 \n\nNf3xe5  Ng8-f6s  score: 25" + pause_text + "[next][F]");

    // The root's best move missing from the root list: the line twice, two pauses.
    const std::string missing = in_child_with_input("\n\nnext\n", [] {
        move_lists.move_count[0] = 0;
        new_best_root_move();
        InputLine line;
        read_line(line);
        std::printf("[%s][%.2s]", std::string(line.view()).c_str(), event_markers.text.data());
    });
    EXPECT_EQ(missing, "\nLooooooooooop! find-move-index\n\n\n\nNf3xe5  Ng8-f6s  score: 25" + pause_text +
                           "\n\n" + eight_blanks + "Ng8-f6s  score: 25\n dum-eq-minus-one nodes=77 " + pause_text +
                           "[next][=!]");

    shell.protocol_flag = 1;
    const std::string protocol = in_child_with_input("next\n", [] {
        report_internal_error("fr-is-wrong", 5);
        InputLine line;
        read_line(line);
        std::printf("[%s]", std::string(line.view()).c_str());
    });
    EXPECT_EQ(protocol, "\n fr-is-wrong:5 nodes=77 [next]");
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace gets the positions read, the depth headers and the best moves, each after a
// time stamp; the table's trace lines go to the same file.
TEST_F(Reports, SearchTraceFile) {
    const std::filesystem::path home = std::filesystem::current_path();
    std::string dir = ::testing::TempDir() + "velmora-trace-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::filesystem::current_path(dir);
    std::ofstream(std::filesystem::path(dir) / "velmora.trc") << "an old trace";
    ASSERT_TRUE(open_search_trace());
    std::filesystem::current_path(home);
    EXPECT_EQ(hash_trace.file, search_trace_file());

    search_trace.depth = 2;
    report_state.screen_info = 0;
    shell.post_flag = 0;
    set_up_root("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 29999);
    captured(print_depth_header);
    captured(new_best_root_move);
    std::fflush(search_trace_file());
    const std::string trace = file_text(std::filesystem::path(dir) / "velmora.trc");
    const std::regex form(R"(6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1 \n +[0-9]+\.[0-9]{2} sec\.   \nSearch to depth 3)"
                          R"(\n +5\.[0-9]{2} sec\.   best move so far: a1a8   score: 29999)");
    EXPECT_TRUE(std::regex_match(trace, form)) << trace;

    // Without a trace depth nothing but the positions read goes there.
    search_trace.depth = 0;
    captured(print_depth_header);
    captured(new_best_root_move);
    std::fflush(search_trace_file());
    EXPECT_EQ(file_text(std::filesystem::path(dir) / "velmora.trc"), trace);
    close_search_trace();
    EXPECT_EQ(hash_trace.file, nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
