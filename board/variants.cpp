/*
 * Switches the shared rules between orthodox chess and its variants by rewriting move descriptors,
 * piece values, letters and rule flags in place. A set-up first restores everything from the reset
 * copies, then applies the changes of one variant, and last grants or withholds castling at ply 0.
 * The order matters: the changes build on orthodox tables, and the castling grant reads the
 * variant code, which must be final by then. The small lookups translate between a variant, its
 * name, its code and its starting position.
 */
#include "board/variants.hpp"

#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <array>
#include <initializer_list>

namespace {

// Written only by reset_to_orthodox and set_up_variant, in step with rules.variant_code.
Variant active_variant = Variant::orthodox;

struct VariantEntry {
    Variant variant;
    std::string_view name;
    std::uint8_t code;
};

// Rows must stand in the order of the Variant enumerators, because entry_of uses the enumerator's
// value as the row number: shatranj is enumerator 12 and row 12. A variant added in the middle of
// the enum needs its row at the same place.
constexpr std::array<VariantEntry, 17> variant_table = {{
    {Variant::orthodox, "orthodox", variant_codes::orthodox},
    {Variant::nightrider, "nightrider", variant_codes::nightrider},
    {Variant::chancellor, "chancellor", variant_codes::chancellor},
    {Variant::archbishop, "archbishop", variant_codes::archbishop},
    {Variant::knight_wazir, "knightwazir", variant_codes::knight_wazir},
    {Variant::knight_ferz, "knightferz", variant_codes::knight_ferz},
    {Variant::knight_velmora, "knightvelmora", variant_codes::knight_velmora},
    {Variant::knight_alfil, "knightalfil", variant_codes::knight_alfil},
    {Variant::extinct, "extinct", variant_codes::extinct},
    {Variant::gridchess, "gridchess", variant_codes::gridchess},
    {Variant::rooksquare, "rooksquare", variant_codes::rooksquare},
    {Variant::knightmate, "knightmate", variant_codes::knightmate},
    {Variant::shatranj, "shatranj", variant_codes::shatranj},
    {Variant::fischerandom, "fischerandom", variant_codes::fischerandom},
    {Variant::nocastle, "nocastle", variant_codes::nocastle},
    {Variant::wildcastle, "wildcastle", variant_codes::wildcastle},
    {Variant::pawnfreeze, "pawnfreeze", variant_codes::pawnfreeze},
}};

const VariantEntry& entry_of(Variant variant) { return variant_table[static_cast<std::size_t>(variant)]; }

void set_descriptor(DescriptorSlot slot, std::initializer_list<int> bytes) {
    // The descriptor starts zeroed and is replaced whole, so no steps of the old piece survive.
    // The list must leave one byte free for the end mark.
    MoveDescriptor d{};
    std::size_t i = 0;
    for (const int b : bytes) d.bytes[i++] = static_cast<std::int8_t>(b);
    d.bytes[i] = end_of_moves;
    rules.descriptor[slot] = d;
    note_new_descriptors();
}

// The knight keeps its eight leaps and gains four more steps.
void extend_knight(std::initializer_list<int> steps) {
    MoveDescriptor& knight = rules.descriptor[knight_descriptor];
    // Byte 0 is not a step, so the search for the end mark starts at 1. With eight leaps in bytes
    // 1 to 8 the mark is at 9; the new steps overwrite it, fill 9 to 12, and the mark moves to 13.
    // Steps are added to whatever is there, so the knight must have been reset first.
    std::size_t end = 1;
    while (knight.bytes[end] != end_of_moves) ++end;
    for (const int step : steps) knight.bytes[end++] = static_cast<std::int8_t>(step);
    knight.bytes[end] = end_of_moves;
    note_new_descriptors();
}

// The king's value is not among these and keeps what the reset gave it.
void set_values(int pawn, int knight, int bishop, int rook, int queen) {
    rules.piece_value[PAWN] = pawn;
    rules.piece_value[KNIGHT] = knight;
    rules.piece_value[BISHOP] = bishop;
    rules.piece_value[ROOK] = rook;
    rules.piece_value[QUEEN] = queen;
}

}  // namespace

Variant current_variant() { return active_variant; }

std::string_view variant_name(Variant variant) { return entry_of(variant).name; }

const char* variant_start_text(Variant variant) {
    switch (variant) {
        case Variant::nightrider: return nightrider_start_text;
        case Variant::knightmate: return knightmate_start_text;
        case Variant::shatranj: return shatranj_start_text;
        // Variants not named above, fischerandom included, get the orthodox position.
        default: return orthodox_start_text;
    }
}

// Compares with the table's codes, so a knight_wazir game set up under another wazir_code is not
// found as knight_wazir.
std::optional<Variant> variant_of_code(int code) {
    for (const VariantEntry& entry : variant_table)
        if (entry.code == code) return entry.variant;
    return std::nullopt;
}

