#include "board/make_move.hpp"

#include "board/attacks.hpp"

#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#ifdef VELMORA_SELF_CHECK
#include <cstdio>
#endif

namespace {

#ifdef VELMORA_SELF_CHECK
// The debug builds' self-check: once a make or an unmake is done, on whichever path it
// left by, the keys, material, lists and king squares must equal a fresh computation over
// the board. The first move that breaks them is named, with the position it left, and the
// program stops there.
enum class Step { make, unmake };
class PositionCheck {
public:
    PositionCheck(Step step, int parent) : step_(step), parent_(parent), mover_(position.side_to_move) {}
    PositionCheck(const PositionCheck&) = delete;
    PositionCheck& operator=(const PositionCheck&) = delete;
    ~PositionCheck() {
        // The callers raise the ply and pass the turn around the move, so the check looks
        // at the ply the move made or returned to, with the side to move there.
        Position& p = position;
        const std::int8_t ply = p.ply;
        const std::int8_t side = p.side_to_move;
        const bool made = step_ == Step::make;
        p.ply = static_cast<std::int8_t>(made ? parent_ + 1 : parent_);
        p.side_to_move = static_cast<std::int8_t>(made ? -mover_ : mover_);
        if (!position_is_consistent()) {
            const int index = move_lists.move_index[parent_];
            const MoveText move =
                move_text(move_lists.move_from[parent_][index], move_lists.move_to[parent_][index], mover_);
            std::fprintf(stderr, "self-check: the %s of %s at ply %d left an inconsistent position: %s\n",
                         made ? "make" : "unmake", move.text.data(), parent_, position_to_text().text.data());
            std::abort();
        }
        p.ply = ply;
        p.side_to_move = side;
    }

private:
    Step step_;
    int parent_;
    int mover_;
};
#endif

struct WorkingKeys {
    std::uint32_t key1;
    std::uint32_t key2;
    void toggle(int square, int code) {
        const int column = piece_key_index(code);
        key1 ^= key_tables.key_table1[square][column];
        key2 ^= key_tables.key_table2[square][column];
    }
    void apply(KeyPair change) {
        key1 ^= change.key1;
        key2 ^= change.key2;
    }
    // The one entry that stands for "a capture en passant is possible here".
    void toggle_en_passant() {
        key1 ^= key_tables.key_table1[0][1];
        key2 ^= key_tables.key_table2[0][1];
    }
};

// A right is lost when the royal piece leaves its home, or when anything leaves or
// reaches the right's rook square: by square, the rights (bits by CastleRight) a move
// from there and a move to there lose, made again whenever the castling homes differ
// from those they were made from.
struct LostRights {
    bool made = false;
    CastlingHomes homes{};
    std::array<std::uint8_t, 120> by_from{};
    std::array<std::uint8_t, 120> by_to{};
};
LostRights lost_rights;

const LostRights& current_lost_rights() {
    LostRights& lost = lost_rights;
    const CastlingHomes& homes = position.castling_homes;
    if (!lost.made || !(lost.homes == homes)) [[unlikely]] {
        lost = LostRights{};
        lost.made = true;
        lost.homes = homes;
        for (int right = 0; right < 4; ++right) {
            const auto bit = static_cast<std::uint8_t>(1 << right);
            const int king = homes.king_home[white_right(right) ? 0 : 1];
            const int rook = homes.rook_home[static_cast<std::size_t>(right)];
            if (on_board(king)) lost.by_from[static_cast<std::size_t>(king)] |= bit;
            if (on_board(rook)) {
                lost.by_from[static_cast<std::size_t>(rook)] |= bit;
                lost.by_to[static_cast<std::size_t>(rook)] |= bit;
            }
        }
    }
    return lost;
}

// What every move does to the record besides its pieces: the castling rights it loses
// leave the keys, returned as the change to them, so that the caller's keys stay in
// registers. (The en-passant entry is settled once the move stands on the board.)
KeyPair settle_record(PlyState& state, int from, int to) {
    KeyPair change;
    // Most positions of a search have no right left to lose.
    if ((state.castle_white_short | state.castle_black_short | state.castle_white_long | state.castle_black_long) == 0)
        return change;
    const LostRights& lost = current_lost_rights();
    const unsigned mask = lost.by_from[static_cast<std::size_t>(from)] | lost.by_to[static_cast<std::size_t>(to)];
    if (mask == 0) return change;
    std::int8_t* rights[4] = {&state.castle_white_short, &state.castle_black_short, &state.castle_white_long,
                              &state.castle_black_long};
    for (int right = 0; right < 4; ++right) {
        if ((mask & (1u << right)) == 0 || *rights[right] == 0) continue;
        *rights[right] = 0;
        change.key1 ^= key_tables.castle_key1[static_cast<std::size_t>(right)];
        change.key2 ^= key_tables.castle_key2[static_cast<std::size_t>(right)];
    }
    return change;
}

// The rest of a castling's make, once its royal piece is off its square in the keys.
// Out of line: a rare move, kept off the path every other move runs through.
[[gnu::noinline]] void make_castling(int parent, int right, WorkingKeys keys, bool ep_in_keys_before) {
    Position& p = position;
    MoveLists& lists = move_lists;
    const int c = p.side_to_move;
    const int from = lists.move_from[parent][lists.move_index[parent]];
    PlyState& state = p.ply_state(parent + 1);
    // Both pieces leave before either lands: in Fischer random a destination may be
    // the other piece's start.
    const CastlingPath path = castling_path(right);
    state.halfmove_clock = static_cast<std::int16_t>(state.halfmove_clock + 1);
    lists.captured_piece[parent] = EMPTY;
    keys.apply(settle_record(state, from, path.rook_from));
    p.board[path.king_from] = EMPTY;
    p.board[path.rook_from] = EMPTY;
    keys.toggle(path.rook_from, ROOK * c);
    p.board[path.king_to] = static_cast<std::int8_t>(KING * c);
    p.board[path.rook_to] = static_cast<std::int8_t>(ROOK * c);
    keys.toggle(path.king_to, KING * c);
    keys.toggle(path.rook_to, ROOK * c);
    replace_in_list(KING * c, path.king_from, path.king_to);
    replace_in_list(ROOK * c, path.rook_from, path.rook_to);
    lists.move_kind[parent] = short_right(right) ? MoveKind::castle_short : MoveKind::castle_long;
    if (ep_in_keys_before) keys.toggle_en_passant();
    state.key1 = keys.key1;
    state.key2 = keys.key2;
}

// Takes back a castling; out of line as its make.
[[gnu::noinline]] void unmake_castling(MoveKind kind, int c) {
    Position& p = position;
    const int right = castle_right(c, kind == MoveKind::castle_short);
    const CastlingPath path = castling_path(right);
    p.board[path.king_to] = EMPTY;
    p.board[path.rook_to] = EMPTY;
    p.board[path.king_from] = static_cast<std::int8_t>(KING * c);
    p.board[path.rook_from] = static_cast<std::int8_t>(ROOK * c);
    replace_in_list(KING * c, path.king_to, path.king_from);
    replace_in_list(ROOK * c, path.rook_to, path.rook_from);
}

}  // namespace

