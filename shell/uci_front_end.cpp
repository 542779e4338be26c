#include "shell/uci_front_end.hpp"

#include "base/score.hpp"
#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/front_end.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/game.hpp"
#include "shell/time_control.hpp"
#include "shell/uci_input.hpp"
#include "shell/uci_stream.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

UciThink uci_think;

namespace {

const SearchState& s = search_state;

// The most the engine's clock has held since the game began: the game's base, near enough.
std::int64_t clock_base_cs = 0;

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The deepest iteration a think may run; a think without a clock or a depth of its own
// (infinite, a node count) is given it, so that only its own limit ends it.
constexpr std::int32_t deepest_iteration = 48;

// The command words the loop reads after a think. A think with a limit of its own goes
// on to it, and they wait; one that only stop could end (infinite, a ponder) ends with
// its move, since the interface has moved on without the stop.
bool loop_command(std::string_view word) {
    return word == "quit" || word == "position" || word == "go" || word == "ucinewgame" || word == "setoption" ||
           word == "uci" || word == "register";
}

// Lines the think answers itself, at once: isready, debug, ponderhit, stop, blank lines
// and words that are no command (refused as the loop would). True when the think must
// end. Behind a command the loop waits for, only quit (and the end of input) still
// count: the lines between keep their order.
bool answer_waiting_lines() {
    std::size_t k = 0;  // lines kept for the loop, in front of the one looked at
    while (const std::optional<std::string_view> line = waiting_uci_line(k)) {
        const std::string_view word = first_uci_word(*line);
        if (word == "quit") return true;  // as soon as possible, with the move found so far
        if (loop_command(word)) {
            if (uci_think.infinite || uci_think.pondering) return true;
            ++k;
            continue;
        }
        if (k > 0) {
            ++k;
            continue;
        }
        if (word == "stop") {
            drop_waiting_uci_line();
            uci_think.stopped = true;
            return true;
        }
        if (word == "isready") {
            answer_isready();
        } else if (word == "debug") {
            apply_debug(*line);
        } else if (word == "ponderhit") {
            if (uci_think.pondering) {
                uci_think.pondering = false;
                ponder_hit();
            }
        } else if (!word.empty()) {
            // Not a command at all: refused now, so that it ends nothing.
            std::array<char, 64> shown{};
            std::size_t n = 0;
            for (const char ch : word.substr(0, shown.size() - 1)) shown[n++] = ch >= ' ' && ch <= '~' ? ch : '?';
            send_uci_format("info string unknown command refused: %.*s", static_cast<int>(n), shown.data());
        }
        drop_waiting_uci_line();
    }
    // The sender has gone: nothing more can come to end the think.
    return uci_input_closed();
}

WaitingInput uci_input_verdict() { return answer_waiting_lines() ? WaitingInput::play_now : WaitingInput::none; }

// The clock rules with a node count beside them: the count ends the think as the hard
// limit would, checked where the clock is read.
bool nodes_spent() { return uci_think.node_limit > 0 && s.nodes >= uci_think.node_limit; }
bool uci_clock_in_use() { return time_checks_active() || uci_think.node_limit > 0; }
bool uci_hard_limit(std::int64_t elapsed_cs) { return nodes_spent() || past_hard_limit(elapsed_cs); }
bool uci_root_check(std::int64_t elapsed_cs, bool before_first_root_move) {
    return nodes_spent() || root_time_check(elapsed_cs, before_first_root_move);
}
bool uci_checkpoint(std::int64_t elapsed_cs) { return nodes_spent() || checkpoint_time_check(elapsed_cs); }

// The side to move at the root: the search moves on the board, the engine's side stays.
int root_mover() { return position.engine_side; }

std::int32_t side_view(std::int32_t white_view) { return root_mover() == WHITE ? white_view : -white_view; }

// "cp X" or "mate N": from the side to move, a mate in moves, negative when it is mated.
void format_score(char* out, std::size_t size, std::int32_t view) {
    if (view < mate_bound && view > -mate_bound) {
        std::snprintf(out, size, "cp %d", static_cast<int>(view));
        return;
    }
    const std::int32_t plies = mate_score - std::abs(view);
    const std::int32_t moves = std::max((plies + 1) / 2, 1);
    std::snprintf(out, size, "mate %d", static_cast<int>(view > 0 ? moves : -moves));
}

// The deepest ply the iteration's nodes reached, never below its depth.
int selective_depth() {
    int deepest = 0;
    const auto& per_ply = search_counters.nodes_per_ply;
    for (std::size_t ply = 1; ply < per_ply.size(); ++ply)
        if (per_ply[ply] > 0) deepest = static_cast<int>(ply);
    return std::max(deepest, static_cast<int>(s.depth));
}

// Whether the search's line below the root starts with the best move.
bool line_fits() { return s.pv_length[0] > 0 && s.pv_from[0][0] == s.best_from[0] && s.pv_to[0][0] == s.best_to[0]; }

// `white_view` is the root's score the line stands for, from White's side.
void send_info(int depth, std::int32_t white_view) {
    if (think_flags.probe_marker != 0 || !on_board(s.best_from[0])) return;
    if (s.nodes == uci_think.last_info_nodes) return;  // nothing searched since the last line
    uci_think.last_info_depth = depth;
    uci_think.last_info_nodes = s.nodes;
    const std::int64_t ms = std::max<std::int64_t>((now_centiseconds() - think_flags.start_time_cs) * 10, 0);
    std::array<char, 24> score{};
    format_score(score.data(), score.size(), side_view(white_view));
    std::array<char, 1024> line{};
    int length = std::snprintf(line.data(), line.size(),
                               "info depth %d seldepth %d score %s nodes %lld nps %lld time %lld hashfull %d pv", depth,
                               std::max(selective_depth(), depth), score.data(), static_cast<long long>(s.nodes),
                               static_cast<long long>(ms > 0 ? s.nodes * 1000 / ms : 0), static_cast<long long>(ms),
                               hash_permille_used());
    const bool fits = line_fits();
    const int moves = fits ? s.pv_length[0] : 1;
    int side = root_mover();
    for (int i = 0; i < moves; ++i) {
        const int from = fits ? s.pv_from[0][i] : s.best_from[0];
        const int to = fits ? s.pv_to[0][i] : s.best_to[0];
        if (!on_board(from) || static_cast<std::size_t>(length) + 16 > line.size()) break;
        length += std::snprintf(line.data() + length, line.size() - static_cast<std::size_t>(length), " %s",
                                uci_move_text(from, to, side).text);
        side = -side;
    }
    send_uci_line({line.data(), static_cast<std::size_t>(length)});
}

void uci_think_started() {
    uci_think.last_info_depth = 0;
    uci_think.last_info_nodes = -1;
}

// A new iteration begins: the one before it is complete, and told.
void uci_iteration_started() {
    if (s.depth > 1) send_info(s.depth - 1, s.previous_iteration_score);
}

// The first iteration's changes of mind are many and shallow: its end tells its move.
void uci_new_best_move() {
    if (s.depth > 1) send_info(s.depth, root_notes.report_score);
}

void uci_think_ended() { send_info(std::max<std::int32_t>(think_result.reached_depth, 1), s.ply_score[0]); }

void uci_internal_error(const char* what, int value) {
    send_uci_format("info string internal error in the search: %s %d", what, value);
}

void uci_table_error(const char* text) { send_uci_format("info string %s", text); }

void uci_show_move(int, int, int, int) {}

// The state a look ahead changes, put back after it: the game position and its record.
struct GameSnapshot {
    Position position;
    GameRecord record;
    Game game;
    RandomGenerator random;
};
GameSnapshot snapshot;

int legal_index(int from, int to) {
    const int count = generate_legal_moves();
    for (int k = 0; k < count; ++k)
        if (move_lists.move_from[0][k] == from && move_lists.move_to[0][k] == to) return k;
    return -1;
}

// The reply the main line expects after the best move, when it is legal there.
std::optional<UciMoveText> expected_reply() {
    if (!line_fits() || s.pv_length[0] < 2) return std::nullopt;
    const int from = s.pv_from[0][1], to = s.pv_to[0][1];
    if (!on_board(from)) return std::nullopt;
    snapshot = {position, game_record, game, random_generator};
    const int best = legal_index(s.best_from[0], s.best_to[0]);
    std::optional<UciMoveText> reply;
    if (best >= 0) {
        play_game_move(best);
        if (legal_index(from, to) >= 0) reply = uci_move_text(from, to, position.side_to_move);
    }
    position = snapshot.position;
    game_record = snapshot.record;
    game = snapshot.game;
    random_generator = snapshot.random;
    return reply;
}

void send_bestmove() {
    if (!on_board(s.best_from[0])) {
        send_uci_line("bestmove 0000");
        return;
    }
    const UciMoveText best = uci_move_text(s.best_from[0], s.best_to[0], position.side_to_move);
    if (const std::optional<UciMoveText> reply = expected_reply())
        send_uci_format("bestmove %s ponder %s", best.text, reply->text);
    else
        send_uci_format("bestmove %s", best.text);
}

// Waits for a line (or the end of input) without consuming it.
void wait_for_line() {
    while (!waiting_uci_line(0) && !uci_input_ended()) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        ::poll(&fd, 1, -1);
    }
}

