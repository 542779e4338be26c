#pragma once
// The pawn table: what only the pawns decide of the pawn pass (the structure terms of
// each side and the marks the rooks read), kept by pawn placement and phase, so that a
// position whose pawns stand as in an earlier one scores only the terms its pieces and
// kings decide.

#include <array>
#include <cstdint>

// The square numbering of the sets, a1 = 0 .. h8 = 63; -1 on the border.
constexpr std::array<std::int8_t, 120> make_square_index() {
    std::array<std::int8_t, 120> index{};
    index.fill(-1);
    for (int i = 0; i < 64; ++i) index[static_cast<std::size_t>(21 + 10 * (i / 8) + i % 8)] = static_cast<std::int8_t>(i);
    return index;
}
inline constexpr std::array<std::int8_t, 120> square_index = make_square_index();

// What the structure terms read: the pawns and the phase. The summary's pawn slots are
// not part of it: a placement is kept only when they are exactly the squares these pawns
// guard, which a short or stale summary (a double check's, a pass that stopped early) or
// a pawn of other manners would break; pawns on the first or last rank read cells off
// the board and are never kept either.
struct PawnTableKey {
    std::uint64_t white_pawns = 0;
    std::uint64_t black_pawns = 0;
    std::int8_t phase = 0;
    bool usable = false;
};

// The key of the current position, from the board's pawns (those of the pawn lists), the
// phase and the summaries.
PawnTableKey pawn_table_key();

struct alignas(32) PawnTableEntry {
    std::uint64_t white_pawns = 0;
    std::uint64_t black_pawns = 0;
    // Two bits of each pawn's mark, by its square: N 00, I 01, R 10, F 11.
    std::uint64_t mark_high = 0;
    std::uint64_t mark_low = 0;
    std::array<std::int32_t, 2> structure{};  // White's and Black's, each for its own side
    std::int8_t phase = -1;                   // -1: never written

    bool holds(const PawnTableKey& key) const {
        return phase == key.phase && white_pawns == key.white_pawns && black_pawns == key.black_pawns;
    }
    void start(const PawnTableKey& key) {
        white_pawns = key.white_pawns;
        black_pawns = key.black_pawns;
        phase = key.phase;
        mark_high = mark_low = 0;
        structure = {};
    }
    void add_mark(int square, char mark) {
        const std::uint64_t bit = std::uint64_t{1} << square_index[static_cast<std::size_t>(square)];
        if (mark == 'R' || mark == 'F') mark_high |= bit;
        if (mark == 'I' || mark == 'F') mark_low |= bit;
    }
    char mark_of(int square) const {
        const int at = square_index[static_cast<std::size_t>(square)];
        return "NIRF"[((mark_high >> at) & 1) * 2 + ((mark_low >> at) & 1)];
    }
};

struct PawnTable {
    static constexpr int size = 4096;
    std::array<PawnTableEntry, size> entries{};
    std::int8_t plain = 0;  // 1: every pass scores afresh and the table is left alone

    PawnTableEntry& entry_for(const PawnTableKey& key) {
        const std::uint64_t mixed = (key.white_pawns * 0x9E3779B97F4A7C15ULL) ^
                                    (key.black_pawns * 0xC2B2AE3D27D4EB4FULL) ^ static_cast<std::uint64_t>(key.phase);
        return entries[static_cast<std::size_t>((mixed ^ (mixed >> 29)) % size)];
    }
};
extern PawnTable pawn_table;
