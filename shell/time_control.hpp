#pragma once
// Time-control state written by the protocol's time commands, the move budget taken from
// it at the start of every think, the time check the search makes by it, the game clocks,
// the speed test and the event-marker string.

#include "base/event_markers.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct TimeControl {
    std::int32_t own_clock_cs = 0;         // centiseconds left; `level` reads its base in here too
    bool own_clock_known = false;          // set by `time` and `level`'s base; sd's 1,000,000 is no clock
    std::int32_t seconds_per_move_cs = 600;  // st, in centiseconds: st 0.5 is 50
    std::int32_t depth_limit = 0;          // sd (analyze: 32); see depth_cap()
    std::int32_t half_depth = 0;           // above 0: the console's sd, a search by depth alone
    std::int32_t level_moves = 40;         // level's first number, whatever it is
    std::int32_t level_increment_cs = 0;   // level's third number, in centiseconds: 0.1 s is 10
    std::int32_t opponent_clock_cs = 0;    // otim, kept for the reports
    // A control the interface gave (level or st): until then the built-in st 6 is no
    // control of the interface's, and under the protocol sd alone searches by depth.
    bool control_given = false;
    bool depth_from_sd = false;            // the depth limit is sd's, not analysis's
    std::int32_t control_moves = 0;        // moves per control, 0 when no repeating control is on
    // The three bases are kept in centiseconds, like the own clock, so that a base under
    // a minute (level 0 0:30 0) still marks its kind of control as on: above 0 means on.
    std::int32_t control_base_cs = 0;
    std::int32_t increment_base_cs = 0;
    std::int32_t increment_cs = 0;         // centiseconds added per move
    std::int32_t sudden_death_base_cs = 0;
    std::int32_t move_budget_s = 0;        // seconds; compute_move_budget leaves the limit here
    // The limit in centiseconds under a short control (below 40 moves in 5 minutes), where
    // whole seconds are too coarse; 0 under the long controls, whose rules read
    // move_budget_s (which then shows the limit rounded up, for the reports).
    std::int32_t move_budget_cs = 0;
    std::int32_t reserve_cs = 0;           // what the clock keeps back for the moves to come
    std::int32_t base_budget_s = 0;        // seconds, after adjust_time
    std::int32_t limit_s = 0;              // seconds, after the first-move doubling
    std::int32_t first_move_flag = 0;      // the game's first engine move has had its doubled limit
    // Centiseconds of thinking from the start of the think after which the search stops
    // whatever the budget says, so that the clock never runs out; 0 = none.
    std::int32_t hard_limit_cs = 0;

    // What the last budget computation went through, for the diagnostic report.
    std::int32_t budget_before_scaling_s = 0;  // seconds, before the opening scaling
    std::int32_t budget_after_scaling_s = 0;
    double remaining_seconds = 0;            // r: the seconds the divisor shares out
    std::int32_t divisor = 0;                // d: the moves they are shared among
    std::int32_t phase = 0;                  // 0 (bare kings) .. 10 (full material)
};
extern TimeControl time_control;

// What a game can use: a number beyond these either way in a time command is held to them.
inline constexpr std::int32_t longest_clock_cs = 8'640'000;  // a day, for a clock, a base or st
inline constexpr std::int32_t most_level_moves = 1000;
inline constexpr std::int32_t longest_increment_cs = 360'000;
// A control that allows at least this much for 40 moves (40 moves in 5 minutes, 5 minutes
// for the game, 2 minutes and 12 seconds a move...) keeps the rules in whole seconds built
// for such games; a shorter one shares its clock out in centiseconds.
inline constexpr std::int32_t long_control_cs = 30'000;

// What an interface loses between our move line and its clock stopping.
inline constexpr std::int32_t move_overhead_cs = 5;
// A hard limit never falls below this: the first time check after depth 2 then stops.
inline constexpr std::int32_t minimal_hard_limit_cs = 1;

struct Clocks {
    double white_total_s = 0;   // seconds
    double black_total_s = 0;
    std::int64_t clock_reference_cs = 0;  // centiseconds: when the current wait or think began
};
extern Clocks clocks;

