#include "shell/command_loop.hpp"

#include "base/switches.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/san.hpp"
#include "console/menus.hpp"
#include "console/reports.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/game.hpp"
#include "shell/protocol_stream.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/terminal.hpp"
#include "shell/time_control.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

ShellFlags shell;
PonderState ponder_state;

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One input line cut into blank-separated words.
struct Words {
    static constexpr std::size_t capacity = 16;
    std::array<std::string_view, capacity> word{};
    std::size_t count = 0;
    std::string_view line;  // the whole line, without its newline
    std::string_view operator[](std::size_t i) const { return i < count ? word[i] : std::string_view{}; }
};

Words split_words(std::string_view line) {
    Words words;
    words.line = line;
    std::size_t t = 0;
    while (words.count < Words::capacity) {
        while (t < line.size() && is_blank(line[t])) ++t;
        if (t == line.size()) break;
        const std::size_t start = t;
        while (t < line.size() && !is_blank(line[t])) ++t;
        words.word[words.count++] = line.substr(start, t - start);
    }
    return words;
}

// What the loop does after a command: read the next line at once, go round the cycle
// (probe, game-end test, prompt), try the commands after this one, or end the process.
enum class Flow { next_line, cycle, fall_through, exit };

// When a command is tested: in every mode, only outside analyze mode, or only inside it.
enum class Mode { any, normal, analyze };

struct Command {
    std::string_view name;  // empty: matches every word that reaches it
    Mode mode;
    Flow (*run)(const Words&);
};

bool root_moves_known = false;

// The end of a game: told the way the player expects, then at the console the next game
// is set up at once; under the protocol the final position stays until the interface
// starts another game. Endless play starts its next game itself.
bool endless_run = false;  // endless play is under way

void end_game(GameEnd end) {
    announce_game_end(end);
    if (endless_run) return;
    if (shell.protocol_flag != 0) {
        game.game_over = true;
        return;
    }
    new_game_pass();
    position.engine_side = BLACK;
    std::fputs("\n Oh, the game is over...   ", stdout);
}

// What became of the engine's turn.
enum class EngineTurn {
    moved,      // the move is on the board
    game_over,  // a rule ended the game before the think
    no_move,    // no legal move, a resignation under the protocol, or the game was over
    abandoned,  // the input ended the think without a move
};

// The reply the engine's line expects after its move, for a ponder: the second move of
// the line it showed the interface.
void note_expected_reply() {
    PonderState& ps = ponder_state;
    const SearchState& st = search_state;
    ps.expected_from = ps.expected_to = 0;
    ps.armed_at = -1;
    const bool line_fits = st.pv_length[0] >= 2 && st.pv_from[0][0] == st.best_from[0] && st.pv_to[0][0] == st.best_to[0];
    if (!line_fits || !on_board(st.pv_from[0][1])) return;
    ps.expected_from = st.pv_from[0][1];
    ps.expected_to = st.pv_to[0][1];
}

// The engine's thought-out move played on the game board, once its think has ended.
EngineTurn play_thought_move() {
    Position& p = position;
    if (think_result.end == ThinkEnd::abandoned) return EngineTurn::abandoned;
    charge_engine_clock();
    // No legal move: the next cycle ends the game. A resignation under the protocol ended it.
    if (!on_board(search_state.best_from[0]) || game.game_over) return EngineTurn::no_move;
    note_expected_reply();
    std::fputs(" mline4", stdout);
    mainline_report();  // it may put the best move first in the root list
    const int index = find_root_move(search_state.best_from[0], search_state.best_to[0]);
    if (index >= 0) play_game_move(index);
    if (index >= 0 && ponder_state.expected_from != 0) ponder_state.armed_at = game_record.count;
    game.engine_colour = p.engine_side;
    return EngineTurn::moved;
}

// The engine's move: a think for the side to move, the move played on the game board.
EngineTurn engine_move() {
    Position& p = position;
    if (game.game_over) return EngineTurn::no_move;
    if (const GameEnd end = game_end_by_rule(); end != GameEnd::none) {
        end_game(end);
        return EngineTurn::game_over;
    }
    p.engine_side = p.side_to_move;
    if (settings.magic_number == magic_clear_table_per_move) clear_hashtables();
    // At the console the engine's clock runs from here: the time the person took to type
    // the command is the person's. An interface's clock ran from its move line.
    if (shell.protocol_flag == 0) clocks.clock_reference_cs = now_centiseconds();
    game.engine_move_under_way = true;
    think();
    game.engine_move_under_way = false;
    return play_thought_move();
}

// Whether a line waiting asks to end the process (quit or exit as its first word).
bool ending_line_waiting() {
    for (std::size_t k = 0;; ++k) {
        const std::optional<std::string_view> line = waiting_line(k);
        if (!line) return false;
        std::string_view word = *line;
        while (!word.empty() && is_blank(word.front())) word.remove_prefix(1);
        word = word.substr(0, std::min(word.find(' '), word.find('\t')));
        if (word == "quit" || word == "exit") return true;
    }
}

