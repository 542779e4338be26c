#pragma once
// The search's seam filled for UCI: the interface's clocks fed to the engine's own time
// rules, the lines that arrive during a think (isready answered at once, stop, ponderhit,
// quit), the info lines and the one bestmove of every go.

#include <cstdint>
#include <optional>
#include <string_view>

// What a `go` asks for; a value not given is empty. Times in milliseconds.
struct UciGo {
    std::optional<std::int64_t> wtime, btime, winc, binc, movestogo, movetime, depth, nodes;
    bool infinite = false;
    bool ponder = false;
};

// The think under way, as the reports and the input verdict need it.
struct UciThink {
    bool running = false;
    bool infinite = false;        // no clock; only stop ends it
    bool pondering = false;       // a ponder that has had no hit yet
    bool stopped = false;         // stop has come
    std::int64_t node_limit = 0;  // 0: none
    std::int32_t last_info_depth = 0;
    std::int64_t last_info_nodes = -1;
};
extern UciThink uci_think;

// Fills the seam; the UCI loop does so once, before its first think.
void install_uci_front_end();

// Thinks on the game position as `go` asks, then sends `bestmove` (with the expected
// reply as `ponder` when there is one); at once `bestmove 0000` when the side to move has
// no legal move. Returns when the bestmove is sent.
void uci_go(const UciGo& go);

// A new game: its clock's base is learnt again from the clocks it is given.
void forget_clock_base();

// A move as UCI writes it: the two squares (castling as the royal piece's move, or onto
// its rook in Fischer random), a promotion's piece in lower case.
struct UciMoveText {
    char text[6]{};
};
UciMoveText uci_move_text(int from, int to, int side);

// The first word of a line.
std::string_view first_uci_word(std::string_view line);

// What the loop does with `debug on|off` and `isready`, also while a think runs.
void answer_isready();
bool apply_debug(std::string_view line);
