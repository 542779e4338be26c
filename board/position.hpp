#pragma once
// The one position model: a 10x12 mailbox, piece lists, per-ply state, material,
// move lists and the move descriptors that the variants rewrite.

#include "base/limits.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Cell contents of the mailbox.
inline constexpr std::int8_t OFF_BOARD = 1;
inline constexpr std::int8_t EMPTY = -1;

// Piece slots; the sign of a cell gives the colour.
inline constexpr std::int8_t PAWN = 2;
inline constexpr std::int8_t KNIGHT = 3;
inline constexpr std::int8_t BISHOP = 4;
inline constexpr std::int8_t ROOK = 5;
inline constexpr std::int8_t QUEEN = 6;
inline constexpr std::int8_t KING = 7;

inline constexpr std::int8_t WHITE = 1;
inline constexpr std::int8_t BLACK = -1;

// Entries one ply's move list can need. Every entry ends on an empty or enemy square t,
// and at most 29 entries reach one t (the first piece along each of the eight lines, eight
// knight leaps, four longer leaps of the fairy knights, three extra promotion codes for
// each of up to three pawns); no piece walks to more than 27 squares. With N own pieces
// and D target squares, D + N <= 64, the count is below min(29 D, 27 N) + 2 castlings,
// which stays under 900.
inline constexpr int max_moves = 1023;
inline constexpr int move_list_size = max_moves + 1;  // room for the terminator or filter score at move_count
inline constexpr int list_ended_index = move_list_size;  // a move index past every list
inline constexpr std::int8_t end_of_moves = 111;  // closes a move list in move_from
inline constexpr int list_capacity = 10;       // live entries of one piece list
inline constexpr int game_key_capacity = 104;
inline constexpr int game_key_last = 102;      // highest index the history fills
inline constexpr std::int32_t royal_value = 6666;

inline constexpr int A1 = 21, E1 = 25, H1 = 28, A8 = 91, E8 = 95, H8 = 98;

// A cell is a board square when both its file and rank index lie in 1..8. Read from a
// table: the test is asked for on nearly every square a move or an exchange looks at.
inline constexpr std::array<bool, 120> board_square_cells = [] {
    std::array<bool, 120> cells{};
    for (int cell = 21; cell <= 98; ++cell) cells[static_cast<std::size_t>(cell)] = cell % 10 != 0 && cell % 10 != 9;
    return cells;
}();
constexpr bool on_board(int cell) {
    return static_cast<unsigned>(cell) < board_square_cells.size() && board_square_cells[static_cast<std::size_t>(cell)];
}
constexpr int make_square(int file, int rank) { return 10 * (rank + 1) + file; }  // file, rank 1..8
constexpr int file_index(int square) { return (square - 10) % 10; }
constexpr int rank_index(int square) { return (square - 10) / 10; }
static_assert(make_square(1, 1) == A1 && make_square(8, 8) == H8 && make_square(5, 8) == E8);
static_assert(on_board(21) && !on_board(20) && !on_board(29) && !on_board(99) && on_board(98));

constexpr bool is_white_piece(int cell) { return cell > 1; }
constexpr bool is_black_piece(int cell) { return cell < -1; }

// State that changes from ply to ply. A made move copies the parent's record and edits
// the copy, so taking a move back needs nothing.
struct PlyState {
    std::int8_t castle_white_short = 0;
    std::int8_t castle_black_short = 0;
    std::int8_t castle_white_long = 0;
    std::int8_t castle_black_long = 0;
    std::int8_t ep_square = 0;          // square a double step passed over, 0 when none
    std::int16_t halfmove_clock = 0;    // plies since the last capture or pawn move
    std::uint32_t key2 = 0;
    std::uint32_t key1 = 0;
    bool operator==(const PlyState&) const = default;
};

// Squares of one piece code, unordered, closed by a 0.
struct PieceList {
    std::array<std::int8_t, list_capacity + 1> squares{};
    std::int8_t count = 0;
    bool operator==(const PieceList&) const = default;
};

// Lists in their fixed order: white Q R B N P, then black Q R B N P.
constexpr int list_index(int code) { return code > 0 ? 6 - code : 11 + code; }
static_assert(list_index(QUEEN) == 0 && list_index(PAWN) == 4);
static_assert(list_index(-QUEEN) == 5 && list_index(-PAWN) == 9);

