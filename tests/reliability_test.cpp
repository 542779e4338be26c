// Inputs that once overflowed a number or never let a think end: each runs through a pipe
// (under the sanitizers in `make sanitize`, which end the process on undefined behaviour)
// and must end normally, with the refusal or answer it earns.

#include "engine_run.hpp"
#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace transcript;

struct Finding {
    const char* name;
    const char* ini;  // nullptr: no settings file
    std::string input;
    std::vector<std::string> expected;  // texts the output must hold
    int status = 0;                     // 1 when the input ends without quit
};

// The main menu's keys lead to the settings named; "!" returns to the game.
const Finding findings[] = {
    {"huge opening noise weight", "*open_random_moves_weight 2147483647\n", "sd 2\ngo\nquit\n",
     {"open_random_moves_weight takes 0..1000: 2147483647 refused, nothing changed\n"}},
    {"huge opening noise weight from the menu", nullptr, "help\nD\n0\n2147483647\n!\nsd 2\ngo\nquit\n",
     {"open_random_moves_weight takes 0..1000: 2147483647 refused, nothing changed\n"}},
    {"huge dynamic extension steps", "*selektiv_search_dynamic 2147483647\n", "sd 2\ngo\nquit\n",
     {"selektiv_search_dynamic takes 25..999: 2147483647 refused, nothing changed\n"}},
    {"huge dynamic extension steps from the menu", nullptr, "help\n6\n2147483647\n!\nsd 2\ngo\nquit\n",
     {"selektiv_search_dynamic takes 25..999: 2147483647 refused, nothing changed\n"}},
    {"huge pawn structure weight", "*pawn_structure_weight 2147483647\n", "sd 2\ngo\nquit\n",
     {"pawn_structure_weight takes -1000..1000: 2147483647 refused, nothing changed\n"}},
    {"huge queen value from the menu", nullptr, "help\n4\n4\n2147483647\nX\n!\nsd 2\ngo\nquit\n",
     {"a piece value takes 0..2000: 2147483647 refused, nothing changed\n"}},
    {"huge queen value, then a position loaded", nullptr,
     "help\n3\nC\nrnbqkbn\nX\n4\n4\n2147483647\nX\n!\nquit\n",
     {"a piece value takes 0..2000: 2147483647 refused, nothing changed\n"}},
    {"smallest queen value from the menu", nullptr, "help\n4\n4\n-2147483648\nX\n5\n0\n!\nquit\n",
     {"a piece value takes 0..2000: -2147483648 refused, nothing changed\n"}},
    {"huge opening weight and selective depth", "*open_weight 99999999999\n*selective_depth 554372050462\n",
     "sd 2\ngo\ngo\nquit\n",
     {"open_weight takes -1000..1000: 99999999999 refused, nothing changed\n",
      "selective_depth takes 0..48: 554372050462 refused, nothing changed\n"}},
    {"huge level at the console", nullptr, "level 2147483647\nsd 2\ngo\nquit\n", {"\nmove "}},
    {"huge level under the protocol", nullptr, "xboard\nlevel 2147483647 9999999 99999\nsd 2\ngo\nping 1\nquit\n",
     {"\nmove ", "\npong 1\n"}},
    {"an overlong line during an analysis", nullptr,
     "xboard\nanalyze\n" + std::string(5000, 'x') + "\nexit\nping 2\nquit\n",
     {"Error (line too long): ignored\n", "\npong 2\n"}},
    {"a negative st", nullptr, "xboard\nst -8888888.1\nsd 2\ngo\nping 3\nquit\n",
     {"\nError (time must be above 0): st -8888888.1\n", "\npong 3\n"}},
    {"st 0 under the protocol", nullptr, "xboard\nst 0\ngo\nping 4\nquit\n",
     {"\nError (time must be above 0): st 0\n", "\npong 4\n"}},
    {"st 0 at the console, a move and a line waiting", nullptr, "st 0\nNf3\nremove\nquit\n",
     {"\nError (time must be above 0): st 0\n"}},
    {"a deep think and a line waiting when the input ends", nullptr, "sd 40\ngo\nprotover 2 5\n",
     {"\nmove "}, 1},
    {"endless play that no line may end, and the input ends", "*magic_number 2000\n", "xboard\nst 0.2\ne2\nb1c3\n",
     {}, 1},
    {"sd 0 at the console", nullptr, "sd 0\ngo\nquit\n", {"\nError (depth below 1): sd 0\n"}},
    {"a negative sd at the console", nullptr, "sd -3\ngo\nquit\n", {"\nError (depth below 1): sd -3\n"}},
    {"dynamic extension steps that explode the tree", "*selektiv_search_dynamic 8\n", "sd 2\ngo\nquit\n",
     {"selektiv_search_dynamic takes 25..999: 8 refused, nothing changed\n", "\nmove "}},
};

