#pragma once
// What the orthodox pieces reach from each square of the empty board, built once: the
// knight's and the king's targets in the order of their descriptors' steps, the squares
// a pawn of each colour attacks, and for each of the eight lines the number of squares up
// to the edge. The generator, the check
// tests and the exchange evaluation walk these instead of a descriptor's steps whenever
// the descriptor is one of the orthodox ones; any other descriptor is walked step by step.

#include "board/position.hpp"

#include <array>
#include <cstdint>

// The eight line steps in the order of the orthodox queen's descriptor.
inline constexpr std::array<int, 8> line_step_order = {-1, 9, 10, 11, 1, -9, -10, -11};
// Index of a line step in line_step_order, -1 for any other step.
constexpr int line_index(int step) {
    for (int i = 0; i < 8; ++i)
        if (line_step_order[static_cast<std::size_t>(i)] == step) return i;
    return -1;
}

// The on-board targets of a leaper from one square, in its descriptor's order.
struct LeapSet {
    std::int8_t count = 0;
    std::array<std::int8_t, 8> to{};
};

// The squares a pawn attacks from one square: the second repeats the first on an edge
// file, so that both can be marked without a test; 0 and 0 when neither is on the board.
// Unsigned, as squares are, so that they index the summary without a sign extension.
struct PawnTargets {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

struct AttackSets {
    std::array<LeapSet, 120> knight{};
    std::array<LeapSet, 120> king{};
    // Squares from the square to the edge along each line, by line_index.
    std::array<std::array<std::int8_t, 8>, 120> ray_length{};
    // By colour (White, then Black) and square.
    std::array<std::array<PawnTargets, 120>, 2> pawn_targets{};
    // By square difference + max_leap_difference: whether one knight leap (one king step)
    // covers it, so that a leaper is asked once whether it reaches a square.
    static constexpr int max_leap_difference = 77;  // h8 - a1
    std::array<bool, 2 * max_leap_difference + 1> knight_difference{};
    std::array<bool, 2 * max_leap_difference + 1> king_difference{};
};
extern const AttackSets attack_sets;

// The queen-line step that leads from one square to another, 0 when they share no line:
// a pinned piece's line and the line a move leaves read off at once.
struct LineSteps {
    std::array<std::array<std::int8_t, 120>, 120> step{};
    constexpr LineSteps() {
        for (int from = A1; from <= H8; ++from) {
            if (!on_board(from)) continue;
            for (const int d : {1, -1, 10, -10, 9, -9, 11, -11})
                for (int to = from + d; on_board(to); to += d) step[from][to] = static_cast<std::int8_t>(d);
        }
    }
};
inline constexpr LineSteps line_steps;

// How a descriptor is walked: by the sets of one orthodox piece, or step by step.
enum class WalkKind : std::int8_t { steps, king, knight, rook, bishop, queen };
WalkKind walk_kind_of(const MoveDescriptor& descriptor);
