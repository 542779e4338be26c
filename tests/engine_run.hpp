#pragma once
// Runs the built engine through a pipe in a fresh directory, as an interface or a person
// at the console would, and gives back the bytes it printed and the files it wrote.

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace transcript {

namespace fs = std::filesystem;

struct EngineRun {
    std::string output;
    int status = -1;
    fs::path dir;
    std::string file(const char* name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The speed test's figures differ from run to run and machine to machine; the lines
// themselves are kept, with T and F in place of the measured time and the factor.
inline std::string without_speed_figures(std::string text) {
    text = std::regex_replace(text, std::regex("\nPC-timetest: *[0-9.]+ "), "\nPC-timetest:T ");
    return std::regex_replace(text, std::regex("\nPC-speedfactor: [0-9]+ "), "\nPC-speedfactor: F ");
}

// Each run gets a directory of its own, so the engine's files never meet another test's.
inline EngineRun run_velmora(const std::string& input, const char* ini = nullptr, const char* old_games = nullptr) {
    EngineRun run;
    std::string pattern = (fs::temp_directory_path() / "velmora-transcript-XXXXXX").string();
    run.dir = mkdtemp(pattern.data());
    write_file(run.dir / "input", input);
    if (ini) write_file(run.dir / "velmora.ini", ini);
    if (old_games) write_file(run.dir / "games.txt", old_games);
    const std::string command = "cd '" + run.dir.string() + "' && '" VELMORA_BINARY "' < input > output";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = without_speed_figures(run.file("output"));
    return run;
}

// Input in parts with pauses between them, as an interface sends lines while the engine
// thinks: the parts are written to files and fed through one pipe.
struct Paced { std::string text; double pause_after = 0; };
inline EngineRun run_velmora_paced(const std::vector<Paced>& parts, const char* ini = nullptr) {
    EngineRun run;
    std::string pattern = (fs::temp_directory_path() / "velmora-transcript-XXXXXX").string();
    run.dir = mkdtemp(pattern.data());
    if (ini) write_file(run.dir / "velmora.ini", ini);
    std::string feed = "(";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "part" + std::to_string(i);
        write_file(run.dir / name, parts[i].text);
        feed += "cat " + name + "; sleep " + std::to_string(parts[i].pause_after) + "; ";
    }
    feed += ")";
    const std::string command = "cd '" + run.dir.string() + "' && " + feed + " | '" VELMORA_BINARY "' > output";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = without_speed_figures(run.file("output"));
    return run;
}

// The words after each "\nmove " of the output.
inline std::vector<std::string> engine_moves(const std::string& output) {
    std::vector<std::string> moves;
    for (std::size_t at = output.find("\nmove "); at != std::string::npos; at = output.find("\nmove ", at + 1)) {
        const std::size_t start = at + 6;
        moves.push_back(output.substr(start, output.find_first_of(" \n", start) - start));
    }
    return moves;
}

// The engine's clock total of the first time line: "\ntime: white:%6.2f black:%6.2f", a
// comment "# time: ..." under the protocol.
inline double first_time_line_total(const std::string& output, bool white) {
    std::size_t at = output.find("\ntime: white:");
    at = std::min(at, output.find("\n# time: white:"));
    if (at == std::string::npos) return -1;
    at = output.find("time: white:", at);
    double w = -1, b = -1;
    std::sscanf(output.c_str() + at, "time: white:%lf black:%lf", &w, &b);
    return white ? w : b;
}

// The legal moves of a position as coordinate texts, from the engine's own rules.
inline std::vector<std::string> legal_moves_of(Variant variant, const char* text) {
    reset_rules_to_built_in();
    set_up_variant(variant);
    EXPECT_EQ(set_position_from_text(text), nullptr) << text;
    const int count = generate_legal_moves();
    std::vector<std::string> moves;
    for (int k = 0; k < count; ++k)
        moves.emplace_back(move_text(move_lists.move_from[0][k], move_lists.move_to[0][k], position.side_to_move).view());
    reset_to_orthodox();
    return moves;
}

inline bool contains(const std::vector<std::string>& moves, const std::string& move) {
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// The run printed exactly one engine move, and it is legal in the position given.
inline void expect_one_legal_move(const EngineRun& run, Variant variant, const char* text) {
    const std::vector<std::string> moves = engine_moves(run.output);
    ASSERT_EQ(moves.size(), 1u) << run.output;
    EXPECT_TRUE(contains(legal_moves_of(variant, text), moves[0])) << moves[0] << " in " << text;
}

inline const std::string banner =
    "\n"
    "\nWelcome to V E L M O R A - a chess engine developed 2008-2026\n"
    "written by Meriwald\n"
    "         version 5.00 - KT\n"
    "\nV E L M O R A plays chess & variants of chess\n"
    "xboard/winboard protocol support [26-02-2012]\n"
    "\n"
    "type help for menu or\n"
    "type exit or quit to terminate\n";
inline const std::string ready = "\n\nReady for a new game now...\n\n\n";
// The same under the protocol, where whatever is no protocol line goes as a comment.
inline const std::string protocol_ready = "# Ready for a new game now...\n";
inline const std::string no_ini = "\nNo velmora.ini file found - setting internal default values.\n\n";
// The key generation's check lines come from the generator alone (seed 1): one table
// value below ten million, and the largest first sum.
inline const std::string key_lines = " <10m \n maxil=  2146319796 ";
inline const std::string table_lines = "hash_maxindex*sizeof(hash) = 10485760 bytes\n"
                                "allocated 20971520 bytes for hashtables\n" +
                                key_lines + "\n End of check-hashtables\n";
inline const std::string speed_lines = "running PC-speedtest...\nPC-timetest:T \nPC-speedfactor: F ";
inline const std::string start_up = no_ini + table_lines + ready + speed_lines + banner;
inline const std::string game_header = "\n\n\n[Event \"x\"]\n";
inline const std::string game_end = "\n\ntime: white:  0.00 black:  0.00 ...................\n\n[Event \"x\"]\n";

// A conversation with the engine, as an interface holds one: each step's text is sent
// once the output holds the step's `wait_for` text past the point the previous wait
// matched (a pong, a move, a result), so a line never meets a think it would end unless
// the test wants it to. Input ends after the last step; a wait of more than a minute
// ends the run with what came so far.
struct Step {
    std::string wait_for;  // empty: send at once
    std::string text;
    // When set, the text sent is what it makes of the output so far (a reply to the
    // engine's move, say); it may also wait a while first.
    std::function<std::string(const std::string& output)> make_text = nullptr;
};
// A name in `blocked` is made a directory first, so that the engine cannot create that file.
inline EngineRun run_velmora_dialog(const std::vector<Step>& steps, const char* ini = nullptr,
                                    const std::vector<std::string>& blocked = {}) {
    EngineRun run;
    std::string pattern = (fs::temp_directory_path() / "velmora-transcript-XXXXXX").string();
    run.dir = mkdtemp(pattern.data());
    if (ini) write_file(run.dir / "velmora.ini", ini);
    for (const std::string& name : blocked) fs::create_directory(run.dir / name);
    int to_engine[2], from_engine[2];
    if (pipe(to_engine) != 0 || pipe(from_engine) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        dup2(to_engine[0], STDIN_FILENO);
        dup2(from_engine[1], STDOUT_FILENO);
        close(to_engine[1]);
        close(from_engine[0]);
        if (chdir(run.dir.c_str()) == 0) execl(VELMORA_BINARY, VELMORA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_engine[0]);
    close(from_engine[1]);
    std::string raw;
    bool open_output = true;
    // Reads what the engine prints until `done` says so, the output ends or time runs out.
    const auto read_until = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (open_output && !done() && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{from_engine[0], POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(from_engine[0], buffer, sizeof buffer);
            if (n <= 0) open_output = false;
            else raw.append(buffer, static_cast<std::size_t>(n));
        }
    };
    std::size_t matched = 0;
    for (const Step& step : steps) {
        if (!step.wait_for.empty()) {
            read_until([&] { return raw.find(step.wait_for, matched) != std::string::npos; });
            const std::size_t at = raw.find(step.wait_for, matched);
            if (at == std::string::npos) break;
            matched = at + step.wait_for.size();
        }
        const std::string text = step.make_text ? step.make_text(without_speed_figures(raw)) : step.text;
        if (write(to_engine[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
    }
    close(to_engine[1]);
    read_until([] { return false; });
    close(from_engine[0]);
    if (open_output) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = without_speed_figures(raw);
    return run;
}

}  // namespace transcript