// The 10x12 mailbox, squares 21 (a1) to 98 (h8), with one more border cell before cell
// 0 and after cell 119: the longest leap of any piece, the alfil's 22, then lands on a
// border cell from a1 and from h8 as every shorter step already does.
inline constexpr int board_margin = 1;
struct Board {
    std::array<std::int8_t, 120 + 2 * board_margin> cells = framed_cells();
    std::int8_t& operator[](int cell) { return cells[static_cast<std::size_t>(cell + board_margin)]; }
    const std::int8_t& operator[](int cell) const { return cells[static_cast<std::size_t>(cell + board_margin)]; }
    std::int8_t* data() { return cells.data() + board_margin; }
    const std::int8_t* data() const { return cells.data() + board_margin; }
    bool operator==(const Board&) const = default;

private:
    static constexpr std::array<std::int8_t, 120 + 2 * board_margin> framed_cells() {
        std::array<std::int8_t, 120 + 2 * board_margin> c{};
        c.front() = c.back() = OFF_BOARD;
        return c;
    }
};

// The four castling rights, in the order of their PlyState fields.
enum CastleRight { white_short_right, black_short_right, white_long_right, black_long_right };
constexpr int castle_right(int side, bool short_side) {
    return side == WHITE ? (short_side ? white_short_right : white_long_right)
                         : (short_side ? black_short_right : black_long_right);
}
constexpr bool white_right(int right) { return right == white_short_right || right == white_long_right; }
constexpr bool short_right(int right) { return right == white_short_right || right == black_short_right; }

// Where castling starts, fixed by the position a game was set up from: the royal
// pieces' home squares (white, black) and each right's rook square, by CastleRight
// (0 when the right has no rook).
struct CastlingHomes {
    std::array<std::int8_t, 2> king_home{};
    std::array<std::int8_t, 4> rook_home{};
    bool operator==(const CastlingHomes&) const = default;
};

struct Position {
    Board board;
    CastlingHomes castling_homes;
    std::array<PieceList, 10> piece_lists{};
    std::int8_t king_square_white = 0;
    std::int8_t king_square_black = 0;
    std::int8_t side_to_move = WHITE;
    std::int8_t engine_side = WHITE;
    std::int8_t ply = 0;
    std::int8_t parent_ply = -1;
    std::array<PlyState, ply_count + 1> ply_states{};  // index 0 is ply -1, kept all zero
    std::array<std::int32_t, ply_count> material_white{};
    std::array<std::int32_t, ply_count> material_black{};
    // Keys of the game's positions; entry 0 is the position set up last.
    std::array<std::uint32_t, game_key_capacity> game_key1{};
    std::array<std::uint32_t, game_key_capacity> game_key2{};
    std::int32_t game_key_count = 0;   // index of the last entry
    std::int32_t game_move_counter = 0;  // half-moves played since the set-up
    std::array<std::int8_t, 120> file_of{};
    std::array<std::int8_t, 120> rank_of{};

    PlyState& ply_state(int ply) { return ply_states[ply + 1]; }
    const PlyState& ply_state(int ply) const { return ply_states[ply + 1]; }
    PieceList& list_of(int code) { return piece_lists[list_index(code)]; }
    const PieceList& list_of(int code) const { return piece_lists[list_index(code)]; }
    bool operator==(const Position&) const = default;
};
extern Position position;

// Cheapest attacker per square (8 / -8 when none) and the squares that answer a check.
// The move generator fills them; the exchange test and the evaluation read them.
struct AttackSummary {
    std::array<std::int8_t, 120> least_attacker_white{};
    std::array<std::int8_t, 120> least_attacker_black{};
    std::array<std::int8_t, 120> evasion_target{};
};
extern AttackSummary attack_summary;

// What a made move did besides moving one piece, so that unmaking undoes exactly that.
enum class MoveKind : std::int8_t { plain, double_step, en_passant, promotion, castle_short, castle_long };

// Per-ply move lists: parallel from and to bytes, to above 98 being a promotion code.
struct MoveLists {
    std::array<std::array<std::int8_t, move_list_size>, ply_count> move_from{};
    std::array<std::array<std::int8_t, move_list_size>, ply_count> move_to{};
    std::array<std::array<std::int32_t, move_list_size>, ply_count> prevalue{};
    std::array<std::int16_t, ply_count> move_count{};
    std::array<std::int16_t, ply_count> move_index{};   // the move of the ply being searched or made
    std::array<std::int8_t, ply_count> moved_piece{};
    std::array<std::int8_t, ply_count> captured_piece{};
    std::array<MoveKind, ply_count> move_kind{};
    // List places a made move emptied, so that unmaking puts every list back in its order.
    std::array<std::int8_t, ply_count> captured_list_index{};
    std::array<std::int8_t, ply_count> pawn_list_index{};
    std::array<std::int32_t, move_list_size> move_score{};
};
extern MoveLists move_lists;