// Engine moves of the self-play modes since the run began.
int self_play_moves = 0;
std::int32_t saved_screen_info = 0;

// Self-play (force flag 3) and endless play (4): the engine moves for the side to move,
// again and again, until the move limit, the end of the game or input ends the run.
// Endless play starts a new game at every end instead.
void play_both_sides() {
    endless_run = shell.force_flag == 4;
    for (;;) {
        const EngineTurn turn = engine_move();
        if (turn == EngineTurn::moved && ++self_play_moves % 8 == 0) std::fputs("\n", stdout);
        // A short think may never look at the input: a line that arrived, or the end of
        // input, ends the run between the moves too.
        const bool input_came = input_waiting() != 0 && (waiting_line(0) || input_ended());
        // The experiment that lets no line end a run still ends it at quit or exit, and once
        // the input has ended: nothing could end it otherwise.
        const bool stopped_by_input =
            turn == EngineTurn::abandoned || input_closed() || ending_line_waiting() ||
            ((think_result.end != ThinkEnd::finished || input_came) && settings.magic_number <= magic_input_stops_below);
        if (!stopped_by_input) {
            if (endless_run) {
                if (turn != EngineTurn::moved || self_play_moves >= game.self_play_move_limit) {
                    if (turn == EngineTurn::no_move) announce_game_end(game_end_without_moves());
                    new_game_pass();
                    position.engine_side = BLACK;
                    self_play_moves = 0;
                }
                clocks.clock_reference_cs = now_centiseconds();
                continue;
            }
            if (turn == EngineTurn::moved && self_play_moves < game.self_play_move_limit) {
                clocks.clock_reference_cs = now_centiseconds();
                continue;
            }
        }
        // The run ends. A game without a legal move ends as any game does, and the force
        // flag stays, so that the next engine move resumes the run.
        endless_run = false;
        if (turn == EngineTurn::no_move) {
            end_game(game_end_without_moves());
        } else if (turn != EngineTurn::game_over) {
            shell.force_flag = 0;
            std::array<char, 96> line{};
            format_time_line(line.data(), line.size());
            std::fputs(line.data(), stdout);
        }
        report_state.screen_info = saved_screen_info;
        close_game_trace();
        shell.in_loop_flag = 0;
        position.engine_side = static_cast<std::int8_t>(-position.engine_side);
        return;
    }
}

// The engine's turn in the game: one move, or in the self-play modes a whole run.
void engine_turn() {
    if (shell.both_sides()) play_both_sides();
    else engine_move();
}

// Analysis of the game position until the interface sends something; the loop applies
// it and analyses the new position.
void analyse() {
    position.engine_side = position.side_to_move;
    think();
}

void negate_engine_side() { position.engine_side = static_cast<std::int8_t>(-position.engine_side); }

Flow cmd_go(const Words&) {
    shell.force_flag = 0;
    engine_turn();
    return Flow::cycle;
}

Flow cmd_exit(const Words&) { return Flow::exit; }

Flow cmd_analyze_exit(const Words&) {
    shell.analyze_flag = 0;
    return Flow::next_line;
}

Flow cmd_analyze_new(const Words&) {
    new_game_pass();
    negate_engine_side();
    return Flow::cycle;
}

Flow cmd_new(const Words&) {
    shell.force_flag = 0;
    variant_setup_dispatch();
    new_game_pass();
    negate_engine_side();
    if (shell.ics_flag) std::fputs("tellics say Thanks for playing me!\n", stdout);
    return Flow::cycle;
}

void report_refused_position(const char* reason) {
    if (shell.protocol_flag) std::printf("tellusererror Illegal position: %s\n", reason);
    else std::printf("\nIllegal position: %s\n", reason);
}

Flow cmd_setboard(const Words& words) {
    std::array<char, line_capacity> text{};
    std::size_t length = 0;
    for (std::size_t i = 1; i <= 10 && i < words.count; ++i) {
        const std::string_view w = words[i];
        if (i > 1) text[length++] = ' ';
        std::memcpy(text.data() + length, w.data(), w.size());  // the words came from one line: they fit
        length += w.size();
    }
    if (const char* reason = set_position_from_text({text.data(), length})) {
        report_refused_position(reason);
        return Flow::next_line;
    }
    game.position_from_setboard = 1;
    new_game_pass();
    negate_engine_side();
    return Flow::cycle;
}

// The protocol's variant names, as the feature line announces them.
std::optional<Variant> variant_named(std::string_view name) {
    if (name == "normal") return Variant::orthodox;
    if (name == "knightmate") return Variant::knightmate;
    if (name == "fairy") return switched_on_variant(true);
    if (name == "shatranj") return Variant::shatranj;
    if (name == "fischerandom") return Variant::fischerandom;
    if (name == "nocastle") return Variant::nocastle;
    if (name == "wildcastle") return Variant::wildcastle;
    return std::nullopt;
}