bool variant_grants_castling() {
    // Reads the code in force rather than active_variant, so a knight_wazir game played under the
    // pawnfreeze code has no castling either.
    const int code = rules.variant_code;
    return code != variant_codes::pawnfreeze && code != variant_codes::shatranj && code != variant_codes::nocastle;
}

void apply_castling_grant() {
    // All four rights are set alike, without looking at where kings and rooks stand.
    PlyState& state = position.ply_state(0);
    const std::int8_t right = variant_grants_castling() ? 1 : 0;
    state.castle_white_short = state.castle_white_long = right;
    state.castle_black_short = state.castle_black_long = right;
    refresh_root_keys();  // the rights are part of the keys
}

void reset_to_orthodox() {
    generator.summary_current = 0;  // the check squares were built for the old pieces
    active_variant = Variant::orthodox;
    rules.variant_code = variant_codes::orthodox;
    rules.fairy_rules = 0;
    rules.extinct_rules = 0;
    // Descriptors, values and letters are each copied back whole, so nothing a previous variant
    // changed can leak into the next set-up.
    rules.descriptor = rules.descriptor_reset;
    note_new_descriptors();
    rules.piece_value = rules.piece_value_reset;
    rules.piece_letter = rules.piece_letter_reset;
    apply_castling_grant();
}

void set_up_variant(Variant variant, int wazir_code) {
    reset_to_orthodox();
    active_variant = variant;
    // Set before the switch, because the knight_wazir case replaces it.
    rules.variant_code = entry_of(variant).code;
    rules.fairy_rules = 1;
    // Taken from the reset copies, not the live table, so knightmate can exchange the two
    // descriptors without a temporary: writing the royal one first does not disturb what the
    // knight slot receives.
    const MoveDescriptor& orthodox_knight = rules.descriptor_reset[knight_descriptor];
    const MoveDescriptor& orthodox_royal = rules.descriptor_reset[royal_descriptor];
    switch (variant) {
        case Variant::orthodox:
        case Variant::fischerandom:
        case Variant::nocastle:
        case Variant::wildcastle:
            // These play with orthodox pieces and values; nocastle differs through its code, which
            // the castling grant reads.
            rules.fairy_rules = 0;
            break;
        case Variant::pawnfreeze:
        case Variant::gridchess:
        // No table is rewritten for these three: the code and fairy_rules alone set them apart.
        case Variant::rooksquare:
            break;
        case Variant::extinct:
            rules.extinct_rules = 1;
            break;
        case Variant::knightmate:
            // The royal piece leaps like a knight; the knight slot is the man, who steps like a king.
            rules.descriptor[royal_descriptor] = orthodox_knight;
            rules.descriptor[knight_descriptor] = orthodox_royal;
            set_values(74, 222, 296, 444, 851);
            rules.piece_letter[KNIGHT] = 'M';
            rules.piece_letter[KING] = 'U';
            break;
        case Variant::chancellor:
            rules.descriptor[queen_descriptor] = rules.descriptor_reset[rook_descriptor];
            rules.piece_value[QUEEN] = 900;
            break;
        case Variant::archbishop:
            rules.descriptor[queen_descriptor] = rules.descriptor_reset[bishop_descriptor];
            rules.piece_value[QUEEN] = 800;
            break;
        case Variant::nightrider:
            rules.descriptor[knight_descriptor].bytes[0] = 7;  // slides along its leaps
            rules.piece_value[KNIGHT] = 560;
            rules.piece_letter[KNIGHT] = 'H';
            break;
        case Variant::knight_wazir:
            // Replaces the table's code with the caller's, narrowed to 8 bits, so it must fit
            // 0..255.
            rules.variant_code = static_cast<std::uint8_t>(wazir_code);
            extend_knight({-1, 10, 1, -10});
            rules.piece_value[KNIGHT] = 500;
            break;
        case Variant::knight_ferz:
            extend_knight({-9, 11, 9, -11});
            rules.piece_value[KNIGHT] = 500;
            break;
        case Variant::knight_velmora:
            extend_knight({-2, 20, 2, -20});
            rules.piece_value[KNIGHT] = 500;
            break;
        case Variant::knight_alfil:
            extend_knight({-18, 22, 18, -22});
            rules.piece_value[KNIGHT] = 500;
            break;
        case Variant::shatranj:
            // The alfil's steps are the ferz's doubled: -18 is twice -9 and 22 twice 11. The
            // values follow the weaker pieces, leaving the queen slot at 296, below the knight's
            // 555.
            set_descriptor(bishop_descriptor, {1, -18, 22, 18, -22});  // alfil
            set_descriptor(queen_descriptor, {1, -9, 11, 9, -11});     // ferz
            set_values(111, 555, 90, 925, 296);
            break;
    }
    note_new_descriptors();  // the cases above that write them directly
    apply_castling_grant();
}