// A move descriptor: range byte (1 = one step, 7 = slide), then steps, closed by 111.
struct MoveDescriptor {
    std::array<std::int8_t, 20> bytes{};
    bool operator==(const MoveDescriptor&) const = default;
};
enum DescriptorSlot { royal_descriptor, queen_descriptor, rook_descriptor, bishop_descriptor, knight_descriptor };

constexpr MoveDescriptor descriptor_of(std::initializer_list<int> bytes) {
    MoveDescriptor d{};
    std::size_t i = 0;
    for (int b : bytes) d.bytes[i++] = static_cast<std::int8_t>(b);
    d.bytes[i] = end_of_moves;
    return d;
}

// Orthodox moves, by DescriptorSlot, in the order the generator tries the steps.
inline constexpr std::array<MoveDescriptor, 5> orthodox_descriptors = {
    descriptor_of({1, -1, 9, 10, 11, 1, -9, -10, -11}),   // royal
    descriptor_of({7, -1, 9, 10, 11, 1, -9, -10, -11}),   // queen
    descriptor_of({7, -1, 10, 1, -10}),                   // rook
    descriptor_of({7, 9, 11, -9, -11}),                   // bishop
    descriptor_of({1, 8, 19, 21, 12, -8, -19, -21, -12}), // knight
};

// The code each variant plays under (Rules::variant_code); the knight as wazir also plays
// under pawnfreeze, which then adds the freeze rules to its leaps.
namespace variant_codes {
inline constexpr std::uint8_t orthodox = 0;
inline constexpr std::uint8_t pawnfreeze = 1;
inline constexpr std::uint8_t knightmate = 2;
inline constexpr std::uint8_t chancellor = 3;
inline constexpr std::uint8_t archbishop = 4;
inline constexpr std::uint8_t nightrider = 5;
inline constexpr std::uint8_t knight_wazir = 6;
inline constexpr std::uint8_t knight_ferz = 7;
inline constexpr std::uint8_t knight_velmora = 8;
inline constexpr std::uint8_t knight_alfil = 9;
inline constexpr std::uint8_t gridchess = 11;
inline constexpr std::uint8_t shatranj = 12;
inline constexpr std::uint8_t fischerandom = 13;
inline constexpr std::uint8_t nocastle = 14;
inline constexpr std::uint8_t wildcastle = 15;
inline constexpr std::uint8_t rooksquare = 51;
inline constexpr std::uint8_t extinct = 52;
}  // namespace variant_codes

// What the variants change: codes and flags, piece values, descriptors and letters.
struct Rules {
    std::uint8_t variant_code = 0;
    std::int32_t fairy_rules = 0;
    std::int32_t extinct_rules = 0;
    std::array<std::int32_t, 8> piece_value{};        // working values, by slot
    std::array<std::int32_t, 8> piece_value_reset{};  // what a reset copies back
    std::array<MoveDescriptor, 5> descriptor{};
    std::array<MoveDescriptor, 5> descriptor_reset{};
    // Renewed by note_new_descriptors() at every write to `descriptor`: what is made from
    // the descriptors (walk kinds, step digests) stands while the serial it was made at does.
    std::uint32_t descriptor_serial = 0;
    std::array<char, 9> piece_letter{};               // by slot; a pawn is written as a blank
    std::array<char, 9> piece_letter_reset{};         // what a return to orthodox chess copies back
};
extern Rules rules;
// Every writer of rules.descriptor calls this once it is done: a serial never issued before.
void note_new_descriptors();

// The rules that hang on the variant code.
// The queen slot also leaps like a knight: the chancellor (rook and knight) and the
// archbishop (bishop and knight).
inline bool queen_leaps_like_knight() {
    return rules.fairy_rules != 0 &&
           (rules.variant_code == variant_codes::chancellor || rules.variant_code == variant_codes::archbishop);
}
// The board is cut into 2x2 cells, and no piece moves or attacks inside its own cell.
inline bool grid_game() { return rules.variant_code == variant_codes::gridchess && rules.fairy_rules != 0; }
// The royal pieces, and every piece an own pawn guards, neither move nor attack.
inline bool pawn_freeze_game() { return rules.fairy_rules != 0 && rules.variant_code == variant_codes::pawnfreeze; }
// The royal piece may start anywhere on its first rank and castles onto its own rook.
inline bool fischer_castling() { return rules.variant_code == variant_codes::fischerandom; }
// Alfil and ferz for bishop and queen: no pawn double step, every promotion to the ferz.
inline bool shatranj_game() { return rules.variant_code == variant_codes::shatranj; }