// An interface names the variant right after `new`: it is set up and its start position
// loaded at once, so that the interface's first move meets the variant's rules.
Flow cmd_variant(const Words& words) {
    const std::string_view name = words.count > 1 ? words[1] : std::string_view{};
    const std::optional<Variant> variant = variant_named(name);
    if (!variant) {
        std::printf("Error (unknown variant): %.*s\n", static_cast<int>(name.size()), name.data());
        return Flow::next_line;
    }
    const std::int8_t engine_side = position.engine_side;
    play_variant(*variant, true);
    set_position_from_text(start_position_text());  // built in, so it always loads
    record_game_setup();
    game.game_over = false;
    position.engine_side = engine_side;
    return Flow::cycle;
}

Flow cmd_protover(const Words&) {
    std::printf("feature colors=0 myname=\"Velmora %s by Meriwald\"\n", version_text);
    std::fputs("feature time=1 pause=0 name=1 reuse=0 draw=1 analyze=1 setboard=1\n", stdout);
    std::fputs("feature sigint=0 sigterm=0 ics=1\n", stdout);
    std::fputs("feature ping=1 debug=1 memory=1\n", stdout);
    std::fputs("feature variants=\"normal,knightmate,fairy,shatranj,fischerandom,nocastle,wildcastle\"\n", stdout);
    // The choice in force (the settings file's, or the last option taken) carries the
    // asterisk the interface shows as chosen.
    const bool modern = settings.search_style == search_style_modern;
    std::printf("feature option=\"Style -combo %sclassic /// %smodern\"\n", modern ? "" : "*", modern ? "*" : "");
    std::fputs("feature done=1\n", stdout);
    return Flow::next_line;
}

// The pong has no newline of its own: the "\n\n" of the word falling through to the
// move reader completes it.
Flow cmd_ping(const Words& words) {
    if (const std::optional<int> n = scan_int(words[1])) std::printf("\npong %d", *n);
    return Flow::fall_through;
}

// An accepted offer reads the next line; a refused one goes on as an unknown word.
Flow cmd_draw(const Words&) { return answer_draw_offer() ? Flow::next_line : Flow::fall_through; }

// The interface has ended the game (a result, a resignation, a flag fall): the engine
// makes no move in it any more.
Flow cmd_result(const Words&) {
    if (shell.protocol_flag != 0) game.game_over = true;
    return Flow::next_line;
}

Flow cmd_ignored(const Words&) { return Flow::next_line; }

Flow cmd_hard(const Words&) {
    ponder_state.enabled = true;
    return Flow::next_line;
}

Flow cmd_easy(const Words&) {
    ponder_state.enabled = false;
    return Flow::next_line;
}

// The interface takes back one half-move (undo) or a move of each side (remove): the
// game is played again from its set-up without them.
Flow cmd_undo(const Words& words) {
    if (!take_back_moves(words[0] == "remove" ? 2 : 1))
        std::fputs(shell.protocol_flag ? "Error (cannot take back): the game is too long\n" : "\n\n", stdout);
    return Flow::cycle;
}

Flow cmd_force(const Words&) {
    shell.force_flag = 1;
    return Flow::next_line;
}

// A command refused: "Error (REASON): LINE", on a line of its own at the console too.
void refuse_command(const char* reason, const Words& words) {
    std::printf("%sError (%s): %.*s\n", shell.protocol_flag ? "" : "\n", reason, static_cast<int>(words.line.size()),
                words.line.data());
}

// `option NAME=VALUE`, as the interface sends a choice of the options the features list:
// the name may hold blanks, a button's has no value.
Flow cmd_option(const Words& words) {
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
        while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
        return text;
    };
    const std::size_t word_end = static_cast<std::size_t>(words[0].data() - words.line.data()) + words[0].size();
    const std::string_view rest = words.line.substr(word_end);
    const std::size_t equals = rest.find('=');
    if (trimmed(rest.substr(0, equals)) != "Style") {
        refuse_command("no such option", words);
        return Flow::next_line;
    }
    const std::optional<std::int32_t> style =
        equals == std::string_view::npos ? std::nullopt : search_style_named(trimmed(rest.substr(equals + 1)));
    if (!style) refuse_command("Style takes classic or modern", words);
    else settings.search_style = *style;
    return Flow::next_line;
}

// A time command whose number does not read changes nothing and says so.
template <typename Number>
std::optional<int> checked_number(const Words& words, Number read) {
    const std::optional<int> number = read(words[1]);
    if (!number) refuse_command("bad number", words);
    return number;
}

Flow cmd_sd(const Words& words) {
    const std::optional<int> depth = checked_number(words, [](std::string_view w) { return scan_int(w); });
    if (depth && *depth < 1) {
        // A search of no depth would have no end at the console and no move for an interface.
        refuse_command("depth below 1", words);
    } else if (depth) {
        command_sd(depth);
    }
    return Flow::next_line;
}