// An infinite think that came to its own end keeps its move until stop (or a command
// that ends a think) comes, answering isready meanwhile.
void hold_until_stop() {
    for (;;) {
        wait_for_line();
        if (answer_waiting_lines() || uci_think.stopped) return;
    }
}

// The interface's clocks in the engine's own time rules (milliseconds in, centiseconds
// and seconds out):
// - movetime T is a time per move: st T.
// - the own clock (wtime or btime) is `time`, and the kind of control comes as `level`:
//   with movestogo N the level's moves are N plus the moves played, so that the rule
//   that counts the moves left in a control finds exactly N; otherwise an increment
//   game (`level 0 BASE INC`, the increment in decimal seconds) or, with no increment,
//   sudden death. BASE is the most the clock has held since the game began (its base,
//   near enough), which the rules read for the reserve they keep back.
// - depth D is sd D, the cap above any clock; infinite, ponder and nodes without a depth
//   get the deepest cap, so that only stop, the hit's clock or the count ends them.
// A go with none of these searches to the engine's own brute-force depth.
void set_limits(const UciGo& go) {
    const std::int32_t first_move = time_control.first_move_flag;
    time_control = TimeControl{};  // nothing of the last go stays
    time_control.first_move_flag = first_move;
    clear_time_controls();
    if (go.movetime) {
        command_st(static_cast<int>(std::clamp<std::int64_t>(*go.movetime / 10, 1, longest_clock_cs)));
    } else if (const std::optional<std::int64_t> clock = position.side_to_move == WHITE ? go.wtime : go.btime) {
        const std::int64_t own_cs = std::clamp<std::int64_t>(*clock / 10, 0, longest_clock_cs);
        const std::int64_t increment_ms = std::max<std::int64_t>(
            (position.side_to_move == WHITE ? go.winc : go.binc).value_or(0), 0);
        // The game's base: the most the clock has held since the game began.
        clock_base_cs = std::max(clock_base_cs, own_cs);
        const std::int64_t base_cs = std::max<std::int64_t>(clock_base_cs, 1);
        const auto minutes = static_cast<long long>(base_cs / 6000);
        const auto seconds = static_cast<long long>(base_cs % 6000 / 100);
        const auto hundredths = static_cast<long long>(base_cs % 100);
        std::array<char, 96> level{};
        if (go.movestogo && *go.movestogo > 0) {
            const std::int64_t moves =
                std::min<std::int64_t>(*go.movestogo + std::max(position.game_move_counter, 0) / 2, most_level_moves);
            std::snprintf(level.data(), level.size(), "%lld %lld:%02lld.%02lld 0", static_cast<long long>(moves), minutes,
                          seconds, hundredths);
        } else {
            std::snprintf(level.data(), level.size(), "0 %lld:%02lld.%02lld %lld.%03lld", minutes, seconds, hundredths,
                          static_cast<long long>(increment_ms / 1000), static_cast<long long>(increment_ms % 1000));
        }
        command_level_text(level.data());
        command_time(static_cast<int>(own_cs));
    }
    const bool open_ended = go.infinite || go.ponder || go.nodes;
    if (go.depth) command_sd(static_cast<int>(std::clamp<std::int64_t>(*go.depth, 1, deepest_iteration)));
    else if (open_ended) command_sd(deepest_iteration);
}

}  // namespace

