#include "shell/time_control.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"
#include "shell/terminal.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

TimeControl time_control;
Clocks clocks;
SpeedTest speed_test;

std::int64_t now_centiseconds() { return now_milliseconds() / 10; }

namespace {

using Wide = std::int64_t;

constexpr const char* time_line_format = "\ntime: white:%6.2f black:%6.2f %s";
constexpr std::int32_t no_clock = 1000000;  // what sd and analyze put in the own clock
constexpr std::int32_t deepest_search = 48;

std::int32_t to_int32(Wide value) {
    return static_cast<std::int32_t>(std::clamp<Wide>(value, std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}
std::int32_t to_budget(Wide value) { return to_int32(std::max<Wide>(value, 0)); }

bool at_console() { return shell.protocol_flag == 0; }

// The level's numbers: the base in centiseconds. A missing number sets nothing.
void apply_level(std::optional<int> moves, std::optional<std::int32_t> base_cs, std::optional<int> increment) {
    TimeControl& tc = time_control;
    if (moves) {
        tc.level_moves = std::clamp(*moves, -most_level_moves, most_level_moves);
        if (base_cs) {
            tc.own_clock_cs = std::clamp(*base_cs, -longest_clock_cs, longest_clock_cs);
            tc.own_clock_known = true;
            if (increment) tc.level_increment_s = std::clamp(*increment, -longest_increment_s, longest_increment_s);
        }
    }
    tc.move_budget_s = tc.half_depth = tc.seconds_per_move_cs = 0;
    if (at_console()) tc.depth_limit = 0;
    const std::int32_t m = tc.level_moves, b = tc.own_clock_cs, i = tc.level_increment_s;
    if (m != 0) {
        tc.control_moves = m;
        tc.control_base_cs = b;
        tc.increment_base_cs = tc.increment_s = tc.sudden_death_base_cs = 0;
    } else {
        tc.control_moves = tc.control_base_cs = 0;
        if (i > 0) {
            tc.increment_base_cs = b;
            tc.increment_s = i;
            tc.sudden_death_base_cs = 0;
        } else {
            tc.sudden_death_base_cs = b;
            tc.increment_s = tc.increment_base_cs = 0;
        }
    }
    stamp_event_marker(7, '7');
}

// A base of "M" or "M:SS" at the front of the text; the seconds are plain digits. When
// no seconds follow the colon the base is the minutes and the scan ends there.
struct BaseRead {
    std::optional<std::int32_t> centiseconds;
    std::size_t used = 0;
    bool scan_goes_on = false;
};

BaseRead read_base(std::string_view text) {
    BaseRead read;
    std::size_t used = 0;
    const std::optional<int> minutes = scan_int(text, &used);
    if (!minutes) return read;
    Wide cs = Wide{*minutes} * 6000;
    read.scan_goes_on = true;
    if (used < text.size() && text[used] == ':') {
        const std::string_view rest = text.substr(used + 1);
        std::size_t seconds_used = 0;
        const std::optional<int> seconds =
            !rest.empty() && rest[0] >= '0' && rest[0] <= '9' ? scan_int(rest, &seconds_used) : std::nullopt;
        if (seconds) {
            const bool below_zero = text.substr(0, used).find('-') != std::string_view::npos;  // "-0:30" too
            cs += (below_zero ? -1 : 1) * Wide{*seconds} * 100;
            used += 1 + seconds_used;
        } else {
            read.scan_goes_on = false;
        }
    }
    read.centiseconds = to_int32(cs);
    read.used = used;
    return read;
}

// The phase of the game position: 0 with bare kings up to 10 with the full material.
std::int32_t game_phase() {
    const Wide full = game.full_material > 0 ? game.full_material : max_phase * phase_divisor;
    const Wide tenth = std::max<Wide>(full / 10, 1);
    const Wide material = Wide{position.material_white[0]} + position.material_black[0] - 2 * Wide{royal_value};
    return to_int32(material / tenth);
}

bool increment_game() {
    // An increment with no base (level 0 0 5) is an increment game too.
    return time_control.increment_base_cs > 0 || time_control.increment_s > 0;
}

bool budget_applies() {
    const TimeControl& tc = time_control;
    return tc.seconds_per_move_cs > 0 || tc.sudden_death_base_cs > 0 || tc.control_moves > 0 || increment_game();
}

// The most a move may take when the interface allows `allowed` centiseconds for it alone.
Wide per_move_cap(Wide allowed) { return allowed - allowed / 10 - move_overhead_cs; }

// What the clock keeps back for the moves to come: a third of the game's base, at most
// 1.5 seconds. Once the clock is down to it, every move is played at once; a move then
// costs only its few milliseconds, which the reserve covers for many moves.
Wide clock_reserve() {
    const TimeControl& tc = time_control;
    const Wide base = std::max({tc.sudden_death_base_cs, tc.control_base_cs, tc.increment_base_cs});
    return std::clamp<Wide>((base > 0 ? base : tc.own_clock_cs) / 3, 0, 150);
}

// The hard limit keeps a think inside what the clock allows: under st the move's own
// time; otherwise a third of what is left, and at most one and a half times the move's
// fair share of the time above the reserve (`remaining_cs` over `divisor` moves), which
// leaves room for the budget's 1.4 times its base; the moves after
// this one need time too. A short game would otherwise spend a third of its clock per
// move, and its clock would fall geometrically to nothing.
std::int32_t compute_hard_limit(bool with_budget, Wide remaining_cs) {
    const TimeControl& tc = time_control;
    if (!with_budget && !(shell.protocol_flag && tc.own_clock_known)) return 0;
    std::optional<Wide> cap;
    const auto take = [&cap](Wide c) { cap = cap ? std::min(*cap, c) : c; };
    const bool per_move = tc.seconds_per_move_cs > 0;
    if (per_move) take(per_move_cap(tc.seconds_per_move_cs));
    if (tc.own_clock_known) {
        take(per_move ? per_move_cap(tc.own_clock_cs) : (Wide{tc.own_clock_cs} - move_overhead_cs) / 3);
        if (!per_move && tc.divisor > 0) take(3 * (remaining_cs - clock_reserve()) / (2 * Wide{tc.divisor}));
    }
    if (!cap) return 0;
    return to_int32(std::max<Wide>(*cap, minimal_hard_limit_cs));
}

// Centiseconds since the clock reference. A reading that jumps back, or forward by more
// than an hour, is a wrapped or broken clock: it counts as 30 seconds and is recorded.
std::int64_t elapsed_since_reference(std::int64_t now_cs) {
    std::int64_t elapsed_cs = now_cs - clocks.clock_reference_cs;
    if (elapsed_cs < -1 || elapsed_cs > 360000) {
        log_to_game(" {midnight-30!?} ");
        stamp_event_marker(3, '3');
        elapsed_cs = 3000;
    }
    return elapsed_cs;
}

}  // namespace

void clear_time_controls() {
    TimeControl& tc = time_control;
    tc.move_budget_s = tc.half_depth = tc.increment_s = tc.increment_base_cs = 0;
    tc.sudden_death_base_cs = tc.control_moves = tc.control_base_cs = tc.seconds_per_move_cs = 0;
}

void command_time(std::optional<int> centiseconds) {
    if (!centiseconds) return;
    time_control.own_clock_cs = std::clamp(*centiseconds, -longest_clock_cs, longest_clock_cs);
    time_control.own_clock_known = true;
    stamp_event_marker(8, '8');
}

void command_st(std::optional<int> centiseconds) {
    if (!centiseconds) return;
    clear_time_controls();
    if (at_console()) time_control.depth_limit = 0;
    time_control.seconds_per_move_cs = std::clamp(*centiseconds, 0, longest_clock_cs);  // no time is no limit
    time_control.move_budget_s = time_control.seconds_per_move_cs / 100;
    stamp_event_marker(9, '9');
}

void command_sd(std::optional<int> depth) {
    if (!depth || *depth < 1) return;
    TimeControl& tc = time_control;
    tc.depth_limit = *depth;
    if (!at_console()) return;  // the interface's clock stays in force
    clear_time_controls();
    tc.depth_limit = *depth;
    tc.own_clock_cs = no_clock;
    tc.own_clock_known = false;
    tc.half_depth = to_int32((Wide{*depth} - 2) / 2);
}

void command_level_text(std::string_view arguments) {
    std::optional<int> moves, increment;
    std::optional<std::int32_t> base;
    std::size_t used = 0;
    moves = scan_int(arguments, &used);
    if (moves) {
        arguments.remove_prefix(used);
        const BaseRead read = read_base(arguments);
        base = read.centiseconds;
        if (read.scan_goes_on) increment = scan_int(arguments.substr(read.used));
    }
    apply_level(moves, base, increment);
}

void command_level(std::optional<int> moves, std::optional<int> base_minutes, std::optional<int> increment) {
    std::optional<std::int32_t> base;
    if (base_minutes) base = to_int32(Wide{*base_minutes} * 6000);
    apply_level(moves, base, increment);
}

void set_analyze_limits() {
    time_control.own_clock_cs = no_clock;
    time_control.own_clock_known = false;
    time_control.depth_limit = 32;
}

std::int32_t depth_cap() {
    const std::int32_t limit = time_control.depth_limit;
    return limit > 0 ? std::min(limit, deepest_search) : 0;
}

bool compute_move_budget() {
    TimeControl& tc = time_control;
    tc.base_budget_s = tc.limit_s = 0;
    tc.budget_before_scaling_s = tc.budget_after_scaling_s = tc.divisor = 0;
    tc.remaining_seconds = 0;
    tc.phase = game_phase();
    if (tc.half_depth > 0 || !budget_applies()) {
        tc.hard_limit_cs = compute_hard_limit(false, 0);
        return false;
    }

    const Wide clock_seconds = Wide{tc.own_clock_cs} / 100;
    const Wide p = tc.phase;
    Wide d = 0, r = 0;
    if (tc.control_moves > 0) {
        const Wide m = tc.control_moves;
        const Wide moves_played = std::max<Wide>(position.game_move_counter, 0) / 2;
        d = m - moves_played % m + 2;
        r = clock_seconds;
    }
    Wide remaining_cs = tc.own_clock_cs;  // r in centiseconds, for the hard limit
    if (increment_game()) {
        if (clock_seconds < 3 * Wide{tc.increment_s} + 10) {
            d = 4;
            r = clock_seconds;
        } else {
            d = p < 6 ? 30 : p <= 9 && p != 6 ? 18 : 24;
            r = clock_seconds + Wide{tc.increment_s} * d;
            remaining_cs += Wide{tc.increment_s} * 100 * d;
        }
    }
    if (tc.sudden_death_base_cs > 0) {
        r = clock_seconds;
        remaining_cs = tc.own_clock_cs;
        d = p < 6 ? 30 : p <= 9 && p != 6 ? 24 : 27;
    }
    tc.divisor = to_int32(d);
    tc.remaining_seconds = static_cast<double>(r);

    Wide b = tc.seconds_per_move_cs != 0 ? tc.seconds_per_move_cs / 100 : d > 0 ? r / d : 0;
    b = std::max<Wide>(b, 0);
    tc.budget_before_scaling_s = to_budget(b);
    // In the opening the book-like moves need little thought: the fewer of Black's back
    // rank have left home, the smaller the share.
    const Wide h = search_state.home_rank_count;
    if (h > 6 && b > 1) b = std::max<Wide>(b * (14 - h) / 12, 2);
    tc.budget_after_scaling_s = to_budget(b);

    if (tc.seconds_per_move_cs > 0) b = std::max<Wide>(b * settings.adjust_time / 100, 0);
    tc.base_budget_s = to_budget(b);
    Wide limit = b <= 1 ? 1 : b * 14 / 10;
    if (tc.first_move_flag == 0 && settings.use_hashtables > 0) {
        tc.first_move_flag = 1;
        limit *= 2;  // the first move of a game also fills the table for the moves after it
    }
    tc.limit_s = tc.move_budget_s = to_budget(limit);
    tc.hard_limit_cs = compute_hard_limit(true, remaining_cs);
    return true;
}

std::int64_t budget_share(std::int64_t elapsed_cs) {
    const Wide budget = std::max<Wide>(time_control.move_budget_s, 0);
    return elapsed_cs / (budget + 1);
}

bool past_hard_limit(std::int64_t elapsed_cs) {
    return time_control.hard_limit_cs > 0 && elapsed_cs >= time_control.hard_limit_cs;
}

bool time_checks_active() { return time_control.move_budget_s > 0 || time_control.hard_limit_cs > 0; }

bool root_time_check(std::int64_t elapsed_cs, bool before_first_root_move) {
    const TimeControl& tc = time_control;
    if (past_hard_limit(elapsed_cs)) return true;
    if (tc.move_budget_s <= 0) return false;
    // With a budget of one second the clock itself decides how close to the flag we are.
    // A clock the interface never sent is not an empty one: the share test rules then.
    if (tc.move_budget_s == 1 && tc.own_clock_known) {
        const std::int32_t c = tc.own_clock_cs;
        if (tc.sudden_death_base_cs > 0 || tc.increment_s == 1) {
            if (c < 800) return true;
            if (c < 1000) return elapsed_cs > 20;
            if (c < 2000) return elapsed_cs > 30;
        } else if (c < 200) {
            return true;
        }
    }
    // A new best move that may still be refuted or confirmed gets the time to find out.
    if (think_flags.extension_mark > 0) return false;
    const std::int64_t u = budget_share(elapsed_cs);
    if (u > 90) return true;
    // A new iteration would not finish once another 30 per cent of the budget is gone.
    return before_first_root_move && u - think_flags.u1 > 30;
}

bool checkpoint_time_check(std::int64_t elapsed_cs) {
    if (past_hard_limit(elapsed_cs)) return true;
    return time_control.move_budget_s > 0 && budget_share(elapsed_cs) > 90;
}

double checkpoint_spacing() {
    // However fast the speed test found the machine, the clock must be read every few
    // milliseconds of search.
    const double spacing = 1000.0 * speed_test.speed_factor;
    return std::clamp(spacing, 1000.0, 20000.0);
}

void run_speed_test() {
    if (speed_test.speed_factor > 0) return;
    std::fputs("running PC-speedtest...", stdout);
    const std::int64_t t0 = now_centiseconds();
    for (int i = 0; i < 112000; ++i) set_position_from_text(start_position_text());
    const std::int64_t t1 = now_centiseconds();
    double measured = static_cast<double>(t1 - t0) / 100;
    if (measured == 0) measured = 0.01;
    speed_test.measured_seconds = measured;
    // A machine so slow that the factor truncates to 0 still counts as measured, or
    // every new game would run the test again.
    speed_test.speed_factor = std::max(static_cast<std::int32_t>(500 / measured), 1);
    print_speed_test_lines();
}

void print_speed_test_lines() {
    std::printf("\nPC-timetest:%5.2f ", speed_test.measured_seconds);
    std::printf("\nPC-speedfactor: %d ", static_cast<int>(speed_test.speed_factor));
    if (speed_test.measured_seconds <= 0) {
        speed_test.speed_factor = 500;
        std::fputs("\n\n\n\nPC-timetest failed - leave Velmora and restart.\n", stdout);
    }
}

void credit_opponent_clock() {
    const std::int64_t now_cs = now_centiseconds();
    const std::int64_t elapsed_cs = elapsed_since_reference(now_cs);
    (position.engine_side == WHITE ? clocks.black_total_s : clocks.white_total_s) += static_cast<double>(elapsed_cs) / 100;
    clocks.clock_reference_cs = now_cs;
}

void charge_engine_clock() {
    const std::int64_t elapsed_cs = elapsed_since_reference(now_centiseconds());
    (position.engine_side == WHITE ? clocks.white_total_s : clocks.black_total_s) += static_cast<double>(elapsed_cs) / 100;
    if (shell.both_sides()) return;
    std::printf(time_line_format, clocks.white_total_s, clocks.black_total_s, event_markers.text.data());
}

void format_time_line(char* out, std::size_t size) {
    std::snprintf(out, size, time_line_format, clocks.white_total_s, clocks.black_total_s, event_markers.text.data());
}
