#include "board/attacks.hpp"

#include "board/movegen.hpp"
#include "board/position.hpp"

bool royal_attacked(int colour) {
    if (colour == WHITE) return attack_summary.least_attacker_black[position.king_square_white] != -8;
    return attack_summary.least_attacker_white[position.king_square_black] != 8;
}

namespace {

void set_evasions(std::int8_t value) {
    const CheckRecord& check = generator.check;
    if (check.check_step == 0) return;
    for (int square = check.checker_square; square != check.check_royal_square; square += check.check_step) {
        if (!on_board(square)) break;  // a record that does not lead to the royal piece
        attack_summary.evasion_target[square] = value;
    }
}

// Whether a piece of the code stands where one of the descriptor's steps, taken back
// from the square, leads (sliding back over empty squares for a slider).
bool reached_by(const MoveDescriptor& descriptor, int code, int square) {
    const std::int8_t* board = position.board.data();
    const bool slides = descriptor.bytes[0] == 7;
    for (int i = 1; descriptor.bytes[i] != end_of_moves; ++i) {
        const int step = descriptor.bytes[i];
        int from = square - step;
        if (slides)
            while (board[from] == EMPTY) from -= step;
        if (board[from] == code && !frozen_piece(from)) return true;
    }
    return false;
}

}  // namespace

void mark_evasions() { set_evasions(1); }
void clear_evasions() { set_evasions(0); }

bool square_attacked_by(int square, int colour) {
    const std::int8_t* board = position.board.data();
    const int c = colour;
    for (const int back : {9, 11}) {
        const int from = square - back * c;
        if (board[from] == PAWN * c && !frozen_piece(from)) return true;
    }
    const auto& d = rules.descriptor;
    if (reached_by(d[rook_descriptor], ROOK * c, square) || reached_by(d[bishop_descriptor], BISHOP * c, square) ||
        reached_by(d[knight_descriptor], KNIGHT * c, square) || reached_by(d[royal_descriptor], KING * c, square) ||
        reached_by(d[queen_descriptor], QUEEN * c, square))
        return true;
    const bool queen_leaps = rules.fairy_rules != 0 && (rules.variant_code == 3 || rules.variant_code == 4);
    return queen_leaps && reached_by(d[knight_descriptor], QUEEN * c, square);
}
