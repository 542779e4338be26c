#pragma once
// Variant set-ups and the rules they switch.

// Back to orthodox chess: variant code 0, the orthodox descriptors, the reset values of
// the pawn and knight slots, no fairy rules, then the castling grant.
void reset_to_orthodox();

// Castling as the variant allows it: none in pawn freeze, shatranj and nocastle.
bool variant_grants_castling();

// The last step of every set-up: all four rights of the game position granted or withheld.
void apply_castling_grant();