TEST(Reliability, EveryFindingEndsNormallyWithItsAnswer) {
    for (const Finding& f : findings) {
        SCOPED_TRACE(f.name);
        // The dialog gives up after a minute and kills the engine: a think that never ends fails.
        const EngineRun run = run_velmora_dialog({{"", f.input}}, f.ini);
        EXPECT_EQ(run.status, f.status) << run.output;
        for (const std::string& text : f.expected) EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
}

// Found by the settings-file fuzzer: with pawns worth nothing and a selective zone of 48
// plies the captures never run dry, and a think of two plies would take hours. The clock
// ends it; the dialog gives up after a minute.
TEST(Reliability, AnExplodingTreeEndsByTheClock) {
    const EngineRun run = run_velmora_dialog({{"", "xboard\nst 1\nsd 2\ngo\n"}, {"\nmove ", "ping 5\nquit\n"}},
                                             "*selective_depth 48\n*pawn_piece_value 0\n*queen_piece_value 1\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\npong 5\n"), std::string::npos) << run.output;
}

// A think hears its input at once: a line that ends it (or asks for the move now) ends the
// process well before the think would have ended by itself. The bound is generous, for a
// loaded machine; the thinks asked for would take a minute.
TEST(Reliability, AThinkEndsSoonAfterTheLineThatEndsIt) {
    const struct { const char* name; std::string start, stop; } cases[] = {
        {"quit during a game's think", "xboard\nnew\nst 60\ngo\n", "quit\n"},
        {"? then quit", "xboard\nnew\nst 60\ngo\n", "?\nquit\n"},
        {"exit and quit during an analysis", "xboard\npost\nanalyze\n", "exit\nquit\n"},
        {"quit at the console", "st 60\ngo\n", "quit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const EngineRun run = run_velmora_paced({{c.start, 1.5}, {c.stop}});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_LT(seconds, 1.5 + 10) << run.output;
    }
}

// The en-passant square is part of a position only while the capture is legal there: with
// no pawn beside the passed one, or with the capturer pinned along the rank, the position
// is the same as without it, in its keys and so in its repetitions.
TEST(Reliability, AnEnPassantSquareCountsOnlyWhenTheCaptureIsLegal) {
    reset_engine_state_for_bare_texts();
    prepare_search();
    const auto keys_of = [](const char* text) {
        EXPECT_EQ(set_position_from_text(text), nullptr) << text;
        return std::pair{position.ply_state(0).key1, position.ply_state(0).key2};
    };
    const struct { const char* with; const char* without; bool differ; } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", true},   // exd6 e.p. is legal
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", false},    // nothing can take
        {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "8/8/8/K2pP2r/8/8/8/4k3 w - - 0 1", false},  // it would expose the king
    };
    for (const auto& c : cases) EXPECT_EQ(keys_of(c.with) != keys_of(c.without), c.differ) << c.with;
    reset_engine_state();
}

// A set-up position may hold a triple check (rook, knight and bishop here): the royal
// piece steps away along none of the sliding checkers' lines (found by the position fuzz
// target: d7e6 along the bishop's diagonal was listed). Counts agree with stockfish.
TEST(Reliability, ATripleCheckLeavesNoStepAlongACheckersLine) {
    reset_engine_state_for_bare_texts();
    prepare_search();
    const struct { const char* text; int legal; } cases[] = {
        {"qnb2qk1/r2K4/8/8/8/8/8/8 w - - 0 1", 0},
        {"1nb3k1/r2K4/8/8/8/8/8/8 w - - 0 1", 4},  // without the queens: c8, d8, e8 and d6, not e6
    };
    for (const auto& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        EXPECT_EQ(generate_legal_moves(), c.legal) << c.text;
    }
    reset_engine_state();
}

// The same position after a double step and after knight moves back and forth stands
// for the third time: the game ends by repetition.
TEST(Reliability, APositionAfterADoubleStepRepeats) {
    const EngineRun run = run_velmora_dialog(
        {{"", "xboard\nforce\ne2e4\ne7e5\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\nping 1\n"},
         {"pong 1", "quit\n"}});
    EXPECT_NE(run.output.find("\n1/2-1/2 {Draw by repetition}\n"), std::string::npos) << run.output;
}

}  // namespace
