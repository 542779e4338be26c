/*
 * Keeps the game between thinks: the start position, the record of moves, the log and trace files,
 * and the tests and messages for the game's end. play_game_move carries a move into the ply 0
 * state, the record and the key history, which the end tests then read. new_game_pass and
 * start_record_here store the setup text from which take_back_moves replays the moves it keeps.
 * Move indices hold only while the ply 0 list belongs to the current position.
 */
#include "shell/game.hpp"

#include "base/event_markers.hpp"
#include "base/score.hpp"
#include "board/attacks.hpp"
#include "board/draws.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/reports.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <array>

#include <unistd.h>

Game game;
GameRecord game_record;

namespace {

// Empties a file that already exists. The caller's flag keeps failures to one message, however
// often the file is tried.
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
    // Truncation turns 0.9 into 0, which becomes 1, while 85.7 gives 85.
    const auto seed = static_cast<std::int32_t>(value);
    random_generator.random_seed = seed != 0 ? seed : 1;
}

bool bare_royal(int colour) {
    return (colour == WHITE ? position.material_white[0] : position.material_black[0]) == royal_value;
}

bool insufficient_material() {
    return (bare_royal(BLACK) && white_cannot_mate()) || (bare_royal(WHITE) && black_cannot_mate());
}

// The game position stands for the third time: two earlier entries of the history, with
// the same side to move, equal the last one in both keys.
bool third_repetition() {
    const Position& p = position;
    // The newest key sits at index game_key_count itself. The walk starts four half-moves back,
    // since a position cannot return after two. With last = 8 it looks at 4, 2 and 0; matches at 4
    // and 0 make this the third occurrence.
    const int last = p.game_key_count;
    int found = 0;
    for (int i = last - 4; i >= 0; i -= 2)
        if (p.game_key1[i] == p.game_key1[last] && p.game_key2[i] == p.game_key2[last]) ++found;
    return found >= 2;
}

bool side_to_move_in_check() {
    const Position& p = position;
    const int royal = p.side_to_move == WHITE ? p.king_square_white : p.king_square_black;
    return square_attacked_by(royal, -p.side_to_move);
}

bool shatranj() { return current_variant() == Variant::shatranj; }

bool log_reported = false;
bool trace_reported = false;

}  // namespace

void open_game_log() {
    // An open log is kept, because create_file would empty it.
    if (game.game_log) return;
    game.game_log = create_file(game_log_name, log_reported);
    log_to_game("\n\n\n[Event \"x\"]\n");
}

void close_game_log() {
    if (game.game_log) std::fclose(game.game_log);
    game.game_log = nullptr;
}

void open_game_trace() {
    // Unlike the log, the trace starts afresh with each call, so the old handle is released first.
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
    if (!game.game_trace) return;
    std::fputs(text, game.game_trace);
    std::fflush(game.game_trace);
}

const char* start_position_text() { return variant_start_text(current_variant()); }