[[gnu::hot]] void make_move(int parent) {
#ifdef VELMORA_SELF_CHECK
    const PositionCheck check(Step::make, parent);
#endif
    Position& p = position;
    MoveLists& lists = move_lists;
    generator.summary_current = 0;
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
    // The en-passant entry is in a position's keys only while the capture is legal there.
    const bool ep_in_keys_before = before.ep_square != 0 && en_passant_capture_legal(before.ep_square, c);
    WorkingKeys keys{before.key1 ^ key_tables.key_table1[0][0], before.key2 ^ key_tables.key_table2[0][0]};
    p.material_white[child] = p.material_white[parent];
    p.material_black[child] = p.material_black[parent];
    state.ep_square = 0;

    const int piece = p.board[from];
    lists.moved_piece[parent] = static_cast<std::int8_t>(piece);
    keys.toggle(from, piece);
    const int right = piece == KING * c ? castling_right_of(from, to, c) : -1;
    if (right >= 0) [[unlikely]] {
        make_castling(parent, right, keys, ep_in_keys_before);
        return;
    }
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

    const int captured = p.board[real_to];
    lists.captured_piece[parent] = static_cast<std::int8_t>(captured);
    keys.apply(settle_record(state, from, real_to));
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

    lists.move_kind[parent] = kind;
    if (ep_in_keys_before != (state.ep_square != 0 && en_passant_capture_legal(state.ep_square, -c)))
        keys.toggle_en_passant();
    state.key1 = keys.key1;
    state.key2 = keys.key2;
}

[[gnu::hot]] void unmake_move(int parent) {
#ifdef VELMORA_SELF_CHECK
    const PositionCheck check(Step::unmake, parent);
#endif
    Position& p = position;
    MoveLists& lists = move_lists;
    generator.summary_current = 0;
    const int index = lists.move_index[parent];
    const int from = lists.move_from[parent][index];
    const int to = lists.move_to[parent][index];
    const int c = p.side_to_move;
    const int piece = lists.moved_piece[parent];
    const MoveKind kind = lists.move_kind[parent];

    if (kind == MoveKind::castle_short || kind == MoveKind::castle_long) [[unlikely]] {
        unmake_castling(kind, c);
        return;
    }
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

    if (kind == MoveKind::en_passant) {
        const int victim = real_to - 10 * c;
        p.board[victim] = static_cast<std::int8_t>(-PAWN * c);
        restore_to_list(-PAWN * c, victim, lists.captured_list_index[parent]);
    }
}

void make_null_move(int parent) {
    Position& p = position;
    generator.summary_current = 0;
    const int child = parent + 1;
    const int c = p.side_to_move;
    const PlyState& before = p.ply_state(parent);
    PlyState& state = p.ply_state(child);
    state = before;
    WorkingKeys keys{before.key1 ^ key_tables.key_table1[0][0], before.key2 ^ key_tables.key_table2[0][0]};
    if (before.ep_square != 0 && en_passant_capture_legal(before.ep_square, c)) keys.toggle_en_passant();
    state.ep_square = 0;
    state.halfmove_clock = 0;
    state.key1 = keys.key1;
    state.key2 = keys.key2;
    p.material_white[child] = p.material_white[parent];
    p.material_black[child] = p.material_black[parent];
    move_lists.moved_piece[parent] = 0;
    move_lists.captured_piece[parent] = EMPTY;
    move_lists.move_kind[parent] = MoveKind::plain;
}

void unmake_null_move([[maybe_unused]] int parent) { generator.summary_current = 0; }
