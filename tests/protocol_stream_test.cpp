// What an interface reads: the line forms that pass the protocol stream, the thinking
// lines with their main lines and mate scores, st in decimal seconds, and whole
// conversations through a pipe.

#include "engine_run.hpp"
#include "engine_state.hpp"

#include "search/search.hpp"
#include "shell/command_loop.hpp"
#include "shell/move_report.hpp"
#include "shell/protocol_stream.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace transcript;

TEST(ProtocolStream, OnlyTheProtocolsOwnFormsPassAsTheyAre) {
    const struct { const char* line; bool passes; } cases[] = {
        {"feature done=1", true},
        {"move e2e4", true},
        {"move e7e8Q", true},
        {"pong 7", true},
        {"1-0 {White mates}", true},
        {"0-1 {Black mates}", true},
        {"1/2-1/2 {Draw by repetition}", true},
        {"resign", true},
        {"offer draw", true},
        {"Illegal move: e2e5", true},
        {"Error (unknown command): foo", true},
        {"tellusererror Illegal position: each side needs exactly one king", true},
        {"# a comment", true},
        // The engine's words, its reports and its diagnostics are no protocol lines.
        {"Velmora resigns", false},
        {"computer resigns", false},
        {"draw offer declined!Velmora is still optimistic about it's chances", false},
        {"7  38  0  5    (hash-elementer: max=524287", false},
        {"7 38 85 254208 b1c3  mline1a mainline=b1c3", false},
        {"info depth 7 score cp 38", false},
        {"time: white:  2.08 black:  0.00", false},
        {"Ready for a new game now...", false},
        {"resigns", false},
        {"1-0", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_protocol_line(c.line), c.passes) << c.line;
}

TEST(ProtocolStream, MateScoresTakeTheProtocolsForm) {
    const struct { std::int32_t view; std::int32_t sent; } cases[] = {
        {38, 38},          {-1261, -1261},    {29899, 29899},    {-29899, -29899},
        {29999, 100001},   {29997, 100002},   {29995, 100003},   {29900, 100050},
        {-29998, -100001}, {-29996, -100002}, {-29997, -100002}, {30002, 100001},  // an extinction
    };
    for (const auto& c : cases) EXPECT_EQ(protocol_score(c.view), c.sent) << c.view;
}

TEST(ProtocolStream, StTakesDecimalSeconds) {
    const struct { const char* text; std::optional<int> centiseconds; } cases[] = {
        {"5", 500},       {"0.5", 50},       {".25", 25},      {"1.", 100},     {" 2.5 ", 250},
        {"0.005", 1},     {"0.004", 1},      {"0.0", 0},       {"1.234", 123},  {"1.235", 124},
        {"x", std::nullopt}, {"", std::nullopt}, {"0.5s", std::nullopt}, {".", std::nullopt},
        {"1.2.3", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(scan_centiseconds(c.text), c.centiseconds) << '"' << c.text << '"';
}

// The thinking line: four numbers and the main line the search holds for the root, each
// move as the move line writes it (a promotion with its letter); a best move the line does
// not begin with stands alone.
TEST(ProtocolStream, ThinkingLineCarriesTheMainLine) {
    reset_engine_state_for_bare_texts();
    const ShellFlags saved = shell;
    shell.protocol_flag = 1;
    ASSERT_EQ(set_position_from_text("7k/4P3/8/8/8/8/8/K7 w - - 0 1"), nullptr);
    const std::optional<MoveInput> promotion = decode_move_word("e7e8q");
    const std::optional<MoveInput> reply = decode_move_word("h8h7");
    ASSERT_TRUE(promotion && reply);
    SearchState& s = search_state;
    s.initial_score[0] = -mate_score;  // White at the root
    s.best_from[0] = s.pv_from[0][0] = promotion->from;
    s.best_to[0] = s.pv_to[0][0] = promotion->to;
    s.pv_from[0][1] = reply->from;
    s.pv_to[0][1] = reply->to;
    s.pv_length[0] = 2;
    const auto line = [](std::int32_t view) {
        ::testing::internal::CaptureStdout();
        send_thinking_line(9, view, 123, 4567);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(line(850), "\n9 850 123 4567 e7e8Q h8h7\n");
    EXPECT_EQ(line(29997), "\n9 100002 123 4567 e7e8Q h8h7\n");
    s.pv_from[0][0] = reply->from;  // the line of another move than the best (a remembered mate)
    EXPECT_EQ(line(850), "\n9 850 123 4567 e7e8Q\n");
    shell = saved;
    reset_engine_state();
}

// Every line after the features, as an interface reads it.
std::vector<std::string> protocol_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output.substr(output.find("feature done=0")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::regex thinking_line(R"((-?\d+) (-?\d+) (\d+) (\d+)((?: [a-h][1-8][a-h][1-8][QRBNMqrbnm]?)*))");

bool is_thinking_line(const std::string& line) { return std::regex_match(line, thinking_line); }

// A game's worth of lines: each is a protocol line or a thinking line, none is empty, and
// the last thinking line of the think comes before its move.
TEST(ProtocolConversation, EveryLineIsOneAnInterfaceReads) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nprotover 2\nnew\npost\nsd 4\ne2e4\nping 1\n"},
                                              {"pong 1", "foo\nst 0.5\ngo\nping 2\n"},
                                              {"pong 2", "draw\nboard\nquit\n"}});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = protocol_lines(run.output);
    std::size_t moves = 0, thinking = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_TRUE(is_protocol_line(line) || is_thinking_line(line)) << '"' << line << '"';
        if (is_thinking_line(line)) ++thinking;
        if (line.starts_with("move ")) {
            ++moves;
            EXPECT_TRUE(i > 0 && is_thinking_line(lines[i - 1])) << lines[i - 1];
            EXPECT_EQ(lines[i - 1].find(" " + line.substr(5)), lines[i - 1].find_first_of("abcdefgh") - 1)
                << "the final thinking line begins with the move played: " << lines[i - 1];
        }
    }
    EXPECT_EQ(moves, 2u) << run.output;
    EXPECT_GT(thinking, 2u) << run.output;
    EXPECT_NE(run.output.find("\nfeature ping=1 debug=1 memory=1\n"), std::string::npos);
    EXPECT_NE(run.output.find("\nError (unknown command): foo\n"), std::string::npos);
    EXPECT_NE(run.output.find("\n#     a b c d e f g h\n#  Black to move\n"), std::string::npos) << run.output;
}

// st 0.5 is half a second, not no limit at all.
TEST(ProtocolConversation, AFractionalStIsAShortThink) {
    const auto started = std::chrono::steady_clock::now();
    const EngineRun run =
        run_velmora_dialog({{"", "xboard\nnew\nst 0.5\ngo\n"}, {"\nmove ", "ping 1\n"}, {"pong 1", "quit\n"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(engine_moves(run.output).size(), 1u) << run.output;
    EXPECT_LT(seconds, 20) << "a generous bound for a loaded machine; without the limit the think never ends";
    const double used = first_time_line_total(run.output, true);
    EXPECT_GE(used, 0) << run.output;
    EXPECT_LE(used, 0.5) << run.output;
    const EngineRun refused = run_velmora("xboard\nst 0.5x\nquit\n");
    EXPECT_NE(refused.output.find("\nError (bad number): st 0.5x\n"), std::string::npos) << refused.output;
}

// An analysis that finds a mate keeps its last thinking line, in the protocol's mate form,
// with the mating line, and waits for the interface: no move, and it still answers.
TEST(ProtocolConversation, AnAnalysisEndsWithItsLineStandingAndWaits) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\npost\nsetboard 7k/8/5K2/8/8/8/8/1Q6 w - - 0 1\nanalyze\n"},
         {" 100002 ", "ping 1\n"},
         {"pong 1", "exit\nping 2\n"},
         {"pong 2", "quit\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(engine_moves(run.output).empty()) << run.output;
    std::string last;
    for (const std::string& line : protocol_lines(run.output)) {
        EXPECT_TRUE(is_protocol_line(line) || is_thinking_line(line)) << '"' << line << '"';
        if (is_thinking_line(line)) last = line;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(last, m, thinking_line)) << run.output;
    EXPECT_EQ(m[2], "100002");
    EXPECT_GT(std::stoi(m[4]), 5);
    EXPECT_EQ(m[5], " b1b7 h8g8 b7g7");
}

// A hopeless game ends with a plain resign, after the thoughts that go as comments: the
// engine thinks three times on a bare king against queen and rook (each move taken back).
TEST(ProtocolConversation, TheEngineResignsInTheProtocolsWord) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nnew\npost\nsd 2\nsetboard qr5k/8/8/8/8/8/8/4K3 w - - 0 1\n"
                                                   "go\nping 1\n"},
                                              {"pong 1", "undo\ngo\nping 2\n"},
                                              {"pong 2", "undo\ngo\nping 3\n"},
                                              {"pong 3", "quit\n"}});
    EXPECT_EQ(engine_moves(run.output).size(), 2u) << run.output;
    EXPECT_NE(run.output.find("\n# Velmora resigns\n# computer resigns\nresign\n"), std::string::npos) << run.output;
    for (const std::string& line : protocol_lines(run.output))
        EXPECT_TRUE(is_protocol_line(line) || is_thinking_line(line)) << '"' << line << '"';
}

}  // namespace
