// The include-layer check, scripts/check-layers, over small trees built in a temporary
// directory: each include that goes up a layer or out to bench/ or tests/ fails and is
// named by file and line, each allowed direction passes, and one upward include planted
// into a copy of the real lower layers is caught.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds small source trees on disk, runs the check-layers script on them as a child process, and
// compares its exit status and printed text with what the layer rule demands. The fixture writes
// an allowed tree in a fresh temporary directory; a test plants includes in that tree or in a copy
// and passes the root to check, which goes through run and the shell. Status 0 means the rule
// holds, 1 means offences were listed, 2 means the root or the arguments could not be used. The
// build must define VELMORA_SOURCE_DIR as the source root.
const fs::path source_dir = VELMORA_SOURCE_DIR;
const fs::path script = source_dir / "scripts" / "check-layers";

// A status of -1 means that no exit code was obtained, so it cannot be mistaken for the script's
// own 0, 1 or 2.
struct ScriptRun { int status = -1; std::string out; };

// Runs a shell command line, its error stream joined to its output.
ScriptRun run(const std::string& command) {
    ScriptRun result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    // The pipe is drained to its end before pclose: a child with more output than the pipe holds
    // would otherwise block or be cut off.
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), got);
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512 and
    // WEXITSTATUS turns it back into 2. A shell ended by a signal has no exit code and stays at
    // -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }  // temporary paths hold no quote

ScriptRun check(const fs::path& tree) { return run(quoted(script) + " " + quoted(tree)); }