Flow cmd_st(const Words& words) {
    const std::optional<int> centiseconds = checked_number(words, scan_centiseconds);
    if (centiseconds && *centiseconds <= 0) {
        // No time per move would leave the think to the fixed depth alone, minutes long.
        refuse_command("time must be above 0", words);
    } else if (centiseconds) {
        command_st(centiseconds);
    }
    return Flow::next_line;
}

// The interface's memory for the engine, in MB: the largest table whose block and slots
// together fit it (more than the largest table takes gets the largest).
Flow cmd_memory(const Words& words) {
    const std::optional<int> megabytes = checked_number(words, [](std::string_view w) { return scan_int(w); });
    if (!megabytes) return Flow::next_line;
    const std::uint32_t table = *megabytes > 0 ? hash_megabytes_within(static_cast<std::uint32_t>(*megabytes)) : 0;
    if (table == 0)
        refuse_command("memory takes 2 or more", words);
    else if (!resize_hashtables(table))
        refuse_command("no memory for it; the table stays as it was", words);
    return Flow::next_line;
}

// The clocks come in centiseconds, which an interface may send with decimals.
Flow cmd_time(const Words& words) {
    if (const std::optional<int> centiseconds = checked_number(words, scan_rounded)) command_time(centiseconds);
    return Flow::next_line;
}

Flow cmd_otim(const Words& words) {
    if (const std::optional<int> centiseconds = checked_number(words, scan_rounded)) command_otim(centiseconds);
    return Flow::next_line;
}

// Whether every number that level's line gives reads: the moves a whole number, the base
// a number of minutes (its seconds and whatever follows them are the base reader's), the
// increment a decimal number of seconds. Missing numbers are no fault.
bool level_numbers_read(const Words& words) {
    std::size_t used = 0;
    if (words.count > 1 && (!scan_int(words[1], &used) || used != words[1].size())) return false;
    if (words.count > 2) {
        std::string_view base = words[2];
        if (!base.empty() && (base[0] == '+' || base[0] == '-')) base.remove_prefix(1);
        const bool decimal_start = base.size() > 1 && base[0] == '.' && base[1] >= '0' && base[1] <= '9';
        if (!decimal_start && !scan_int(base)) return false;
    }
    return words.count <= 3 || scan_centiseconds(words[3]).has_value();
}

Flow cmd_level(const Words& words) {
    if (!level_numbers_read(words)) {
        refuse_command("bad number", words);  // and nothing changes
        return Flow::next_line;
    }
    const std::size_t word_end = static_cast<std::size_t>(words[0].data() - words.line.data()) + words[0].size();
    command_level_text(words.line.substr(word_end));
    return Flow::next_line;
}

// The menus may load a test position: the loop lists its moves before the next line,
// and the game goes on from it as a new game of the log.
Flow cmd_help(const Words&) {
    const FenText before = position_to_text();
    main_menu();
    if (position_to_text().view() != before.view()) start_record_here();
    return Flow::cycle;
}

// The game position as a diagram, whatever the mode: under the protocol it goes as comments.
Flow cmd_board(const Words&) {
    show_position();
    return Flow::cycle;  // the console's prompt follows
}

Flow cmd_analyze(const Words&) {
    set_analyze_limits();
    shell.analyze_flag = 1;
    shell.force_flag = 1;
    clear_hashtables();
    // The analysis starts on the game position as it stands, moves included.
    return Flow::cycle;
}

Flow cmd_post(const Words&) {
    shell.post_flag = 1;
    return Flow::next_line;
}

Flow cmd_nopost(const Words&) {
    shell.post_flag = 0;
    return Flow::next_line;
}

Flow cmd_told(const Words& words) {
    const std::string_view rest = words.line.size() > 5 ? words.line.substr(5) : std::string_view{};
    std::printf("tellics kibitz %.*s\n", static_cast<int>(rest.size()), rest.data());
    std::fputs("tellics draw\n", stdout);
    return Flow::fall_through;
}

Flow cmd_ics(const Words& words) {
    shell.ics_flag = words.line.size() > 4 && words.line[4] == '-' ? 0 : 1;
    return Flow::next_line;
}

// The start-up prompt is still open: the feature line must begin a line of its own.
Flow cmd_xboard(const Words&) {
    std::fputs("\nfeature done=0\n", stdout);
    shell.protocol_flag = 1;
    open_protocol_stream();
    position_text.read_solution = false;  // an interface's FEN carries no test solution
    return Flow::next_line;
}

Flow credit_opponent(const Words&) {
    credit_opponent_clock();
    return Flow::fall_through;
}

Flow cmd_savegames(const Words&) {
    open_game_log();
    return Flow::cycle;
}

