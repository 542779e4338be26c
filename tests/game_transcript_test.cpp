// Whole games through a pipe: the engine's move and report lines, how a game ends under
// an interface and at the console, draw offers, the game log, self-play.

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace transcript;

// Opening noise off: the same search every run.
const char* const steady = "*open_random_moves_weight 0\n";

// Times differ from run to run: the centiseconds and rates of the thinking lines, the
// speed factor, the clock totals.
std::string without_think_times(std::string text) {
    text = std::regex_replace(text, std::regex("\n((# )?-?[0-9]+ -?[0-9]+) [0-9]+ ([0-9]+ )"), "\n$1 T $3");
    text = std::regex_replace(text, std::regex(" time=[0-9.]+( N/S=[0-9]+)?"), " time=T");
    text = std::regex_replace(text, std::regex("in 2008\\): [0-9]+"), "in 2008): F");
    text = std::regex_replace(text, std::regex("time [0-9]+ nodes ([0-9]+)( nps [0-9]+)?"), "time T nodes $1");
    return std::regex_replace(text, std::regex("white: *[0-9.]+ black: *[0-9.]+"), "white:W black:B");
}

std::string after(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    return at == std::string::npos ? std::string{} : text.substr(at + marker.size());
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A fixed position searched to depth 3: the depth lines, the move line, the thinking
// line with the main line, the diagnostic block and the time line.
TEST(GameTranscript, EngineMoveAndItsReportArePinned) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\nsetboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\nsd 3\ngo\nping 1\n"},
         {"pong 1", "quit\n"}},
        steady);
    EXPECT_EQ(run.status, 0);
    // Under the protocol the thinking lines carry their main lines, the last one comes before
    // the move, and every report goes as a comment.
    const std::string prefix = "# 3  68  0  5    (";
    EXPECT_EQ(without_think_times(after(run.output, "feature done=0\n")),
              "# Ready for a new game now...\n"
              "1 -2 T 1 f1d3\n"
              "# 1 -2 T 1 f1d3  -2 1/27 happens= ...........1....... mat=10/10 score: -2 n=1 time=T\n"
              "1 26 T 2 f1c4\n"
              "# 1 26 T 2 f1c4  26 2/27 Extended search at move 2!  happens= ...........1....... mat=10/10 score: 26 n=2 time=T\n"
              "1 27 T 3 b1c3\n"
              "# 1 27 T 3 b1c3  27 3/27 Extended search at move 3!  happens= ...........1....... mat=10/10 score: 27 n=3 time=T\n"
              "1 68 T 25 d2d4\n"
              "# 1 68 T 25 d2d4  68 19/27 Extended search at move 19!  happens= ...........1....... mat=10/10 score: 68 n=25 time=T\n"
              "2 14 T 271 d2d4 d7d5 e4d5 f8b4 d1d2\n"
              "# 2 14 T 271 d2d4  14 1/27 happens= ...........1....... mat=10/10 score: 14 n=271 time=T\n"
              "3 0 T 4740 d2d4 d7d5 d4e5 d5e4 d1d8 c6d8 f1b5 e8e7\n"
              "# 3 0 T 4740 d2d4  0 1/27 happens= ...........1....... mat=10/10 score: 0 n=4740 time=T\n"
              "3 29 T 5723 b2b4 h7h5 f1c4\n"
              "# 3 29 T 5723 b2b4  29 3/27 Extended search at move 3!  happens= ...........1....... mat=10/10 score: 29 n=5723 time=T\n"
              "3 40 T 6205 f1d3 g8f6 e1g1\n"
              "# 3 40 T 6205 f1d3  40 7/27 Extended search at move 7!  happens= ...........1....... mat=10/10 score: 40 n=6205 time=T\n"
              "3 68 T 7073 f1c4 a7a6 e1g1\n"
              "# 3 68 T 7073 f1c4  68 12/27 Extended search at move 12!  happens= ...........1....... mat=10/10 score: 68 n=7073 time=T\n"
              "3 68 T 7207 f1c4 a7a6 e1g1\n"
              "move f1c4\n"
              "# 3 68 T 7207 f1c4  mline1a mainline=f1c4 a7a6 e1g1  score: 68\n" +
                  prefix + " happens= ...........1.......   PC-speedfactor (ca. 500 on authors PC in 2008): F \n" +
                  prefix +
                  // sd with no clock is a search by depth alone: no budget is taken
                  "seconds_per_move 6 * 0 0 0 0 final secprmove 0 - max_time=0 time_left=0 moves_left=0 bm=10726 "
                  "wm=10726 2k=13332 sm=8120 ml=10000)\n" +
                  prefix + "nodes=7207 LMR=14 Extension full=0 sel=738 fsp-1=895 nullmoves=0 nodes in nulllines=0\n" +
                  prefix + "hash-diff???: read-ok minus pre-va-hit minus - cut-off=0 NoHashHit=147\n" +
                  prefix + " 1:81 2:236 3:976 4:925 5:1330 6:1618 7:1281 8:760 9:0 10:0 11:0 12:0 13:0 14:0 15:0 16:0\n" +
                  prefix + "hash: write=6971 nowrite=197 pre-va=0 pre-va-hit=0\n" + prefix +
                  "hash: error=0 nofinal(cut-off!)=0 read=7168 read_ok=299 read_ok_final(same position met again)=0\n" +
                  prefix + "hash-elementer: max=524287 used=6610 used-pct=1.3 - VERSION 5.00 - KT Date 26-02-2012\n" +
                  prefix + "score previous move: 0  searched to 3/3 Extended the search at move 12!\n" +
                  "# info depth 3 score cp 68 time T nodes 7207 pv mainline=f1c4 a7a6 e1g1 \n"
                  "# time: white:W black:B ...........1....... mline4 mainline=f1c4 a7a6 e1g1 \n"
                  "pong 1\n");
}

