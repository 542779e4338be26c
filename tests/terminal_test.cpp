#include "shell/terminal.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Standard input becomes the read end of a pipe the test writes to, as an interface would.
TEST(Terminal, PipeIsPolledWithoutBlockingAndReadByLines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    close(fds[0]);
    EXPECT_EQ(input_waiting(), 0u);

    const std::string text = "new\r\nsetboard 8/8\n" + std::string(300, 'x') + "\nlast";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(input_waiting(), text.size());

    InputLine line;
    ASSERT_EQ(read_line(line), ReadResult::line);
    EXPECT_EQ(line.view(), "new");  // the carriage return of a Windows interface goes
    EXPECT_GT(input_waiting(), 0u);  // the rest waits in the engine's own buffer and still counts
    ASSERT_EQ(read_line(line), ReadResult::line);
    EXPECT_EQ(line.view(), "setboard 8/8");
    EXPECT_EQ(read_line(line), ReadResult::too_long);
    EXPECT_EQ(line.length, line_capacity - 1);

    close(fds[1]);  // the interface goes away
    ASSERT_EQ(read_line(line), ReadResult::line);
    EXPECT_EQ(line.view(), "last");
    EXPECT_EQ(input_waiting(), 1u);  // the end is reported, so the caller reads it
    EXPECT_EQ(read_line(line), ReadResult::end_of_input);
    EXPECT_EQ(input_waiting(), 1u);
}

TEST(Terminal, ClockIsMonotonicMilliseconds) {
    const std::int64_t before = now_milliseconds();
    usleep(20000);
    const std::int64_t after = now_milliseconds();
    EXPECT_GE(after - before, 15);
    EXPECT_LT(after - before, 10000);
}

// An interrupt never stops the engine: it goes on reading and ends by its command.
TEST(Terminal, InterruptDoesNotStopTheEngine) {
    int to_engine[2], from_engine[2];
    ASSERT_EQ(pipe(to_engine), 0);
    ASSERT_EQ(pipe(from_engine), 0);
    std::string dir = ::testing::TempDir() + "velmora-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(to_engine[0], STDIN_FILENO);
        dup2(from_engine[1], STDOUT_FILENO);
        close(to_engine[1]);
        close(from_engine[0]);
        if (chdir(dir.c_str()) != 0) _exit(3);
        execl(VELMORA_BINARY, VELMORA_BINARY, static_cast<char*>(nullptr));
        _exit(4);
    }
    close(to_engine[0]);
    close(from_engine[1]);
    // Wait for the first prompt: by then the handler is in place.
    std::string output;
    char buffer[256];
    while (output.find("> ") == std::string::npos) {
        const ssize_t got = read(from_engine[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0) << output;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    kill(pid, SIGINT);
    kill(pid, SIGINT);
    ASSERT_EQ(write(to_engine[1], "ping 5\n", 7), 7);
    ASSERT_EQ(write(to_engine[1], "quit\n", 5), 5);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    while (true) {
        const ssize_t got = read(from_engine[0], buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(to_engine[1]);
    close(from_engine[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(output.find("\npong 5\n\n"), std::string::npos);
}

}  // namespace
