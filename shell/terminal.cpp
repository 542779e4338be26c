#include "shell/terminal.hpp"

#include "shell/protocol_stream.hpp"

#include "shell/startup.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bytes read from standard input but not yet handed out as lines. The poll counts them
// too, so no waiting line hides in this buffer.
struct InputBuffer {
    std::array<char, 4096> bytes{};
    std::size_t begin = 0;
    std::size_t end = 0;
    bool ended = false;
    // A line never holds more of the buffer than the line reader can take and still tell
    // it too long: the rest of an overlong line is dropped as it arrives, up to its newline,
    // so that the lines after it are always seen, during a think too.
    std::size_t tail_length = 0;  // bytes kept of the line still without its newline
    bool dropping = false;
};
InputBuffer input;

// Appends what was read, dropping the part of an overlong line beyond line_capacity.
void store_read_bytes(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char ch = bytes[i];
        if (ch == '\n') {
            input.dropping = false;
            input.tail_length = 0;
        } else if (input.dropping) {
            continue;
        } else if (input.tail_length == line_capacity) {
            input.dropping = true;
            continue;
        } else {
            ++input.tail_length;
        }
        input.bytes[input.end++] = ch;
    }
}

bool fill_input() {
    if (input.ended) return false;
    if (input.begin == input.end) input.begin = input.end = 0;
    if (input.end == input.bytes.size()) return true;  // the caller drains first
    std::array<char, 4096> chunk{};
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, chunk.data(), input.bytes.size() - input.end);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) { input.ended = true; return false; }
    store_read_bytes(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

// Returns the next byte, or -1 at the end of input.
int next_byte() {
    while (input.begin == input.end)  // a read may bring only the dropped rest of a line
        if (!fill_input()) return -1;
    return static_cast<unsigned char>(input.bytes[input.begin++]);
}

// Reads what is waiting without blocking, after moving the unread bytes to the front.
void fill_without_blocking() {
    if (input.ended) return;
    if (input.begin > 0) {
        std::memmove(input.bytes.data(), input.bytes.data() + input.begin, input.end - input.begin);
        input.end -= input.begin;
        input.begin = 0;
    }
    while (input.end < input.bytes.size()) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return;
        if (!fill_input()) return;
    }
}

void on_interrupt(int) { install_interrupt_handler(); }

// The terminal's own mode while a pause waits for its key, put back however the wait ends.
struct KeyMode {
    termios saved{};
    volatile std::sig_atomic_t raw = 0;
};
KeyMode key_mode;

// Signals that end the engine while it waits: the terminal must not stay without echo.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT};

void restore_key_mode() {
    if (key_mode.raw == 0) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.saved);
    key_mode.raw = 0;
}

// tcsetattr and raise may be called from a handler; the handler resets itself, so the
// raised signal then ends the engine as it would have.
void restore_and_end(int signal_number) {
    restore_key_mode();
    ::raise(signal_number);
}

// One key straight from the terminal: no echo, no wait for Return. A key that sends
// several bytes at once (an arrow, a letter beyond ASCII) is taken whole, so none of it
// is left over as the start of the next answer. -1 at the end of input.
int terminal_key() {
    termios raw = key_mode.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction ending {};
    ending.sa_handler = restore_and_end;
    sigemptyset(&ending.sa_mask);
    ending.sa_flags = SA_RESETHAND;
    std::array<struct sigaction, std::size(ending_signals)> previous{};
    for (std::size_t i = 0; i < previous.size(); ++i) sigaction(ending_signals[i], &ending, &previous[i]);
    key_mode.raw = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    std::array<unsigned char, 16> bytes{};
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    } while (got < 0 && errno == EINTR);

    restore_key_mode();
    for (std::size_t i = 0; i < previous.size(); ++i) sigaction(ending_signals[i], &previous[i], nullptr);
    if (got <= 0) {
        input.ended = true;
        return -1;
    }
    return bytes[0];
}

int next_key() {
    if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &key_mode.saved) == 0) {
        // A key typed ahead is already in the engine's buffer.
        if (input.begin != input.end) return static_cast<unsigned char>(input.bytes[input.begin++]);
        if (input.ended) return -1;
        return terminal_key();
    }
    InputLine line;
    if (read_line(line) == ReadResult::end_of_input) return -1;
    return line.length > 0 ? static_cast<unsigned char>(line.text[0]) : '\n';
}

}  // namespace

char read_single_key() {
    std::fflush(stdout);
    const int key = next_key();
    if (key >= 0) return static_cast<char>(key);
    exit_engine(1);
}

ReadResult read_line(InputLine& line) {
    end_protocol_line();  // all that was printed reaches the interface before the wait
    line.length = 0;
    bool too_long = false;
    for (;;) {
        const int ch = next_byte();
        if (ch < 0) {
            // A last line without its newline still counts; then the input has ended.
            if (line.length == 0 && !too_long) return ReadResult::end_of_input;
            break;
        }
        if (ch == '\n') break;
        if (line.length + 1 < line_capacity) line.text[line.length++] = static_cast<char>(ch);
        else too_long = true;
    }
    if (line.length > 0 && line.text[line.length - 1] == '\r') --line.length;
    line.text[line.length] = '\0';
    return too_long ? ReadResult::too_long : ReadResult::line;
}

unsigned input_waiting() {
    if (input.begin != input.end) return static_cast<unsigned>(input.end - input.begin);
    if (input.ended) return 1;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0) return 0;
    if (fd.revents & (POLLERR | POLLNVAL)) return 1;
    int count = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &count) == 0 && count > 0) return static_cast<unsigned>(count);
    // Readable with nothing to read: the other end has closed.
    return 1;
}

std::int64_t now_milliseconds() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
}

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

std::optional<std::string_view> waiting_line(std::size_t k) {
    fill_without_blocking();
    std::size_t start = input.begin;
    for (std::size_t t = input.begin; t < input.end; ++t) {
        if (input.bytes[t] != '\n') continue;
        if (k == 0) {
            std::size_t length = t - start;
            if (length > 0 && input.bytes[start + length - 1] == '\r') --length;
            return std::string_view(input.bytes.data() + start, length);
        }
        --k;
        start = t + 1;
    }
    return std::nullopt;
}

void drop_waiting_line() {
    for (std::size_t t = input.begin; t < input.end; ++t) {
        if (input.bytes[t] == '\n') {
            input.begin = t + 1;
            return;
        }
    }
}

bool input_ended() { return input.ended && input.begin == input.end; }

bool input_closed() { return input.ended; }
