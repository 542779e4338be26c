#pragma once
// Position text in and out, square and move text, promotion codes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::size_t max_position_text = 255;

// Start positions of the variants that change the back rank.
inline constexpr const char* orthodox_start_text = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w";
inline constexpr const char* nightrider_start_text = "rhbqkbhr/pppppppp/8/8/8/8/PPPPPPPP/RHBQKBHR/w";
inline constexpr const char* knightmate_start_text = "rmbqubmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQUBMR/w";
inline constexpr const char* shatranj_start_text = "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR/w";

struct PositionText {
    std::array<char, max_position_text + 1> saved_text{};  // the last text loaded, to show and restart it
    bool read_solution = true;   // a test position's solution move is read outside protocol mode
    std::int8_t solution_from = 0;
    std::int8_t solution_to = 0;
    char solution_mark = '!';    // '!' a move to find, '?' a move to avoid
};
extern PositionText position_text;

// Loads a position text: the board field, the side letter, then either the FEN fields
// (castling, en passant, clocks) or a test position's solution move. Returns nullptr when
// the position was loaded; otherwise a short reason, and the previous position stays.
const char* set_position_from_text(std::string_view text);

// The current position as FEN, for tests and the console's display.
struct FenText { std::array<char, 100> text{}; std::string_view view() const { return text.data(); } };
FenText position_to_text();

// "a1".."h8"; a cell off the board gives "??".
struct SquareText { std::array<char, 3> text{}; std::string_view view() const { return text.data(); } };
SquareText square_text(int square);
// Reads a file letter (either case) and a rank digit; nullopt unless it names a board square.
std::optional<int> parse_square(char file, char rank);

// Promotion codes: 111 + 5 * (direction - 9) + offset, offset 0..3 for queen, rook, bishop, knight.
inline constexpr int first_promotion_code = 111;
inline constexpr int last_promotion_code = 124;
constexpr bool is_promotion_code(int to) { return to > 98; }
constexpr int promotion_direction(int code) { return 9 + (code - first_promotion_code) / 5; }
constexpr int promotion_code(int direction, int slot) { return first_promotion_code + 5 * (direction - 9) + (6 - slot); }
static_assert(promotion_code(9, 6) == 111 && promotion_code(10, 3) == 119 && promotion_code(11, 4) == 123);
static_assert(promotion_direction(114) == 9 && promotion_direction(116) == 10 && promotion_direction(124) == 11);
// Piece slot a code promotes to; every promotion gives the ferz (queen slot) in shatranj.
int promotion_slot(int code);
// Square a move reaches: the to-square itself, or the one its promotion code leads to.
inline int destination(int from, int to, int side) {
    return is_promotion_code(to) ? from + side * promotion_direction(to) : to;
}

// Coordinate move text, promotions with the piece's lower-case letter: e2e4, e7e8q;
// A castling field of a position text: "-", or the letters KQkq (in fischerandom also
// the files A-H and a-h of the rooks).
bool is_castling_field(std::string_view word);

// Fischer random castling, listed as the royal piece taking its rook, as O-O or O-O-O.
struct MoveText { std::array<char, 6> text{}; std::string_view view() const { return text.data(); } };
MoveText move_text(int from, int to, int side);

// A typed coordinate move: [a-hA-H][1-8][a-hA-H][1-8] and an optional promotion letter.
// A pawn reaching the last rank becomes the piece its letter names (q, r, b, n, either
// case), a queen without one; the word is logged with that piece's capital letter.
struct MoveInput {
    std::int8_t from = 0;
    std::int8_t to = 0;                 // a square or a promotion code
    std::array<char, 6> logged_word{};
};
std::optional<MoveInput> decode_move_word(std::string_view word);
// "O-O" and "O-O-O" (with letters or zeros) of the side to move, as its castling's list
// entry; nothing when the side has no such castling home.
std::optional<MoveInput> decode_castling_word(std::string_view word);
