// The perft tool's interface, which other checks script against.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// A status of -1 means the tool could not be started or did not exit normally. The tests expect 0
// or 2, so -1 matches neither.
struct ToolRun { std::string out; int status = -1; };

ToolRun run_perft(const std::string& arguments) {
    ToolRun run;
    // popen hands this line to a shell, so quotes inside arguments decide how the words are split.
    // Error output is dropped, and out holds standard output alone.
    const std::string command = std::string(VELMORA_PERFT_BINARY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    // Reading to end of file before pclose keeps the tool from blocking on a full pipe or losing
    // its reader.
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PerftTool, PrintsEveryRootMoveThenTheTotal) {
    // The pawn's four promotion choices, then the royal steps in the king's step order.
    const ToolRun run = run_perft("1 8/4P3/8/8/8/8/8/k3K3 w - - 0 1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "e7e8q 1\ne7e8r 1\ne7e8b 1\ne7e8n 1\n"
              "e1d1 1\ne1d2 1\ne1e2 1\ne1f2 1\ne1f1 1\n"
              "nodes 9\n");
}

TEST(PerftTool, PositionTextMayComeInSeveralWords) {
    const ToolRun split = run_perft("3 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Quoted, the position reaches the tool as one argument and without castling rights. The
    // counts still agree, since no side can castle within three plies of this start.
    const ToolRun quoted = run_perft("3 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w'");
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.out, quoted.out);
    // If no total was printed, rfind gives npos and substr throws, which also fails the test.
    EXPECT_EQ(split.out.substr(split.out.rfind("nodes")), "nodes 8902\n");
}

TEST(PerftTool, VariantStartsFromItsOwnPosition) {
    // Knightmate: sixteen pawn moves and the royal knight's two leaps.
    const ToolRun knightmate = run_perft("--variant 2 1");
    EXPECT_EQ(knightmate.status, 0);
    EXPECT_EQ(knightmate.out.substr(knightmate.out.rfind("nodes")), "nodes 18\n");
    EXPECT_NE(knightmate.out.find("e1d3 1\ne1f3 1\n"), std::string::npos) << knightmate.out;
    // Fischer random castling is counted and written as O-O.
    const ToolRun fischer = run_perft("--variant 13 1 1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1");
    EXPECT_EQ(fischer.status, 0);
    EXPECT_NE(fischer.out.find("O-O 1\n"), std::string::npos) << fischer.out;
}

TEST(PerftTool, BadArgumentsGiveUsageAndStatusTwo) {
    // A bare depth is refused here, while the run above with variant 2 needs no position. Variant
    // 13 is accepted above with a position and refused here without one.
    for (const char* arguments : {"", "0 8/8/8/8/8/8/8/k3K3 w", "x 8/8/8/8/8/8/8/k3K3 w", "49 8/8/8/8/8/8/8/k3K3 w",
                                  "3", "3 8/8/8/8/8/8/8/8 w", "--variant", "--variant x 3",
                                  "--variant 10 3", "--variant 13 3"}) {
        const ToolRun run = run_perft(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
    }
}

}  // namespace
