#include "shell/protocol_stream.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

namespace {

struct ProtocolStream {
    std::FILE* out = nullptr;        // the real standard output; null while no filter stands
    std::array<char, 1024> pending{};  // the line being printed, without its newline
    std::size_t length = 0;
};
ProtocolStream stream;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view without_trailing_blanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

void write_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream.out); }

void emit_pending() {
    const std::string_view line(stream.pending.data(), stream.length);
    stream.length = 0;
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

// The filter's write: whole lines go on, the rest waits for its newline. A line longer
// than the buffer goes on in pieces, each a comment or a line of its own.
ssize_t filter_write(void*, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            emit_pending();
            continue;
        }
        if (stream.length == stream.pending.size()) emit_pending();
        stream.pending[stream.length++] = data[i];
    }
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
    std::setvbuf(filtered, nullptr, _IONBF, 0);
    stream.out = stdout;
    stdout = filtered;
    std::atexit(end_protocol_line);
}

bool protocol_stream_open() { return stream.out != nullptr; }

void end_protocol_line() {
    if (stream.out != nullptr && stream.length > 0) emit_pending();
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
