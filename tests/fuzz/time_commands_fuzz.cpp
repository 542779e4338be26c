// The time commands (time, otim, st, sd, level, analyze) in any order, under the protocol or
// at the console, then the move budget of a think in a position of the game: every
// budget and limit is a number of the clock's range that no arithmetic wrapped, a known
// clock under the protocol always brings a hard limit, and the hard limit stays inside the clock.

#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <cmath>
#include <string>

namespace {

constexpr const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
};

std::string_view argument(std::string_view line, std::string_view word) {
    return line.size() > word.size() ? line.substr(word.size() + 1) : std::string_view{};
}

// The whole control, for the report of a failed property.
void dump(const TimeControl& tc) {
    std::fprintf(stderr,
                 "clock %d known %d st %d sd %d half %d level %d/%d control %d base %d inc base %d inc %d sd base %d "
                 "budget %d base %d limit %d hard %d before %d after %d r %g d %d phase %d protocol %d\n",
                 tc.own_clock_cs, tc.own_clock_known, tc.seconds_per_move_cs, tc.depth_limit, tc.half_depth,
                 tc.level_moves, tc.level_increment_cs, tc.control_moves, tc.control_base_cs, tc.increment_base_cs,
                 tc.increment_cs, tc.sudden_death_base_cs, tc.move_budget_s, tc.base_budget_s, tc.limit_s,
                 tc.hard_limit_cs, tc.budget_before_scaling_s, tc.budget_after_scaling_s, tc.remaining_seconds,
                 tc.divisor, tc.phase, shell.protocol_flag);
}

void check_budget() {
    const TimeControl& tc = time_control;
    const bool budget = compute_move_budget();
    if (std::getenv("VELMORA_FUZZ_VERBOSE")) dump(tc);
    FUZZ_REQUIRE(tc.move_budget_s >= 0 && tc.base_budget_s >= 0 && tc.limit_s >= 0);
    FUZZ_REQUIRE(tc.hard_limit_cs >= 0);
    FUZZ_REQUIRE(tc.budget_before_scaling_s >= 0 && tc.budget_after_scaling_s >= 0);
    FUZZ_REQUIRE(tc.phase >= 0 && tc.divisor >= 0);
    FUZZ_REQUIRE(std::isfinite(tc.remaining_seconds));
    FUZZ_REQUIRE(depth_cap() >= 0 && depth_cap() <= 48);
    // The interface's clock, once known, is guarded by a hard limit within it.
    if (shell.protocol_flag && tc.own_clock_known) FUZZ_REQUIRE(tc.hard_limit_cs >= minimal_hard_limit_cs);
    if (tc.own_clock_known && tc.hard_limit_cs > minimal_hard_limit_cs && tc.seconds_per_move_cs <= 0)
        FUZZ_REQUIRE(std::int64_t{tc.hard_limit_cs} < std::int64_t{std::max(tc.own_clock_cs, 0)} + minimal_hard_limit_cs);
    if (budget) FUZZ_REQUIRE(budget_share(0) == 0);
    for (const std::int64_t elapsed : {std::int64_t{0}, std::int64_t{1}, std::int64_t{100}, std::int64_t{360000}}) {
        FUZZ_REQUIRE(budget_share(elapsed) >= 0);
        (void)root_time_check(elapsed, true);
        (void)root_time_check(elapsed, false);
        (void)checkpoint_time_check(elapsed);
    }
    const double spacing = checkpoint_spacing();
    FUZZ_REQUIRE(std::isfinite(spacing) && spacing >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes{data, size};
    const std::uint8_t choice = bytes.take();
    fuzz::reset_engine_state();
    const ShellFlags saved_shell = shell;
    const Game saved_game = game;
    shell.protocol_flag = choice & 1;
    FUZZ_REQUIRE(set_position_from_text(positions[(choice >> 1) % std::size(positions)]) == nullptr);
    game.full_material = 0;
    search_state.home_rank_count = (choice >> 3) % 9;
    std::string_view text = bytes.rest();
    for (int n = 0; n < 16 && !text.empty(); ++n) {
        const std::string_view line = fuzz::next_line(text);
        if (line.starts_with("time ")) {
            command_time(scan_rounded(argument(line, "time")));
        } else if (line.starts_with("otim ")) {
            command_otim(scan_rounded(argument(line, "otim")));
        } else if (line.starts_with("st ")) {
            command_st(scan_centiseconds(argument(line, "st")));
        } else if (line.starts_with("sd ")) {
            command_sd(scan_int(argument(line, "sd")));
        } else if (line.starts_with("level")) {
            command_level_text(line.substr(5));
        } else if (line == "analyze") {
            set_analyze_limits();
        } else if (line.starts_with("moves ")) {
            // The game so far: how many half-moves were played.
            const std::optional<int> moves = scan_int(argument(line, "moves"));
            if (moves) position.game_move_counter = *moves;
        } else if (line == "budget") {
            check_budget();
        }
    }
    check_budget();
    // A second think of the same game: the first-move doubling is spent.
    check_budget();
    shell = saved_shell;
    game = saved_game;
    return 0;
}
