// The clock as an interface drives it, through a pipe: time commands with decimals, a
// depth alone, and thinking on the opponent's time (a hit and a miss).

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace transcript;

// A thinking line as the interface reads it: depth, score, centiseconds, nodes, the line.
struct Thinking {
    int depth = -1;
    int centiseconds = -1;
    std::vector<std::string> line;
};

// The last thinking line before the `nth` (from 0) "\nmove " of the output.
Thinking thinking_before_move(const std::string& output, int nth) {
    std::size_t move_at = output.find("\nmove ");
    for (int k = 0; k < nth && move_at != std::string::npos; ++k) move_at = output.find("\nmove ", move_at + 1);
    Thinking found;
    if (move_at == std::string::npos) return found;
    std::istringstream lines(output.substr(0, move_at + 1));
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        Thinking t;
        int score = 0;
        long long nodes = 0;
        if (!(words >> t.depth >> score >> t.centiseconds >> nodes)) continue;
        for (std::string move; words >> move;) t.line.push_back(move);
        if (!t.line.empty()) found = t;
    }
    return found;
}

// The game log's moves with every run of blanks and line ends made one blank.
std::string log_moves(const EngineRun& run) {
    std::string text;
    for (const char c : run.file("games.txt")) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : c;
    }
    return text;
}

constexpr const char* middle_game = "r4r1k/2p2ppp/p2b1n2/8/Q2pP2P/P2q4/1P1PNP2/R1B1R1K1 b - - 3 18";

// Every number of a time command reads with its decimals; a number that does not read is
// refused and changes nothing, while a short level line and what follows a level's base
// or its increment are no fault.
TEST(ClockTranscript, TimeCommandsReadDecimalsAndRefuseBadNumbers) {
    const EngineRun run = run_velmora(
        "xboard\n"
        "level 0 0:10 0.1\n"
        "level 0 2 0.25\n"
        "level 0 0:07.5 0\n"
        "st 0.5\n"
        "time 790.4\n"
        "otim 900.5\n"
        "time 12.5.3\n"
        "otim x\n"
        "time\n"
        "level x 5 0\n"
        "level 0 abc 0\n"
        "level 0 5 0.1x\n"
        "level 0 5:30 0.5 extra\n"
        "level 40 25+5 0\n"
        "level 40\n"
        "level\n"
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, start_up + "> " + "\nfeature done=0\n" +
                              "Error (bad number): time 12.5.3\n"
                              "Error (bad number): otim x\n"
                              "Error (bad number): time\n"
                              "Error (bad number): level x 5 0\n"
                              "Error (bad number): level 0 abc 0\n"
                              "Error (bad number): level 0 5 0.1x\n");
}

// The game of the report: ten seconds and a tenth a move, 7.9 s left. The increment
// counts, and the clock is no longer too short to think on: the move comes from a real
// think, well inside the clock.
TEST(ClockTranscript, ATenSecondGameThinksWithItsClock) {
    const EngineRun run = run_velmora_dialog({
        {"", std::string("xboard\nprotover 2\npost\nsetboard ") + middle_game + "\nlevel 0 0:10 0.1\ntime 2000\ngo\n"},
        {"\nmove ", "force\nundo\ntime 790\notim 900\ngo\n"},
        {"\nmove ", "quit\n"},
    });
    EXPECT_EQ(run.status, 0);
    const Thinking second = thinking_before_move(run.output, 1);
    ASSERT_GE(second.depth, 0) << run.output;
    EXPECT_GE(second.depth, 4) << run.output;
    EXPECT_GT(second.centiseconds, 2) << run.output;
    EXPECT_LT(second.centiseconds, 300) << run.output;
}

// sd with no clock and no control set: the depth alone ends the think, not the built-in
// six seconds a move; an sd with a clock is a cap on a timed think.
TEST(ClockTranscript, SdAloneSearchesToItsDepth) {
    const EngineRun alone = run_velmora_dialog({{"", "xboard\nprotover 2\nnew\npost\nsd 5\ngo\n"}, {"\nmove ", "quit\n"}});
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(thinking_before_move(alone.output, 0).depth, 5) << alone.output;

    const EngineRun capped = run_velmora_dialog(
        {{"", "xboard\nprotover 2\nnew\npost\nlevel 0 0:01 0\nsd 30\ntime 100\ngo\n"}, {"\nmove ", "quit\n"}});
    EXPECT_EQ(capped.status, 0);
    const Thinking line = thinking_before_move(capped.output, 0);
    EXPECT_LT(line.depth, 30) << capped.output;
    EXPECT_LT(line.centiseconds, 100) << capped.output;
}

