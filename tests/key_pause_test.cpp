// The console's key pause: one key at a terminal, without echo and without Return, the
// terminal put back afterwards; one line from a pipe; the end of input ends the engine.
// Each case runs in a child process, whose standard input is the terminal or pipe under
// test, so the engine's input buffer starts empty.

#include "console/reports.hpp"
#include "shell/terminal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the test types at the master side, the child reads the slave side.
struct Pty {
    int master = -1;
    std::string slave_name;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_name = ptsname(master);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    tcflag_t local_modes() const {
        termios mode{};
        tcgetattr(master, &mode);
        return mode.c_lflag;
    }
    // Waits until the child has switched the terminal to single keys.
    bool wait_for_single_keys() const {
        for (int k = 0; k < 500; ++k) {
            if ((local_modes() & ICANON) == 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Waits until the terminal is back in line mode after the key.
    bool wait_for_line_mode() const {
        for (int k = 0; k < 500; ++k) {
            if ((local_modes() & ICANON) != 0) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // What the terminal shows the person (the echo), waiting at most `wait`.
    std::string shown(std::chrono::milliseconds wait) const {
        std::string text;
        pollfd fd{master, POLLIN, 0};
        while (poll(&fd, 1, static_cast<int>(wait.count())) > 0) {
            char bytes[64];
            const ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0) break;
            text.append(bytes, static_cast<std::size_t>(got));
        }
        return text;
    }
    void type(const std::string& keys) const { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
};

// Runs `body` in a child whose standard input is `input_fd` and whose standard output
// goes to a pipe; the child's answer is what it writes to standard output.
struct Child {
    pid_t pid = -1;
    int output = -1;
    template <typename Body>
    Child(int input_fd, Body body) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(input_fd, STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            body();
            std::fflush(stdout);
            _exit(0);
        }
        close(out[1]);
        output = out[0];
    }
    bool running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits for the end (killing the child after ten seconds) and returns its output.
    std::string finish(int* status) {
        int raw = 0;
        for (int k = 0; k < 1000 && waitpid(pid, &raw, WNOHANG) == 0; ++k) std::this_thread::sleep_for(10ms);
        if (waitpid(pid, &raw, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
        }
        *status = raw;
        std::string text;
        char bytes[256];
        for (ssize_t got; (got = read(output, bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(got));
        close(output);
        return text;
    }
};

// The child's report of one key at the terminal: the key, then the next line it reads,
// then whether echo and line mode were back.
void key_then_line() {
    const char key = read_single_key();
    InputLine line;
    const ReadResult result = read_line(line);
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    const bool restored = (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
    std::printf("key=%02x line=%s restored=%d", static_cast<unsigned char>(key),
                result == ReadResult::line ? std::string(line.view()).c_str() : "-", restored ? 1 : 0);
}

TEST(KeyPause, TerminalKeyIsReadAloneWithoutEcho) {
    const Pty pty;
    ASSERT_FALSE(pty.slave_name.empty());
    const int slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const tcflag_t before = pty.local_modes();
    ASSERT_NE(before & ICANON, 0u);

    Child child(slave, key_then_line);
    ASSERT_TRUE(pty.wait_for_single_keys());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(child.running());  // the pause waits for its key
    pty.type("k");
    EXPECT_EQ(pty.shown(200ms), "");  // no echo, and no Return needed
    EXPECT_TRUE(pty.wait_for_line_mode());
    pty.type("next\n");               // line mode again: this answer is echoed
    int status = 0;
    EXPECT_EQ(child.finish(&status), "key=6b line=next restored=1");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pty.shown(100ms), "next\r\n");
    EXPECT_EQ(pty.local_modes(), before);
    close(slave);
}

// An arrow key sends three bytes at once: all are the one key, none starts the next answer.
TEST(KeyPause, KeyOfSeveralBytesIsOneKey) {
    const Pty pty;
    ASSERT_FALSE(pty.slave_name.empty());
    const int slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    Child child(slave, key_then_line);
    ASSERT_TRUE(pty.wait_for_single_keys());
    pty.type("\x1b[A");
    EXPECT_TRUE(pty.wait_for_line_mode());
    pty.type("2\n");
    int status = 0;
    EXPECT_EQ(child.finish(&status), "key=1b line=2 restored=1");
    close(slave);
}

// Killed while it waits, the engine still leaves the terminal as it found it.
TEST(KeyPause, TerminalIsRestoredWhenTheEngineIsKilled) {
    const Pty pty;
    ASSERT_FALSE(pty.slave_name.empty());
    const int slave = open(pty.slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const tcflag_t before = pty.local_modes();
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        Child child(slave, key_then_line);
        ASSERT_TRUE(pty.wait_for_single_keys());
        kill(child.pid, signal_number);
        int status = 0;
        child.finish(&status);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
        EXPECT_EQ(pty.local_modes(), before) << signal_number;
    }
    close(slave);
}

// From a pipe the pause takes one line; the lines after it stay for the next answers.
TEST(KeyPause, PipeAnswersThePauseWithALine) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string typed = "any\nrest\n\n";
    ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(in[1]);
    Child child(in[0], [] {
        wait_key();
        InputLine line;
        read_line(line);
        std::printf("[%s]", std::string(line.view()).c_str());
        std::printf("[%02x]", static_cast<unsigned char>(read_single_key()));  // an empty line
    });
    close(in[0]);
    int status = 0;
    EXPECT_EQ(child.finish(&status), "\n\n Press any key to continue...\n[rest][0a]");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The end of input at a pause ends the process as the command loop's end does: status 1.
TEST(KeyPause, EndOfInputEndsTheEngine) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    close(in[1]);
    Child child(in[0], [] {
        wait_key();
        std::fputs("went on", stdout);
    });
    close(in[0]);
    int status = 0;
    const std::string output = child.finish(&status);
    EXPECT_EQ(output.find("went on"), std::string::npos) << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// The engine itself at a terminal, driven through tmux as a person types: the main menu's
// key Y loads a built-in position and pauses; the pause waits, one key goes on.
class TmuxSession {
public:
    TmuxSession() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-tmux-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        socket_ = (dir_ / "tmux").string();  // a server of its own, removed with the directory
    }
    ~TmuxSession() {
        tmux("kill-server");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    int start() {
        return tmux("new-session -d -s engine -x 160 -y 50 -c '" + dir_.string() + "' '" VELMORA_BINARY "'");
    }
    void keys(const std::string& keys) { tmux("send-keys -t engine " + keys); }
    // The whole pane, its scrolled-off lines included.
    std::string pane() {
        const std::string command = "tmux -S '" + socket_ + "' capture-pane -p -J -S - -t engine 2>/dev/null";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char bytes[4096];
            for (std::size_t got; (got = std::fread(bytes, 1, sizeof bytes, pipe)) > 0;) text.append(bytes, got);
            pclose(pipe);
        }
        return text;
    }
    // Waits up to `seconds` for `text` to show after offset `from` of the pane.
    bool shows(const std::string& text, std::size_t from = 0, int seconds = 10) {
        for (int k = 0; k < 20 * seconds; ++k) {
            const std::string now = pane();
            if (now.size() > from && now.find(text, from) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool running() { return tmux("has-session -t engine") == 0; }

private:
    int tmux(const std::string& arguments) {
        return std::system(("tmux -S '" + socket_ + "' " + arguments + " >/dev/null 2>&1").c_str());
    }
    std::filesystem::path dir_;
    std::string socket_;
};

TEST(KeyPause, EngineAtATerminalWaitsForOneKey) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed; scripts/setup installs it";
    TmuxSession session;
    ASSERT_EQ(session.start(), 0);
    // The start-up measures the machine's speed: slow under the sanitizers and a busy machine.
    ASSERT_TRUE(session.shows("type exit or quit to terminate", 0, 60)) << session.pane();
    session.keys("help Enter");
    ASSERT_TRUE(session.shows(" 0  Level:")) << session.pane();
    session.keys("Y Enter");
    const std::string pause = " Press any key to continue...";
    ASSERT_TRUE(session.shows(pause)) << session.pane();
    const std::string at_pause = session.pane();
    const std::size_t after = at_pause.find(pause) + pause.size();
    EXPECT_NE(at_pause.find("position loaded."), std::string::npos) << at_pause;
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(session.pane().find(" 0  Level:", after), std::string::npos) << "the pause did not wait";

    session.keys("x");  // one key, no Return
    ASSERT_TRUE(session.shows(" 0  Level:", after)) << session.pane();
    const std::string menu = session.pane();
    const std::string between = menu.substr(after, menu.find(" 0  Level:", after) - after);
    EXPECT_EQ(between.find_first_not_of(" \n"), std::string::npos) << "the key was echoed: " << between;
    session.keys("'!' Enter");  // line mode again: the answer is echoed
    ASSERT_TRUE(session.shows("? !", after)) << session.pane();
    session.keys("quit Enter");
    for (int k = 0; k < 100 && session.running(); ++k) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(session.running());
}

}  // namespace
