// The UCI conversation through a pipe: the first line `uci` makes the engine a UCI engine
// that prints UCI lines only, answers every go with one bestmove and refuses bad lines
// with an info string that changes nothing.

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace transcript;

std::string fixture(const char* name) {
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string identity = fixture("uci_identity.txt");

std::vector<std::string> lines_of(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the run after the identity and uciok, which every run here starts with.
std::vector<std::string> answers(const EngineRun& run) {
    EXPECT_EQ(run.output.substr(0, identity.size()), identity);
    return lines_of(run.output.substr(std::min(identity.size(), run.output.size())));
}

std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The move of each "bestmove M [ponder P]".
std::vector<std::string> best_moves(const std::vector<std::string>& lines) {
    std::vector<std::string> moves;
    for (const std::string& line : starting_with(lines, "bestmove ")) moves.push_back(line.substr(9, line.find(' ', 9) - 9));
    return moves;
}

// A script sent as an interface sends it: after each go with a limit of its own, the
// next line waits for its bestmove (a quit or a new position would end the think).
EngineRun run_uci(const std::string& script, const char* ini = nullptr) {
    std::vector<Step> steps{{"", ""}};
    std::istringstream in(script);
    bool await = false;
    for (std::string line; std::getline(in, line);) {
        if (await) steps.push_back({"bestmove", ""});
        steps.back().text += line + "\n";
        await = (line == "go" || line.rfind("go ", 0) == 0) && line.find("infinite") == std::string::npos &&
                line.find("ponder") == std::string::npos;
    }
    return run_velmora_dialog(steps, ini);
}

// Every line is one of UCI's own.
void expect_only_uci_lines(const std::string& output) {
    for (const std::string& line : lines_of(output)) {
        const bool uci = line.rfind("id ", 0) == 0 || line.rfind("option name ", 0) == 0 || line == "uciok" ||
                         line == "readyok" || line.rfind("info ", 0) == 0 || line.rfind("bestmove ", 0) == 0;
        EXPECT_TRUE(uci) << "not a UCI line: \"" << line << "\"";
    }
}

TEST(UciTranscript, FirstLineUciGivesTheIdentityAndNothingOfTheStartUp) {
    const EngineRun run = run_velmora("uci\nisready\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, identity + "readyok\n");
    // The start-up texts went to the game trace instead.
    const std::string trace = run.file("gameinfo.trc");
    EXPECT_NE(trace.find("Welcome to V E L M O R A"), std::string::npos) << trace;
    EXPECT_NE(trace.find("No velmora.ini file found"), std::string::npos) << trace;

    // Blank lines before it still leave `uci` the first command; the end of input ends with 1.
    const EngineRun late = run_velmora("\n  \nuci\n");
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.output, identity);
    // The same through a pipe, the line written after the engine started.
    const EngineRun piped = run_velmora_paced({{"", 0.3}, {"uci\nquit\n"}});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, identity);
}

// Start-up texts beyond what the holder keeps in memory (a settings file of thousands of
// refused lines) are kept from a UCI interface all the same, and reach the trace, or the
// console, whole and in order.
TEST(UciTranscript, LongStartUpTextsAreHeldWhole) {
    std::string ini;
    for (int i = 0; i < 3000; ++i) ini += "*open_random_moves_weight " + std::to_string(1001 + i) + "\n";
    const auto refusals_in_order = [](const std::string& text) {
        int count = 0;
        for (std::size_t at = 0; (at = text.find("open_random_moves_weight takes 0..1000: ", at)) != std::string::npos; ++count) {
            at += 40;
            if (text.compare(at, 4, std::to_string(1001 + count)) != 0) return -1;
        }
        return count;
    };
    const EngineRun uci = run_velmora("uci\nisready\nquit\n", ini.c_str());
    EXPECT_EQ(uci.output, identity + "readyok\n");
    const std::string trace = uci.file("gameinfo.trc");
    EXPECT_EQ(refusals_in_order(trace), 3000);
    EXPECT_NE(trace.find("Welcome to V E L M O R A"), std::string::npos);
    const EngineRun console = run_velmora("quit\n", ini.c_str());
    EXPECT_EQ(refusals_in_order(console.output), 3000);
    EXPECT_GT(console.output.find("Welcome to V E L M O R A"), console.output.rfind("refused, nothing changed"));
}

TEST(UciTranscript, OtherFirstWordsKeepTheXboardLoopAndTheConsole) {
    const EngineRun run = run_velmora("ucinewgame\nquit\n");
    EXPECT_EQ(run.output, start_up + "> \nUnknown command: ucinewgame (type help for the menus)\n> ");
    const EngineRun xboard = run_velmora("xboard\nuci\nquit\n");
    EXPECT_NE(xboard.output.find("Error (unknown command): uci\n"), std::string::npos) << xboard.output;
}

TEST(UciTranscript, PositionWithMovesAndGoDepth) {
    const EngineRun run = run_uci("uci\nposition startpos moves e2e4 e7e5 g1f3\ngo depth 4\nquit\n");
    EXPECT_EQ(run.status, 0);
    expect_only_uci_lines(run.output);
    const std::vector<std::string> lines = answers(run);
    const std::vector<std::string> moves = best_moves(lines);
    ASSERT_EQ(moves.size(), 1u) << run.output;
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox,
                                        "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"),
                         moves[0]))
        << moves[0];
    // One line per iteration at least, each with every field; the last one deepest.
    const std::vector<std::string> infos = starting_with(lines, "info depth ");
    ASSERT_FALSE(infos.empty());
    for (const std::string& info : infos) {
        for (const char* field : {" seldepth ", " score ", " nodes ", " nps ", " time ", " hashfull ", " pv "})
            EXPECT_NE(info.find(field), std::string::npos) << info;
    }
    EXPECT_EQ(infos.back().rfind("info depth 4 ", 0), 0u) << infos.back();
    EXPECT_NE(infos.back().find(" pv " + moves[0]), std::string::npos) << infos.back();
    // The expected reply comes with the move, legal after it.
    const std::string best = starting_with(lines, "bestmove ").front();
    EXPECT_NE(best.find(" ponder "), std::string::npos) << best;
}

