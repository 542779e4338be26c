#include "shell/uci_loop.hpp"

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/startup.hpp"
#include "shell/uci_front_end.hpp"
#include "shell/uci_input.hpp"
#include "shell/uci_options.hpp"
#include "shell/uci_stream.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line, in order; `rest` is the line from a word on.
struct UciWords {
    static constexpr std::size_t capacity = 4096;  // a game of 4000 half-moves with its FEN
    std::array<std::string_view, capacity> word{};
    std::size_t count = 0;
    bool overflow = false;
    std::string_view operator[](std::size_t i) const { return i < count ? word[i] : std::string_view{}; }
};

UciWords split(std::string_view line) {
    UciWords words;
    std::size_t t = 0;
    for (;;) {
        while (t < line.size() && is_blank(line[t])) ++t;
        if (t == line.size()) break;
        if (words.count == UciWords::capacity) {
            words.overflow = true;
            break;
        }
        const std::size_t start = t;
        while (t < line.size() && !is_blank(line[t])) ++t;
        words.word[words.count++] = line.substr(start, t - start);
    }
    return words;
}

// A word said back in a refusal: printable characters only, not too many of them.
struct Shown {
    std::array<char, 48> text{};
    int length = 0;
};
Shown shown(std::string_view word) {
    Shown s;
    for (const char ch : word.substr(0, s.text.size() - 1)) s.text[static_cast<std::size_t>(s.length++)] = ch >= ' ' && ch <= '~' ? ch : '?';
    return s;
}

void refuse(const char* what, std::string_view word) {
    const Shown s = shown(word);
    send_uci_format("info string %s refused: %.*s", what, s.length, s.text.data());
}

// The last position the interface set up: "startpos" or "fen FIELDS", then " moves" and
// " MOVE" for each move, with single blanks. A position that extends it by moves is
// reached by playing only the new ones, so that the game's history and the table stay.
struct UciGame {
    std::array<char, uci_line_capacity + 8> line{};
    std::size_t length = 0;
    std::size_t moves = 0;  // how many of the words are moves
    bool known = false;
    std::string_view view() const { return {line.data(), length}; }
};
UciGame uci_game;

// What a refused `position` must not change.
struct PositionSnapshot {
    Position position;
    GameRecord record;
    Game game;
    RandomGenerator random;
    PositionText text;
};
PositionSnapshot saved;

void save_game_position() { saved = {position, game_record, game, random_generator, position_text}; }
void restore_game_position() {
    position = saved.position;
    game_record = saved.record;
    game = saved.game;
    random_generator = saved.random;
    position_text = saved.text;
}

// A move word of the interface as the index of a legal move, -1 when it is none.
int legal_move_index(std::string_view word) {
    const std::optional<MoveInput> input = decode_move_word(word);
    if (!input || word.size() > 5) return -1;
    const int count = generate_legal_moves();
    const auto find = [count](int from, int to) {
        for (int k = 0; k < count; ++k)
            if (move_lists.move_from[0][k] == from && move_lists.move_to[0][k] == to) return k;
        return -1;
    };
    int index = find(input->from, input->to);
    if (index < 0) {
        // Castling also as the royal piece's own move where the list holds it onto the rook.
        const int right = castling_right_of_king_move(input->from, input->to, position.side_to_move);
        if (right >= 0) index = find(input->from, castling_list_entry(right));
    }
    return index;
}

bool append(UciGame& g, std::string_view text) {
    if (g.length + text.size() + 1 > g.line.size()) return false;
    if (g.length > 0) g.line[g.length++] = ' ';
    std::memcpy(g.line.data() + g.length, text.data(), text.size());
    g.length += text.size();
    return true;
}

void cmd_position(const UciWords& words) {
    std::size_t i = 1;
    UciGame next;
    std::array<char, 128> fen{};
    std::size_t fen_length = 0;
    if (words[i] == "startpos") {
        append(next, "startpos");
        ++i;
    } else if (words[i] == "fen") {
        append(next, "fen");
        for (++i; i < words.count && words[i] != "moves"; ++i) {
            const std::string_view field = words[i];
            if (fen_length + field.size() + 1 >= fen.size()) {
                refuse("position (FEN too long)", field);
                return;
            }
            if (fen_length > 0) fen[fen_length++] = ' ';
            std::memcpy(fen.data() + fen_length, field.data(), field.size());
            fen_length += field.size();
            append(next, field);
        }
        if (fen_length == 0) {
            send_uci_line("info string position refused: fen without a position");
            return;
        }
    } else {
        refuse("position (startpos or fen expected)", words[i]);
        return;
    }
    if (i < words.count) {
        if (words[i] != "moves") {
            refuse("position (moves expected)", words[i]);
            return;
        }
        ++i;
    }
    const std::size_t first_move = i;
    append(next, "moves");
    for (std::size_t k = first_move; k < words.count; ++k) append(next, words[k]);
    next.moves = words.count - first_move;
    if (words.overflow) {
        send_uci_line("info string position refused: too many moves");
        return;
    }

    // The moves the game position still lacks, or all of them from the base.
    const std::string_view known = uci_game.view();
    const bool extends = uci_game.known && next.view().substr(0, known.size()) == known &&
                         (next.length == known.size() || next.line[known.size()] == ' ');
    save_game_position();
    std::size_t from_move = first_move;
    if (extends) {
        from_move = first_move + uci_game.moves;  // those are on the board already
    } else {
        const std::string_view text = words[1] == "startpos" ? std::string_view(start_position_text())
                                                             : std::string_view(fen.data(), fen_length);
        if (const char* reason = set_position_from_text(text)) {
            restore_game_position();
            send_uci_format("info string position refused: %s", reason);
            return;
        }
        record_game_setup();
        game.game_over = false;
    }
    for (std::size_t k = from_move; k < words.count; ++k) {
        const int index = legal_move_index(words[k]);
        if (index < 0) {
            restore_game_position();
            refuse("position (illegal move)", words[k]);
            return;
        }
        play_game_move(index);
    }
    uci_game = next;
    uci_game.known = true;
}

