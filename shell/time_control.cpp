#include "shell/time_control.hpp"

#include "board/position.hpp"
#include "shell/game.hpp"
#include "shell/terminal.hpp"

#include <cstdio>

TimeControl time_control;
Clocks clocks;
EventMarkers event_markers;

void stamp_event_marker(int position, char mark) {
    if (position >= 0 && position < 19) event_markers.text[static_cast<std::size_t>(position)] = mark;
}

std::int64_t now_centiseconds() { return now_milliseconds() / 10; }

namespace {

// sd and st cancel every other control before they set their own.
void clear_time_controls() {
    TimeControl& tc = time_control;
    tc.move_budget = tc.half_depth = tc.increment = tc.increment_base = 0;
    tc.sudden_death_base = tc.control_moves = tc.control_base = tc.seconds_per_move = 0;
}

}  // namespace

void command_time(std::optional<int> centiseconds) {
    if (!centiseconds) return;
    time_control.own_clock = *centiseconds;
    stamp_event_marker(8, '8');
}

void command_st(std::optional<int> seconds) {
    if (!seconds) return;
    clear_time_controls();
    time_control.seconds_per_move = *seconds;
    time_control.move_budget = *seconds;
    stamp_event_marker(9, '9');
}

void command_sd(std::optional<int> depth) {
    if (!depth) return;
    clear_time_controls();
    time_control.depth_limit = *depth;
    time_control.own_clock = 1000000;
    time_control.half_depth = (*depth - 2) / 2;
}

void command_level(std::optional<int> moves, std::optional<int> base, std::optional<int> increment) {
    TimeControl& tc = time_control;
    // The scan stops at the first field that does not read; the rest keep their values.
    if (moves) {
        tc.level_moves = *moves;
        if (base) {
            tc.own_clock = *base;
            if (increment) tc.level_increment = *increment;
        }
    }
    tc.move_budget = tc.half_depth = tc.seconds_per_move = 0;
    const int m = tc.level_moves, b = tc.own_clock, i = tc.level_increment;
    if (m != 0) {
        tc.control_moves = m;
        tc.control_base = b;
        tc.increment_base = tc.increment = tc.sudden_death_base = 0;
    } else {
        tc.control_moves = tc.control_base = 0;
        if (i > 0) {
            tc.increment_base = b;
            tc.increment = i;
            tc.sudden_death_base = 0;
        } else {
            tc.sudden_death_base = b;
            tc.increment = tc.increment_base = 0;
        }
    }
    stamp_event_marker(7, '7');
}

void credit_opponent_clock() {
    const std::int64_t now = now_centiseconds();
    std::int64_t elapsed = now - clocks.clock_reference;
    if (elapsed < -1 || elapsed > 360000) {
        log_to_game(" {midnight-30!?} ");
        stamp_event_marker(3, '3');
        elapsed = 3000;
    }
    (position.engine_side == WHITE ? clocks.black_total : clocks.white_total) += static_cast<double>(elapsed) / 100;
    clocks.clock_reference = now;
}

void format_time_line(char* out, std::size_t size) {
    std::snprintf(out, size, "\ntime: white:%6.2f black:%6.2f %s", clocks.white_total, clocks.black_total,
                  event_markers.text.data());
}
