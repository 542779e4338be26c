#pragma once
// Bytes written to a stand-in for standard output, cut into lines: each whole line goes on
// without its newline, and the rest waits for its newline. A line longer than the buffer
// goes on in pieces; an empty line goes nowhere, since no reader of these streams wants one.

#include <array>
#include <cstddef>
#include <string_view>

struct LineBuffer {
    static constexpr std::size_t capacity = 1024;
    std::array<char, capacity> pending{};  // the line being printed, without its newline
    std::size_t length = 0;

    using Emit = void (*)(std::string_view line);
    void feed(const char* data, std::size_t size, Emit emit);
    // Sends on a line still waiting for its newline, if any.
    void finish(Emit emit);
};
