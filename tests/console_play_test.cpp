// A person playing at the console: moves in short algebraic form, the board, answers to
// what is no move, the engine's clock, and the game log kept as the game was played.

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace transcript;

const char* const steady = "*open_random_moves_weight 0\n";

// What the session printed after the banner's last line.
std::string session(const EngineRun& run) {
    const std::string marker = "type exit or quit to terminate\n";
    const std::size_t at = run.output.find(marker);
    return at == std::string::npos ? std::string{} : run.output.substr(at + marker.size());
}

// Short algebraic moves are moves; what is neither a move nor a command is answered in
// plain words, a move that is not legal as such.
TEST(ConsolePlay, MovesInShortAlgebraicFormAndPlainAnswers) {
    const EngineRun run = run_velmora("force\nNf3\nd5\nxyz\nNf6\ne2e5\nexd5\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(session(run),
              "> > > \nUnknown command: xyz (type help for the menus)\n"
              "> \nIllegal move: Nf6 is not legal here (type board to see the position)\n"
              "> \nIllegal move: e2e5 is not legal here (type board to see the position)\n"
              "> \nIllegal move: exd5 is not legal here (type board to see the position)\n> ");
    const std::string log = run.file("games.txt");
    EXPECT_NE(log.find(" g1f3  d7d5 "), std::string::npos) << log;
}

TEST(ConsolePlay, BoardShowsThePositionWithItsCoordinates) {
    const EngineRun run = run_velmora("force\ne4\nboard\nd\nquit\n");
    const std::string board =
        "\n 8  r n b q k b n r"
        "\n 7  p p p p p p p p"
        "\n 6  . . . . . . . ."
        "\n 5  . . . . . . . ."
        "\n 4  . . . . P . . ."
        "\n 3  . . . . . . . ."
        "\n 2  P P P P . P P P"
        "\n 1  R N B Q K B N R"
        "\n    a b c d e f g h"
        "\n Black to move\n";
    EXPECT_EQ(session(run), "> > " + board + "> " + board + "> ");
}

// The person's typing time is not on the engine's clock: after a pause before `go` the
// engine's total holds its two short thinks alone.
TEST(ConsolePlay, TheEngineIsChargedOnlyForItsOwnThinking) {
    const EngineRun run = run_velmora_paced({{"st 1\ne2e4\n", 2.5}, {"undo\n", 3}, {"go\n", 3}, {"quit\n"}}, steady);
    EXPECT_EQ(run.status, 0);
    const std::size_t second = run.output.find("\ntime: white:", run.output.find("\ntime: white:") + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    double white = -1, black = -1;
    std::sscanf(run.output.c_str() + second, "\ntime: white:%lf black:%lf", &white, &black);
    EXPECT_GE(black, 0) << run.output;
    EXPECT_LT(black, 2.5) << "two thinks of at most a second each, and no pause: " << run.output;
}

// The log holds each game as it was played: a take-back takes the moves out, a test
// position from the menus starts a new game with its position, and its search is no move
// of any game; setboard heads its game with the position too.
TEST(ConsolePlay, TheGameLogHoldsEachGameAsPlayed) {
    const EngineRun taken_back = run_velmora("sd 1\ne2e4\nundo\nundo\nd2d4\nquit\n", steady);
    const std::string log = taken_back.file("games.txt");
    EXPECT_EQ(log.find("e2e4"), std::string::npos) << log;
    EXPECT_NE(log.find("[Event \"x\"]\n d2d4 "), std::string::npos) << log;

    const EngineRun test_position = run_velmora("sd 1\ne2e4\nhelp\n3\n6\n\nX\n2\n!\nsd 2\ngo\nquit\n", steady);
    const std::string games = test_position.file("games.txt");
    const std::string header = "\n\n[Event \"x\"]\n[FEN \"Q7/8/8/8/4B3/2K5/b7/k7 w - - 0 1\"]\n";
    const std::size_t at = games.find(header);
    ASSERT_NE(at, std::string::npos) << games;
    EXPECT_EQ(games.substr(at + header.size(), 5), "e4b1 ") << games;  // the move of `go`, once
    EXPECT_EQ(games.find("e4b1"), games.rfind("e4b1")) << games;

    const EngineRun setboard = run_velmora("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\nforce\ne3\nquit\n");
    EXPECT_NE(setboard.file("games.txt").find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n e2e3 "), std::string::npos)
        << setboard.file("games.txt");
}

}  // namespace
