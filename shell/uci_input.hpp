#pragma once
// Standard input for the UCI loop: lines long enough for a whole game's move list, read
// without blocking while the engine thinks; and the look at the first line that decides
// which protocol the engine speaks.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// What the first line that holds a word begins with, looked at without consuming it, so
// that the xboard loop or the console still reads it as its own.
enum class FirstLine {
    uci,       // the word uci
    other,     // another word, or the input ended without one
    none_yet,  // nothing came within the wait
};
// Waits at most `wait_ms` for the first line. A terminal is never looked at (a person
// sees the banner at once), nor is an input that cannot be looked at without being
// consumed: both are `other`.
FirstLine look_at_first_line(int wait_ms);

// A line of a `position` command with a thousand moves fits, with room to spare.
inline constexpr std::size_t uci_line_capacity = 16384;

struct UciLine {
    std::array<char, uci_line_capacity> text{};
    std::size_t length = 0;  // without the newline
    std::string_view view() const { return {text.data(), length}; }
};

enum class UciRead { line, too_long, end_of_input };

// Reads one line, waiting for it. A longer line is consumed to its newline and reported
// as too_long.
UciRead read_uci_line(UciLine& line);

// The k-th complete line waiting, read without blocking and without consuming it; nothing
// when fewer have come. An overlong line waits as too_long, as read_uci_line gives it.
std::optional<std::string_view> waiting_uci_line(std::size_t k);
// Consumes the first waiting line (one a think has answered itself).
void drop_waiting_uci_line();
// Whether standard input has ended with no line left to read.
bool uci_input_ended();
// Whether the end of standard input has been seen, though lines before it may still wait.
bool uci_input_closed();