bool is_go_word(std::string_view w) {
    constexpr std::string_view words[] = {"wtime", "btime",    "winc",  "binc",     "movestogo", "movetime", "depth",
                                          "nodes", "infinite", "ponder", "searchmoves", "mate"};
    for (const std::string_view g : words)
        if (g == w) return true;
    return false;
}

void cmd_go(const UciWords& words) {
    UciGo go;
    for (std::size_t i = 1; i < words.count; ++i) {
        const std::string_view w = words[i];
        if (w == "infinite") {
            go.infinite = true;
            continue;
        }
        if (w == "ponder") {
            go.ponder = true;
            continue;
        }
        if (w == "searchmoves") {
            // Every root move is searched: the moves named are passed over.
            while (i + 1 < words.count && !is_go_word(words[i + 1])) ++i;
            send_uci_line("info string searchmoves is not supported: all moves are searched");
            continue;
        }
        std::optional<std::int64_t>* field = w == "wtime"       ? &go.wtime
                                             : w == "btime"     ? &go.btime
                                             : w == "winc"      ? &go.winc
                                             : w == "binc"      ? &go.binc
                                             : w == "movestogo" ? &go.movestogo
                                             : w == "movetime"  ? &go.movetime
                                             : w == "depth"     ? &go.depth
                                             : w == "nodes"     ? &go.nodes
                                             : w == "mate"      ? &go.depth
                                                                : nullptr;
        if (field == nullptr) {
            refuse("go (unknown word)", w);
            return;
        }
        const std::optional<std::int64_t> number = uci_whole_number(words[i + 1]);
        // Depths, counts and moves to go start at 1; times may be 0 or, from a late
        // interface, below it: a clock below 0 is an empty one.
        const bool counts = w == "depth" || w == "nodes" || w == "movestogo" || w == "mate" || w == "movetime";
        if (!number || (counts && *number < 1)) {
            refuse(w == "depth" ? "go (bad depth)" : "go (bad number)", words[i + 1].empty() ? w : words[i + 1]);
            return;
        }
        *field = w == "mate" ? 2 * *number : *number;
        ++i;
    }
    uci_go(go);
}

void send_identity() {
    send_uci_format("id name Velmora %s", version_text);
    send_uci_line("id author Meriwald");
    send_option_lines();
    send_uci_line("uciok");
}

// `setoption name NAME [value VALUE]`: the name and the value may hold blanks.
void cmd_setoption(std::string_view line) {
    const UciWords words = split(line);
    if (words[1] != "name" || words.count < 3) {
        send_uci_line("info string setoption refused: setoption name NAME [value VALUE] expected");
        return;
    }
    std::size_t i = 2;
    const char* name_start = words[i].data();
    const char* name_end = name_start;
    for (; i < words.count && words[i] != "value"; ++i) name_end = words[i].data() + words[i].size();
    const std::string_view name(name_start, static_cast<std::size_t>(name_end - name_start));
    std::string_view value;
    if (i + 1 < words.count) {
        const char* start = words[i + 1].data();
        const char* end = words[words.count - 1].data() + words[words.count - 1].size();
        value = {start, static_cast<std::size_t>(end - start)};
    }
    if (set_uci_option(name, value) == OptionResult::position_changed) {
        // The variant, or the values its material is counted in, changed: the game starts
        // again from the variant's start position until the interface sends one.
        set_position_from_text(start_position_text());
        record_game_setup();
        uci_game.known = false;
    }
}

void cmd_ucinewgame() {
    new_game_pass();
    forget_clock_base();
    uci_game.known = false;
}

enum class Flow { next, quit };

Flow dispatch(std::string_view line) {
    const std::string_view word = first_uci_word(line);
    if (word.empty()) return Flow::next;
    if (word == "quit") return Flow::quit;
    if (word == "uci") {
        send_identity();
    } else if (word == "isready") {
        answer_isready();
    } else if (word == "debug") {
        if (!apply_debug(line)) refuse("debug (on or off expected)", line);
    } else if (word == "setoption") {
        cmd_setoption(line);
    } else if (word == "register") {
        // Nothing to register: the engine is free.
    } else if (word == "ucinewgame") {
        cmd_ucinewgame();
    } else if (word == "position") {
        cmd_position(split(line));
    } else if (word == "go") {
        cmd_go(split(line));
    } else if (word == "stop" || word == "ponderhit") {
        // No think is running: nothing to stop.
    } else {
        refuse("unknown command", word);
    }
    return Flow::next;
}

bool entered = false;

void enter_uci_mode() {
    if (entered) return;
    entered = true;
    open_uci_stream();
    shell.protocol_flag = 1;  // an interface drives the engine: its clock rules, no console words
    position_text.read_solution = false;
    install_uci_front_end();
    uci_game.known = false;
}

}  // namespace

int run_uci_loop() {
    enter_uci_mode();
    static UciLine line;
    for (;;) {
        const UciRead read = read_uci_line(line);
        if (read == UciRead::end_of_input) return 1;
        if (read == UciRead::too_long) {
            send_uci_line("info string line refused: too long");
            continue;
        }
        if (dispatch(line.view()) == Flow::quit) return 0;
    }
}

bool run_uci_line(const char* line) {
    enter_uci_mode();
    return dispatch(line) != Flow::quit;
}