struct SpeedTest {
    double measured_seconds = 0;     // for 112,000 readings of the start position
    std::int32_t speed_factor = 0;   // 500 / measured_seconds; 0 until measured
};
extern SpeedTest speed_test;


std::int64_t now_centiseconds();

// Cancels every control: the move budget, the half depth, the increment, the bases, the
// control moves and st. sd, st and the console's level menu do so before they set their own.
void clear_time_controls();

// The time commands; a missing number changes nothing that it would have set, a depth
// below 1 is refused (the caller says so), and the other numbers are held to what a game
// can use (above). Under the
// protocol (`shell.protocol_flag`) sd is a depth cap on top of the interface's clock and
// st and level leave it in place; at the console sd, st and level cancel each other.
void command_time(std::optional<int> centiseconds);
void command_otim(std::optional<int> centiseconds);
void command_st(std::optional<int> centiseconds);
void command_sd(std::optional<int> depth);
// The text after the word level: "M B I", the base B in minutes or minutes:seconds, the
// increment I in seconds; the minutes, the seconds and I may have decimals ("0 0:10 0.1",
// "0 2 0.25", "0 0:07.5 0"). Whatever follows the base's number is passed over.
void command_level_text(std::string_view arguments);
// The same with the numbers already read, the base in whole minutes, the increment in
// whole seconds.
void command_level(std::optional<int> moves, std::optional<int> base_minutes, std::optional<int> increment);
// analyze: a clock of 1,000,000 that is no clock, and a depth limit of 32.
void set_analyze_limits();

// The sd or analyze depth limit within 1..48, or 0 when there is none.
std::int32_t depth_cap();

// The move budget for the think that starts now: reads the game move counter, the
// material at ply 0, `search_state.home_rank_count` (the caller counts it first) and
// `game.full_material`, and writes move_budget_s (the limit), base_budget_s, limit_s,
// first_move_flag, hard_limit_cs and the report's intermediate values. Returns true when a
// time budget applies: the caller then lets only time end the search (within depth_cap()
// when that is not 0). Without a budget the move budget keeps its value.
bool compute_move_budget();

// The time check. Elapsed times are centiseconds since the think began (T0); the check
// reads the move budget, the own clock, the hard limit and `think_flags.u1` and
// `think_flags.extension_mark`.
// Share of the move budget used, in percent: elapsed / (budget + 1).
std::int64_t budget_share(std::int64_t elapsed_cs);
// True once the hard limit has passed; never without one.
bool past_hard_limit(std::int64_t elapsed_cs);
// Whether the control in force keeps the rules in whole seconds (see long_control_cs);
// st always does.
bool long_control();
// What the clock keeps back under a short control: a share of the base (a third, at most
// 1.5 s) and a few increments. Under it every move is played at the shallow depths.
std::int32_t short_control_reserve();
// Whether the search reads the clock at all: a move budget or a hard limit is set.
bool time_checks_active();
// The test before a root move of an iteration deeper than 2: true when the think must end.
bool root_time_check(std::int64_t elapsed_cs, bool before_first_root_move);
// The test at a node checkpoint of an iteration deeper than 2: true when the root move
// under search is to be abandoned (the root test then decides).
bool checkpoint_time_check(std::int64_t elapsed_cs);
// Nodes between two clock readings at the checkpoints.
double checkpoint_spacing();

// Measures the machine once (while the speed factor is not above 0) by reading the start
// position 112,000 times; prints what it found.
void run_speed_test();
// "\nPC-timetest:%5.2f " and "\nPC-speedfactor: %d ", with the failure line when the
// measurement failed.
void print_speed_test_lines();

// Credits the time since the clock reference to the side the engine does not play.
void credit_opponent_clock();
// Charges the time since the clock reference to the engine's side after its think and
// prints the time line, except in self-play. The reference is left where it is.
void charge_engine_clock();
// "\ntime: white:%6.2f black:%6.2f %s" with both totals and the event markers.
void format_time_line(char* out, std::size_t size);