// A game in which the engine answers e2e4 and then ponders for a second and a half;
// `reply` makes what the interface sends then from the reply the engine's line expected
// ("none" when its line had no second move) and the engine's own move.
using Reply = std::function<std::string(const std::string& expected, const std::string& engine_move)>;
EngineRun pondering_game(const Reply& reply) {
    return run_velmora_dialog({
        {"", "xboard\nprotover 2\nnew\nhard\npost\nlevel 0 0:10 0.1\ntime 1000\notim 1000\ne2e4\n"},
        {"\nmove ", "", [&](const std::string& output) {
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
             const Thinking line = thinking_before_move(output, 0);
             const std::vector<std::string> moves = engine_moves(output);
             return reply(line.line.size() >= 2 ? line.line[1] : std::string("none"), moves.empty() ? "" : moves[0]);
         }},
    });
}

// The thinking lines after the engine's first move, which a ponder must not print.
bool thinking_after_first_move(const std::string& output) {
    const std::size_t first = output.find("\nmove ");
    if (first == std::string::npos) return false;
    std::istringstream lines(output.substr(first + 1));
    for (std::string text; std::getline(lines, text);) {
        int depth = 0, score = 0, time = 0, nodes = 0;
        if (std::sscanf(text.c_str(), "%d %d %d %d", &depth, &score, &time, &nodes) == 4) return true;
    }
    return false;
}

// The expected reply arrives: the think goes on as the engine's own, with the second it
// pondered counted in, so it answers at once from the deeper look.
TEST(ClockTranscript, APonderHitAnswersWithThePonderedMove) {
    std::string expected;
    const EngineRun run = pondering_game([&](const std::string& move, const std::string&) {
        expected = move;
        return "time 900\notim 950\n" + move + "\nping 1\n";
    });
    EXPECT_EQ(run.status, 1);  // the input ended after the pong
    ASSERT_NE(expected, "none") << run.output;
    const std::vector<std::string> moves = engine_moves(run.output);
    ASSERT_EQ(moves.size(), 2u) << run.output;
    EXPECT_EQ(run.output.find("Illegal move"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    // The hit's thinking line counts the ponder's time.
    EXPECT_GE(thinking_before_move(run.output, 1).centiseconds, 100) << run.output;
    EXPECT_GT(run.output.find("\npong 1"), run.output.rfind("\nmove ")) << run.output;
    const std::string log = log_moves(run);
    EXPECT_NE(log.find(" e2e4 " + moves[0] + " " + expected + " " + moves[1] + " "), std::string::npos) << log;
}

// Any other move ends the ponder: the engine answers that move as it always does.
TEST(ClockTranscript, APonderMissAnswersTheMoveThatCame) {
    std::string sent;
    const EngineRun run = pondering_game([&](const std::string& expected, const std::string&) {
        sent = expected == "a2a3" ? "h2h3" : "a2a3";
        return "time 900\notim 950\n" + sent + "\nping 1\n";
    });
    const std::vector<std::string> moves = engine_moves(run.output);
    ASSERT_EQ(moves.size(), 2u) << run.output;
    EXPECT_EQ(run.output.find("Illegal move"), std::string::npos) << run.output;
    // A think of its own, within its clock of nine seconds.
    const Thinking answer = thinking_before_move(run.output, 1);
    EXPECT_LT(answer.centiseconds, 300) << run.output;
    const std::string log = log_moves(run);
    EXPECT_NE(log.find(" e2e4 " + moves[0] + " " + sent + " " + moves[1] + " "), std::string::npos) << log;
}

// A ponder prints nothing the interface would read (no move, no thinking line of a
// position it does not show), and force, undo and quit end it at once.
TEST(ClockTranscript, ForceUndoAndQuitEndAPonder) {
    const auto started = std::chrono::steady_clock::now();
    const EngineRun quit = pondering_game([](const std::string&, const std::string&) { return std::string("quit\n"); });
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(engine_moves(quit.output).size(), 1u) << quit.output;
    EXPECT_FALSE(thinking_after_first_move(quit.output)) << quit.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // undo takes back the engine's move and nothing else: the same move is legal again.
    const EngineRun undo = pondering_game([](const std::string&, const std::string& engine_move) {
        return "force\nundo\n" + engine_move + "\nping 2\n";
    });
    EXPECT_EQ(engine_moves(undo.output).size(), 1u) << undo.output;
    EXPECT_EQ(undo.output.find("Illegal move"), std::string::npos) << undo.output;
    EXPECT_NE(undo.output.find("\npong 2"), std::string::npos) << undo.output;
}

}  // namespace
