/*
 * Puts an unbuffered stream of its own in the place of stdout and cuts what is written there into
 * lines with a LineBuffer. emit_line judges each line and writes it to the real output, kept in
 * stream.out; a null stream.out means that no filter stands. send_protocol_line goes around the
 * judging but first ends the pending line, so the output stays in order.
 */
#include "shell/protocol_stream.hpp"

#include "shell/line_buffer.hpp"

#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

namespace {

struct ProtocolStream {
    std::FILE* out = nullptr;  // the real standard output; null while no filter stands
    LineBuffer line;
};
ProtocolStream stream;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view without_trailing_blanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

void write_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream.out); }

void emit_line(std::string_view line) {
    // print_move ends its line with a blank, so "move e2e4 " is trimmed to "move e2e4"; "resign"
    // and "offer draw" must match exactly. A comment keeps its trailing blanks.
    const std::string_view trimmed = without_trailing_blanks(line);
    if (trimmed.find_first_not_of(" \t") == std::string_view::npos) return;
    if (is_protocol_line(trimmed)) {
        write_out(trimmed);
    } else {
        write_out("# ");
        write_out(line);
    }
    write_out("\n");
    std::fflush(stream.out);
}

// The filter's write: a piece of an overlong line is a comment or a line of its own.
ssize_t filter_write(void*, const char* data, std::size_t size) {
    stream.line.feed(data, size, emit_line);
    // Every byte is reported as taken, even those still waiting for their newline, because a
    // smaller count would mark the stream as failed.
    return static_cast<ssize_t>(size);
}

}  // namespace

bool is_protocol_line(std::string_view line) {
    constexpr std::string_view prefixes[] = {
        "feature ", "move ", "pong ", "1-0 {", "0-1 {", "1/2-1/2 {", "Illegal move", "Error (",
        "tellusererror ", "tellics ", "#",
    };
    if (line == "resign" || line == "offer draw") return true;
    for (const std::string_view prefix : prefixes)
        if (starts_with(line, prefix)) return true;
    return false;
}

void open_protocol_stream() {
    if (stream.out != nullptr) return;
    cookie_io_functions_t functions{};
    functions.write = filter_write;
    std::FILE* filtered = fopencookie(nullptr, "w", functions);
    if (filtered == nullptr) return;  // the interface then reads the lines unfiltered
    // Without a stdio buffer all printed text is already in the LineBuffer when end_protocol_line
    // runs.
    std::setvbuf(filtered, nullptr, _IONBF, 0);
    // The real output must be saved before stdout is replaced: emit_line writes to it, and writing
    // to the new stdout would feed the filter its own output.
    stream.out = stdout;
    stdout = filtered;
    std::atexit(end_protocol_line);
}

bool protocol_stream_open() { return stream.out != nullptr; }

void end_protocol_line() {
    if (stream.out != nullptr) stream.line.finish(emit_line);
}

void send_protocol_line(std::string_view line) {
    if (stream.out == nullptr) {
        std::printf("\n%.*s\n", static_cast<int>(line.size()), line.data());
        return;
    }
    std::fflush(stdout);
    end_protocol_line();
    write_out(line);
    write_out("\n");
    std::fflush(stream.out);
}
