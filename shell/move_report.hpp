#pragma once
// The end of a think: the engine's move line, the thinking line, the statistics, and the
// move formatter the reports share.

#include <cstdint>

struct ThinkTimes {
    std::int64_t longest_cs = 0; // centiseconds
    std::int64_t total_cs = 0;
    std::int32_t count = 0;
};
extern ThinkTimes think_times;

// Prints a move of `side`: with `game_move` 1 the engine's move of the game (the "\nmove "
// prefix when the engine is to move, the game log), with 0 a move inside a report. At the
// console the piece letter and "-" or "x" decorate it while the move is not yet made.
void print_move(int from, int to, int side, int game_move);

// Called by the think driver at the end of every think.
void end_of_move_report();

// A score as the protocol's thinking lines carry it: centipawns, or 100000 + N for a mate
// in N moves and -100000 - N when mated in N.
std::int32_t protocol_score(std::int32_t view);

// The protocol's thinking line: depth, score (from the engine's side, as `protocol_score`
// gives it), centiseconds, nodes, then the main line the search holds for the root, each
// move as the move line writes it. When the line does not begin with the best move (a
// remembered mate), the best move alone stands for it.
void send_thinking_line(int depth, std::int32_t view, std::int64_t centiseconds, std::int64_t nodes);
