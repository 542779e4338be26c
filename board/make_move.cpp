#include "board/make_move.hpp"

#include "board/notation.hpp"
#include "board/position.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

struct WorkingKeys {
    std::uint32_t key1;
    std::uint32_t key2;
    void toggle(int square, int code) {
        const int column = piece_key_index(code);
        key1 ^= key_tables.key_table1[square][column];
        key2 ^= key_tables.key_table2[square][column];
    }
};

// The rook that castling moves, as (corner, square beside the royal piece); none when 0.
struct RookMove { int corner = 0, to = 0; };

RookMove castling_rook(int royal_from, int royal_to, int side) {
    const int base = side == WHITE ? 0 : 70;
    const int from = royal_from - base, to = royal_to - base;
    if (from == 25 && to == 27) return {28 + base, 26 + base};
    if (from == 25 && to == 23) return {21 + base, 24 + base};
    // From d1 only the short castling moves a rook: d1-c1 is also the royal piece's plain step.
    if (rules.variant_code == 15 && from == 24 && to == 27) return {28 + base, 26 + base};
    return {};
}

void clear_rights(PlyState& state, int from, int to) {
    if (from == H1 || to == H1 || from == E1) state.castle_white_short = 0;
    if (from == H8 || to == H8 || from == E8) state.castle_black_short = 0;
    if (from == A1 || to == A1 || from == E1) state.castle_white_long = 0;
    if (from == A8 || to == A8 || from == E8) state.castle_black_long = 0;
    if (rules.variant_code == 15) {
        if (from == 24 && to == 27) state.castle_white_short = 0;
        if (from == 24 && to == 23) state.castle_white_long = 0;
        if (from == 94 && to == 97) state.castle_black_short = 0;
        if (from == 94 && to == 93) state.castle_black_long = 0;
    }
}

void toggle_lost_rights(WorkingKeys& keys, const PlyState& before, const PlyState& after) {
    const std::int8_t old_rights[4] = {before.castle_white_short, before.castle_black_short,
                                       before.castle_white_long, before.castle_black_long};
    const std::int8_t new_rights[4] = {after.castle_white_short, after.castle_black_short,
                                       after.castle_white_long, after.castle_black_long};
    for (int right = 0; right < 4; ++right) {
        if ((old_rights[right] != 0) == (new_rights[right] != 0)) continue;
        keys.key1 ^= key_tables.castle_key1[right];
        keys.key2 ^= key_tables.castle_key2[right];
    }
}

}  // namespace

