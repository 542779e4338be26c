#pragma once
// Between the moves of a game: the new-game pass, the game log and the game trace.

#include "board/variants.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

struct Game {
    std::FILE* game_log = nullptr;     // "games.txt", open from start-up to shutdown
    std::FILE* game_trace = nullptr;   // "gameinfo.trc", open while the command loop plays
    std::int32_t self_play_move_limit = 160;
    std::int32_t full_material = 0;
    std::int32_t position_from_setboard = 0;  // the next new-game pass keeps the position
    std::int32_t resign_streak = 0;    // engine moves in a row with a hopeless score
    std::int8_t engine_colour = 0;     // the colour of the engine's last move this game, 0 before it
    // Under the protocol a finished game keeps its final position, and the engine makes no
    // move, until new, setboard, variant, undo or remove.
    bool game_over = false;
    // Where in the log the text of the move about to be played begins (-1: not logged),
    // so that a take-back can cut the log back to before it.
    long move_log_start = -1;
    // The engine's move of the game is being thought about: its move goes into the log
    // (a test position's search at the console is no move of the game).
    bool engine_move_under_way = false;
};
extern Game game;

inline constexpr const char* game_log_name = "games.txt";
inline constexpr const char* game_trace_name = "gameinfo.trc";

// Creates the game log once; later calls find it open. A log that cannot be created is
// reported once and the engine plays on without it.
void open_game_log();
void close_game_log();
void open_game_trace();
void close_game_trace();
// Writes to the log or the trace when it is open; both are flushed, so a finished game
// survives an interrupted process.
void log_to_game(const char* text);
void trace_game(const char* text);

// The start position of the variant being played.
const char* start_position_text();

// The first variant switched on in the settings, in the order the dispatch tests them;
// orthodox chess when none is. With `fairy_only` the variants that have a protocol name
// of their own (knightmate, shatranj, the castling games) are passed over.
Variant switched_on_variant(bool fairy_only = false);
// Sets the variant up, announcing it with "playing NAME\n" unless it is orthodox chess
// or `announce` is false.
void play_variant(Variant variant, bool announce);
// What `new` runs before its new-game pass: the switched-on variant, announced.
void variant_setup_dispatch();

// Prepares the next game: announces it, loads the start position (unless `setboard`
// gave one), writes the log's game header and resets the clocks.
void new_game_pass();

// The moves played since the game position was set up, so that moves can be taken back
// by playing the game again from its set-up.
inline constexpr int game_record_capacity = 2048;
struct GameRecord {
    std::array<char, 100> setup_text{};  // the set-up position as FEN
    std::array<std::int8_t, game_record_capacity> from{};
    std::array<std::int8_t, game_record_capacity> to{};
    std::array<long, game_record_capacity> log_start{};  // where each move's log text begins, -1 for none
    std::int32_t count = 0;
    bool complete = true;  // false once more moves were played than the record holds
};
extern GameRecord game_record;

// Notes the game position as the set-up the record starts from.
void record_game_setup();
// A game from the position as it stands (a test position from the menus): a new record,
// and in the log a new game headed by the position's text.
void start_record_here();
// Called just before a move's text is written to the log: the next move played keeps
// where it began.
void mark_move_in_log();

// Takes back the last `moves` half-moves (all of them when fewer were played) by setting
// the position up again and replaying the rest. False when the record cannot replay.
bool take_back_moves(int moves);

// How a game ended; `none` while it goes on.
enum class GameEnd : std::int8_t {
    none,
    white_mates,
    black_mates,
    stalemate,
    repetition,
    fifty_moves,
    insufficient_material,
    variant_win_white,   // rooksquare's corner or extinct's missing kind
    variant_win_black,
};

// The rules that end the game in the game position whatever the side to move could play:
// insufficient material (not in the fairy games), the third repetition, fifty moves (a
// mate given on the hundredth half-move stands), the fairy games' own ends. Prints nothing.
// At fifty moves it lists the legal moves of ply 0 to tell a mate.
GameEnd game_end_by_rule();
// The end when the side to move has no legal move: mate, or stalemate.
GameEnd game_end_without_moves();
// Tells the end: at the console the reason in words, under the protocol the result line
// an interface reads ("1-0 {White mates}"). A mate or stalemate has no console words.
void announce_game_end(GameEnd end);
// The draw rules run again for the end-of-move report, their words printed at the console.
void report_draw_rules();

// Run just before the engine's move is printed, outside self-play: may offer a draw, and
// returns true when the engine resigns instead of moving.
bool resign_or_offer_draw();
// The opponent's draw offer: true when the engine accepts ("offer draw"); a refusal is
// given in words at the console and silently under the protocol.
bool answer_draw_offer();

// Plays the root list's move at `index` on the game board: the record of the new ply
// becomes ply 0's and its keys join the game's history.
void play_game_move(int index);