TEST(UciTranscript, ScoresFromTheSideToMoveAndMatesInMoves) {
    struct Case { const char* fen; const char* score; const char* move; };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "score mate 1 ", "a1a8"},
        {"r7/8/8/8/8/6k1/8/7K b - - 0 1", "score mate 1 ", "a8a1"},
        // The side to move is a rook down: its score is below zero, whichever side it is.
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", "score cp -", nullptr},
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", "score cp -", nullptr},
    };
    for (const Case& c : cases) {
        const EngineRun run = run_uci("uci\nposition fen " + std::string(c.fen) + "\ngo depth 3\nquit\n");
        const std::vector<std::string> lines = answers(run);
        const std::vector<std::string> infos = starting_with(lines, "info depth ");
        ASSERT_FALSE(infos.empty()) << c.fen;
        EXPECT_NE(infos.back().find(c.score), std::string::npos) << c.fen << ": " << infos.back();
        if (c.move) {
            EXPECT_EQ(best_moves(lines), std::vector<std::string>{c.move}) << c.fen;
        }
    }
}

TEST(UciTranscript, NoLegalMoveGivesBestmove0000AtOnce) {
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        for (const char* go : {"go depth 5", "go infinite", "go wtime 1000 btime 1000"}) {
            const EngineRun run = run_uci("uci\nposition fen " + std::string(fen) + "\n" + go + "\nquit\n");
            EXPECT_EQ(run.output, identity + "bestmove 0000\n") << fen << " " << go;
        }
    }
}

