#pragma once
// The variants: each is orthodox chess with some descriptors, values and letters
// rewritten and a few rules switched on by its code.

#include "board/position.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

enum class Variant : std::uint8_t {
    orthodox, nightrider, chancellor, archbishop, knight_wazir, knight_ferz, knight_velmora,
    knight_alfil, extinct, gridchess, rooksquare, knightmate, shatranj, fischerandom, nocastle,
    wildcastle, pawnfreeze,
};

// The variant of the game being played.
Variant current_variant();

// The name a variant is announced with ("playing NAME").
std::string_view variant_name(Variant variant);
// The position a game of the variant starts from.
const char* variant_start_text(Variant variant);

// Back to orthodox chess, completely: code 0, no fairy rules, the orthodox descriptors,
// every piece value from its reset copy and the orthodox letters; then the castling grant.
void reset_to_orthodox();

// Orthodox chess first, then the variant's changes, then the castling grant. The knight
// as wazir plays under the code `wazir_code` (the value of its switch; pawnfreeze adds
// the pawn-freeze rules).
void set_up_variant(Variant variant, int wazir_code = variant_codes::knight_wazir);

// The variant whose code (a variant_codes value) is given, for the perft tool.
std::optional<Variant> variant_of_code(int code);

// Castling as the variant allows it: none in pawn freeze, shatranj and nocastle.
bool variant_grants_castling();

// The last step of every set-up: all four rights of the game position granted or withheld.
void apply_castling_grant();
