// The settings file: whatever velmora.ini holds, reading it gives the same settings twice
// over, and a shallow think under those settings ends with a legal move.

#include "search/think.hpp"
#include "shell/game.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>

namespace {

std::string file_name;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    file_name = "/tmp/velmora-fuzz-settings-" + std::to_string(::getpid()) + ".ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::reset_engine_state();
    if (std::FILE* file = std::fopen(file_name.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    read_settings(file_name.c_str());
    const Settings first = settings;
    reset_settings();
    reset_rules_to_built_in();
    read_settings(file_name.c_str());
    FUZZ_REQUIRE(settings == first);

    // The think of a game under these settings: the variant they switch on, its start
    // position, two plies deep unless the file asks for one or three.
    const Settings read = settings;
    reset_rules_to_built_in();
    install_piece_values();
    play_variant(switched_on_variant(), false);
    settings = read;
    const int depth = read.brute_force_depth >= 1 && read.brute_force_depth <= 3 ? read.brute_force_depth : 2;
    settings.brute_force_depth = static_cast<std::int8_t>(depth);
    time_control = TimeControl{};
    time_control.seconds_per_move_cs = 0;
    if (set_position_from_text(start_position_text()) != nullptr) return 0;
    position.engine_side = position.side_to_move;
    start_cold();
    think();
    if (think_result.end == ThinkEnd::abandoned) return 0;
    if (on_board(search_state.best_from[0]))
        FUZZ_REQUIRE(fuzz::legal_move_index(search_state.best_from[0], search_state.best_to[0]) >= 0);
    return 0;
}
