#pragma once
// The generator: one walk over a side's pieces that records the cheapest attacker of
// every square and the attacks on the enemy royal piece (attack pass), and also writes
// the side's pseudo-legal moves into the ply's list (move pass).

#include "board/attack_sets.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>
#include <cstring>

inline constexpr std::int8_t ATTACK_PASS = 1;
inline constexpr std::int8_t MOVE_PASS = 2;

// The attacks on the royal piece found by the last attack pass. A step is the board
// step from the attacker towards the royal square.
struct CheckRecord {
    std::int8_t check_step = 0;
    std::int8_t checker_square = 0;
    std::int8_t check_royal_square = 0;
    std::int8_t second_check_step = 0;
    // Whether the checker slides along its step, so that the square behind the royal
    // piece on that line stays attacked.
    std::int8_t check_slides = 0;
    std::int8_t second_check_slides = 0;
    // Sliding checks beyond the second, which only a set-up position can have (a triple
    // check): the royal piece may not step away along their lines either.
    std::array<std::int8_t, 6> more_slide_steps{};
    std::int8_t more_slides = 0;
    // Whether a royal step runs away from a sliding checker along its line.
    bool step_flees_along_check(int step) const {
        if ((check_slides && step == check_step) || (second_check_slides && step == second_check_step)) return true;
        for (int i = 0; i < more_slides; ++i)
            if (step == more_slide_steps[static_cast<std::size_t>(i)]) [[unlikely]] return true;
        return false;
    }
    bool operator==(const CheckRecord&) const = default;
};

struct Generator {
    std::int8_t generation_mode = MOVE_PASS;
    std::int8_t king_capture_found = 0;
    std::int8_t filter_moves = 0;
    // Forces every under-promotion into the list: the root list of a game move and the
    // move counter need all four choices, the search only needs them when it stands worse.
    std::int8_t every_promotion = 0;
    std::uint32_t dropped_quiet_moves = 0;
    // Every walk, attack test and exchange goes along the descriptors' steps, no check
    // squares are built and every move pass marks its summary afresh, as if no piece were
    // orthodox: the equivalence tests compare the fast paths against these.
    std::int8_t plain_walks = 0;
    // What describes the board as it stands: each side's summary (summary_bit), set by
    // its attack pass, and the check squares of the last move pass (check_squares_bit);
    // a make or unmake, a new position and a new variant clear them. A move pass after
    // its side's attack pass leaves the summary as it is instead of marking it again.
    std::int8_t summary_current = 0;
    // Set while nothing will read the moving side's summary (the perft leaves): the move
    // pass leaves it unmarked, and no longer current.
    std::int8_t own_summary_unread = 0;
    // Set for a node whose list may only be asked whether it holds a move: once the side's
    // summary stands, the move pass ends after the first piece that has a move.
    std::int8_t first_move_only = 0;
    CheckRecord check;
};
extern Generator generator;
constexpr std::int8_t summary_bit(int side) { return side == WHITE ? 1 : 2; }
inline constexpr std::int8_t check_squares_bit = 4;

// The 2x2 cell of each square in the grid game, 1..16; 0 off the board.
extern const std::array<std::int8_t, 120> grid_cell;

// One pass for `side_to_move` at `ply` in `generator.generation_mode`.
void generate_moves();
// The walk of one non-pawn piece (also the royal piece) from a square.
void generate_piece_moves(const MoveDescriptor& descriptor, int from);
// How forcing a candidate move looks before it is made: one of the pre-scores below. In
// filter mode only the moves above prescore_quiet enter the list.
inline constexpr int prescore_quiet = 0;
inline constexpr int prescore_pawn_attack = 2;  // a pawn move that attacks a piece, under its experiment switch
inline constexpr int prescore_pawn_fork = 3;    // a pawn move that attacks two pieces
inline constexpr int prescore_free_pawn = 4;    // a pawn into the enemy half, no enemy pawn ahead, in a thin ending
inline constexpr int prescore_seventh_rank = 5; // a pawn onto its seventh rank
inline constexpr int prescore_capture = 20;     // a capture that may lift the score to the bound
inline constexpr int prescore_check = 50;
int prescore_move(int from, int to);
// Whether the move, on the board before it, attacks the enemy royal piece from its
// destination (the check rule of the pre-score). A move pass leaves the squares a check
// comes from, which answer while the board stands; otherwise the descriptors' digests do.
inline bool gives_check(int from, int to);  // defined below, after the check squares
bool gives_check_by_digests(int from, int to);
// gives_check past the check squares: a pawn, the royal piece, a piece that needs the full
// test, or check squares not built for the board as it stands.
bool gives_check_unsettled(int from, int to);

