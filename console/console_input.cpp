#include "console/console_input.hpp"

#include "shell/command_loop.hpp"
#include "shell/startup.hpp"
#include "shell/terminal.hpp"

#include <cctype>
#include <cstdio>

namespace {

InputLine answer;

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next line as read, the end of input ending the process; an overlong line keeps
// the part that fits.
ReadResult read_answer() {
    std::fflush(stdout);
    const ReadResult result = read_line(answer);
    if (result == ReadResult::end_of_input) exit_engine(1);
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Says that an answer was no key. The answer is echoed shortened and with anything
// unprintable as '?', so that no typed control character reaches the terminal.
void refuse_answer(std::string_view text, bool cut) {
    constexpr std::size_t shown = 24;
    if (text.size() > shown) {
        text = text.substr(0, shown);
        cut = true;
    }
    std::fputs("\n'", stdout);
    for (const char ch : text) std::putchar(std::isprint(static_cast<unsigned char>(ch)) ? ch : '?');
    std::printf("%s' is no key of this menu: nothing changed\n", cut ? "..." : "");
}

}  // namespace

std::string_view read_answer_line() {
    return read_answer() == ReadResult::line ? answer.view() : std::string_view{};
}

char read_key() {
    const ReadResult result = read_answer();
    const std::string_view key = trimmed(answer.view());
    if (result == ReadResult::line && key.size() <= 1)
        return key.empty() ? '\n' : static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    refuse_answer(key, result == ReadResult::too_long);
    return no_key;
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
