#include "shell/startup.hpp"

#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/front_end.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"
#include "shell/terminal.hpp"
#include "shell/uci_input.hpp"
#include "shell/uci_loop.hpp"
#include "shell/uci_stream.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void install_piece_values() {
    const std::int32_t values[] = {settings.pawn_piece_value, settings.knight_piece_value,
                                   settings.bishop_piece_value, settings.rook_piece_value,
                                   settings.queen_piece_value};
    for (int slot = PAWN; slot <= QUEEN; ++slot) {
        const std::int32_t value = values[slot - PAWN];
        if (value < piece_value_range.low || value > piece_value_range.high) continue;
        rules.piece_value[slot] = value;
        rules.piece_value_reset[slot] = value;
    }
}

void print_banner() {
    std::fputs("\n", stdout);
    std::fputs("\nWelcome to V E L M O R A - a chess engine developed 2008-2026\n", stdout);
    std::fputs("written by Meriwald\n", stdout);
    std::printf("         version %s\n", version_text);
    std::fputs("\nV E L M O R A plays chess & variants of chess\n", stdout);
    std::printf("xboard/winboard protocol support [%s]\n", build_date_text);
    std::fputs("\n", stdout);
    std::fputs("type help for menu or\n", stdout);
    std::fputs("type exit or quit to terminate\n", stdout);
}

void start_up() {
    // Every character reaches an interface at once; input is read unbuffered below stdio.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    install_interrupt_handler();
    now_milliseconds();  // starts the engine's clock
    install_engine_front_end();

    reset_rules_to_built_in();
    read_settings(settings_file_name);
    // The quiet depth of the search comes here with the search.

    allocate_hashtables();
    generate_keys();
    next_random();  // the generator steps once more past the keys before anyone else draws
    if (settings.use_hashtables > 0) check_hashtables();
    clear_hashtables();

    position.engine_side = WHITE;
    reset_to_orthodox();
    // Installed before the first position is read, so that the material of the first
    // game is the sum of the values that captures will subtract.
    install_piece_values();
    // The switched-on variant is in force from the first game on, so that its start
    // position is played by its own rules; `new` announces it.
    play_variant(switched_on_variant(), false);
    shell.force_flag = 0;

    open_game_log();
    new_game_pass();
    print_banner();
}

int shut_down(int status) {
    if (status != 0 && game.game_log) {
        new_game_pass();
        close_game_log();
    }
    close_game_trace();
    release_hashtables();
    return status;
}

void exit_engine(int status) { std::exit(shut_down(status)); }

namespace {

// How long a silent interface may take to send its first line before the start-up texts
// are shown after all (a UCI interface sends `uci` at once).
constexpr int first_line_wait_ms = 1000;

}  // namespace

int run_engine() {
    // The first line names the protocol. Under UCI nothing but UCI lines may reach the
    // interface: the start-up texts, held back meanwhile, go to the game trace. A person
    // at a terminal sees them as they come.
    if (::isatty(STDIN_FILENO) == 1) {
        start_up();
        return shut_down(run_command_loop());
    }
    hold_output();
    start_up();
    if (look_at_first_line(first_line_wait_ms) == FirstLine::uci) {
        stop_holding_output();
        open_uci_stream();
        open_game_trace();
        write_held_output(game.game_trace);
        return shut_down(run_uci_loop());
    }
    release_held_output();
    return shut_down(run_command_loop());
}