Variant switched_on_variant(bool fairy_only) {
    struct Switch { std::int32_t value; Variant variant; bool fairy; };
    // The order of the table decides when several switches are on: the first that counts wins.
    // With shatranj and pawnfreeze both set the answer is shatranj, but with fairy_only it is
    // pawnfreeze, as shatranj is marked false and passed over.
    const Switch switches[] = {
        {settings.variant_nightrider, Variant::nightrider, true},
        {settings.variant_chancellor, Variant::chancellor, true},
        {settings.variant_archbishop, Variant::archbishop, true},
        {settings.variant_knight_as_wazir, Variant::knight_wazir, true},
        {settings.variant_knight_as_ferz, Variant::knight_ferz, true},
        {settings.variant_knight_as_velmora, Variant::knight_velmora, true},
        {settings.variant_knight_as_alfil, Variant::knight_alfil, true},
        {settings.variant_extinct, Variant::extinct, true},
        {settings.variant_gridchess, Variant::gridchess, true},
        {settings.variant_rooksquare, Variant::rooksquare, true},
        {settings.variant_knightmate, Variant::knightmate, false},
        {settings.variant_shatranj, Variant::shatranj, false},
        {settings.variant_fischerandom, Variant::fischerandom, false},
        {settings.variant_nocastle, Variant::nocastle, false},
        {settings.variant_wildcastle, Variant::wildcastle, false},
        {settings.variant_pawnfreeze, Variant::pawnfreeze, true},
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

namespace {

// The log's header of a game; a game from a position of its own names the position.
void log_game_header(bool with_position) {
    log_to_game("\n\n[Event \"x\"]\n");
    if (!with_position) return;
    std::array<char, 128> line{};
    std::snprintf(line.data(), line.size(), "[FEN \"%s\"]\n", position_to_text().text.data());
    log_to_game(line.data());
}

}  // namespace

void new_game_pass() {
    // Read before the flag is cleared below, because the log header still needs it.
    const bool own_position = game.position_from_setboard != 0;
    if (!shell.analyze_flag) {
        // The last think's score, from the side the engine played, tells a mate from a
        // fresh game. Only a mate the engine gave is announced, and only at the console:
        // under the protocol the game's end had its result line, and the words would end
        // the interface's next game.
        const int colour = game.engine_colour != 0 ? game.engine_colour : position.engine_side;
        const std::int32_t view = colour * search_state.ply_score[0];
        if (view >= mate_score || view <= -mate_score) {
            if (view > 0 && game.engine_colour != 0 && position.game_move_counter > 0 && shell.protocol_flag == 0)
                std::fputs("\ncomputer mates\n", stdout);
        } else {
            std::fputs("\n\nReady for a new game now...\n\n", stdout);
        }
    }
    game.engine_colour = 0;
    game.resign_streak = 0;
    game.game_over = false;
    clear_hashtables();
    // A position set up beforehand is kept for this one game and uses up the flag. In analysis the
    // board also stays as it is.
    if (game.position_from_setboard) {
        game.position_from_setboard = 0;
    } else if (!shell.analyze_flag) {
        set_position_from_text(start_position_text());  // built in, so it always loads
    }
    std::fputs("\n", stdout);
    run_speed_test();
    // Needs the speed test just run: 0.5 seconds give the seed 50.
    seed_random_generator(speed_test.measured_seconds * 100);
    game.full_material = max_phase * phase_divisor;
    if (game.game_log) {
        log_to_game("\n");
        if (game.self_play_move_limit == 160) {
            std::array<char, 96> line{};
            format_time_line(line.data(), line.size());
            log_to_game(line.data());
        }
        log_game_header(own_position);
    }
    clocks.white_total_s = clocks.black_total_s = 0;
    time_control.first_move_flag = 0;
    record_game_setup();
}

// Makes the present position the base of the record; take_back_moves loads this text before it
// replays. Setting complete again lifts the block that an overfull record put on taking back.
void record_game_setup() {
    const FenText fen = position_to_text();
    game_record.setup_text = fen.text;
    game_record.count = 0;
    game_record.complete = true;
    game.move_log_start = -1;
}

void start_record_here() {
    if (game.game_log) {
        log_to_game("\n");
        log_game_header(true);
    }
    record_game_setup();
}

// Belongs before the move's text is written. play_game_move stores the mark with the move; -1, as
// without a log, makes cut_log_back leave the file alone.
void mark_move_in_log() { game.move_log_start = game.game_log ? std::ftell(game.game_log) : -1; }

namespace {

// Cuts the log back to where the first taken-back move's text began.
void cut_log_back(int first_removed) {
    GameRecord& r = game_record;
    if (!game.game_log || first_removed >= r.count) return;
    const long start = r.log_start[static_cast<std::size_t>(first_removed)];
    if (start < 0) return;
    // Buffered text must reach the file before the cut, or it would be written after it. Without
    // the seek the next write would land at the old offset and leave a gap of zero bytes.
    std::fflush(game.game_log);
    if (::ftruncate(::fileno(game.game_log), start) == 0) std::fseek(game.game_log, start, SEEK_SET);
}

}  // namespace

// Takes moves back by loading the setup position and playing the kept moves again. With 10
// recorded, taking back 2 replays 8, and asking for 12 replays none. An incomplete record is
// refused before the board is touched.
bool take_back_moves(int moves) {
    GameRecord& r = game_record;
    if (!r.complete) return false;
    const int keep = std::max(0, r.count - moves);
    const std::int8_t engine_side = position.engine_side;
    if (set_position_from_text(r.setup_text.data()) != nullptr) return false;
    // Must run while r.count still holds the old length, which cut_log_back compares with.
    cut_log_back(keep);
    game.game_over = false;
    r.count = 0;
    // Here count equals i, so play_game_move writes each move back into the slot it was read from,
    // and the record can be read while it is rebuilt.
    for (int i = 0; i < keep; ++i) {
        const int legal = generate_legal_moves();
        int index = -1;
        for (int k = 0; k < legal && index < 0; ++k)
            if (move_lists.move_from[0][k] == r.from[i] && move_lists.move_to[0][k] == r.to[i]) index = k;
        if (index < 0) return false;  // cannot happen: every recorded move was legal then
        game.move_log_start = r.log_start[static_cast<std::size_t>(i)];  // the text stays in the log
        play_game_move(index);
    }
    position.engine_side = engine_side;
    return true;
}

GameEnd game_end_by_rule() {
    const Position& p = position;
    if (rules.fairy_rules == 0 && insufficient_material()) return GameEnd::insufficient_material;
    if (third_repetition()) return GameEnd::repetition;
    if (p.ply_state(0).halfmove_clock >= 100) {
        // A mate given by the hundredth half-move goes before the fifty-move rule, so the draw is
        // withheld and game_end_without_moves can report the mate. The test refills the ply 0 move
        // list.
        const bool mated = generate_legal_moves() == 0 && side_to_move_in_check();
        if (!mated) return GameEnd::fifty_moves;
    }
    if (rules.fairy_rules != 0) {
        const int winner = variant_winner(-p.side_to_move);
        if (winner != 0) return winner == WHITE ? GameEnd::variant_win_white : GameEnd::variant_win_black;
    }
    return GameEnd::none;
}

// Expects a side to move without legal moves; this is not checked here.
GameEnd game_end_without_moves() {
    if (side_to_move_in_check()) return position.side_to_move == WHITE ? GameEnd::black_mates : GameEnd::white_mates;
    return GameEnd::stalemate;
}

// Only prints: setting game_over is left to the caller. The console gets plain words, the protocol
// a result with its reason in braces.
void announce_game_end(GameEnd end) {
    if (shell.protocol_flag == 0) {
        // The draws tell their rule as they always have; the other ends say the result.
        switch (end) {
            case GameEnd::none: break;
            case GameEnd::insufficient_material: std::fputs("\ndraw by insuff. mat.\ngame is a draw\n", stdout); break;
            case GameEnd::repetition: std::fputs("\ndraw by 3 x repeat\ngame is a draw\n", stdout); break;
            case GameEnd::fifty_moves: std::fputs("draw by 50 move rule\ngame is a draw\n", stdout); break;
            case GameEnd::white_mates: std::fputs("\n1-0, White mates\n", stdout); break;
            case GameEnd::black_mates: std::fputs("\n0-1, Black mates\n", stdout); break;
            case GameEnd::stalemate:
                if (!shatranj()) std::fputs("\n1/2-1/2, stalemate\n", stdout);
                else std::fputs(position.side_to_move == WHITE ? "\n0-1, White is stalemated\n" : "\n1-0, Black is stalemated\n", stdout);
                break;
            case GameEnd::variant_win_white: std::fputs("\n1-0, White wins by the variant's rule\n", stdout); break;
            case GameEnd::variant_win_black: std::fputs("\n0-1, Black wins by the variant's rule\n", stdout); break;
        }
        return;
    }
    const bool white_to_move = position.side_to_move == WHITE;
    switch (end) {
        case GameEnd::none: break;
        case GameEnd::white_mates: std::fputs("\n1-0 {White mates}\n", stdout); break;
        case GameEnd::black_mates: std::fputs("\n0-1 {Black mates}\n", stdout); break;
        case GameEnd::stalemate:
            // In shatranj the stalemated side loses.
            if (!shatranj()) std::fputs("\n1/2-1/2 {Stalemate}\n", stdout);
            else std::fputs(white_to_move ? "\n0-1 {White is stalemated}\n" : "\n1-0 {Black is stalemated}\n", stdout);
            break;
        case GameEnd::repetition: std::fputs("\n1/2-1/2 {Draw by repetition}\n", stdout); break;
        case GameEnd::fifty_moves: std::fputs("\n1/2-1/2 {Draw by fifty moves rule}\n", stdout); break;
        case GameEnd::insufficient_material: std::fputs("\n1/2-1/2 {Draw by insufficient material}\n", stdout); break;
        case GameEnd::variant_win_white: std::fputs("\n1-0 {White wins by the variant's rule}\n", stdout); break;
        case GameEnd::variant_win_black: std::fputs("\n0-1 {Black wins by the variant's rule}\n", stdout); break;
    }
}

void report_draw_rules() {
    if (shell.protocol_flag != 0) return;  // an interface would read the words as a claim
    if (rules.fairy_rules == 0 && insufficient_material()) announce_game_end(GameEnd::insufficient_material);
    if (third_repetition()) announce_game_end(GameEnd::repetition);
    if (position.ply_state(0).halfmove_clock >= 100) announce_game_end(GameEnd::fifty_moves);
}

namespace {

// Under the protocol a message must begin its own line: the last report line has no end,
// and an interface reads a line by its start.
void protocol_line_start() {
    if (shell.protocol_flag != 0) std::fputs("\n", stdout);
}

}  // namespace

bool resign_or_offer_draw() {
    const std::int32_t score = engine_view_score(search_state.ply_score[0]);
    // Fairy rules or a setting of 0 switch off both offers and resignation and leave the streak as
    // it was.
    if (rules.fairy_rules != 0 || settings.resign_in_lost_position == 0) return false;
    const std::int32_t move = position.game_move_counter;
    // Offers fall at 200, 220 and so on up to 320, then at each count above 340; 330 and 340 bring
    // none. The counter rises with the moves of both sides.
    const bool offer_point = (move >= 200 && move <= 320 && move % 20 == 0) || move > 340;
    if (offer_point) {
        if (score > 0) {
            game.resign_streak = 0;
            return false;
        }
        protocol_line_start();
        std::fputs("offer draw\n", stdout);
    }
    // An offer does not end the call, so a score of -50 at an offer point offers the draw and then
    // clears the streak here. A score of exactly -1100 counts as lost.
    if (score > -1100) {
        game.resign_streak = 0;
        return false;
    }
    if (game.resign_streak > 1) {
        protocol_line_start();
        std::fputs("Velmora thinking about resigning\n", stdout);
    }
    // Calls with a lost score in a row take the streak to 1, 2 and 3, and the third resigns.
    // Further ones go past 3 and return false, so the resignation is printed once until the streak
    // is cleared.
    if (++game.resign_streak != 3) return false;
    std::fputs("Velmora resigns\ncomputer resigns\n", stdout);
    // The interface ends the game; a move played on our board alone would part the boards.
    if (shell.protocol_flag != 0) {
        std::fputs("resign\n", stdout);
        game.game_over = true;
    }
    return true;
}

bool answer_draw_offer() {
    const std::int32_t score = engine_view_score(search_state.ply_score[0]);
    // An offer is accepted by sending one back, which xboard takes as agreement. A count of
    // exactly 200 still declines.
    if (position.game_move_counter > 200 && score <= 0) {
        protocol_line_start();
        std::fputs("offer draw\n", stdout);
        return true;
    }
    // Under the protocol the words go as comments, which accept nothing.
    protocol_line_start();
    std::fputs("draw offer declined!Velmora is still optimistic about it's chances\nto win!\n", stdout);
    return false;
}

void play_game_move(int index) {
    Position& p = position;
    GameRecord& record = game_record;
    // Past the capacity the move is still played, but the record then lacks it, so take_back_moves
    // refuses until a new record starts.
    if (record.count < game_record_capacity) {
        record.from[static_cast<std::size_t>(record.count)] = move_lists.move_from[0][index];
        record.to[static_cast<std::size_t>(record.count)] = move_lists.move_to[0][index];
        record.log_start[static_cast<std::size_t>(record.count)] = game.move_log_start;
        ++record.count;
    } else {
        record.complete = false;
    }
    // The mark serves one move; left standing, it would give the next unmarked move this one's
    // place in the log.
    game.move_log_start = -1;
    // The clock enters the seed, so the generator's state after a move is not repeatable. A think
    // that must be repeatable needs its seed set after the moves are played.
    seed_random_generator(static_cast<double>(now_centiseconds()) + 2 * clocks.white_total_s + 3 * clocks.black_total_s +
                          100 * speed_test.measured_seconds);
    move_lists.move_index[0] = static_cast<std::int16_t>(index);
    p.ply = 1;
    make_move(0);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    // The position after the move stands at ply 1. Copying its state and material down to ply 0
    // makes it the root for the next think and for the end tests.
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
    // Appended after the check above, so that third_repetition compares the corrected keys.
    append_game_keys(state.key1, state.key2);
}
