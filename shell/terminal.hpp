#pragma once
// The small POSIX layer under the command loop: unbuffered line input from standard input
// that a search can poll without blocking, the single key of the console's pauses, and the
// wall clock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::size_t line_capacity = 256;  // a line and its newline must fit

struct InputLine {
    std::array<char, line_capacity> text{};
    std::size_t length = 0;  // without the newline
    std::string_view view() const { return {text.data(), length}; }
};

enum class ReadResult { line, too_long, end_of_input };

// Reads one line into `line`. A longer line is consumed to its newline and reported as too_long.
ReadResult read_line(InputLine& line);

// How much input is waiting, without blocking and without consuming it: 0 when none.
// When standard input has ended it reports 1, so that the caller goes on to read the end.
unsigned input_waiting();

// Lines that have arrived while the engine thinks, looked at without consuming them: the
// k-th complete line waiting (without its newline), or nothing when fewer have come.
// Reads what standard input holds without blocking.
std::optional<std::string_view> waiting_line(std::size_t k);
// Discards the first waiting line (a request the search has answered itself).
void drop_waiting_line();
// Whether standard input has ended.
bool input_ended();
// Whether the end of standard input has been seen, though lines before it may still wait.
bool input_closed();

// One key for a pause. At a terminal the key is read at once, without echo and without
// waiting for Return; the terminal's mode is put back right after, and also when the
// engine ends or is killed meanwhile. Otherwise (a pipe, a file) one line is read, so a
// piped session answers a pause with a line and never hangs. Returns the key's first
// byte, '\n' for an empty line. At the end of input the engine shuts down as the command
// loop does, with status 1.
char read_single_key();

// Milliseconds of a monotonic clock, counted from the first call.
std::int64_t now_milliseconds();

// Installs the interrupt handler: an interrupt never stops the engine.
void install_interrupt_handler();
