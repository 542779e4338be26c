#pragma once
// What a person types at the console in answer to the workbench's menus and prompts:
// one line per answer, read through the command loop's bounded line reader. When input
// ends inside a menu the process ends as the command loop does, with status 1.

#include <optional>
#include <string_view>

// The next answer line, without its newline; an overlong line counts as empty.
std::string_view read_answer_line();

// A menu's answer: the one character of the next line, blanks around it allowed,
// upper-cased (menu keys are the same in either case). An empty line gives '\n'. A longer
// answer (a word, a move) is no key: the user is told that nothing changed, and
// `no_key`, which no menu acts on, is returned.
inline constexpr char no_key = '\0';
char read_key();

// The number at the start of the next line, read as "%d" reads it; nothing when the
// line holds no number (the caller then changes nothing).
std::optional<int> read_number();

// Prints the prompt and reads a number; when the answer is no number the user is told
// that nothing changed, and nothing is returned.
std::optional<int> ask_number(const char* prompt);

// The same, storing the number in `target`; a word leaves it as it was.
template <typename Field>
void ask(const char* prompt, Field& target) {
    if (const std::optional<int> n = ask_number(prompt)) target = static_cast<Field>(*n);
}

// The first blank-separated word of the next line; empty when the line has none.
std::string_view read_word();