// Timed from the go line to the bestmove, past the start-up, whose speed test alone takes
// seconds in a sanitized build. The bounds are generous, for a loaded machine: a think
// that ignored its limit would take minutes.
TEST(UciTranscript, GoMovetimeAndClocksAnswerInTime) {
    struct Case { const char* go; double most_seconds; };
    const Case cases[] = {
        {"go movetime 300", 3},
        {"go wtime 1000 btime 1000 winc 10 binc 10", 3},
        {"go wtime 60000 btime 500 movestogo 1", 3},
        {"go wtime 60000 btime 60000 movestogo 30", 8},
        {"go nodes 20000", 20},
    };
    for (const Case& c : cases) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point asked, answered;
        const std::string go = std::string(c.go) + "\n";
        const EngineRun run = run_velmora_dialog(
            {{"", "uci\nposition startpos moves d2d4\nisready\n"},
             {"readyok", "", [&](const std::string&) { asked = Clock::now(); return go; }},
             {"bestmove", "", [&](const std::string&) { answered = Clock::now(); return std::string("quit\n"); }}});
        const std::vector<std::string> moves = best_moves(answers(run));
        ASSERT_EQ(moves.size(), 1u) << c.go << "\n" << run.output;
        EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox,
                                            "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"),
                             moves[0]));
        EXPECT_LT(std::chrono::duration<double>(answered - asked).count(), c.most_seconds) << c.go;
    }
}

TEST(UciTranscript, StopEndsGoInfiniteAndIsreadyIsAnsweredWhileThinking) {
    const EngineRun run = run_velmora_dialog({{"", "uci\nposition startpos\ngo infinite\n"},
                                              {"info depth 4 ", "isready\n"},
                                              {"readyok", "stop\n"},
                                              {"bestmove", "isready\n"},
                                              {"readyok", "quit\n"}});
    EXPECT_EQ(run.status, 0);
    expect_only_uci_lines(run.output);
    const std::vector<std::string> lines = answers(run);
    EXPECT_EQ(best_moves(lines).size(), 1u) << run.output;
    EXPECT_EQ(starting_with(lines, "readyok").size(), 2u);
    // The first readyok came while the think went on: before the bestmove.
    EXPECT_LT(run.output.find("readyok"), run.output.find("bestmove")) << run.output;
}

TEST(UciTranscript, QuitAndTheEndOfInputEndAThinkAtOnceWithItsMove) {
    for (const char* end : {"quit\n", ""}) {
        const auto started = std::chrono::steady_clock::now();
        const EngineRun run = run_velmora_paced({{"uci\nposition startpos\ngo depth 40\n", 1.0}, {end}});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.status, *end ? 0 : 1);
        EXPECT_EQ(best_moves(answers(run)).size(), 1u) << run.output;
        EXPECT_LT(seconds, 10);
    }
}

TEST(UciTranscript, AnInfiniteThinkAtItsEndWaitsForStop) {
    // A mate in one ends the deepening at once; the move still waits for the stop.
    const EngineRun run = run_velmora_paced(
        {{"uci\nposition fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo infinite\n", 1.0}, {"isready\n", 0.5}, {"stop\nquit\n"}});
    const std::vector<std::string> lines = answers(run);
    EXPECT_EQ(best_moves(lines), std::vector<std::string>{"a1a8"});
    EXPECT_LT(run.output.find("readyok"), run.output.find("bestmove")) << run.output;
}

TEST(UciTranscript, PonderThenPonderhitOrStopGivesOneBestmove) {
    for (const char* ending : {"ponderhit\n", "stop\n"}) {
        const EngineRun run = run_velmora_dialog(
            {{"", "uci\nsetoption name Ponder value true\nposition startpos moves e2e4 e7e5\n"
                  "go ponder wtime 2000 btime 2000 winc 100 binc 100\n"},
             {"info depth 3 ", ending},
             {"bestmove", "isready\n"},
             {"readyok", "quit\n"}});
        EXPECT_EQ(run.status, 0) << ending;
        expect_only_uci_lines(run.output);
        const std::vector<std::string> moves = best_moves(answers(run));
        ASSERT_EQ(moves.size(), 1u) << ending << run.output;
        EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox,
                                            "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"),
                             moves[0]));
    }
}