// Replaces a file that is already there. Binary mode keeps the \r\n of a test text as written, and
// the temporary stream closes at the end of its statement, so the text is on disk before the
// script starts.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable string that
        // ends in them; the finished name is then taken from it.
        std::string pattern = (fs::temp_directory_path() / "velmora-layers-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        clean_ = dir_ / "clean";
        // Every folder includes what it may, including both front ends each other; tests/
        // and bench/ include anything and are not looked at.
        write(clean_ / "base/limits.hpp", "#pragma once\n#include <cstdint>\n");
        write(clean_ / "base/trace.cpp", "#include \"base/limits.hpp\"\n");
        write(clean_ / "board/position.hpp", "#pragma once\n#include \"base/limits.hpp\"\n");
        write(clean_ / "board/position.cpp", "#include \"board/position.hpp\"\n\n#include <vector>\n");
        write(clean_ / "eval/evaluate.hpp", "#pragma once\n#include \"board/position.hpp\"\n");
        write(clean_ / "eval/evaluate.cpp", "#include \"eval/evaluate.hpp\"\n#include \"base/limits.hpp\"\n");
        write(clean_ / "search/search.hpp", "#pragma once\n#include \"eval/evaluate.hpp\"\n");
        write(clean_ / "search/search.cpp", "#include \"search/search.hpp\"\n#include \"board/position.hpp\"\n");
        write(clean_ / "shell/game.hpp", "#pragma once\n#include \"search/search.hpp\"\n");
        write(clean_ / "shell/game.cpp", "#include \"shell/game.hpp\"\n#include \"console/menus.hpp\"\n");
        write(clean_ / "console/menus.hpp", "#pragma once\n#include \"eval/evaluate.hpp\"\n");
        write(clean_ / "console/menus.cpp", "#include \"console/menus.hpp\"\n#include \"shell/game.hpp\"\n");
        // The bare name here and the tests/ path in the next file would be offences inside a
        // layer, so a check that strayed into these two folders would fail the clean tree.
        write(clean_ / "tests/game_test.cpp", "#include \"engine_run.hpp\"\n#include \"shell/game.hpp\"\n");
        write(clean_ / "bench/bench.cpp", "#include \"search/search.hpp\"\n#include \"tests/engine_run.hpp\"\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A fresh copy of the clean tree under its own name.
    fs::path copy_of_clean(const std::string& name) {
        // The copy lies beside clean_, not inside it, so the recursive copy never meets its own
        // output. A name may be used once per test: copying onto files that exist throws.
        const fs::path tree = dir_ / name;
        fs::copy(clean_, tree, fs::copy_options::recursive);
        return tree;
    }

    fs::path dir_;
    fs::path clean_;
};

TEST_F(LayersTest, ForbiddenIncludesFailNamingFileAndLineAllowedOnesPass) {
    struct Case {
        const char* file;       // planted as its third line, under an include of its own folder
        const char* line;
        const char* offence;    // what the check prints, or nullptr when the include is allowed
    };
    // The layer is the first folder of the path, so board/detail counts as board. Spaces around
    // the # do not hide an include, while angle brackets and a commented-out line are not
    // offences. The offence repeats the path as it was written, detours included.
    const Case cases[] = {
        {"board/planted.cpp", "#include \"eval/evaluate.hpp\"", "board may not include eval/evaluate.hpp"},
        {"board/planted.hpp", "#include \"search/search.hpp\"", "board may not include search/search.hpp"},
        {"eval/planted.cpp", "#include \"search/search.hpp\"", "eval may not include search/search.hpp"},
        {"search/planted.cpp", "#include \"shell/game.hpp\"", "search may not include shell/game.hpp"},
        {"search/planted.hpp", "#include \"console/menus.hpp\"", "search may not include console/menus.hpp"},
        {"base/planted.hpp", "#include \"board/position.hpp\"", "base may not include board/position.hpp"},
        {"eval/planted.cpp", "#include \"console/menus.hpp\"", "eval may not include console/menus.hpp"},
        {"shell/planted.cpp", "#include \"tests/engine_run.hpp\"", "shell may not include tests/engine_run.hpp"},
        {"console/planted.cpp", "#include \"bench/bench.hpp\"", "console may not include bench/bench.hpp"},
        {"board/detail/planted.hpp", "#include \"eval/evaluate.hpp\"", "board may not include eval/evaluate.hpp"},
        {"search/planted.cpp", "  #  include \"shell/game.hpp\"", "search may not include shell/game.hpp"},
        // Only folder-qualified paths into the layers: a bare name or a detour is refused.
        {"board/planted.cpp", "#include \"position.hpp\"", "board may not include position.hpp"},
        {"board/planted.cpp", "#include \"../shell/game.hpp\"", "board may not include ../shell/game.hpp"},
        {"eval/planted.cpp", "#include \"board/../search/search.hpp\"", "eval may not include board/../search/search.hpp"},
        {"search/planted.cpp", "#include \"eval/evaluate.hpp\"", nullptr},
        {"console/planted.cpp", "#include \"shell/game.hpp\"", nullptr},
        {"shell/planted.hpp", "#include \"console/menus.hpp\"", nullptr},
        {"shell/planted.cpp", "#include \"board/position.hpp\"", nullptr},
        {"board/planted.cpp", "#include \"base/limits.hpp\"", nullptr},
        {"base/planted.cpp", "#include \"base/limits.hpp\"", nullptr},
        {"eval/planted.hpp", "#include \"eval/evaluate.hpp\"", nullptr},
        {"board/planted.cpp", "#include <shell/game.hpp>", nullptr},
        {"board/planted.cpp", "// #include \"search/search.hpp\"", nullptr},
    };
    // Several cases plant the same file name, so a numbered tree for each keeps one case's offence
    // out of the next one's output.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        const fs::path tree = copy_of_clean("case" + std::to_string(number++));
        const std::string file = c.file;
        const std::string layer = file.substr(0, file.find('/'));
        // No own.hpp is ever written: the check judges the path in the text and does not need the
        // header to exist. This allowed second line must stay silent, so the first case prints
        // just "board/planted.cpp:3: board may not include eval/evaluate.hpp".
        write(tree / file, "// planted\n#include \"" + layer + "/own.hpp\"\n" + c.line + "\n");
        const ScriptRun result = check(tree);
        if (c.offence != nullptr) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, file + ":3: " + c.offence + "\n");
        } else {
            EXPECT_EQ(result.status, 0);
            // rfind with start 0 can match only at the beginning, which makes this a prefix test;
            // whatever the script prints after these words is left open.
            EXPECT_EQ(result.out.rfind("check-layers: the layers hold", 0), 0u) << result.out;
        }
    }
}

