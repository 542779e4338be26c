#pragma once
// What the rest of the engine reads off the generator's attack summaries: check, the
// squares that answer a check, a direct attack test for a single square, the exchange
// evaluation of a square, hanging pieces and whether a position is quiet.

#include "board/position.hpp"

#include <array>
#include <cstdint>

// Whether the colour's royal piece stands on a square the opponent's summary attacks.
bool royal_attacked(int colour);

// Marks (clears) the checker's square and the squares between it and the royal piece
// from the check record, as targets for the non-royal moves out of check.
void mark_evasions();
void clear_evasions();

// Whether a piece of the colour attacks the square on the current board, walking back
// from the square along every step of the pieces' descriptors. It agrees with the
// attack pass and needs no summary, so a made move can be tested on its own.
// Between moves it reads the piece lists too, which then hold the board's pieces.
bool square_attacked_by(int square, int colour);
// The same from the board alone, for a board whose piece lists are not yet made.
bool square_attacked_on_board(int square, int colour);
// The same, always along the descriptors' steps (the attack sets stand in for them when
// every piece is orthodox); the equivalence tests compare the two.
bool plain_square_attacked_by(int square, int colour);

// Whether a move's legality can be told before it is made: the orthodox rules and pieces.
bool legality_told_before_making();
// For a move of the colour that the move pass generated on the board as it stands (it
// kept the royal moves off attacked squares, and the other moves out of check on the
// check's line): 1 when it leaves the royal piece safe, 0 when it exposes it along the
// line the moving piece shields, -1 when only making it tells (en passant, Fischer random
// castling, no royal piece on the board). `ep_square` is the position's en-passant square.
int legality_before_making(int from, int to, int colour, int ep_square);

// Whether a pawn of `capturer` may take en passant on `square` in the current board (the
// double step made, the capturer to move): a pawn of its stands beside the passed pawn,
// may capture there, and leaves its royal piece unattacked. Only then does the square
// belong to the position's identity (its keys, and so its repetitions).
bool en_passant_capture_legal(int square, int capturer);

// The quiet test's verdict: 1 while the position may be evaluated as it stands, 0 once
// a piece hangs or the opponent's last pawn moves threaten to run.
// It also keeps the exchanges it counted, for the move ordering of the same board.
struct QuietState {
    std::int8_t quiet_position = 1;
    int exchanges = 0;
    std::array<std::int8_t, 16> exchange_square{};
    std::array<std::int32_t, 16> exchange_value{};
};
extern QuietState quiet_state;

// The material (0 up to the value of the piece on the square) that the opponent of that
// piece wins by capturing there first, when either side may stop capturing at any time.
// Reads only the board: the attackers are collected along the active descriptors' steps.
std::int32_t static_exchange(int square);
// The same, the descriptors compared at every call and the lists looked at one by one
// each round for the cheapest capturers; the equivalence tests compare the two.
std::int32_t plain_static_exchange(int square);
// The same for a move not yet made: `piece` set on `square`, `from` emptied, and also
// `passed` (an en-passant victim's square) when it is not 0, on the board that is put back
// afterwards. What the opponent wins back there after the move.
std::int32_t static_exchange_after(int from, int square, int piece, int passed = 0);

// For a piece of the colour on the square that the other colour attacks: clears
// `quiet_position` when the piece is undefended, attacked by something cheaper, or lost
// in the exchange by more than 80. Returns the exchange value when it computed one, else 0.
std::int32_t hanging_black_piece(int square);
std::int32_t hanging_white_piece(int square);

// Whether the side to move may be evaluated here: none of its pieces (pawns aside)
// hangs, and the opponent's recent pawn moves made no passed pawn or promotion threat.
// Reads the moves of the parent plies from the move lists. Returns `quiet_position`.
int quiet_test();
// The exchange on the square that the last quiet test counted, or -1 when it did not
// count one there. Only meaningful on the board that test looked at.
std::int32_t exchange_counted_by_quiet_test(int square);