// The move line carries the promotion letter; at the console the piece letter and "-" or
// "x" decorate it.
TEST(GameTranscript, MoveLinesAtTheConsoleAndUnderTheProtocol) {
    const std::string promotion = "setboard 7k/4P3/8/8/8/8/8/K7 w - - 0 1\nsd 2\ngo\nping 1\n";
    const std::string capture = "setboard 4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1\nsd 2\ngo\nping 2\n";
    const EngineRun console = run_velmora_dialog({{"", promotion}, {"pong 1", capture}, {"pong 2", "quit\n"}});
    EXPECT_NE(console.output.find("\nmove  e7-e8Q\n"), std::string::npos) << console.output;
    EXPECT_NE(console.output.find("\nmove Nf3xe5 \n"), std::string::npos) << console.output;
    const EngineRun protocol =
        run_velmora_dialog({{"", "xboard\n" + promotion}, {"pong 1", capture}, {"pong 2", "quit\n"}});
    EXPECT_NE(protocol.output.find("\nmove e7e8Q\n"), std::string::npos) << protocol.output;
    EXPECT_NE(protocol.output.find(" mainline=e7e8Q h8"), std::string::npos) << protocol.output;  // apart from the reply
    EXPECT_NE(protocol.output.find("\nmove f3e5\n"), std::string::npos) << protocol.output;
}

// A mate given on the hundredth half-move: the interface is told the mate once, the
// final position stays (the mated side's move is refused, `go` plays nothing), and `new`
// says nothing that would end the next game.
TEST(GameTranscript, TheEngineMatesAndTheInterfaceIsToldOnce) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nsetboard 7k/8/6K1/8/8/8/8/R7 w - - 99 80\nsd 2\ngo\nping 1\n"},
                                              {"pong 1", "go\nh8g8\nping 2\n"},
                                              {"pong 2", "new\nping 3\n"},
                                              {"pong 3", "quit\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(engine_moves(run.output), std::vector<std::string>{"a1a8"}) << run.output;
    EXPECT_EQ(count_of(run.output, "\n1-0 {White mates}\n"), 1u) << run.output;
    EXPECT_NE(run.output.find("\nIllegal move: h8g8\n"), std::string::npos) << run.output;
    for (const char* claim : {"Draw", "draw", "computer mates"})
        EXPECT_EQ(run.output.find(claim), std::string::npos) << claim << " in " << run.output;
}

