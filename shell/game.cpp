#include "shell/game.hpp"

#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <array>

Game game;
GameRecord game_record;

namespace {

std::FILE* create_file(const char* name, bool& reported) {
    std::FILE* file = std::fopen(name, "w");
    if (!file && !reported) {
        std::printf("\ncannot create %s - going on without it\n", name);
        reported = true;
    }
    return file;
}

// Seeds the shared generator with the value truncated; a seed of 0 would only ever give 0.
void seed_random_generator(double value) {
    const auto seed = static_cast<std::int32_t>(value);
    random_generator.random_seed = seed != 0 ? seed : 1;
}

bool log_reported = false;
bool trace_reported = false;

}  // namespace

void open_game_log() {
    if (game.game_log) return;
    game.game_log = create_file(game_log_name, log_reported);
    log_to_game("\n\n\n[Event \"x\"]\n");
}

void close_game_log() {
    if (game.game_log) std::fclose(game.game_log);
    game.game_log = nullptr;
}

void open_game_trace() {
    close_game_trace();
    game.game_trace = create_file(game_trace_name, trace_reported);
}

void close_game_trace() {
    if (game.game_trace) std::fclose(game.game_trace);
    game.game_trace = nullptr;
}

void log_to_game(const char* text) {
    if (!game.game_log) return;
    std::fputs(text, game.game_log);
    std::fflush(game.game_log);
}

void trace_game(const char* text) {
    if (game.game_trace) std::fputs(text, game.game_trace);
}

const char* start_position_text() { return variant_start_text(current_variant()); }

Variant switched_on_variant(bool fairy_only) {
    const Settings& s = settings;
    struct Switch { std::int32_t value; Variant variant; bool fairy; };
    const Switch switches[] = {
        {s.variant_nightrider, Variant::nightrider, true},
        {s.variant_chancellor, Variant::chancellor, true},
        {s.variant_archbishop, Variant::archbishop, true},
        {s.variant_knight_as_wazir, Variant::knight_wazir, true},
        {s.variant_knight_as_ferz, Variant::knight_ferz, true},
        {s.variant_knight_as_velmora, Variant::knight_velmora, true},
        {s.variant_knight_as_alfil, Variant::knight_alfil, true},
        {s.variant_extinct, Variant::extinct, true},
        {s.variant_gridchess, Variant::gridchess, true},
        {s.variant_rooksquare, Variant::rooksquare, true},
        {s.variant_knightmate, Variant::knightmate, false},
        {s.variant_shatranj, Variant::shatranj, false},
        {s.variant_fischerandom, Variant::fischerandom, false},
        {s.variant_nocastle, Variant::nocastle, false},
        {s.variant_wildcastle, Variant::wildcastle, false},
        {s.variant_pawnfreeze, Variant::pawnfreeze, true},
    };
    for (const Switch& sw : switches)
        if (sw.value != 0 && (sw.fairy || !fairy_only)) return sw.variant;
    return Variant::orthodox;
}

void play_variant(Variant variant, bool announce) {
    if (announce && variant != Variant::orthodox) {
        const std::string_view name = variant_name(variant);
        std::printf("playing %.*s\n", static_cast<int>(name.size()), name.data());
    }
    set_up_variant(variant, settings.variant_knight_as_wazir);
}

void variant_setup_dispatch() { play_variant(switched_on_variant(), true); }

void new_game_pass() {
    // The last think's score tells a finished game from a fresh one; until the search
    // reports scores every game ends without a mate.
    if (!shell.analyze_flag) std::fputs("\n\nReady for a new game now...\n\n", stdout);
    clear_hashtables();
    if (game.position_from_setboard) {
        game.position_from_setboard = 0;
    } else if (!shell.analyze_flag) {
        set_position_from_text(start_position_text());  // built in, so it always loads
    }
    std::fputs("\n", stdout);
    run_speed_test();
    seed_random_generator(speed_test.measured_seconds * 100);
    game.full_material = 8120;
    if (game.game_log) {
        log_to_game("\n");
        if (game.self_play_move_limit == 160) {
            std::array<char, 96> line{};
            format_time_line(line.data(), line.size());
            log_to_game(line.data());
        }
        log_to_game("\n\n[Event \"x\"]\n");
    }
    clocks.white_total = clocks.black_total = 0;
    time_control.first_move_flag = 0;
    record_game_setup();
}

void record_game_setup() {
    const FenText fen = position_to_text();
    game_record.setup_text = fen.text;
    game_record.count = 0;
    game_record.complete = true;
}

bool take_back_moves(int moves) {
    GameRecord& r = game_record;
    if (!r.complete) return false;
    const int keep = std::max(0, r.count - moves);
    const std::int8_t engine_side = position.engine_side;
    if (set_position_from_text(r.setup_text.data()) != nullptr) return false;
    r.count = 0;
    for (int i = 0; i < keep; ++i) {
        const int legal = generate_legal_moves();
        int index = -1;
        for (int k = 0; k < legal && index < 0; ++k)
            if (move_lists.move_from[0][k] == r.from[i] && move_lists.move_to[0][k] == r.to[i]) index = k;
        if (index < 0) return false;  // cannot happen: every recorded move was legal then
        play_game_move(index);
    }
    position.engine_side = engine_side;
    return true;
}

void play_game_move(int index) {
    Position& p = position;
    GameRecord& record = game_record;
    if (record.count < game_record_capacity) {
        record.from[static_cast<std::size_t>(record.count)] = move_lists.move_from[0][index];
        record.to[static_cast<std::size_t>(record.count)] = move_lists.move_to[0][index];
        ++record.count;
    } else {
        record.complete = false;
    }
    seed_random_generator(static_cast<double>(now_centiseconds()) + 2 * clocks.white_total + 3 * clocks.black_total +
                          100 * speed_test.measured_seconds);
    move_lists.move_index[0] = static_cast<std::int16_t>(index);
    p.ply = 1;
    make_move(0);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    p.ply_state(0) = p.ply_state(1);
    p.material_white[0] = p.material_white[1];
    p.material_black[0] = p.material_black[1];
    p.ply = 0;
    ++p.game_move_counter;
    // The incremental keys must equal a fresh computation; if not, the fresh ones win.
    const KeyPair keys = compute_keys();
    PlyState& state = p.ply_state(0);
    if (keys.key1 != state.key1 || keys.key2 != state.key2) {
        state.key1 = keys.key1;
        state.key2 = keys.key2;
        stamp_event_marker(2, '2');
    }
    append_game_keys(state.key1, state.key2);
}
