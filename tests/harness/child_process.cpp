/*
 * Starts a program behind two pipes and turns its output into timestamped lines. A started child
 * is entered in a shared list, and poll_children reads from all listed children whichever one the
 * caller waits for. Bytes flow from read_available through take_bytes into a queue of complete
 * lines, which next_line empties from the front. Stopping closes the child's input, keeps reading
 * during the grace period, kills if needed, reaps, and then drains the pipe, so lines printed last
 * can still be fetched afterwards.
 */
#include "child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

constexpr std::size_t recent_capacity = 16;

// Holds plain pointers without owning them: a child enters only after a successful start and
// leaves in its destructor. The list has no lock.
std::vector<ChildProcess*> live_children;

// The descriptor becomes -1, so closing twice is harmless and cannot hit a number the system has
// since reused.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

ChildProcess::ChildProcess(std::string name, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const std::filesystem::path& directory)
    : name_(std::move(name)) {
    // Everything the child needs is prepared before the fork: after it, only calls that
    // are safe between fork and exec.
    const std::string program_text = program.string();
    const std::string directory_text = directory.string();
    std::vector<std::string> words{program_text};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string failure = "cannot start " + program_text + "\n";

    // Close-on-exec keeps these ends out of children started later. A stray copy of the write end
    // would keep a child from seeing the end of its input when the harness closes it. The copies
    // made by dup2 lack the flag and survive the exec.
    int in_pipe[2], out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) return;
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a harness killed by its own timeout takes the engines along
#endif
        ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
        ::dup2(in_pipe[0], STDIN_FILENO);
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(out_pipe[1], STDERR_FILENO);
        // execv returns only on failure, so the next line is reached only when the directory or
        // the program could not be used. The message then arrives as ordinary output, followed by
        // exit status 127.
        if (::chdir(directory_text.c_str()) == 0) ::execv(program_text.c_str(), argv.data());
        [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, failure.data(), failure.size());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (pid < 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        return;
    }
    pid_ = pid;
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    live_children.push_back(this);
}

ChildProcess::~ChildProcess() {
    stop({}, std::chrono::milliseconds(0));
    live_children.erase(std::remove(live_children.begin(), live_children.end(), this), live_children.end());
}

// Relies on SIGPIPE being ignored in the harness; otherwise writing to a dead child would end the
// harness instead of returning an error.
bool ChildProcess::send(std::string_view line) {
    if (to_child_ < 0) return false;
    std::string text(line);
    text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close_fd(to_child_);  // the program has closed its input: it is gone
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Lines may be split over several reads: "ab\r\ncd" queues "ab" and leaves "cd" in partial_ until
// its newline comes.
void ChildProcess::take_bytes(const char* bytes, std::size_t count) {
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') {
            partial_ += bytes[i];
            continue;
        }
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        // Copied here because the text is moved out of partial_ two lines below.
        recent_.push_back(partial_);
        if (recent_.size() > recent_capacity) recent_.pop_front();
        pending_.push_back({std::move(partial_), now});
        partial_.clear();
    }
}

bool ChildProcess::read_available() {
    if (from_child_ < 0) return false;
    char bytes[65536];
    const ssize_t n = ::read(from_child_, bytes, sizeof bytes);
    if (n > 0) {
        take_bytes(bytes, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // The last words of a program that ends without a newline still count as a line.
    if (!partial_.empty()) take_bytes("\n", 1);
    close_fd(from_child_);
    ended_ = true;
    return false;
}

void poll_children(Clock::time_point deadline, const ChildProcess* wanted) {
    for (;;) {
        if (wanted && (!wanted->pending_.empty() || wanted->ended_)) return;
        // Rebuilt on every turn, since a read may have closed a descriptor.
        std::vector<pollfd> fds;
        std::vector<ChildProcess*> owners;
        for (ChildProcess* child : live_children) {
            if (child->from_child_ < 0) continue;
            fds.push_back({child->from_child_, POLLIN, 0});
            owners.push_back(child);
        }
        const Clock::time_point now = Clock::now();
        if (fds.empty() || now >= deadline) return;
        // Rounded up, so that 0.4 ms left waits 1 ms rather than spinning with a timeout of zero.
        // With 2500 ms left and no output, the waits are 1000, 1000 and 500 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int timeout_ms = static_cast<int>(std::min<decltype(left)>(left, 1000));
        const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0 && errno != EINTR) return;
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0) owners[i]->read_available();
    }
}

std::optional<Line> ChildProcess::next_line(Clock::time_point deadline) {
    poll_children(deadline, this);
    if (pending_.empty()) return std::nullopt;
    Line line = std::move(pending_.front());
    pending_.pop_front();
    return line;
}

void ChildProcess::reap(bool wait) {
    // Once the status is stored the process id may belong to another process, so it is not waited
    // for again.
    if (pid_ <= 0 || wait_status_) return;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_) wait_status_ = status;
}

void ChildProcess::stop(std::string_view quit_line, std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    if (!wait_status_) {
        if (!quit_line.empty()) send(quit_line);
        close_fd(to_child_);
        const Clock::time_point end = Clock::now() + grace;
        for (;;) {
            reap(false);
            if (wait_status_ || Clock::now() >= end) break;
            // Keep reading, so that a program with a full pipe can still finish.
            poll_children(std::min(end, Clock::now() + std::chrono::milliseconds(20)), nullptr);
        }
        if (!wait_status_) {
            ::kill(pid_, SIGKILL);
            reap(true);
        }
    }
    close_fd(to_child_);
    while (read_available()) {
    }
}

std::string ChildProcess::exit_text() {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(500);
    // Waits up to half a second in 10 ms steps, but only if the output has ended; a child with its
    // output still open is reported at once.
    for (reap(false); !wait_status_ && ended_ && Clock::now() < end; reap(false))
        ::usleep(10000);
    if (!wait_status_) return "still running";
    const int s = *wait_status_;
    if (WIFEXITED(s)) return "exit status " + std::to_string(WEXITSTATUS(s));
    if (WIFSIGNALED(s)) return std::string("killed by signal ") + std::to_string(WTERMSIG(s));
    return "ended";
}

std::string ChildProcess::recent_output() const {
    std::string text;
    for (const std::string& line : recent_) text += "    | " + line + "\n";
    if (!partial_.empty()) text += "    | " + partial_ + "   (no newline yet)\n";
    if (text.empty()) text = "    (nothing)\n";
    return text;
}