// The interface mates the engine: no move comes back, only the result.
TEST(GameTranscript, TheEngineIsMatedAndSaysSo) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nsetboard 7k/8/6K1/8/8/8/8/R7 b - - 0 1\nsd 2\ngo\nping 1\n"},
                                              {"pong 1", "a1a8\nping 2\n"},
                                              {"pong 2", "new\nping 3\n"},
                                              {"pong 3", "quit\n"}});
    EXPECT_EQ(engine_moves(run.output), std::vector<std::string>{"h8g8"}) << run.output;
    const std::string end = after(run.output, "a1a8 \n");  // the engine's main line ends so
    EXPECT_EQ(count_of(end, "\n1-0 {White mates}\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("computer mates"), std::string::npos) << run.output;
}

// At the console a finished game is followed at once by the next one; "computer mates"
// only when the engine gave the mate.
TEST(GameTranscript, TheConsoleStartsTheNextGame) {
    const std::string over = "\n Oh, the game is over...   ";
    const EngineRun mates = run_velmora_dialog(
        {{"", "setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1\nsd 2\ngo\nping 1\n"}, {"pong 1", "quit\n"}});
    EXPECT_NE(mates.output.find("\ncomputer mates\n\n" + over), std::string::npos) << mates.output;
    const EngineRun mated = run_velmora_dialog(
        {{"", "setboard 7k/8/6K1/8/8/8/8/R7 b - - 0 1\nsd 2\ngo\nping 1\n"}, {"pong 1", "a1a8\nping 2\n"},
         {"pong 2", "quit\n"}});
    EXPECT_NE(mated.output.find(over), std::string::npos) << mated.output;
    EXPECT_EQ(mated.output.find("computer mates"), std::string::npos) << mated.output;
    EXPECT_LT(mated.output.find("\n1-0, White mates\n"), mated.output.find(over)) << mated.output;
    // In self-play the engine gave the mate too.
    const EngineRun self_play = run_velmora_dialog(
        {{"", "setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1\nsd 2\ns\n"}, {over, "quit\n"}});
    EXPECT_NE(self_play.output.find("  Ra1-a8"), std::string::npos) << self_play.output;
    EXPECT_NE(self_play.output.find("\ncomputer mates\n\n" + over), std::string::npos) << self_play.output;
}

// The third repetition ends the game once; the position stays for the interface, which
// may still send moves, until `new`.
TEST(GameTranscript, RepetitionEndsTheGameAndKeepsThePosition) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\nforce\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\nping 1\n"},
         {"pong 1", "go\nping 2\n"},
         {"pong 2", "e2e4\nping 3\n"},
         {"pong 3", "new\nsd 1\ne2e4\nping 4\n"},
         {"pong 4", "quit\n"}},
        steady);
    EXPECT_EQ(count_of(run.output, "\n1/2-1/2 {Draw by repetition}\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("Illegal move"), std::string::npos) << run.output;
    const std::vector<std::string> moves = engine_moves(run.output);
    ASSERT_EQ(moves.size(), 1u) << run.output;  // the answer to e2e4 after new, nothing before
    EXPECT_GT(run.output.find("\nmove "), run.output.find("pong 3")) << run.output;
    EXPECT_EQ(run.output.find("game is a draw"), std::string::npos) << run.output;
}

// A refused draw offer has no line an interface would take for an offer of our own: the
// words go as comments.
TEST(GameTranscript, DrawOffersAreRefusedInWordsAndOnlyAsCommentsUnderTheProtocol) {
    const EngineRun protocol = run_velmora("xboard\nforce\ne2e4\ndraw\nquit\n");
    EXPECT_EQ(after(protocol.output, "feature done=0\n"),
              "# draw offer declined!Velmora is still optimistic about it's chances\n# to win!\n")
        << protocol.output;
    const EngineRun console = run_velmora("draw\nquit\n");
    EXPECT_EQ(after(console.output, "type exit or quit to terminate\n"),
              "> draw offer declined!Velmora is still optimistic about it's chances\nto win!\n\n\n> ");
}

// The game log of a short game: the interface's moves as typed, the engine's as squares
// with the promotion mark or a blank.
TEST(GameTranscript, GameLogHoldsTheGame) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nsd 1\ne2e4\nping 1\n"},
                                              {"pong 1", "d2d4\nping 2\n"},
                                              {"pong 2", "new\nping 3\n"},
                                              {"pong 3", "quit\n"}},
                                             steady);
    const std::vector<std::string> moves = engine_moves(run.output);
    ASSERT_EQ(moves.size(), 2u) << run.output;
    EXPECT_EQ(without_think_times(run.file("games.txt")),
              without_think_times(game_header + game_end + " e2e4 " + moves[0] + "   d2d4 " + moves[1] +
                                  "  \n\ntime: white:  0.00 black:  0.00 ...........1.......\n\n[Event \"x\"]\n"))
        << run.output;
}

// Files that cannot be created are reported once each; the game goes on without them.
TEST(GameTranscript, UncreatableFilesAreReportedOnceAndPlayGoesOn) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\nsd 1\ne2e4\nping 1\n"}, {"pong 1", "d2d4\nsg\nping 2\n"}, {"pong 2", "quit\n"}}, steady,
        {"games.txt", "gameinfo.trc"});
    EXPECT_EQ(count_of(run.output, "\ncannot create games.txt - going on without it\n"), 1u) << run.output;
    EXPECT_EQ(count_of(run.output, "\ncannot create gameinfo.trc - going on without it\n"), 1u) << run.output;
    EXPECT_EQ(engine_moves(run.output).size(), 2u) << run.output;
}

// Endless play of two-move games until a line arrives, then a self-play run of two moves
// that ends with the time line.
TEST(GameTranscript, EndlessAndSelfPlayRunUntilInputOrTheirLimit) {
    const EngineRun run = run_velmora_dialog({{"", "sd 1\nping 1\n"},
                                              {"pong 1", "e2\n"},
                                              {"Ready for a new game", "s\n"},
                                              {"\ntime: white:", ""},
                                              {"\ntime: white:", "quit\n"}},
                                             steady);
    EXPECT_EQ(run.status, 0);
    const std::string log = run.file("games.txt");
    EXPECT_NE(log.find("\n\n[Event \"x\"]\ne2e4  e7e5  \n\n\n[Event \"x\"]\n"), std::string::npos) << log;
    EXPECT_EQ(run.output.find("Illegal"), std::string::npos);
}

}  // namespace
