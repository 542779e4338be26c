// velmora-bench [--style N] [DEPTH]: searches a fixed list of positions to a fixed depth,
// each with the table cleared and the random generator seeded alike, and prints one line
// per position, then the node total (the search's signature) and the speed. The style is
// the search's: 0 the classic one (the default), 1 the modern one.

#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/fixed_search.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct BenchPosition {
    // The rules the text is played under. The chancellor, extinct and rooksquare entries repeat
    // the text of the orthodox start position, so this field alone sets them apart.
    Variant variant;
    const char* text;
};

// The node total is a sum over this list, so adding, dropping or editing an entry changes the
// signature. Totals compare only over the same list, depth and style.
constexpr BenchPosition bench_positions[] = {
    // Openings.
    {Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {Variant::orthodox, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
    {Variant::orthodox, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"},
    {Variant::orthodox, "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5"},
    {Variant::orthodox, "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3"},
    {Variant::orthodox, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5"},
    // Middlegames.
    {Variant::orthodox, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {Variant::orthodox, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {Variant::orthodox, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1"},
    {Variant::orthodox, "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1"},
    {Variant::orthodox, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {Variant::orthodox, "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1"},
    {Variant::orthodox, "3r1rk1/pp3ppp/2n1b3/q1pp4/4P3/P1PB1N2/2Q2PPP/R1B2RK1 b - - 0 14"},
    {Variant::orthodox, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8"},
    {Variant::orthodox, "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1"},
    {Variant::orthodox, "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1"},
    // Endgames.
    {Variant::orthodox, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {Variant::orthodox, "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"},
    {Variant::orthodox, "8/5pk1/6p1/8/8/6P1/5PK1/3R4 w - - 0 1"},
    {Variant::orthodox, "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"},
    {Variant::orthodox, "8/8/4k3/3b4/8/2N5/3K4/8 w - - 0 1"},
    {Variant::orthodox, "8/pp4pk/2p4p/8/1P6/P5PP/5PK1/8 w - - 0 1"},
    {Variant::orthodox, "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1"},
    {Variant::orthodox, "8/8/1p6/1P1k4/8/3K4/8/8 w - - 0 1"},
    // Variants.
    {Variant::knightmate, "rmbqubmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQUBMR w - - 0 1"},
    {Variant::knightmate, "r1bqub1r/ppp1pppp/2m2m2/3p4/3P4/2M2M2/PPP1PPPP/R1BQUB1R w - - 0 3"},
    {Variant::shatranj, "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR w - - 0 1"},
    {Variant::shatranj, "r1bkqb1r/pp1ppppp/2n2n2/2p5/2P5/2N2N2/PP1PPPPP/R1BKQB1R w - - 0 3"},
    {Variant::fischerandom, "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1"},
    {Variant::nocastle, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
    {Variant::nightrider, "rhbqkbhr/pppppppp/8/8/8/8/PPPPPPPP/RHBQKBHR w KQkq - 0 1"},
    {Variant::chancellor, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {Variant::extinct, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {Variant::rooksquare, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
};

// The reports of a think go to the console; the bench shows only its own lines.
struct QuietOutput {
    // A duplicate of the real standard output, owned by this object from construction until the
    // destructor puts it back and closes it.
    int saved = -1;
    QuietOutput() {
        // Text still in the stdio buffer belongs to the console. Without this flush it would be
        // written after the switch and vanish into the null device.
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    // Leaving the scope restores the output, so a block around a call is enough to silence it, and
    // the bench's own printf calls must stand outside that block.
    ~QuietOutput() {
        // The silenced text may still sit in the buffer; it has to go to the null device before
        // the descriptor is switched back, or it would show up among the result lines.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
};

void usage() { std::fputs("usage: velmora-bench [--style 0|1] [DEPTH 1..20]\n", stderr); }

// A whole number of the range, or nothing.
std::optional<int> whole_number(const char* text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // No digits at all leave end at text, and a tail such as the x of 6x leaves it short of the
    // terminator. A number too large for a long is clamped by strtol and then fails the range
    // test.
    if (end == text || *end != '\0' || value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 6;
    int style = 0;
    bool depth_given = false;
    // Each word must yield a number or the run ends with the usage. With "--style 1 8" the first
    // pass takes two words and sets the style, the second sets the depth to 8.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Stays empty for a second depth, since neither branch below fills it then; the test at
        // the end of the pass turns that into the usage message.
        std::optional<int> number;
        // A --style that is the last word has no value to read, so it falls through to the depth
        // branch or to neither, and is refused as no number.
        if (word == "--style" && i + 1 < argc) {
            number = whole_number(argv[++i], 0, 1);
            if (number) style = *number;
        } else if (!depth_given) {
            number = whole_number(argv[i], 1, 20);
            if (number) depth = *number;
            depth_given = true;
        }
        if (!number) {
            usage();
            return 2;
        }
    }
    {
        // Only the preparation is silenced; the scope closes before the first result line is
        // printed.
        QuietOutput quiet;
        prepare_fixed_searches();
    }
    // A double holds whole numbers exactly up to 2 to the 53rd, so the node sum keeps every digit
    // far beyond what such a run reaches.
    double total_nodes = 0;
    double total_seconds = 0;
    for (const BenchPosition& bench : bench_positions) {
        reset_for_fixed_search(bench.variant, depth, style);
        // A null result means the text was accepted; otherwise it is the reason for the refusal,
        // and the bench stops, because a total over fewer positions would be no comparable
        // signature.
        if (const char* reason = set_position_from_text(bench.text)) {
            std::fprintf(stderr, "bench position refused (%s): %s\n", reason, bench.text);
            return 1;
        }
        position.engine_side = position.side_to_move;
        // Comes before the clock is read, so the reset is not counted in the speed, and comes for
        // each position, so no result depends on the entries searched earlier.
        start_cold();
        const auto start = std::chrono::steady_clock::now();
        {
            QuietOutput quiet;
            think();
        }
        // Read after the inner scope has closed, so the time covers the think together with the
        // switching of the output to and fro.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total_nodes += search_state.nodes;
        total_seconds += seconds;
        // Index 0 is the root ply, whose best move and score are what the line reports.
        const MoveText move = move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move);
        // The name is a string view, which need not end in a zero byte, so its length is passed as
        // the precision; the width of 13 keeps the columns aligned.
        std::printf("%-13.*s depth %2d nodes %10.0f best %-6s score %6d\n",
                    static_cast<int>(variant_name(bench.variant).size()), variant_name(bench.variant).data(),
                    think_result.reached_depth, static_cast<double>(search_state.nodes), move.text.data(), search_state.ply_score[0]);
    }
    std::printf("nodes %.0f\n", total_nodes);
    // The guard avoids a division by zero should the clock have measured no time at all.
    std::printf("nps %.0f\n", total_seconds > 0 ? total_nodes / total_seconds : 0.0);
    release_hashtables();
    return 0;
}
