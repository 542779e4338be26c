#include "board/legal_moves.hpp"

#include "board/attack_sets.hpp"
#include "board/attacks.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <array>

void opponent_attack_pass() {
    const std::int8_t mover = position.side_to_move;
    position.side_to_move = static_cast<std::int8_t>(-mover);
    clear_check_record();
    generator.generation_mode = ATTACK_PASS;
    generate_moves();
    position.side_to_move = mover;
}

namespace {

// The own pieces that shield the royal piece from an enemy slider along a line, found once
// per generated list: generate_node_moves starts a new list, and the pins are looked for
// at the first legality test that needs them.
struct Pins {
    std::uint32_t list_serial = 0;  // the list they were found for
    std::uint32_t found_for = ~0u;
    int count = 0;
    std::array<std::int8_t, 8> square{};
    std::array<std::int8_t, 8> step{};  // from the royal piece towards the pinned piece
};
Pins pins;

}  // namespace

void generate_node_moves() {
    ++pins.list_serial;
    opponent_attack_pass();
    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generate_moves();
    clear_evasions();
}

namespace {

bool slides_along(int piece, int step) {
    const int slot = piece < 0 ? -piece : piece;
    if (slot < KNIGHT || slot > QUEEN) return false;
    const MoveDescriptor& d = rules.descriptor[KING - slot];
    if (d.bytes[0] != 7) return false;
    for (int i = 1; d.bytes[i] != end_of_moves; ++i)
        if (d.bytes[i] == step) return true;
    return false;
}

void find_pins(int royal, int mover) {
    const std::int8_t* board = position.board.data();
    pins.count = 0;
    pins.found_for = pins.list_serial;
    if (!on_board(royal)) return;
    // A pinner stands on one of the royal piece's lines: with no enemy piece that might
    // slide on any of them, the lines need no walk.
    bool pinner_in_line = false;
    for (const int slot : {QUEEN, ROOK, BISHOP, KNIGHT}) {
        const PieceList& list = position.list_of(-slot * mover);
        for (int i = 0; i < list.count; ++i)
            pinner_in_line |= line_steps.step[royal][list.squares[static_cast<std::size_t>(i)]] != 0;
    }
    if (!pinner_in_line) return;
    for (const int step : {1, -1, 10, -10, 9, -9, 11, -11}) {
        int square = royal + step;
        while (board[square] == EMPTY) square += step;
        if (board[square] * mover <= 1) continue;  // no own piece first on the line
        int behind = square + step;
        while (board[behind] == EMPTY) behind += step;
        if (board[behind] * mover < -1 && slides_along(board[behind], -step)) {
            pins.square[static_cast<std::size_t>(pins.count)] = static_cast<std::int8_t>(square);
            pins.step[static_cast<std::size_t>(pins.count)] = static_cast<std::int8_t>(step);
            ++pins.count;
        }
    }
}

// Decides a generated move without making it when the position is orthodox enough for
// the summaries to tell: the royal piece's moves were already kept off attacked squares,
// and another piece can only expose its royal piece along the one line it leaves, which
// it does only when it is pinned there and leaves the line.
// Returns 0 illegal, 1 legal, -1 undecided.
int legal_without_making(int from, int to) {
    if (rules.fairy_rules != 0) return -1;
    const Position& p = position;
    const int mover = p.side_to_move;
    const int piece = p.board[from];
    // Fischer random castling (the royal piece onto its own rook) can uncover the royal
    // piece's new square as the rook leaves; every other royal move is settled.
    if (piece == KING * mover) return fischer_castling() && p.board[to] == ROOK * mover ? -1 : 1;
    if (piece == PAWN * mover && !is_promotion_code(to) && to == p.ply_state(p.ply).ep_square) return -1;
    const int royal = mover == WHITE ? p.king_square_white : p.king_square_black;
    if (pins.found_for != pins.list_serial) find_pins(royal, mover);
    for (int k = 0; k < pins.count; ++k) {
        if (pins.square[static_cast<std::size_t>(k)] != from) continue;
        const int target = destination(from, to, mover);
        return line_steps.step[royal][target] == pins.step[static_cast<std::size_t>(k)] ? 1 : 0;
    }
    return 1;
}

}  // namespace

bool move_is_legal(int index) {
    const int ply = position.ply;
    const int quick = legal_without_making(move_lists.move_from[ply][index], move_lists.move_to[ply][index]);
    if (quick >= 0) return quick == 1;
    if (!enter_move(index)) return false;
    leave_move();
    return true;
}

