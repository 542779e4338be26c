#include "console/console_input.hpp"

#include "shell/command_loop.hpp"
#include "shell/startup.hpp"
#include "shell/terminal.hpp"

#include <cctype>
#include <cstdio>

namespace {

InputLine answer;

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string_view read_answer_line() {
    std::fflush(stdout);
    switch (read_line(answer)) {
    case ReadResult::line:
        return answer.view();
    case ReadResult::too_long:
        return {};
    case ReadResult::end_of_input:
        break;
    }
    exit_engine(1);
}

char read_key() {
    const std::string_view line = read_answer_line();
    if (line.empty()) return '\n';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
}

std::optional<int> read_number() { return scan_int(read_answer_line()); }

std::optional<int> ask_number(const char* prompt) {
    std::fputs(prompt, stdout);
    const std::optional<int> n = read_number();
    if (!n) std::fputs("\nno number - nothing changed\n", stdout);
    return n;
}

std::string_view read_word() {
    const std::string_view line = read_answer_line();
    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return line.substr(start, end - start);
}