TEST_F(LayersTest, EveryOffenceHasItsLineInFileAndLineOrder) {
    write(clean_ / "search/think.cpp",
          "#include \"search/search.hpp\"\n#include \"shell/game.hpp\"\n\n/* the clock */\n"
          "#include \"console/menus.hpp\"\n#include \"eval/evaluate.hpp\"\n#include \"shell/game.hpp\"\n"
          "#include \"search/search.hpp\"\n#include \"shell/game.hpp\"\n#include \"console/menus.hpp\"\n");
    // With Windows line ends the carriage return must not end up in the printed path, or the exact
    // comparison below fails.
    write(clean_ / "eval/pawns.cpp", "#include \"eval/evaluate.hpp\"\r\n#include \"search/search.hpp\"\r\n");
    const ScriptRun result = check(clean_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "eval/pawns.cpp:2: eval may not include search/search.hpp\n"
              "search/think.cpp:2: search may not include shell/game.hpp\n"
              "search/think.cpp:5: search may not include console/menus.hpp\n"
              "search/think.cpp:7: search may not include shell/game.hpp\n"
              "search/think.cpp:9: search may not include shell/game.hpp\n"
              "search/think.cpp:10: search may not include console/menus.hpp\n");
}

TEST_F(LayersTest, OneUpwardIncludePlantedIntoACleanCopyOfTheRealLowerLayersFails) {
    // The real base/, board/ and eval/ hold the rule; the script placed in the copy checks
    // the tree it sits in when given no root, from any working directory.
    const fs::path tree = dir_ / "real";
    // The root has to exist first, because copying a folder creates that folder but not its
    // missing parents.
    fs::create_directories(tree);
    for (const char* folder : {"base", "board", "eval", "scripts"})
        fs::copy(source_dir / folder, tree / folder, fs::copy_options::recursive);
    // The script gets no argument here, and starting from / rules out that it finds the tree
    // through the working directory.
    const std::string command = "cd / && " + quoted(tree / "scripts/check-layers");
    const ScriptRun clean = run(command);
    // The copy must pass before anything is planted; otherwise the later failure would not prove
    // that the planted line caused it.
    ASSERT_EQ(clean.status, 0) << clean.out;
    EXPECT_EQ(clean.out.rfind("check-layers: the layers hold", 0), 0u) << clean.out;

    const fs::path victim = tree / "board/make_move.cpp";
    std::string text = read(victim);
    const std::size_t second_line = text.find('\n') + 1;
    text.insert(second_line, "#include \"search/search.hpp\"\n");
    write(victim, text);
    const ScriptRun planted = run(command);
    EXPECT_EQ(planted.status, 1);
    EXPECT_EQ(planted.out, "board/make_move.cpp:2: board may not include search/search.hpp\n");
}

// Status 2 keeps a mistyped root apart from both a pass and a list of offences, so a build step
// that checks nothing cannot look successful.
TEST_F(LayersTest, ARootItCannotCheckIsAnErrorNotASuccess) {
    fs::create_directories(dir_ / "empty");
    const ScriptRun missing = check(dir_ / "missing");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("cannot enter"), std::string::npos) << missing.out;
    const ScriptRun empty = check(dir_ / "empty");
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.out.find("no engine folder"), std::string::npos) << empty.out;
    // Both roots are valid, so their number is the one thing left to refuse.
    const ScriptRun two = run(quoted(script) + " " + quoted(clean_) + " " + quoted(clean_));
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.out.find("usage: check-layers [ROOT]"), std::string::npos) << two.out;
}

}  // namespace