bool enter_move(int index) {
    Position& p = position;
    const int parent = p.ply;
    const int mover = p.side_to_move;
    move_lists.move_index[parent] = static_cast<std::int16_t>(index);
    ++p.ply;
    make_move(parent);
    const int royal = mover == WHITE ? p.king_square_white : p.king_square_black;
    if (square_attacked_by(royal, -mover)) {
        --p.ply;
        unmake_move(parent);
        return false;
    }
    p.side_to_move = static_cast<std::int8_t>(-mover);
    return true;
}

namespace {

// enter_move for a move already known to be legal.
void enter_legal_move(int index) {
    Position& p = position;
    const int parent = p.ply;
    move_lists.move_index[parent] = static_cast<std::int16_t>(index);
    ++p.ply;
    make_move(parent);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
}

}  // namespace

void leave_move() {
    Position& p = position;
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    --p.ply;
    unmake_move(p.ply);
}

namespace {

// How many of the current list's moves are legal: move_is_legal for each, with what it
// reads of the position taken once for the whole list.
int count_legal_moves() {
    const Position& p = position;
    const int ply = p.ply;
    const int count = move_lists.move_count[ply];
    if (rules.fairy_rules != 0) {
        int legal = 0;
        for (int i = 0; i < count; ++i) legal += move_is_legal(i);
        return legal;
    }
    const int mover = p.side_to_move;
    const int royal = mover == WHITE ? p.king_square_white : p.king_square_black;
    const int ep_square = p.ply_state(ply).ep_square;
    const bool fischer = fischer_castling();
    if (pins.found_for != pins.list_serial) find_pins(royal, mover);
    // Nothing pinned, no en-passant capture and no castling onto a rook: every move stands.
    if (pins.count == 0 && ep_square == 0 && !fischer) return count;
    const auto& from_list = move_lists.move_from[ply];
    const auto& to_list = move_lists.move_to[ply];
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        const int from = from_list[static_cast<std::size_t>(i)];
        const int to = to_list[static_cast<std::size_t>(i)];
        const int piece = p.board[from];
        const bool undecided = piece == KING * mover ? fischer && p.board[to] == ROOK * mover
                                                     : piece == PAWN * mover && !is_promotion_code(to) && to == ep_square;
        if (undecided) {
            legal += move_is_legal(i);
            continue;
        }
        int verdict = 1;
        if (piece != KING * mover) {
            for (int k = 0; k < pins.count; ++k) {
                if (pins.square[static_cast<std::size_t>(k)] != from) continue;
                verdict = line_steps.step[royal][destination(from, to, mover)] == pins.step[static_cast<std::size_t>(k)];
                break;
            }
        }
        legal += verdict;
    }
    return legal;
}

}  // namespace

std::uint64_t count_legal_paths(int depth) {
    if (depth <= 1) {
        // Only the moves are counted: nobody reads the mover's summary.
        generator.own_summary_unread = 1;
        generate_node_moves();
        generator.own_summary_unread = 0;
        return static_cast<std::uint64_t>(count_legal_moves());
    }
    generate_node_moves();
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    // The moves the summaries and pins settle are made without the attack test after them.
    // Settled before any is made: the pins are found once for the list being looked at,
    // and the lists below replace them.
    std::array<std::int8_t, move_list_size> settled;
    for (int i = 0; i < count; ++i)
        settled[static_cast<std::size_t>(i)] =
            static_cast<std::int8_t>(legal_without_making(move_lists.move_from[ply][i], move_lists.move_to[ply][i]));
    std::uint64_t paths = 0;
    for (int i = 0; i < count; ++i) {
        const int quick = settled[static_cast<std::size_t>(i)];
        if (quick == 0) continue;
        if (quick == 1) enter_legal_move(i);
        else if (!enter_move(i)) continue;
        paths += count_legal_paths(depth - 1);
        leave_move();
    }
    return paths;
}

int generate_legal_moves() {
    const std::int8_t every = generator.every_promotion;
    generator.every_promotion = 1;
    generate_node_moves();
    generator.every_promotion = every;
    const int ply = position.ply;
    auto& from = move_lists.move_from[ply];
    auto& to = move_lists.move_to[ply];
    const int count = move_lists.move_count[ply];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!move_is_legal(i)) continue;
        from[kept] = from[i];
        to[kept] = to[i];
        ++kept;
    }
    from[kept] = end_of_moves;
    move_lists.move_count[ply] = static_cast<std::int16_t>(kept);
    return kept;
}