Flow cmd_info(const Words&) {
    if (shell.info_flag == 1) {
        shell.info_flag = 0;
        std::fputs("\nInfo is now OFF", stdout);
    } else {
        shell.info_flag = 1;
        std::fputs("\nInfo is now ON", stdout);
    }
    return Flow::cycle;
}

Flow cmd_endless(const Words& words) {
    if (words[0] == "e16") game.self_play_move_limit = 16;
    if (words[0] == "e2") game.self_play_move_limit = 2;
    if (words[0] == "e60") game.self_play_move_limit = 60;
    close_game_trace();
    shell.force_flag = 4;
    shell.info_flag = -1;
    self_play_moves = 0;
    play_both_sides();
    return Flow::cycle;
}

Flow cmd_selfplay(const Words&) {
    shell.force_flag = 3;
    shell.info_flag = -1;
    self_play_moves = 0;
    play_both_sides();
    return Flow::cycle;
}

// In test order; the first match acts.
constexpr Command commands[] = {
    {"go", Mode::any, cmd_go},
    {"exit", Mode::analyze, cmd_analyze_exit},
    {"new", Mode::analyze, cmd_analyze_new},
    {"exit", Mode::normal, cmd_exit},
    {"quit", Mode::normal, cmd_exit},
    {"new", Mode::normal, cmd_new},
    {"setboard", Mode::any, cmd_setboard},
    {"variant", Mode::any, cmd_variant},
    {"protover", Mode::any, cmd_protover},
    {"option", Mode::any, cmd_option},
    {"ping", Mode::any, cmd_ping},
    {"draw", Mode::any, cmd_draw},
    {"result", Mode::any, cmd_result},
    {"force", Mode::any, cmd_force},
    {"white", Mode::any, cmd_ignored},
    {"black", Mode::any, cmd_ignored},
    {"sd", Mode::any, cmd_sd},
    {"st", Mode::any, cmd_st},
    {"otim", Mode::any, cmd_otim},
    {"memory", Mode::any, cmd_memory},
    {"time", Mode::any, cmd_time},
    {"level", Mode::any, cmd_level},
    {"computer", Mode::any, cmd_ignored},
    {"help", Mode::any, cmd_help},
    {"hard", Mode::any, cmd_hard},
    {"easy", Mode::any, cmd_easy},
    {"analyze", Mode::any, cmd_analyze},
    {"post", Mode::any, cmd_post},
    {"nopost", Mode::any, cmd_nopost},
    {"told", Mode::any, cmd_told},
    {"ics", Mode::any, cmd_ics},
    {"rating", Mode::any, cmd_ignored},
    // What xboard sends that needs no answer: its replies to our features, the random
    // switch (no noise of its own is wanted), the opponent's name, a hint or book request.
    {"accepted", Mode::any, cmd_ignored},
    {"rejected", Mode::any, cmd_ignored},
    {"random", Mode::any, cmd_ignored},
    {"name", Mode::any, cmd_ignored},
    {"hint", Mode::any, cmd_ignored},
    {"bk", Mode::any, cmd_ignored},
    {"undo", Mode::any, cmd_undo},
    {"remove", Mode::any, cmd_undo},
    {"?", Mode::any, cmd_ignored},
    {".", Mode::any, cmd_ignored},
    {"xboard", Mode::any, cmd_xboard},
    {"board", Mode::any, cmd_board},
    {"d", Mode::any, cmd_board},
    {"", Mode::any, credit_opponent},
    {"sg", Mode::any, cmd_savegames},
    {"savegames", Mode::any, cmd_savegames},
    {"info", Mode::any, cmd_info},
    {"e16", Mode::any, cmd_endless},
    {"e2", Mode::any, cmd_endless},
    {"e60", Mode::any, cmd_endless},
    {"e", Mode::any, cmd_endless},
    {"s", Mode::any, cmd_selfplay},
    {"selfplay", Mode::any, cmd_selfplay},
    {"everplay", Mode::any, cmd_endless},
};

// A move typed in short algebraic form ("Nf3", "exd5", "O-O", "e8=Q"), resolved against
// the legal moves; it is logged as the coordinates an interface would have sent.
std::optional<MoveInput> decode_san_word(std::string_view word) {
    SanMove san;
    if (resolve_san(word, san) != nullptr) return std::nullopt;
    MoveInput input{san.from, san.to, {}};
    const SquareText from = square_text(san.from);
    const SquareText to = square_text(destination(san.from, san.to, position.side_to_move));
    input.logged_word = {from.text[0], from.text[1], to.text[0], to.text[1], '\0', '\0'};
    if (is_promotion_code(san.to)) input.logged_word[4] = 'Q';
    return input;
}

