#pragma once

// A program run on the far side of two pipes, read line by line with deadlines, so that a
// hung or dead program shows up as a report rather than a hung harness.

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

using Clock = std::chrono::steady_clock;

struct Line {
    std::string text;       // without its newline (and without a carriage return)
    Clock::time_point seen;  // when its newline arrived
};

class ChildProcess {
public:
    // Starts `program` with `arguments` in `directory`; its standard error joins its
    // standard output, so a sanitizer's report is read with everything else.
    ChildProcess(std::string name, const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& directory);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    const std::string& name() const { return name_; }
    bool started() const { return pid_ > 0; }

    // False when the program no longer reads its input.
    bool send(std::string_view line);

    // The next complete line, or nothing when the deadline passes or the output ends.
    // While it waits it also reads every other live child, so none of them blocks on a
    // full pipe.
    std::optional<Line> next_line(Clock::time_point deadline);
    bool output_ended() const { return ended_ && pending_.empty(); }

    // Asks the program to leave with `quit_line`, then kills it after `grace`; reaps it.
    void stop(std::string_view quit_line, std::chrono::milliseconds grace);
    // How the program ended ("exit status 0", "killed by signal 9"); a program whose
    // output has ended gets a moment to be reaped.
    std::string exit_text();

    // The last lines it printed, for failure reports.
    std::string recent_output() const;

private:
    void take_bytes(const char* bytes, std::size_t count);
    bool read_available();  // false at the end of the output
    void reap(bool wait);

    std::string name_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool ended_ = false;
    std::optional<int> wait_status_;
    std::string partial_;
    std::deque<Line> pending_;
    std::deque<std::string> recent_;

    friend void poll_children(Clock::time_point deadline, const ChildProcess* wanted);
};

// Reads whatever the live children have printed, waiting until `wanted` has a complete
// line, its output ends, or the deadline passes.
void poll_children(Clock::time_point deadline, const ChildProcess* wanted);

double seconds_between(Clock::time_point from, Clock::time_point to);
