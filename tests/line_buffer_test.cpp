// The line cutting behind the protocol filter and the UCI sink: a line split over many
// writes arrives whole, empty lines vanish, an overlong line arrives in full pieces, and a
// line still open when the stream ends is not lost.

#include "shell/line_buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> emitted;
void keep(std::string_view line) { emitted.emplace_back(line); }

std::vector<std::string> cut(const std::vector<std::string>& writes) {
    emitted.clear();
    LineBuffer buffer;
    for (const std::string& w : writes) buffer.feed(w.data(), w.size(), keep);
    buffer.finish(keep);
    return emitted;
}

TEST(LineBuffer, WritesBecomeWholeLines) {
    using Lines = std::vector<std::string>;
    const std::string full(LineBuffer::capacity, 'x');
    const struct { Lines writes; Lines lines; } cases[] = {
        {{"move e2e4\n"}, {"move e2e4"}},
        {{"mo", "ve e2", "e4\npong", " 1\n"}, {"move e2e4", "pong 1"}},
        {{"\n\n", "a\n\nb\n"}, {"a", "b"}},
        {{"no newline yet"}, {"no newline yet"}},
        {{full + "y\n"}, {full, "y"}},
        {{full, "\n"}, {full}},
    };
    for (const auto& c : cases) EXPECT_EQ(cut(c.writes), c.lines) << c.writes.front().substr(0, 20);
}

}  // namespace