void make_move(int parent) {
    Position& p = position;
    MoveLists& lists = move_lists;
    const int child = parent + 1;
    const int index = lists.move_index[parent];
    const int from = lists.move_from[parent][index];
    const int to = lists.move_to[parent][index];
    const int c = p.side_to_move;
    std::int32_t& own_material = c == WHITE ? p.material_white[child] : p.material_black[child];
    std::int32_t& enemy_material = c == WHITE ? p.material_black[child] : p.material_white[child];

    const PlyState& before = p.ply_state(parent);
    PlyState& state = p.ply_state(child);
    state = before;
    WorkingKeys keys{before.key1 ^ key_tables.key_table1[0][0], before.key2 ^ key_tables.key_table2[0][0]};
    p.material_white[child] = p.material_white[parent];
    p.material_black[child] = p.material_black[parent];
    state.ep_square = 0;

    const int piece = p.board[from];
    lists.moved_piece[parent] = static_cast<std::int8_t>(piece);
    keys.toggle(from, piece);
    MoveKind kind = MoveKind::plain;
    int real_to = to;
    int placed = piece;
    if (piece == PAWN * c) {
        state.halfmove_clock = 0;
        if (is_promotion_code(to)) {
            kind = MoveKind::promotion;
            real_to = from + promotion_direction(to) * c;
            const int slot = promotion_slot(to);
            placed = slot * c;
            own_material += rules.piece_value[slot] - rules.piece_value[PAWN];
        } else if (std::abs(to - from) == 20) {
            kind = MoveKind::double_step;
            state.ep_square = static_cast<std::int8_t>((from + to) / 2);
        } else if (std::abs(to - from) != 10 && p.board[to] == EMPTY) {
            kind = MoveKind::en_passant;
            const int victim = to - 10 * c;
            lists.captured_list_index[parent] = static_cast<std::int8_t>(remove_from_list(-PAWN * c, victim));
            keys.toggle(victim, -PAWN * c);
            p.board[victim] = EMPTY;
            enemy_material -= rules.piece_value[PAWN];
        }
    } else {
        state.halfmove_clock = p.board[to] == EMPTY ? static_cast<std::int16_t>(state.halfmove_clock + 1) : 0;
    }
    if ((state.ep_square != 0) != (before.ep_square != 0)) {
        keys.key1 ^= key_tables.key_table1[0][1];
        keys.key2 ^= key_tables.key_table2[0][1];
    }

    const int captured = p.board[real_to];
    lists.captured_piece[parent] = static_cast<std::int8_t>(captured);
    clear_rights(state, from, real_to);
    toggle_lost_rights(keys, before, state);
    if (captured != EMPTY) {
        keys.toggle(real_to, captured);
        lists.captured_list_index[parent] = static_cast<std::int8_t>(remove_from_list(captured, real_to));
        enemy_material -= rules.piece_value[std::abs(captured)];
    }

    p.board[real_to] = static_cast<std::int8_t>(placed);
    if (kind == MoveKind::promotion) {
        lists.pawn_list_index[parent] = static_cast<std::int8_t>(remove_from_list(piece, from));
        add_to_list(placed, real_to);
    } else {
        replace_in_list(piece, from, real_to);
    }
    keys.toggle(real_to, placed);
    p.board[from] = EMPTY;

    if (piece == KING * c) {
        const RookMove rook = castling_rook(from, real_to, c);
        if (rook.corner != 0) {
            kind = rook.to > rook.corner ? MoveKind::castle_long : MoveKind::castle_short;
            p.board[rook.corner] = EMPTY;
            p.board[rook.to] = static_cast<std::int8_t>(ROOK * c);
            keys.toggle(rook.corner, ROOK * c);
            keys.toggle(rook.to, ROOK * c);
            replace_in_list(ROOK * c, rook.corner, rook.to);
        }
    }
    lists.move_kind[parent] = kind;
    state.key1 = keys.key1;
    state.key2 = keys.key2;
}

void unmake_move(int parent) {
    Position& p = position;
    MoveLists& lists = move_lists;
    const int index = lists.move_index[parent];
    const int from = lists.move_from[parent][index];
    const int to = lists.move_to[parent][index];
    const int c = p.side_to_move;
    const int piece = lists.moved_piece[parent];
    const MoveKind kind = lists.move_kind[parent];

    p.board[from] = static_cast<std::int8_t>(piece);
    int real_to = to;
    if (kind == MoveKind::promotion) {
        real_to = from + promotion_direction(to) * c;
        drop_last_from_list(p.board[real_to]);
        restore_to_list(piece, from, lists.pawn_list_index[parent]);
    } else {
        replace_in_list(piece, real_to, from);
    }
    const int captured = lists.captured_piece[parent];
    p.board[real_to] = static_cast<std::int8_t>(captured);
    if (captured != EMPTY) restore_to_list(captured, real_to, lists.captured_list_index[parent]);

    if (kind == MoveKind::castle_short || kind == MoveKind::castle_long) {
        const RookMove rook = castling_rook(from, real_to, c);
        p.board[rook.to] = EMPTY;
        p.board[rook.corner] = static_cast<std::int8_t>(ROOK * c);
        replace_in_list(ROOK * c, rook.to, rook.corner);
    } else if (kind == MoveKind::en_passant) {
        const int victim = real_to - 10 * c;
        p.board[victim] = static_cast<std::int8_t>(-PAWN * c);
        restore_to_list(-PAWN * c, victim, lists.captured_list_index[parent]);
    }
}
