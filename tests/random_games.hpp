#pragma once
// Pseudo-random games from a start of every variant, for the tests that hold a fast path
// to its plain form at every position on the way.

#include "base/limits.hpp"
#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/variants.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace random_games {

// A start of every variant: its own set-up, and for the orthodox pieces an open middle
// game with pawns on both wings as well, a pinned-pieces ending and an en-passant capture.
struct Start {
    Variant variant;
    const char* text;  // nullptr: the variant's start position
};
inline constexpr const char* open_game = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
inline constexpr Start starts[] = {
    {Variant::orthodox, nullptr},       {Variant::orthodox, open_game},
    {Variant::orthodox, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {Variant::orthodox, "4k3/1P4p1/8/2pP4/8/8/6P1/4K3 w - c6 0 1"},
    {Variant::nightrider, nullptr},     {Variant::chancellor, open_game},
    {Variant::archbishop, open_game},   {Variant::knight_wazir, open_game},
    {Variant::knight_ferz, open_game},  {Variant::knight_velmora, open_game},
    {Variant::knight_alfil, open_game}, {Variant::extinct, open_game},
    {Variant::gridchess, nullptr},      {Variant::rooksquare, nullptr},
    {Variant::knightmate, nullptr},     {Variant::shatranj, nullptr},
    {Variant::fischerandom, nullptr},   {Variant::nocastle, nullptr},
    {Variant::wildcastle, nullptr},     {Variant::pawnfreeze, nullptr},
};

// Plays three games from every start, moves drawn by a generator seeded with `seed`, and
// calls `visit` at each position on the way, its moves not yet generated; returns the
// positions visited.
inline int for_each_position(std::uint32_t seed, const std::function<void(const std::string&)>& visit) {
    std::mt19937 rng(seed);
    int visited = 0;
    for (const Start& start : starts) {
        set_up_variant(start.variant);
        const char* text = start.text != nullptr ? start.text : variant_start_text(start.variant);
        for (int game = 0; game < 3; ++game) {
            EXPECT_EQ(set_position_from_text(text), nullptr) << text;
            for (int ply = 0; ply + 2 < max_ply; ++ply) {
                const std::string where =
                    std::string(variant_name(start.variant)) + " " + std::string(position_to_text().view());
                visit(where);
                ++visited;
                const int count = generate_legal_moves();
                if (count == 0) break;
                EXPECT_TRUE(enter_move(static_cast<int>(rng() % static_cast<unsigned>(count))));
            }
        }
    }
    reset_to_orthodox();
    return visited;
}

}  // namespace random_games