std::string_view first_uci_word(std::string_view line) {
    std::size_t t = 0;
    while (t < line.size() && is_blank(line[t])) ++t;
    std::size_t end = t;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return line.substr(t, end - t);
}

void answer_isready() { send_uci_line("readyok"); }

bool apply_debug(std::string_view line) {
    const std::string_view rest = line.substr(std::min(line.find("debug") + 5, line.size()));
    const std::string_view word = first_uci_word(rest);
    if (word == "on" || word.empty()) set_uci_debug(true);
    else if (word == "off") set_uci_debug(false);
    else return false;
    return true;
}

UciMoveText uci_move_text(int from, int to, int side) {
    UciMoveText m;
    const SquareText a = square_text(from), b = square_text(destination(from, to, side));
    m.text[0] = a.text[0];
    m.text[1] = a.text[1];
    m.text[2] = b.text[0];
    m.text[3] = b.text[1];
    if (is_promotion_code(to))
        m.text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(rules.piece_letter[promotion_slot(to)])));
    return m;
}

void forget_clock_base() { clock_base_cs = 0; }

void install_uci_front_end() {
    front_end = FrontEnd{
        .clock_cs = now_centiseconds,
        .start_move_budget = compute_move_budget,
        .clock_in_use = uci_clock_in_use,
        .interface_depth_cap = depth_cap,
        .budget_used_percent = budget_share,
        .hard_limit_passed = uci_hard_limit,
        .stop_before_root_move = uci_root_check,
        .abandon_root_move = uci_checkpoint,
        .nodes_between_clock_readings = checkpoint_spacing,
        .input_verdict = uci_input_verdict,
        .analysing = [] { return uci_think.running && uci_think.infinite; },
        .pondering = [] { return uci_think.running && uci_think.pondering; },
        .think_started = uci_think_started,
        .iteration_started = uci_iteration_started,
        .new_best_move = uci_new_best_move,
        .internal_error = uci_internal_error,
        .table_error = uci_table_error,
        .think_ended = uci_think_ended,
        .show_move = uci_show_move,
        .test_move_found = [] { return false; },
    };
}

void uci_go(const UciGo& go) {
    if (generate_legal_moves() == 0) {
        // Mate or stalemate on the board: nothing to think about, whatever the go asked.
        search_state.best_from[0] = search_state.best_to[0] = unset_move_square;
        send_uci_line("bestmove 0000");
        return;
    }
    set_limits(go);
    uci_think = UciThink{};
    uci_think.running = true;
    uci_think.infinite = go.infinite;
    uci_think.pondering = go.ponder;
    uci_think.node_limit = go.nodes ? std::max<std::int64_t>(*go.nodes, 1) : 0;
    position.engine_side = position.side_to_move;
    think();
    // An infinite think keeps its move until it is asked for it.
    if (go.infinite && !uci_think.stopped) hold_until_stop();
    uci_think.running = false;
    uci_think.pondering = false;
    send_bestmove();
}
