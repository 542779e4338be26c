#include "board/legal_moves.hpp"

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

void generate_node_moves() {
    opponent_attack_pass();
    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generate_moves();
    clear_evasions();
}

namespace {

// The queen-line step that leads from one square to another, 0 when they share no line.
struct LineSteps {
    std::array<std::array<std::int8_t, 120>, 120> step{};
    constexpr LineSteps() {
        for (int from = A1; from <= H8; ++from) {
            if (!on_board(from)) continue;
            for (const int d : {1, -1, 10, -10, 9, -9, 11, -11})
                for (int to = from + d; on_board(to); to += d) step[from][to] = static_cast<std::int8_t>(d);
        }
    }
};
constexpr LineSteps line_steps;

bool slides_along(int piece, int step) {
    const int slot = piece < 0 ? -piece : piece;
    if (slot < KNIGHT || slot > QUEEN) return false;
    const MoveDescriptor& d = rules.descriptor[KING - slot];
    if (d.bytes[0] != 7) return false;
    for (int i = 1; d.bytes[i] != end_of_moves; ++i)
        if (d.bytes[i] == step) return true;
    return false;
}

// Decides a generated move without making it when the position is orthodox enough for
// the summaries to tell: the royal piece's moves were already kept off attacked squares,
// and another piece can only expose its royal piece along the one line it leaves.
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
    const int step = line_steps.step[royal][from];
    if (step == 0) return 1;
    const int target = destination(from, to, mover);
    if (line_steps.step[royal][target] == step) return 1;  // stays on the line
    int square = royal + step;
    while (square != from) {
        if (p.board[square] != EMPTY) return 1;  // another piece shields the royal piece
        square += step;
    }
    for (square = from + step; p.board[square] == EMPTY; square += step) {}
    const int behind = p.board[square];
    return behind * mover < -1 && slides_along(behind, -step) ? 0 : 1;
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

void leave_move() {
    Position& p = position;
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
    --p.ply;
    unmake_move(p.ply);
}

std::uint64_t count_legal_paths(int depth) {
    generate_node_moves();
    const int count = move_lists.move_count[position.ply];
    std::uint64_t paths = 0;
    for (int i = 0; i < count; ++i) {
        if (depth <= 1) {
            paths += move_is_legal(i);
        } else if (enter_move(i)) {
            paths += count_legal_paths(depth - 1);
            leave_move();
        }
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
