#pragma once
// Time-control state written by the protocol's time commands, the game clocks and the
// event-marker string.

#include <array>
#include <cstdint>
#include <optional>

struct TimeControl {
    std::int32_t own_clock = 0;            // centiseconds; `level` reads its base in here too
    std::int32_t seconds_per_move = 6;     // st
    std::int32_t depth_limit = 0;          // sd
    std::int32_t half_depth = 0;
    std::int32_t level_moves = 40;
    std::int32_t level_increment = 0;
    std::int32_t control_moves = 0;
    std::int32_t control_base = 0;         // minutes
    std::int32_t increment_base = 0;       // minutes
    std::int32_t increment = 0;            // seconds
    std::int32_t sudden_death_base = 0;    // minutes
    std::int32_t move_budget = 0;          // seconds
    std::int32_t base_budget = 0;
    std::int32_t limit = 0;
    std::int32_t first_move_flag = 0;
};
extern TimeControl time_control;

struct Clocks {
    double white_total = 0;     // seconds
    double black_total = 0;
    std::int64_t clock_reference = 0;  // centiseconds: when the current wait or think began
};
extern Clocks clocks;

// Nineteen characters of "." in which code paths stamp their mark; never reset.
struct EventMarkers { std::array<char, 20> text{"..................."}; };
extern EventMarkers event_markers;
void stamp_event_marker(int position, char mark);

std::int64_t now_centiseconds();

// The time commands; a missing number changes nothing that it would have set.
void command_time(std::optional<int> centiseconds);
void command_st(std::optional<int> seconds);
void command_sd(std::optional<int> depth);
void command_level(std::optional<int> moves, std::optional<int> base, std::optional<int> increment);

// Credits the time since the clock reference to the side the engine does not play.
void credit_opponent_clock();
// "\ntime: white:%6.2f black:%6.2f %s" with both totals and the event markers.
void format_time_line(char* out, std::size_t size);
