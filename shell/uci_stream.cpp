#include "shell/uci_stream.hpp"

#include "shell/game.hpp"
#include "shell/line_buffer.hpp"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

namespace {

struct UciStream {
    std::FILE* out = nullptr;  // the real standard output; null while no sink stands
    LineBuffer line;
    bool debug = false;
};
UciStream stream;

void write_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream.out); }

// A line of the sink: into the game trace, and in debug mode to the interface. Bytes an
// interface could misread (control characters) are shown as '?'.
void emit_line(std::string_view line) {
    std::array<char, LineBuffer::capacity + 2> text{};
    std::size_t n = 0;
    bool words = false;
    for (const char ch : line) {
        text[n++] = (ch >= ' ' && ch <= '~') || ch == '\t' ? ch : '?';
        words = words || (ch != ' ' && ch != '\t' && ch != '\r');
    }
    if (!words) return;
    text[n] = '\n';
    trace_game(text.data());
    if (!stream.debug) return;
    write_out("info string ");
    write_out({text.data(), n});
    write_out("\n");
    std::fflush(stream.out);
}

ssize_t sink_write(void*, const char* data, std::size_t size) {
    stream.line.feed(data, size, emit_line);
    return static_cast<ssize_t>(size);
}

void end_pending() {
    if (stream.out != nullptr) stream.line.finish(emit_line);
}

// Start-up output waiting for the protocol to be known, in order: what fits the bytes
// here, the rest in a temporary file. Only when no file can be made does it go on to the
// real standard output as it comes.
struct HeldOutput {
    std::FILE* out = nullptr;  // the real standard output while holding
    std::array<char, 65536> bytes{};
    std::size_t length = 0;
    std::FILE* spill = nullptr;  // what did not fit
    bool passing = false;        // neither room nor file: the texts go on unheld
};
HeldOutput held;

ssize_t hold_write(void*, const char* data, std::size_t size) {
    if (!held.passing && held.spill == nullptr && held.length + size <= held.bytes.size()) {
        std::copy_n(data, size, held.bytes.data() + held.length);
        held.length += size;
        return static_cast<ssize_t>(size);
    }
    if (!held.passing && held.spill == nullptr) held.spill = std::tmpfile();
    if (held.spill != nullptr) return static_cast<ssize_t>(std::fwrite(data, 1, size, held.spill));
    if (!held.passing) std::fwrite(held.bytes.data(), 1, held.length, held.out);
    held.passing = true;
    held.length = 0;
    std::fwrite(data, 1, size, held.out);
    return static_cast<ssize_t>(size);
}

void end_hold() {
    std::FILE* const holder = stdout;
    stdout = held.out;
    held.out = nullptr;
    std::fclose(holder);
}

}  // namespace

void hold_output() {
    if (held.out != nullptr) return;
    cookie_io_functions_t functions{};
    functions.write = hold_write;
    std::FILE* holder = fopencookie(nullptr, "w", functions);
    if (holder == nullptr) return;  // the texts then go out as they come
    std::setvbuf(holder, nullptr, _IONBF, 0);
    // Start-up makes standard output unbuffered while the holder stands in for it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    held.length = 0;
    held.passing = false;
    held.out = stdout;
    stdout = holder;
}

void release_held_output() {
    if (held.out == nullptr) return;
    end_hold();
    write_held_output(stdout);
    std::fflush(stdout);
}

void stop_holding_output() {
    if (held.out != nullptr) end_hold();
}

void write_held_output(std::FILE* to) {
    if (to != nullptr) std::fwrite(held.bytes.data(), 1, held.length, to);
    held.length = 0;
    if (held.spill == nullptr) return;
    std::rewind(held.spill);
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), held.spill)) > 0;)
        if (to != nullptr) std::fwrite(chunk.data(), 1, n, to);
    std::fclose(held.spill);
    held.spill = nullptr;
}

void open_uci_stream() {
    if (stream.out != nullptr) return;
    cookie_io_functions_t functions{};
    functions.write = sink_write;
    std::FILE* sink = fopencookie(nullptr, "w", functions);
    if (sink == nullptr) return;  // the interface then reads every line; none are lost
    std::setvbuf(sink, nullptr, _IONBF, 0);
    stream.out = stdout;
    stdout = sink;
    std::atexit(end_pending);
}

bool uci_stream_open() { return stream.out != nullptr; }

void send_uci_line(std::string_view line) {
    std::FILE* out = stream.out != nullptr ? stream.out : stdout;
    std::fflush(stdout);
    end_pending();
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void send_uci_format(const char* format, ...) {
    std::array<char, 2048> line{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    if (length < 0) return;
    send_uci_line({line.data(), std::min(static_cast<std::size_t>(length), line.size() - 1)});
}

void set_uci_debug(bool on) { stream.debug = on; }
bool uci_debug() { return stream.debug; }
