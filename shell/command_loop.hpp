#pragma once
// The protocol command loop: reads a line, acts on its first word, reads a move otherwise.

#include "search/front_end.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct ShellFlags {
    std::int8_t force_flag = 0;      // 0 answer moves, 1 force mode, 3 self-play, 4 endless play
    std::int32_t analyze_flag = 0;
    std::int32_t protocol_flag = 0;  // set by `xboard` for good: no prompt, no console decoration
    std::int32_t ics_flag = 0;
    std::int32_t post_flag = 1;
    std::int8_t info_flag = 0;
    std::int32_t in_loop_flag = 0;
    // Self-play and endless play: the engine plays both sides.
    bool both_sides() const { return force_flag == 3 || force_flag == 4; }
};
extern ShellFlags shell;

// Thinking on the opponent's time. Under the protocol `hard` turns it on and `easy` off;
// after its move the engine thinks on the position after the reply its main line expects
// (the second move of the line it showed). If that reply comes, the think goes on as the
// engine's own; any other line ends it (a miss) and the loop answers the line as always.
struct PonderState {
    bool enabled = false;
    bool running = false;                 // a ponder think is under way: FrontEnd::pondering
    bool hit = false;                     // its expected reply has arrived
    std::int8_t expected_from = 0;        // the reply expected after the engine's last move;
    std::int8_t expected_to = 0;          // expected_from 0 when there is none
    std::array<char, 8> expected_text{};  // the reply as the interface sends it, lower case
    std::int32_t armed_at = -1;           // the game record's length after that move; -1: none
    std::int32_t post_flag = 0;           // post's setting, held back while the ponder runs
};
extern PonderState ponder_state;

// Runs until standard input ends (returns 1) or `exit`/`quit` (returns 0).
int run_command_loop();

// The loop driven one line at a time (for a fuzzer or a test), without the prompt: the
// first call enters the loop as run_command_loop does, each call acts on the line (a
// line without its newline) and runs the cycle the command asks for. False once the line
// asked to end the process (`exit`, `quit`); the caller then ends it.
bool run_command_line(std::string_view line);

// The first number of a text as "%d" reads it: blanks, a sign, digits up to the first
// other character. Nothing when there are no digits or the number does not fit;
// otherwise `used` receives the number of characters read.
std::optional<int> scan_int(std::string_view text, std::size_t* used = nullptr);

// A decimal number of seconds ("5", "0.5", ".25", "1.") in centiseconds, rounded to the
// nearest; a positive number too small for a centisecond counts as one. Nothing when the
// text, after its blanks, is no such number up to its end or the number does not fit.
std::optional<int> scan_centiseconds(std::string_view text);
// A decimal number ("790", "790.6") rounded to the nearest whole one, read as
// scan_centiseconds reads: the clocks of time and otim, in centiseconds.
std::optional<int> scan_rounded(std::string_view text);

// Lists the game position's legal moves at ply 0 (the root list), every promotion
// choice included, so that the interface's moves can be matched.
void one_ply_probe();

// What the lines that arrived during a think ask of it, without consuming them: `?` plays
// the best move found so far; quit, exit, force, new and result end it at once without
// a move; in analysis every line but the interface's "." ends it; while the engine plays
// both sides any line plays the move found so far and ends the run. Other lines wait.
WaitingInput waiting_input_verdict();

// Index of the move in the root move list, or -1 when it is not there.
int find_root_move(int from, int to);
