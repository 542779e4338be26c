#include "shell/uci_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// What a look at the bytes so far tells of the first line with a word.
enum class Look { uci, other, undecided };

Look look_at(std::string_view bytes, bool ended) {
    std::size_t t = 0;
    for (;;) {
        while (t < bytes.size() && (is_blank(bytes[t]) || bytes[t] == '\n')) ++t;
        if (t == bytes.size()) return ended ? Look::other : Look::undecided;
        std::size_t end = t;
        while (end < bytes.size() && !is_blank(bytes[end]) && bytes[end] != '\n') ++end;
        if (end == bytes.size() && !ended) return Look::undecided;  // the word may go on
        return bytes.substr(t, end - t) == "uci" ? Look::uci : Look::other;
    }
}

constexpr std::size_t look_room = 4096;  // a first line longer than this is no `uci`

void short_pause() {
    const timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
}

std::int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

// A pipe: tee copies what waits in it to a pipe of our own without consuming it.
Look look_at_pipe(std::int64_t deadline_ms) {
    int copy[2];
    if (::pipe(copy) != 0) return Look::other;
    std::array<char, look_room> bytes{};
    Look look = Look::undecided;
    for (;;) {
        const std::int64_t left = deadline_ms - now_ms();
        if (left <= 0) break;
        std::size_t got = 0;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            look = Look::other;
            break;
        }
        if (ready <= 0) continue;  // the time is up, or a signal came
        const bool hung_up = (fd.revents & (POLLHUP | POLLERR)) != 0;
        const ssize_t copied = ::tee(STDIN_FILENO, copy[1], bytes.size(), SPLICE_F_NONBLOCK);
        if (copied < 0 && errno != EAGAIN && errno != EINTR) {  // not a pipe after all
            look = Look::other;
            break;
        }
        while (copied > 0 && got < static_cast<std::size_t>(copied)) {
            const ssize_t n = ::read(copy[0], bytes.data() + got, static_cast<std::size_t>(copied) - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (copied == 0) {  // no writer and nothing in the pipe: the input is empty
            look = Look::other;
            break;
        }
        look = look_at({bytes.data(), got}, got == bytes.size());
        if (look != Look::undecided) break;
        // The writer has gone: what waits in the pipe is all there is.
        if (hung_up) {
            look = copied > 0 ? look_at({bytes.data(), got}, true) : Look::other;
            break;
        }
        short_pause();  // the first line is still being written
    }
    ::close(copy[0]);
    ::close(copy[1]);
    return look;
}

// A file: read ahead and put the offset back.
Look look_at_file() {
    const off_t start = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (start < 0) return Look::other;
    std::array<char, look_room> bytes{};
    const ssize_t got = ::pread(STDIN_FILENO, bytes.data(), bytes.size(), start);
    if (got <= 0) return Look::other;
    const Look look = look_at({bytes.data(), static_cast<std::size_t>(got)}, true);
    return look == Look::uci ? Look::uci : Look::other;
}

// A socket: a peek is the socket's own.
Look look_at_socket(std::int64_t deadline_ms) {
    std::array<char, look_room> bytes{};
    for (;;) {
        const std::int64_t left = deadline_ms - now_ms();
        if (left <= 0) return Look::undecided;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t got = ::recv(STDIN_FILENO, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return Look::other;
        const bool full = static_cast<std::size_t>(got) == bytes.size();
        const Look look = look_at({bytes.data(), static_cast<std::size_t>(got)}, full);
        if (look != Look::undecided) return look;
        short_pause();
    }
}

// Bytes read but not yet handed out as lines. An overlong line keeps only its start and
// a mark; the rest is dropped as it arrives.
struct UciInput {
    std::array<char, 2 * uci_line_capacity> bytes{};
    std::size_t begin = 0;
    std::size_t end = 0;
    bool ended = false;
    std::size_t tail_length = 0;  // bytes kept of the line still without its newline
    bool dropping = false;
};
UciInput input;

// An overlong line is kept as this mark and its first bytes, so that it is seen as one.
// Control bytes mean nothing in a command: they arrive as '?', so no line starts with it.
constexpr char overlong_mark = '\x01';
constexpr char arrived(char ch) {
    return (ch >= 0 && ch < ' ' && ch != '\t' && ch != '\r' && ch != '\n') || ch == '\x7f' ? '?' : ch;
}

void store(const char* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char ch = arrived(data[i]);
        if (ch == '\n') {
            input.dropping = false;
            input.tail_length = 0;
        } else if (input.dropping) {
            continue;
        } else if (input.tail_length + 1 == uci_line_capacity) {
            // The line will not fit: its start is turned into the mark.
            input.bytes[input.end - input.tail_length] = overlong_mark;
            input.dropping = true;
            continue;
        } else {
            ++input.tail_length;
        }
        input.bytes[input.end++] = ch;
    }
}

void compact() {
    if (input.begin == 0) return;
    std::memmove(input.bytes.data(), input.bytes.data() + input.begin, input.end - input.begin);
    input.end -= input.begin;
    input.begin = 0;
}

// One read of standard input; false at its end. With `wait` false only what is there.
bool fill(bool wait) {
    if (input.ended) return false;
    compact();
    // Room for a whole line always stays: a kept line is below uci_line_capacity.
    const std::size_t room = input.bytes.size() - input.end;
    if (room < uci_line_capacity) return true;
    if (!wait) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return true;
    }
    std::array<char, uci_line_capacity> chunk{};
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, chunk.data(), std::min(chunk.size(), room));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        input.ended = true;
        return false;
    }
    store(chunk.data(), static_cast<std::size_t>(got));
    return true;
}

