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

// The level's numbers: the base and the increment in centiseconds. A missing number sets
// nothing.
void apply_level(std::optional<int> moves, std::optional<std::int32_t> base_cs, std::optional<std::int32_t> increment_cs) {
    TimeControl& tc = time_control;
    if (moves) {
        tc.level_moves = std::clamp(*moves, -most_level_moves, most_level_moves);
        if (base_cs) {
            tc.own_clock_cs = std::clamp(*base_cs, -longest_clock_cs, longest_clock_cs);
            tc.own_clock_known = true;
            if (increment_cs)
                tc.level_increment_cs = std::clamp(*increment_cs, -longest_increment_cs, longest_increment_cs);
        }
    }
    tc.move_budget_s = tc.move_budget_cs = tc.half_depth = tc.seconds_per_move_cs = 0;
    tc.control_given = true;
    if (at_console()) tc.depth_limit = 0;
    const std::int32_t m = tc.level_moves, b = tc.own_clock_cs, i = tc.level_increment_cs;
    if (m != 0) {
        tc.control_moves = m;
        tc.control_base_cs = b;
        tc.increment_base_cs = tc.increment_cs = tc.sudden_death_base_cs = 0;
    } else {
        tc.control_moves = tc.control_base_cs = 0;
        if (i > 0) {
            tc.increment_base_cs = b;
            tc.increment_cs = i;
            tc.sudden_death_base_cs = 0;
        } else {
            tc.sudden_death_base_cs = b;
            tc.increment_cs = tc.increment_base_cs = 0;
        }
    }
    stamp_event_marker(7, '7');
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number at the front of the text ("12", "-0.5", ".25", "3."), after blanks
// and with a sign, times `scale` and rounded to the nearest; a positive number too small
// for one unit counts as one. Nothing without a digit; `used` receives the characters read.
struct DecimalRead {
    std::optional<Wide> value;
    std::size_t used = 0;
};

DecimalRead read_decimal(std::string_view text, Wide scale) {
    constexpr Wide whole_cap = 1'000'000'000'000;  // far beyond any clock, and no overflow below it
    std::size_t t = 0;
    while (t < text.size() && is_blank(text[t])) ++t;
    bool negative = false;
    if (t < text.size() && (text[t] == '+' || text[t] == '-')) negative = text[t++] == '-';
    Wide whole = 0, fraction = 0, denominator = 1;
    int digits = 0;
    for (; t < text.size() && is_digit(text[t]); ++t, ++digits) whole = std::min(10 * whole + (text[t] - '0'), whole_cap);
    bool beyond_zero = whole > 0;
    if (t < text.size() && text[t] == '.') {
        ++t;
        // Six places decide the rounding; finer digits only whether the number is above 0.
        for (; t < text.size() && is_digit(text[t]); ++t, ++digits) {
            if (denominator < 1'000'000) {
                fraction = 10 * fraction + (text[t] - '0');
                denominator *= 10;
            }
            beyond_zero = beyond_zero || text[t] != '0';
        }
    }
    if (digits == 0) return {};
    Wide value = whole * scale + (2 * fraction * scale + denominator) / (2 * denominator);
    if (value == 0 && beyond_zero) value = 1;
    return {negative ? -value : value, t};
}

// A base of "M" or "M:SS" at the front of the text, either number with decimals. When no
// seconds follow the colon the base is the minutes and the scan ends there; other
// characters after the base are passed over up to the next blank.
struct BaseRead {
    std::optional<std::int32_t> centiseconds;
    std::size_t used = 0;
    bool scan_goes_on = false;
};

BaseRead read_base(std::string_view text) {
    BaseRead read;
    const DecimalRead minutes = read_decimal(text, 6000);
    if (!minutes.value) return read;
    std::size_t used = minutes.used;
    Wide cs = *minutes.value;
    read.scan_goes_on = true;
    if (used < text.size() && text[used] == ':') {
        const std::string_view rest = text.substr(used + 1);
        const DecimalRead seconds = !rest.empty() && is_digit(rest[0]) ? read_decimal(rest, 100) : DecimalRead{};
        if (seconds.value) {
            const bool below_zero = text.substr(0, used).find('-') != std::string_view::npos;  // "-0:30" too
            cs += (below_zero ? -1 : 1) * *seconds.value;
            used += 1 + seconds.used;
        } else {
            read.scan_goes_on = false;
        }
    }
    while (read.scan_goes_on && used < text.size() && !is_blank(text[used])) ++used;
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
    return time_control.increment_base_cs > 0 || time_control.increment_cs > 0;
}

// sd under the protocol with no clock and no control of the interface's: the depth alone
// ends the think, not the built-in st.
bool depth_alone() {
    const TimeControl& tc = time_control;
    return !at_console() && tc.depth_from_sd && depth_cap() > 0 && !tc.control_given && !tc.own_clock_known;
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

// The moves the clock is shared among when no control counts them: fewer in the middle
// game, where the moves need the time, than with much or little material on the board.
Wide moves_left_divisor(bool increment) {
    const Wide p = time_control.phase;
    if (increment) return p < 6 ? 30 : p <= 9 && p != 6 ? 18 : 24;
    return p < 6 ? 30 : p <= 9 && p != 6 ? 24 : 27;
}

// The moves to the next control, with two to spare.
Wide moves_to_control() {
    const Wide m = time_control.control_moves;
    const Wide moves_played = std::max<Wide>(position.game_move_counter, 0) / 2;
    return m - moves_played % m + 2;
}

// The hard limit keeps a think inside what the clock allows: under st the move's own
// time; otherwise a third of what is left, and at most one and a half times the move's
// fair share of the time above the reserve (`remaining_cs` over `divisor` moves), which
// leaves room for the budget's 1.4 times its base; the moves after
// this one need time too. A short game would otherwise spend a third of its clock per
// move, and its clock would fall geometrically to nothing.
std::int32_t compute_hard_limit(bool with_budget, Wide remaining_cs, Wide reserve_cs) {
    const TimeControl& tc = time_control;
    if (!with_budget && !(shell.protocol_flag && tc.own_clock_known)) return 0;
    std::optional<Wide> cap;
    const auto take = [&cap](Wide c) { cap = cap ? std::min(*cap, c) : c; };
    const bool per_move = tc.seconds_per_move_cs > 0;
    if (per_move) take(per_move_cap(tc.seconds_per_move_cs));
    if (tc.own_clock_known) {
        take(per_move ? per_move_cap(tc.own_clock_cs) : (Wide{tc.own_clock_cs} - move_overhead_cs) / 3);
        if (!per_move && tc.divisor > 0) take(3 * (remaining_cs - reserve_cs) / (2 * Wide{tc.divisor}));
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

// The budget of a short control, in centiseconds: the clock above the reserve, with the
// increments of the moves to come, shared out among them, so that the clock is mostly
// used by the game's end and never run out. The opening scaling and the first-move
// doubling are those of the long controls.
bool short_control_budget() {
    TimeControl& tc = time_control;
    const Wide d = tc.control_moves > 0 ? moves_to_control() : moves_left_divisor(increment_game());
    const Wide reserve = short_control_reserve();
    const Wide remaining_cs = Wide{tc.own_clock_cs} + std::max<Wide>(tc.increment_cs, 0) * d;
    tc.divisor = to_int32(d);
    tc.remaining_seconds = static_cast<double>(remaining_cs) / 100;
    tc.reserve_cs = to_int32(reserve);
    Wide b = std::max<Wide>((remaining_cs - reserve) / d, 0);
    tc.budget_before_scaling_s = to_budget(b / 100);
    const Wide h = search_state.home_rank_count;
    if (h > 6) b = b * (14 - h) / 12;
    tc.budget_after_scaling_s = tc.base_budget_s = to_budget(b / 100);
    Wide limit = b * 14 / 10;
    if (tc.first_move_flag == 0 && settings.use_hashtables > 0) {
        tc.first_move_flag = 1;
        limit *= 2;
    }
    tc.move_budget_cs = to_int32(std::max<Wide>(limit, 1));
    tc.limit_s = tc.move_budget_s = to_budget((Wide{tc.move_budget_cs} + 99) / 100);
    tc.hard_limit_cs = compute_hard_limit(true, remaining_cs, reserve);
    return true;
}

}  // namespace

bool long_control() {
    const TimeControl& tc = time_control;
    if (tc.seconds_per_move_cs > 0) return true;
    Wide forty_moves_cs = tc.sudden_death_base_cs;
    if (tc.control_moves > 0) forty_moves_cs = Wide{tc.control_base_cs} * 40 / tc.control_moves;
    else if (increment_game()) forty_moves_cs = Wide{tc.increment_base_cs} + 40 * Wide{tc.increment_cs};
    return forty_moves_cs >= long_control_cs;
}

std::int32_t short_control_reserve() {
    return to_int32(clock_reserve() + 3 * Wide{std::max(time_control.increment_cs, 0)});
}

void clear_time_controls() {
    TimeControl& tc = time_control;
    tc.move_budget_s = tc.move_budget_cs = tc.half_depth = tc.increment_cs = tc.increment_base_cs = 0;
    tc.sudden_death_base_cs = tc.control_moves = tc.control_base_cs = tc.seconds_per_move_cs = 0;
}

void command_time(std::optional<int> centiseconds) {
    if (!centiseconds) return;
    time_control.own_clock_cs = std::clamp(*centiseconds, -longest_clock_cs, longest_clock_cs);
    time_control.own_clock_known = true;
    stamp_event_marker(8, '8');
}

void command_otim(std::optional<int> centiseconds) {
    if (centiseconds) time_control.opponent_clock_cs = std::clamp(*centiseconds, -longest_clock_cs, longest_clock_cs);
}

void command_st(std::optional<int> centiseconds) {
    if (!centiseconds) return;
    clear_time_controls();
    if (at_console()) time_control.depth_limit = 0;
    time_control.seconds_per_move_cs = std::clamp(*centiseconds, 0, longest_clock_cs);  // no time is no limit
    time_control.control_given = true;
    time_control.move_budget_s = time_control.seconds_per_move_cs / 100;
    time_control.move_budget_cs = 0;
    stamp_event_marker(9, '9');
}

void command_sd(std::optional<int> depth) {
    if (!depth || *depth < 1) return;
    TimeControl& tc = time_control;
    tc.depth_limit = *depth;
    tc.depth_from_sd = true;
    if (!at_console()) return;  // the interface's clock stays in force
    clear_time_controls();
    tc.depth_limit = *depth;
    tc.own_clock_cs = no_clock;
    tc.own_clock_known = false;
    tc.half_depth = to_int32((Wide{*depth} - 2) / 2);
}

void command_level_text(std::string_view arguments) {
    std::optional<std::int32_t> base, increment;
    std::size_t used = 0;
    const std::optional<int> moves = scan_int(arguments, &used);
    if (moves) {
        arguments.remove_prefix(used);
        const BaseRead read = read_base(arguments);
        base = read.centiseconds;
        if (read.scan_goes_on) {
            const DecimalRead seconds = read_decimal(arguments.substr(read.used), 100);
            if (seconds.value) increment = to_int32(*seconds.value);
        }
    }
    apply_level(moves, base, increment);
}

void command_level(std::optional<int> moves, std::optional<int> base_minutes, std::optional<int> increment) {
    std::optional<std::int32_t> base, increment_cs;
    if (base_minutes) base = to_int32(Wide{*base_minutes} * 6000);
    if (increment) increment_cs = to_int32(Wide{*increment} * 100);
    apply_level(moves, base, increment_cs);
}

void set_analyze_limits() {
    time_control.own_clock_cs = no_clock;
    time_control.own_clock_known = false;
    time_control.depth_limit = 32;
    time_control.depth_from_sd = false;
}

std::int32_t depth_cap() {
    const std::int32_t limit = time_control.depth_limit;
    return limit > 0 ? std::min(limit, deepest_search) : 0;
}

bool compute_move_budget() {
    TimeControl& tc = time_control;
    tc.base_budget_s = tc.limit_s = tc.move_budget_cs = tc.reserve_cs = 0;
    tc.budget_before_scaling_s = tc.budget_after_scaling_s = tc.divisor = 0;
    tc.remaining_seconds = 0;
    tc.phase = game_phase();
    if (tc.half_depth > 0 || !budget_applies() || depth_alone()) {
        tc.hard_limit_cs = compute_hard_limit(false, 0, clock_reserve());
        return false;
    }
    if (!long_control()) return short_control_budget();

    const Wide clock_seconds = Wide{tc.own_clock_cs} / 100;
    Wide d = 0, r = 0;
    if (tc.control_moves > 0) {
        d = moves_to_control();
        r = clock_seconds;
    }
    Wide remaining_cs = tc.own_clock_cs;  // r in centiseconds, for the hard limit
    if (increment_game()) {
        const Wide increment_cs = tc.increment_cs;
        if (clock_seconds < 3 * increment_cs / 100 + 10) {
            d = 4;
            r = clock_seconds;
        } else {
            d = moves_left_divisor(true);
            r = clock_seconds + increment_cs * d / 100;
            remaining_cs += increment_cs * d;
        }
    }
    if (tc.sudden_death_base_cs > 0) {
        r = clock_seconds;
        remaining_cs = tc.own_clock_cs;
        d = moves_left_divisor(false);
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
    tc.hard_limit_cs = compute_hard_limit(true, remaining_cs, clock_reserve());
    return true;
}

std::int64_t budget_share(std::int64_t elapsed_cs) {
    if (time_control.move_budget_cs > 0) return 100 * elapsed_cs / (Wide{time_control.move_budget_cs} + 1);
    const Wide budget = std::max<Wide>(time_control.move_budget_s, 0);
    return elapsed_cs / (budget + 1);
}

bool past_hard_limit(std::int64_t elapsed_cs) {
    return time_control.hard_limit_cs > 0 && elapsed_cs >= time_control.hard_limit_cs;
}

bool time_checks_active() {
    return time_control.move_budget_s > 0 || time_control.move_budget_cs > 0 || time_control.hard_limit_cs > 0;
}

bool root_time_check(std::int64_t elapsed_cs, bool before_first_root_move) {
    const TimeControl& tc = time_control;
    if (past_hard_limit(elapsed_cs)) return true;
    if (tc.move_budget_s <= 0 && tc.move_budget_cs <= 0) return false;
    // With a budget of one second the clock itself decides how close to the flag we are.
    // A clock the interface never sent is not an empty one: the share test rules then.
    // A short control's budget in centiseconds has its reserve instead.
    if (tc.move_budget_cs == 0 && tc.move_budget_s == 1 && tc.own_clock_known) {
        const std::int32_t c = tc.own_clock_cs;
        if (tc.sudden_death_base_cs > 0 || tc.increment_cs == 100) {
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
    return (time_control.move_budget_s > 0 || time_control.move_budget_cs > 0) && budget_share(elapsed_cs) > 90;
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