TEST(UciTranscript, BadLinesAreRefusedAndChangeNothing) {
    struct Case { const char* line; const char* answer; };
    const Case cases[] = {
        {"foo bar", "info string unknown command refused: foo"},
        {"position startpos moves e7e5", "info string position (illegal move) refused: e7e5"},
        {"position startpos moves e2e4 e2e5", "info string position (illegal move) refused: e2e5"},
        {"position fen 8/8/8 w - - 0 1", "info string position refused: "},
        {"position fen", "info string position refused: fen without a position"},
        {"position", "info string position (startpos or fen expected) refused: "},
        {"position startpos e2e4", "info string position (moves expected) refused: e2e4"},
        {"go depth x", "info string go (bad depth) refused: x"},
        {"go depth 0", "info string go (bad depth) refused: 0"},
        {"go wtime", "info string go (bad number) refused: wtime"},
        {"go movetime 1.5", "info string go (bad number) refused: 1.5"},
        {"go sometime 5", "info string go (unknown word) refused: sometime"},
        {"setoption name Nope value 1", "info string setoption refused: no option named Nope"},
        {"setoption name Hash value 0", "info string setoption Hash refused: 0 (takes 1..1024)"},
        {"setoption name Hash value lots", "info string setoption Hash refused: lots (takes 1..1024)"},
        {"setoption name brute_force_depth value 99", "info string setoption brute_force_depth refused: 99 (takes 1..48)"},
        {"setoption name UCI_Variant value checkers", "info string setoption UCI_Variant refused: checkers (no such variant)"},
        {"setoption name Ponder value maybe", "info string setoption Ponder refused: maybe (takes true or false)"},
        {"setoption name Style value fast", "info string setoption Style refused: fast (takes classic or modern)"},
        {"setoption name Style value 2", "info string setoption Style refused: 2 (takes classic or modern)"},
        {"setoption name Style", "info string setoption Style refused:  (takes classic or modern)"},
        {"setoption name search_style value 1", "info string setoption refused: no option named search_style"},
        {"setoption Hash 5", "info string setoption refused: setoption name NAME [value VALUE] expected"},
        {"debug maybe", "info string debug (on or off expected) refused: debug maybe"},
    };
    for (const Case& c : cases) {
        // The position before the bad line stays, and so do the settings: Black moves,
        // searched to the depth set before.
        // A refused go has no bestmove: the run waits only for the plain go's.
        const EngineRun run = run_velmora_dialog(
            {{"", "uci\nsetoption name brute_force_depth value 2\nposition startpos moves e2e4\n" + std::string(c.line) +
                      "\ngo\n"},
             {"bestmove", "quit\n"}});
        expect_only_uci_lines(run.output);
        const std::vector<std::string> lines = answers(run);
        ASSERT_FALSE(lines.empty()) << c.line;
        EXPECT_EQ(lines.front().rfind(c.answer, 0), 0u) << c.line << ": " << lines.front();
        EXPECT_EQ(starting_with(lines, "info string").size(), 1u) << c.line;
        const std::vector<std::string> moves = best_moves(lines);
        ASSERT_EQ(moves.size(), 1u) << c.line;
        EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox,
                                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
                             moves[0]))
            << c.line << ": " << moves[0];
        EXPECT_EQ(starting_with(lines, "info depth ").back().rfind("info depth 2 ", 0), 0u) << c.line;
    }
    // A line too long for any command, and bytes that are no text, end nothing either.
    const EngineRun run = run_velmora("uci\n" + std::string(20000, 'x') + "\n\x01\x02\xff\nisready\nquit\n");
    EXPECT_EQ(run.output, identity + "info string line refused: too long\n"
                                     "info string unknown command refused: ???\nreadyok\n");
}