// The first complete line waiting from `from`: its start and length, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> line_at(std::size_t k) {
    std::size_t start = input.begin;
    for (std::size_t t = input.begin; t < input.end; ++t) {
        if (input.bytes[t] != '\n') continue;
        if (k-- == 0) return std::pair{start, t - start};
        start = t + 1;
    }
    // The last line without its newline counts once the input has ended.
    if (input.ended && start < input.end && k == 0) return std::pair{start, input.end - start};
    return std::nullopt;
}

std::string_view without_return(const char* text, std::size_t length) {
    if (length > 0 && text[length - 1] == '\r') --length;
    return {text, length};
}

}  // namespace

FirstLine look_at_first_line(int wait_ms) {
    if (::isatty(STDIN_FILENO) == 1) return FirstLine::other;
    struct stat status{};
    if (::fstat(STDIN_FILENO, &status) != 0) return FirstLine::other;
    const std::int64_t deadline = now_ms() + wait_ms;
    Look look = Look::other;
    if (S_ISFIFO(status.st_mode)) look = look_at_pipe(deadline);
    else if (S_ISREG(status.st_mode)) look = look_at_file();
    else if (S_ISSOCK(status.st_mode)) look = look_at_socket(deadline);
    return look == Look::uci ? FirstLine::uci : look == Look::undecided ? FirstLine::none_yet : FirstLine::other;
}

UciRead read_uci_line(UciLine& line) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    while (!(found = line_at(0))) {
        if (!fill(true) && !(found = line_at(0))) return UciRead::end_of_input;
        if (found) break;
    }
    const auto [start, length] = *found;
    const bool too_long = length > 0 && input.bytes[start] == overlong_mark;
    input.begin = std::min(start + length + 1, input.end);
    if (too_long) {
        line.length = 0;
        return UciRead::too_long;
    }
    const std::string_view text = without_return(input.bytes.data() + start, length);
    std::memcpy(line.text.data(), text.data(), text.size());
    line.length = text.size();
    return UciRead::line;
}

std::optional<std::string_view> waiting_uci_line(std::size_t k) {
    fill(false);
    const auto found = line_at(k);
    if (!found) return std::nullopt;
    return without_return(input.bytes.data() + found->first, found->second);
}

void drop_waiting_uci_line() {
    if (const auto found = line_at(0)) input.begin = std::min(found->first + found->second + 1, input.end);
}

bool uci_input_ended() {
    fill(false);
    return input.ended && input.begin == input.end;
}

bool uci_input_closed() {
    fill(false);
    return input.ended;
}