// The squares of one castling (a CastleRight) in the game's castling homes: the royal
// piece goes two squares towards its rook and the rook to the square it passed over; in
// Fischer random they end on the g- and f-file (short) or the c- and d-file (long).
// king_from or rook_from is 0 when the right has no home.
struct CastlingPath { int king_from = 0, king_to = 0, rook_from = 0, rook_to = 0; };
CastlingPath castling_path(int right);
// The right a move of the royal piece castles by, or -1: in Fischer random castling is
// written as the royal piece taking its own rook, otherwise as its two-square step.
int castling_right_of(int from, int to, int side);

// The same for a royal move written as its step to the castling square (Fischer random).
int castling_right_of_king_move(int from, int to, int side);
// The to-entry a castling has in the move lists.
int castling_list_entry(int right);

// What the walks and the attack tests read off one move descriptor: its steps decoded,
// and which square differences one step (or one line of king, rook and bishop steps)
// covers. Made again whenever the descriptor's bytes differ from those it was made from,
// so a variant that rewrites a descriptor needs to tell nobody.
inline constexpr int max_square_difference = 77;  // h8 - a1
struct StepDigest {
    MoveDescriptor source{};
    std::uint32_t serial = 0;  // rules.descriptor_serial when it was made
    bool made = false;
    bool slides = false;
    int step_count = 0;
    std::array<std::int8_t, 20> steps{};
    // Every step is one of the king's, rook's and bishop's; then `line_steps` has the bit
    // line_bit(step) of each of them.
    bool only_line_steps = false;
    std::uint8_t line_steps = 0;
    // By difference + max_square_difference: one step of the descriptor covers it.
    std::array<bool, 2 * max_square_difference + 1> leaps{};
    // The orthodox piece whose attack sets walk the descriptor, if any.
    WalkKind walk_kind = WalkKind::steps;
};
// Bit of a king, rook or bishop step; 0 for any other step.
constexpr std::uint8_t line_bit(int step) {
    switch (step) {
        case 1: return 1; case -1: return 2; case 10: return 4; case -10: return 8;
        case 9: return 16; case -9: return 32; case 11: return 64; case -11: return 128;
        default: return 0;
    }
}
extern std::array<StepDigest, 5> step_digests;
const StepDigest& remake_step_digest(int descriptor_slot);
#ifdef VELMORA_SELF_CHECK
// The debug builds stop at a digest whose descriptor was written without a new serial.
void check_digest_source(const StepDigest& digest, int descriptor_slot);
#endif
inline const StepDigest& step_digest(int descriptor_slot) {
    const StepDigest& digest = step_digests[static_cast<std::size_t>(descriptor_slot)];
    if (digest.made && digest.serial == rules.descriptor_serial) [[likely]] {
#ifdef VELMORA_SELF_CHECK
        check_digest_source(digest, descriptor_slot);
#endif
        return digest;
    }
    return remake_step_digest(descriptor_slot);
}

// Clears the check record before an attack pass.
void clear_check_record();

// Whether a piece cannot move (nor attack) under the pawn-freeze rules.
bool frozen_under_pawn_freeze(int square);
inline bool frozen_piece(int square) { return pawn_freeze_game() && frozen_under_pawn_freeze(square); }

// For the pre-scores of one move pass: the squares from which a piece attacks the enemy
// royal piece on the board before the move, by bit (a rook line, a bishop line, a knight
// leap, a king step), and by slot the bits that decide the check rule for that piece (-1
// when it needs the full test). Valid while `check_squares_bit` is in summary_current.
struct CheckSquares {
    int side = 0;  // the side to move they were built for
    std::array<std::uint8_t, 120> bits{};
    std::array<int, 8> slot_bits{};
};
extern CheckSquares check_squares;

// The check squares' answer when they stand for the board and settle the piece's rule,
// else -1.
inline int check_by_squares(int slot, int to) {
    if (slot < KNIGHT || slot > QUEEN || to < 0 || to >= 120) return -1;
    if ((generator.summary_current & check_squares_bit) == 0 || check_squares.side != position.side_to_move) return -1;
    const int bits = check_squares.slot_bits[static_cast<std::size_t>(slot)];
    if (bits < 0) return -1;
    return (check_squares.bits[static_cast<std::size_t>(to)] & bits) != 0 ? 1 : 0;
}

inline bool gives_check(int from, int to) {
    const int c = position.side_to_move;
    const int slot = position.board[from] * c;
    if (slot == PAWN) {
        const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
        return royal == to + 9 * c || royal == to + 11 * c;
    }
    if (slot == KING) return false;
    const int answer = check_by_squares(slot, to);
    if (answer >= 0) [[likely]] return answer == 1;
    return gives_check_unsettled(from, to);
}