TEST(UciTranscript, ALongGameArrivesWholeAndExtendsMoveByMove) {
    // Four hundred plies of knights going back and forth: a line of 2,000 characters.
    std::string moves;
    for (int i = 0; i < 100; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    // Then a game that parts from it at its first move, and a FEN with a seventh word.
    const EngineRun run = run_uci("uci\nposition startpos moves" + moves + "\ngo depth 2\nposition startpos moves" +
                                      moves + " e2e4\ngo depth 2\nposition startpos moves d2d4" +
                                      "\ngo depth 2\nposition fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
                                      "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 e1g1\ngo depth 1\nquit\n");
    expect_only_uci_lines(run.output);
    const std::vector<std::string> lines = answers(run);
    const std::vector<std::string> found = best_moves(lines);
    ASSERT_EQ(found.size(), 4u) << run.output;
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"),
                         found[2]));
    // The seventh word is no move: White is still to move, whether the FEN's extra word
    // was passed over or the line refused.
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"), found[3])) << found[3];
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
                         found[0]));
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
                         found[1]));
}

TEST(UciTranscript, OptionsSetTheVariantAndFischerRandomCastling) {
    const EngineRun knightmate =
        run_uci("uci\nsetoption name UCI_Variant value knightmate\nposition startpos moves e2e4\ngo depth 2\nquit\n");
    const std::vector<std::string> moves = best_moves(answers(knightmate));
    ASSERT_EQ(moves.size(), 1u) << knightmate.output;
    EXPECT_TRUE(contains(legal_moves_of(Variant::knightmate, "rmbqubmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQUBMR b KQkq - 0 1"),
                         moves[0]))
        << moves[0];

    // Castling as the royal piece taking its rook once UCI_Chess960 is on; the king's two
    // steps in orthodox chess.
    const char* fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    const EngineRun fischer = run_uci("uci\nsetoption name UCI_Chess960 value true\nposition fen " + std::string(fen) +
                                          " moves e1h1 e8d8\ngo depth 1\nquit\n");
    const std::vector<std::string> after = best_moves(answers(fischer));
    ASSERT_EQ(after.size(), 1u) << fischer.output;
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "3k4/8/8/8/8/8/8/5RK1 w - - 2 2"), after[0])) << after[0];
    const EngineRun orthodox = run_velmora("uci\nposition fen " + std::string(fen) + " moves e1h1\nquit\n");
    EXPECT_EQ(orthodox.output, identity + "info string position (illegal move) refused: e1h1\n");
    const EngineRun two_steps = run_velmora("uci\nposition fen " + std::string(fen) + " moves e1g1 e8d8\nisready\nquit\n");
    EXPECT_EQ(two_steps.output, identity + "readyok\n");
}

TEST(UciTranscript, HashSizesTheTableAndTheSettingsSearch) {
    // The same search fills more of a smaller table.
    const auto hashfull = [](const std::string& options) {
        const EngineRun run = run_uci("uci\n" + options + "position startpos\ngo depth 5\nquit\n");
        const std::string last = starting_with(answers(run), "info depth 5 ").back();
        return std::atoi(last.c_str() + last.find(" hashfull ") + 10);
    };
    EXPECT_GT(hashfull("setoption name Hash value 1\n"), 4 * hashfull("setoption name Hash value 64\n"));
    EXPECT_EQ(hashfull(""), hashfull("setoption name Hash value 64\nsetoption name Hash value 20\n"));
    // A setting set by option beats velmora.ini; a plain go searches to its depth.
    const EngineRun run = run_uci("uci\nsetoption name brute_force_depth value 3\nposition startpos\ngo\nquit\n",
                                      "*brute_force_depth 5\n");
    EXPECT_EQ(starting_with(lines_of(run.output), "info depth ").back().rfind("info depth 3 ", 0), 0u) << run.output;
    // The file's value is what the options list shows.
    const EngineRun listed = run_velmora("uci\nquit\n", "*mobility_weight 25\n");
    EXPECT_EQ(listed.output.rfind("uciok\n"), listed.output.size() - 6);
    EXPECT_NE(listed.output.find("option name mobility_weight type spin default 25 min -1000 max 1000\n"),
              std::string::npos);
}

