// The command dispatcher driven line by line, as the loop reads protocol and console lines,
// from a fresh game each input. Standard input stays at its end, so a think polls input
// that never comes and ends by its own limits. After every line the game position is sound,
// and a line the engine answered with a move leaves it a legal move's successor.
//
// Left out: `help` (the menus read their answers from standard input and end the process
// at its end), and after `quit` or `exit` the lines that follow (the process would end).

#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/startup.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>

namespace {

Settings start_settings;
TimeControl start_time;
ShellFlags start_shell;
Rules start_rules;

bool excluded(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return line.substr(at).starts_with("help");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game log and the traces go to a directory of this process's own.
    char directory[] = "/tmp/velmora-fuzz-commands-XXXXXX";
    if (::mkdtemp(directory) == nullptr || ::chdir(directory) != 0) std::abort();
    fuzz::silence_streams();
    start_up();
    fuzz::use_small_table();
    front_end.clock_cs = fuzz::reading_clock;
    // A think of the built-in control takes 600 readings of the clock; inputs start at 10.
    time_control.seconds_per_move_cs = 10;
    start_settings = settings;
    start_time = time_control;
    start_shell = shell;
    start_rules = rules;
    run_command_line("new");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input begins a new game at the console with the start-up's settings.
    settings = start_settings;
    rules = start_rules;
    shell.force_flag = 0;
    shell.analyze_flag = 0;
    shell.protocol_flag = 0;
    shell.post_flag = 1;
    shell.ics_flag = 0;
    shell.info_flag = start_shell.info_flag;
    position_text.read_solution = true;
    // A `memory` or `setoption name Hash` line resized the table: every input starts from
    // the small part of the default one, or each `new` after it would clear a gigabyte and
    // the input's replay would depend on the inputs before it.
    if (hash_table.megabytes != default_hash_megabytes) FUZZ_REQUIRE(resize_hashtables(default_hash_megabytes));
    fuzz::use_small_table();
    run_command_line("new");
    time_control = start_time;

    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < 32 && !text.empty(); ++n) {
        const std::string line(fuzz::next_line(text));
        if (line.size() > 250 || excluded(line)) continue;
        const bool more = run_command_line(line);
        FUZZ_REQUIRE(position.ply == 0);
        FUZZ_REQUIRE(position_is_consistent());
        if (!more) break;
    }
    // The analysis of the last line is left, so that the next input starts clean.
    shell.analyze_flag = 0;
    return 0;
}
