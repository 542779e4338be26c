#include "board/variants.hpp"

#include "board/position.hpp"

bool variant_grants_castling() {
    return rules.variant_code != 1 && rules.variant_code != 12 && rules.variant_code != 14;
}

void apply_castling_grant() {
    PlyState& state = position.ply_state(0);
    const std::int8_t right = variant_grants_castling() ? 1 : 0;
    state.castle_white_short = state.castle_white_long = right;
    state.castle_black_short = state.castle_black_long = right;
    refresh_root_keys();  // the rights are part of the keys
}

void reset_to_orthodox() {
    rules.variant_code = 0;
    rules.descriptor = rules.descriptor_reset;
    for (int slot = 0; slot <= KNIGHT; ++slot) rules.piece_value[slot] = rules.piece_value_reset[slot];
    rules.fairy_rules = 0;
    apply_castling_grant();
}