// Style is the search style: its default is the one in force (velmora.ini's), a
// setoption changes it (names in any case, or 0 and 1) as a second `uci` shows, and a
// think follows the switch. The file's key is not listed a second time.
TEST(UciTranscript, StyleSetsTheSearchStyle) {
    const std::string classic = "option name Style type combo default classic var classic var modern";
    const std::string modern = "option name Style type combo default modern var classic var modern";
    struct Case {
        const char* ini;
        const char* setoption;
        const std::string& after;
    };
    const Case cases[] = {
        {nullptr, "", classic},
        {"*search_style 1\n", "", modern},
        {nullptr, "setoption name Style value modern\n", modern},
        {nullptr, "setoption name style value Modern\n", modern},
        {nullptr, "setoption name Style value 1\n", modern},
        {"*search_style 1\n", "setoption name Style value classic\n", classic},
        {"*search_style 1\n", "setoption name Style value 0\n", classic},
        {"*search_style 1\n", "setoption name Style value fast\n", modern},  // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setoption);
        const EngineRun run = run_uci(std::string("uci\n") + c.setoption + "position startpos\ngo depth 2\nuci\nquit\n", c.ini);
        expect_only_uci_lines(run.output);
        const std::vector<std::string> lines = lines_of(run.output);
        const std::vector<std::string> styles = starting_with(lines, "option name Style ");
        ASSERT_EQ(styles.size(), 2u) << run.output;
        EXPECT_EQ(styles[0], c.ini ? modern : classic);
        EXPECT_EQ(styles[1], c.after);
        EXPECT_TRUE(starting_with(lines, "option name search_style").empty());
        const std::vector<std::string> moves = best_moves(lines);
        ASSERT_EQ(moves.size(), 1u) << run.output;
        EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
                             moves[0]));
    }
}

// A think of the modern search stopped in the middle of an iteration plays the best move
// of the iterations before, or one that beat it: never a move tried first after a failed
// window. WAC.271 (Rd6) played a2a4, e6e3 and e6e4, all lost, at these node counts before the
// root kept its best move first.
TEST(UciTranscript, ModernSearchStoppedByNodesKeepsItsBestMove) {
    for (const int nodes : {30000, 60000, 130000}) {
        SCOPED_TRACE(nodes);
        const EngineRun run = run_uci("uci\nsetoption name Style value modern\n"
                                      "position fen 2kr4/ppp3Pp/4RP1B/2r5/5P2/1P6/P2p4/3K4 w - - 0 1\n"
                                      "go nodes " + std::to_string(nodes) + "\nquit\n",
                                      nullptr);
        const std::vector<std::string> moves = best_moves(lines_of(run.output));
        ASSERT_EQ(moves.size(), 1u) << run.output;
        EXPECT_EQ(moves[0], "e6d6");
    }
}

TEST(UciTranscript, DebugSendsTheEngineWordsAsInfoStrings) {
    const EngineRun run = run_velmora("uci\ndebug on\nucinewgame\ndebug off\nucinewgame\nquit\n");
    expect_only_uci_lines(run.output);
    EXPECT_EQ(starting_with(answers(run), "info string Ready for a new game now...").size(), 1u) << run.output;
}

TEST(XboardMemory, SizesTheTableAndRefusesWhatItCannot) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\nprotover 2\nmemory 64\nmemory 0\nmemory 1\nmemory x\nsd 3\ngo\n"}, {"\nmove ", "quit\n"}});
    EXPECT_NE(run.output.find("feature ping=1 debug=1 memory=1\n"), std::string::npos);
    EXPECT_EQ(run.output.find("memory 64\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Error (memory takes 2 or more): memory 0\n"), std::string::npos);
    EXPECT_NE(run.output.find("Error (memory takes 2 or more): memory 1\n"), std::string::npos);
    EXPECT_NE(run.output.find("Error (bad number): memory x\n"), std::string::npos);
    EXPECT_EQ(engine_moves(run.output).size(), 1u) << run.output;
}

}  // namespace