// Random numbers of the position keys; row = square (row 0 holds the side and
// en-passant keys), column = piece_key_index. Filled once at start-up.
// The castling rights get keys of their own, drawn apart from the tables so that the
// tables and the random sequence stay as they are; indexed by castle_right.
struct KeyTables {
    std::array<std::array<std::uint32_t, 12>, 99> key_table1{};
    std::array<std::array<std::uint32_t, 12>, 99> key_table2{};
    std::array<std::uint32_t, 4> castle_key1{};
    std::array<std::uint32_t, 4> castle_key2{};
};
extern KeyTables key_tables;

// Restores the piece values, descriptors and letters of orthodox chess as built in.
void reset_rules_to_built_in();

// Column of a piece code in the key tables; rings the bell for a non-piece.
void ring_bell_for_non_piece();
// By code + 7: the column, or -1 for a code that is no piece.
inline constexpr std::array<std::int8_t, 15> piece_key_columns = {0, 1, 2, 3, 4, 5, -1, -1, -1, 6, 7, 8, 9, 10, 11};
inline int piece_key_index(int code) {
    const unsigned cell = static_cast<unsigned>(code + 7);
    const int column = cell < piece_key_columns.size() ? piece_key_columns[cell] : -1;
    if (column < 0) [[unlikely]] {
        ring_bell_for_non_piece();
        return 6;  // read as a white pawn, so the key stays inside its table
    }
    return column;
}
struct KeyPair { std::uint32_t key1 = 0, key2 = 0; };
KeyPair compute_keys();
// Recomputes the keys of ply 0 and of the game history's last entry after a set-up edit.
void refresh_root_keys();

// List operations; the royal codes have no list and are left alone.
inline void add_to_list(int code, int square) {
    if (code == KING || code == -KING) return;  // the royal pieces live in the king squares
    PieceList& list = position.list_of(code);
    if (list.count >= list_capacity) return;  // unreachable in play: the reader refuses an eleventh
    list.squares[list.count++] = static_cast<std::int8_t>(square);
    list.squares[list.count] = 0;
}
// Returns the index the square had in its list (its place is taken by the last entry), or -1.
inline int remove_from_list(int code, int square) {
    if (code == KING || code == -KING) return -1;
    PieceList& list = position.list_of(code);
    for (int i = 0; i < list.count; ++i) {
        if (list.squares[i] != square) continue;
        --list.count;
        list.squares[i] = list.squares[list.count];  // the last entry fills the hole
        list.squares[list.count] = 0;
        return i;
    }
    return -1;
}
// Undoes remove_from_list exactly: the square goes back to its index, the entry there to the end.
inline void restore_to_list(int code, int square, int index) {
    if (index < 0) return;
    PieceList& list = position.list_of(code);
    list.squares[list.count] = list.squares[index];
    list.squares[index] = static_cast<std::int8_t>(square);
    ++list.count;
    list.squares[list.count] = 0;
}
// Undoes add_to_list.
inline void drop_last_from_list(int code) {
    if (code == KING || code == -KING) return;
    PieceList& list = position.list_of(code);
    if (list.count == 0) return;
    --list.count;
    list.squares[list.count] = 0;
}
// Moves a piece from one square to another in its list; for a royal piece it moves the king square.
inline void replace_in_list(int code, int from, int to) {
    if (code == KING) { position.king_square_white = static_cast<std::int8_t>(to); return; }
    if (code == -KING) { position.king_square_black = static_cast<std::int8_t>(to); return; }
    PieceList& list = position.list_of(code);
    for (int i = 0; i < list.count; ++i) {
        if (list.squares[i] == from) { list.squares[i] = static_cast<std::int8_t>(to); return; }
    }
}

// Appends the keys of the new game position, dropping the oldest when the history is full.
void append_game_keys(std::uint32_t key1, std::uint32_t key2);

// Sums the piece values in use over the board (royal pieces included) into the material
// of the current ply, as after a piece value was changed.
void recompute_material();

// Recomputes lists, king squares, material and keys of the current ply from the board
// and compares them with the incrementally kept ones.
bool position_is_consistent();