// Whether a word reads as a move in short algebraic form, legal or not: a piece letter or
// a file first, then squares, captures, promotion and check marks; or castling.
bool looks_like_san(std::string_view word) {
    if (word.starts_with("O-O") || word.starts_with("0-0")) return true;
    if (word.size() < 2 || word.size() > 8) return false;
    const char first = word[0];
    const bool piece = std::string_view("KQRBNMUHACW").find(first) != std::string_view::npos;
    if (!piece && (first < 'a' || first > 'h')) return false;
    bool square = false;
    for (const char ch : word.substr(1)) {
        if (std::string_view("abcdefgh12345678xX=:+#!?QRBNMUHACW").find(ch) == std::string_view::npos) return false;
        square = square || (ch >= '1' && ch <= '8');
    }
    return square;
}

// The answer to a word that is neither a command nor a legal move. A word that came
// through a command (a refused draw offer, a ping) gets the blank lines alone, as before.
void refuse_word(std::string_view typed, bool move_shaped, bool came_through_command) {
    // The word is said back as text: a byte that is no printable character shows as '?'.
    std::array<char, 40> shown{};
    std::size_t length = 0;
    for (const char ch : typed.substr(0, shown.size() - 1))
        shown[length++] = ch >= ' ' && ch <= '~' ? ch : '?';
    const std::string_view word(shown.data(), length);
    const int size = static_cast<int>(word.size());
    if (came_through_command) {
        std::fputs("\n\n", stdout);
    } else if (shell.protocol_flag) {
        if (move_shaped) std::printf("Illegal move: %.*s\n", size, word.data());
        else std::printf("Error (unknown command): %.*s\n", size, word.data());
    } else if (move_shaped) {
        std::printf("\nIllegal move: %.*s is not legal here (type board to see the position)\n", size, word.data());
    } else {
        std::printf("\nUnknown command: %.*s (type help for the menus)\n", size, word.data());
    }
}

// The opponent's move in the game trace and the log, just before it is played.
void log_opponent_move(const char* logged, int moves_after) {
    std::array<char, 40> line{};
    std::snprintf(line.data(), line.size(), "\n Opponent move: %s\n", logged);
    trace_game(line.data());
    mark_move_in_log();
    std::snprintf(line.data(), line.size(), " %s ", logged);
    log_to_game(line.data());
    if (moves_after % 10 == 0) log_to_game("\n");
}

// A word that is no command is the opponent's move: in coordinates (e2e4, e7e8q), as
// castling (O-O), or at last in short algebraic form.
Flow read_move(std::string_view word, bool came_through_command) {
    std::optional<MoveInput> input = decode_move_word(word);
    if (!input) input = decode_castling_word(word);
    int index = input ? find_root_move(input->from, input->to) : -1;
    if (index < 0 && input) {
        // Fischer random castling may also come as the royal piece's move to its square.
        const int right = castling_right_of_king_move(input->from, input->to, position.side_to_move);
        if (right >= 0) index = find_root_move(input->from, castling_list_entry(right));
    }
    const bool move_shaped = input.has_value();
    if (index < 0 && !came_through_command) {
        if (std::optional<MoveInput> san = decode_san_word(word)) {
            one_ply_probe();  // the reader listed the moves in its own order
            input = san;
            index = find_root_move(input->from, input->to);
        }
    }
    if (index < 0) {
        refuse_word(word, move_shaped || looks_like_san(word), came_through_command);
        return Flow::cycle;
    }
    log_opponent_move(input->logged_word.data(), position.game_move_counter + 1);
    play_game_move(index);
    negate_engine_side();
    if (shell.force_flag != 1) engine_turn();
    return Flow::cycle;
}

Flow dispatch(const Words& words) {
    const std::string_view word = words[0];
    bool came_through_command = false;
    for (const Command& command : commands) {
        if (command.mode == Mode::normal && shell.analyze_flag) continue;
        if (command.mode == Mode::analyze && !shell.analyze_flag) continue;
        if (!command.name.empty() && command.name != word) continue;
        const Flow flow = command.run(words);
        if (flow != Flow::fall_through) return flow;
        if (!command.name.empty()) came_through_command = true;
    }
    return read_move(word, came_through_command);
}

}  // namespace

