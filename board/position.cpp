/*
 * Holds the shared game state and rebuilds from the board the values that play keeps up to date
 * move by move. compute_keys derives both position keys from nothing but the board, the side to
 * move and the current ply's state; refresh_root_keys stores them after a set-up edit, and
 * position_is_consistent compares them with the kept ones. Both therefore rely on the key tables
 * being filled first. The material sums depend on the piece values in use, so a changed value
 * calls for recompute_material before the check can pass.
 */
#include "board/position.hpp"

#include "board/attacks.hpp"
#include "board/movegen.hpp"

#include <cstdio>

Position position;
AttackSummary attack_summary;
MoveLists move_lists;
Rules rules;
KeyTables key_tables;

namespace {

constexpr std::array<std::int32_t, 8> built_in_piece_values = {0, 0, 100, 300, 320, 500, 1200, royal_value};

constexpr std::array<char, 9> orthodox_letters = {'P', ' ', ' ', 'N', 'B', 'R', 'Q', 'K', '\0'};

// Kept outside Rules, so overwriting the rules cannot bring back a number already used. Counting
// starts at 1, which leaves the default serial 0 unissued.
std::uint32_t descriptor_serials_issued = 0;

}  // namespace

void note_new_descriptors() { rules.descriptor_serial = ++descriptor_serials_issued; }

void reset_rules_to_built_in() {
    generator.summary_current = 0;  // the check squares were built for the old pieces
    rules.variant_code = variant_codes::orthodox;
    rules.fairy_rules = 0;
    rules.extinct_rules = 0;
    rules.piece_value = built_in_piece_values;
    rules.piece_value_reset = built_in_piece_values;
    rules.descriptor = orthodox_descriptors;
    rules.descriptor_reset = orthodox_descriptors;
    note_new_descriptors();
    rules.piece_letter = orthodox_letters;
    rules.piece_letter_reset = orthodox_letters;
}

void ring_bell_for_non_piece() { std::fputs("\a", stdout); }

// Combines table entries by exclusive or, so the order of the squares does not matter. A white
// pawn on e4 is code 2 on square 55: 2 + 7 = 9 gives column 6, hence entry [55][6]. Squares start
// at 21, which leaves row 0 free for the side and en-passant keys.
KeyPair compute_keys() {
    KeyPair keys;
    for (int square = A1; square <= H8; ++square) {
        const int cell = position.board[square];
        if (cell == EMPTY || cell == OFF_BOARD) continue;
        const int column = piece_key_index(cell);
        keys.key1 ^= key_tables.key_table1[square][column];
        keys.key2 ^= key_tables.key_table2[square][column];
    }
    if (position.side_to_move == BLACK) {
        keys.key1 ^= key_tables.key_table1[0][0];
        keys.key2 ^= key_tables.key_table2[0][0];
    }
    const PlyState& state = position.ply_state(position.ply);
    // A passed-over square counts only when the capture is legal; otherwise equal positions would
    // get different keys just because a pawn had made a double step.
    if (en_passant_capture_legal(state.ep_square, position.side_to_move)) {
        keys.key1 ^= key_tables.key_table1[0][1];
        keys.key2 ^= key_tables.key_table2[0][1];
    }
    // The order must match CastleRight, which indexes the castling keys.
    const std::int8_t rights[4] = {state.castle_white_short, state.castle_black_short,
                                   state.castle_white_long, state.castle_black_long};
    for (int right = 0; right < 4; ++right) {
        if (rights[right] == 0) continue;
        keys.key1 ^= key_tables.castle_key1[right];
        keys.key2 ^= key_tables.castle_key2[right];
    }
    return keys;
}

void refresh_root_keys() {
    // Before the first set-up the board is not framed yet and holds no position.
    if (position.ply != 0 || position.board[0] != OFF_BOARD) return;
    const KeyPair keys = compute_keys();
    position.ply_state(0).key1 = keys.key1;
    position.ply_state(0).key2 = keys.key2;
    position.game_key1[position.game_key_count] = keys.key1;
    position.game_key2[position.game_key_count] = keys.key2;
}






void append_game_keys(std::uint32_t key1, std::uint32_t key2) {
    if (position.game_key_count < game_key_last) {
        ++position.game_key_count;
    } else {
        // With the count at 102, entries 1 to 102 move down to 0 to 101 and the new keys take 102;
        // the set-up position's entry is the first to go.
        for (int i = 0; i < game_key_last; ++i) {
            position.game_key1[i] = position.game_key1[i + 1];
            position.game_key2[i] = position.game_key2[i + 1];
        }
    }
    position.game_key1[position.game_key_count] = key1;
    position.game_key2[position.game_key_count] = key2;
}

void recompute_material() {
    std::int32_t white = 0, black = 0;
    for (int cell = A1; cell <= H8; ++cell) {
        const int piece = position.board[cell];
        // Border cells hold 1, which would otherwise be summed as a white piece of slot 1.
        if (!on_board(cell) || piece == EMPTY) continue;
        (piece > 0 ? white : black) += rules.piece_value[piece > 0 ? piece : -piece];
    }
    position.material_white[position.ply] = white;
    position.material_black[position.ply] = black;
}

bool position_is_consistent() {
    std::array<int, 10> counted{};
    std::int32_t white = 0, black = 0;
    int white_kings = 0, black_kings = 0;
    for (int cell = 0; cell < 120; ++cell) {
        const int piece = position.board[cell];
        if (!on_board(cell)) {
            if (piece != OFF_BOARD) return false;
            continue;
        }
        if (piece == EMPTY) continue;
        // Must precede the list lookup: a stray 1 would give list index 5, the black queens.
        if (piece == OFF_BOARD || piece == 0 || piece > KING || piece < -KING) return false;
        (piece > 0 ? white : black) += rules.piece_value[piece > 0 ? piece : -piece];
        if (piece == KING) { ++white_kings; if (position.king_square_white != cell) return false; continue; }
        if (piece == -KING) { ++black_kings; if (position.king_square_black != cell) return false; continue; }
        const PieceList& list = position.list_of(piece);
        bool listed = false;
        for (int i = 0; i < list.count; ++i) listed = listed || list.squares[i] == cell;
        if (!listed) return false;
        ++counted[list_index(piece)];
    }
    for (int i = 0; i < 10; ++i) {
        const PieceList& list = position.piece_lists[i];
        // Equal counts, with each board piece already found in its list, rule out stale and
        // duplicate entries.
        if (list.count != counted[i] || list.squares[list.count] != 0) return false;
    }
    const int ply = position.ply;
    const KeyPair keys = compute_keys();
    const PlyState& state = position.ply_state(ply);
    return white_kings == 1 && black_kings == 1 && white == position.material_white[ply] &&
           black == position.material_black[ply] && keys.key1 == state.key1 && keys.key2 == state.key2;
}
