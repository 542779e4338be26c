// Inputs that once overflowed a number or never let a think end: each runs through a pipe
// (under the sanitizers in `make sanitize`, which end the process on undefined behaviour)
// and must end normally, with the refusal or answer it earns.

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace transcript;

struct Finding {
    const char* name;
    const char* ini;  // nullptr: no settings file
    std::string input;
    std::vector<std::string> expected;  // texts the output must hold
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
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& text : f.expected) EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
}

}  // namespace