std::optional<int> scan_int(std::string_view text, std::size_t* used) {
    std::size_t t = 0;
    while (t < text.size() && is_blank(text[t])) ++t;
    bool negative = false;
    if (t < text.size() && (text[t] == '+' || text[t] == '-')) negative = text[t++] == '-';
    const std::size_t digits_start = t;
    long long value = 0;
    for (; t < text.size() && text[t] >= '0' && text[t] <= '9'; ++t) {
        value = 10 * value + (text[t] - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (t == digits_start) return std::nullopt;
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    if (used) *used = t;
    return static_cast<int>(value);
}

namespace {

// A decimal number, the whole text after its blanks, times `scale` and rounded to the
// nearest (thousandths decide); see scan_centiseconds.
std::optional<int> scan_scaled(std::string_view text, long long scale) {
    std::size_t t = 0;
    while (t < text.size() && is_blank(text[t])) ++t;
    bool negative = false;
    if (t < text.size() && (text[t] == '+' || text[t] == '-')) negative = text[t++] == '-';
    long long whole = 0;
    int digits = 0;
    for (; t < text.size() && text[t] >= '0' && text[t] <= '9'; ++t, ++digits) {
        whole = 10 * whole + (text[t] - '0');
        if (whole > std::numeric_limits<int>::max() / scale + 1) return std::nullopt;
    }
    long long thousandths = 0;
    bool beyond_zero = whole > 0;
    if (t < text.size() && text[t] == '.') {
        ++t;
        // Thousandths decide the rounding; finer digits only whether the number is above 0.
        for (int place = 100; t < text.size() && text[t] >= '0' && text[t] <= '9'; ++t, ++digits, place /= 10) {
            thousandths += (text[t] - '0') * place;
            beyond_zero = beyond_zero || text[t] != '0';
        }
    }
    while (t < text.size() && is_blank(text[t])) ++t;
    if (digits == 0 || t != text.size()) return std::nullopt;
    long long value = whole * scale + (thousandths * scale + 500) / 1000;
    if (value == 0 && beyond_zero) value = 1;
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::optional<int> scan_centiseconds(std::string_view text) { return scan_scaled(text, 100); }

std::optional<int> scan_rounded(std::string_view text) { return scan_scaled(text, 1); }

void one_ply_probe() {
    // The probe runs without any control of the game's.
    const TimeControl saved_time = time_control;
    time_control = TimeControl{};
    one_ply_think();
    time_control = saved_time;
    root_moves_known = true;
}

namespace {

constexpr bool stops_the_think(std::string_view word) {
    return word == "quit" || word == "exit" || word == "force" || word == "new" || word == "result";
}

std::string_view first_word(std::string_view line) {
    std::size_t t = 0;
    while (t < line.size() && is_blank(line[t])) ++t;
    std::size_t end = t;
    while (end < line.size() && !is_blank(line[end])) ++end;
    return line.substr(t, end - t);
}

}  // namespace

namespace {

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The expected reply has come: the opponent's time ends here, the move joins the log as
// the loop would have logged it, and the think becomes the engine's own.
void take_ponder_hit() {
    PonderState& ps = ponder_state;
    ps.hit = true;
    credit_opponent_clock();
    log_opponent_move(ps.expected_text.data(), position.game_move_counter);
    if (game_record.count > 0) game_record.log_start[static_cast<std::size_t>(game_record.count - 1)] = game.move_log_start;
    game.move_log_start = -1;
    shell.post_flag = ps.post_flag;
    game.engine_move_under_way = true;
    ponder_hit();
}

// The lines that reach a ponder: the clocks an interface sends before its move are taken
// at once, the expected reply is a hit; anything else is a miss and waits for the loop,
// which answers it as always (the input rules of analyze mode).
WaitingInput ponder_verdict() {
    while (const std::optional<std::string_view> line = waiting_line(0)) {
        const Words words = split_words(*line);
        const std::string_view word = words[0];
        if (words.count == 0 || word == ".") {
            drop_waiting_line();
            continue;
        }
        if ((word == "time" || word == "otim") && words.count == 2) {
            const std::optional<int> centiseconds = scan_rounded(words[1]);
            if (!centiseconds) return WaitingInput::abandon;  // the loop says what is wrong
            if (word == "time") command_time(centiseconds);
            else command_otim(centiseconds);
            drop_waiting_line();
            continue;
        }
        if (words.count == 1 && same_word(word, ponder_state.expected_text.data())) {
            drop_waiting_line();
            take_ponder_hit();
            return WaitingInput::none;
        }
        return WaitingInput::abandon;
    }
    return input_ended() || input_closed() ? WaitingInput::abandon : WaitingInput::none;
}

}  // namespace

WaitingInput waiting_input_verdict() {
    if (ponder_state.running && !ponder_state.hit) return ponder_verdict();
    if (input_waiting() == 0) return WaitingInput::none;
    if (shell.analyze_flag != 0) {
        // The interface's periodic "." asks for nothing the analysis must stop for.
        while (const std::optional<std::string_view> line = waiting_line(0)) {
            if (first_word(*line) != ".") return WaitingInput::abandon;
            drop_waiting_line();
        }
    } else if (shell.both_sides()) {
        if (waiting_line(0)) return WaitingInput::play_now;
    } else {
        for (std::size_t k = 0;; ++k) {
            const std::optional<std::string_view> line = waiting_line(k);
            if (!line) break;
            const std::string_view word = first_word(*line);
            if (word == "?") return WaitingInput::play_now;
            if (stops_the_think(word)) return WaitingInput::abandon;
        }
    }
    if (input_ended()) return WaitingInput::abandon;
    // The sender has gone, and what it sent last asks nothing of the think: the move found
    // so far is played, the lines are read, and the end ends the process. A think left to
    // its own limit could take for ever (sd 40 with no clock).
    return input_closed() ? WaitingInput::play_now : WaitingInput::none;
}

int find_root_move(int from, int to) { return root_moves_known ? root_move_index(from, to) : -1; }

namespace {

bool ponder_due() {
    const PonderState& ps = ponder_state;
    return ps.enabled && shell.protocol_flag != 0 && shell.force_flag == 0 && shell.analyze_flag == 0 &&
           !game.game_over && ps.armed_at >= 0 && ps.armed_at == game_record.count && game_record.complete &&
           game_record.count < game_record_capacity && root_moves_known && !waiting_line(0) && !input_closed();
}

// Lists the game position's moves for the side to move, as the cycle does.
void list_moves_to_answer() {
    negate_engine_side();
    one_ply_probe();
    negate_engine_side();
}

// A ponder on the position after the expected reply. A miss takes the reply back and
// leaves the lines to the loop (true); a hit plays the engine's move (false: the cycle
// starts again, as after any engine move).
bool ponder() {
    PonderState& ps = ponder_state;
    ps.armed_at = -1;  // one ponder per engine move
    const int index = find_root_move(ps.expected_from, ps.expected_to);
    if (index < 0) return true;
    const std::int8_t engine_side = position.engine_side;
    const MoveText text = move_text(ps.expected_from, ps.expected_to, position.side_to_move);
    ps.expected_text = {};
    for (std::size_t i = 0; i < text.view().size() && i + 1 < ps.expected_text.size(); ++i)
        ps.expected_text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text.view()[i])));
    play_game_move(index);
    if (game_end_by_rule() != GameEnd::none) {  // nothing to think about: the reply ends the game
        take_back_moves(1);
        position.engine_side = engine_side;
        list_moves_to_answer();
        return true;
    }
    position.engine_side = position.side_to_move;
    // The interface would read the ponder's lines as lines of the position it shows.
    ps.post_flag = shell.post_flag;
    shell.post_flag = 0;
    ps.running = true;
    ps.hit = false;
    think();
    const bool hit = ps.hit;
    ps.running = ps.hit = false;
    shell.post_flag = ps.post_flag;
    game.engine_move_under_way = false;
    if (!hit || think_result.end == ThinkEnd::abandoned) {
        take_back_moves(1);
        position.engine_side = engine_side;
        list_moves_to_answer();
        return true;
    }
    play_thought_move();
    return false;
}

// The start of a cycle: list the legal moves, test the game end, set the clock reference,
// and in analyze mode analyse until a line arrives. False when the console's next game
// was set up and the cycle must start again.
bool start_cycle() {
    negate_engine_side();
    one_ply_probe();
    negate_engine_side();
    // An analysis is no game: a finished position is analysed, not ended (and at the
    // console it would stay finished however often the next game were set up).
    if (root_moves_known && !game.game_over && shell.analyze_flag == 0) {
        const GameEnd end = move_lists.move_from[0][0] == end_of_moves ? game_end_without_moves() : game_end_by_rule();
        if (end != GameEnd::none) {
            end_game(end);
            if (!game.game_over) return false;  // the console's next game is set up
        }
    }
    clocks.clock_reference_cs = now_centiseconds();
    install_interrupt_handler();
    if (shell.analyze_flag != 0 && !waiting_line(0)) analyse();
    else if (ponder_due()) return ponder();
    return true;
}

void enter_command_loop() {
    shell.analyze_flag = 0;
    shell.in_loop_flag = 1;
    saved_screen_info = report_state.screen_info;
    report_state.screen_info = 0;
    open_game_trace();
    shell.force_flag = 0;
    negate_engine_side();
}

bool command_loop_entered = false;

}  // namespace

int run_command_loop() {
    enter_command_loop();
    InputLine line;
    for (;;) {
        // One cycle: list the legal moves, test the game end, prompt, then read lines.
        if (!start_cycle()) continue;
        if (!shell.protocol_flag) std::fputs("> ", stdout);
        Flow flow = Flow::next_line;
        while (flow == Flow::next_line) {
            const ReadResult result = read_line(line);
            if (result == ReadResult::end_of_input) return 1;
            if (result == ReadResult::too_long) {
                std::fputs("Error (line too long): ignored\n", stdout);
                continue;
            }
            const Words words = split_words(line.view());
            if (words.count == 0) continue;  // an empty or blank line is skipped without a prompt
            flow = dispatch(words);
        }
        if (flow == Flow::exit) return 0;
    }
}

bool run_command_line(std::string_view line) {
    if (!command_loop_entered) {
        command_loop_entered = true;
        enter_command_loop();
        while (!start_cycle()) {}
    }
    const Words words = split_words(line);
    if (words.count == 0) return true;
    const Flow flow = dispatch(words);
    if (flow == Flow::exit) return false;
    if (flow == Flow::cycle)
        while (!start_cycle()) {}
    return true;
}
