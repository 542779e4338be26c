#include "eval/pawn_table.hpp"

#include "board/position.hpp"
#include "eval/evaluate.hpp"

#include <cstring>

PawnTable pawn_table;

namespace {

constexpr std::uint64_t every_byte = 0x0101010101010101ULL;
constexpr std::uint64_t low_seven = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t not_file_a = 0xFEFEFEFEFEFEFEFEULL;
constexpr std::uint64_t not_file_h = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t first_and_last_rank = 0xFF000000000000FFULL;

// The eight cells of one rank whose entry is `code`, file a as bit 0.
int rank_cells_equal(const std::int8_t* cells, std::int8_t code) {
    std::uint64_t v = 0;
    std::memcpy(&v, cells, 8);
    const std::uint64_t x = v ^ (every_byte * static_cast<std::uint8_t>(code));
    // A byte's high bit survives exactly when the byte is zero, without borrows across bytes.
    const std::uint64_t zero = ~(((x & low_seven) + low_seven) | x | low_seven);
    return static_cast<int>(((zero >> 7) * 0x0102040810204080ULL) >> 56);
}

// The squares whose cheapest attacker in `least` is `code`, and whether a cell of the
// ranks just off the board (0 and 9, which the pawn terms may read) holds it too.
std::uint64_t squares_holding(const std::array<std::int8_t, 120>& least, std::int8_t code, bool& off_board) {
    std::uint64_t set = 0;
    for (int rank = 0; rank < 8; ++rank)
        set |= static_cast<std::uint64_t>(rank_cells_equal(least.data() + 21 + 10 * rank, code)) << (8 * rank);
    off_board = rank_cells_equal(least.data() + 11, code) != 0 || rank_cells_equal(least.data() + 101, code) != 0;
    return set;
}

std::uint64_t set_of(const PieceList& list) {
    std::uint64_t set = 0;
    for (int i = 0; i < list.count; ++i)
        set |= std::uint64_t{1} << square_index[static_cast<std::size_t>(list.squares[static_cast<std::size_t>(i)])];
    return set;
}

}  // namespace

PawnTableKey pawn_table_key() {
    PawnTableKey key;
    key.white_pawns = set_of(position.list_of(PAWN));
    key.black_pawns = set_of(position.list_of(-PAWN));
    key.phase = static_cast<std::int8_t>(eval_state.phase);
    if (((key.white_pawns | key.black_pawns) & first_and_last_rank) != 0) return key;
    bool white_off = false, black_off = false;
    const std::uint64_t white_guards = squares_holding(attack_summary.least_attacker_white, PAWN, white_off);
    const std::uint64_t black_guards = squares_holding(attack_summary.least_attacker_black, -PAWN, black_off);
    const std::uint64_t w = key.white_pawns, b = key.black_pawns;
    key.usable = !white_off && !black_off && white_guards == (((w & not_file_a) << 7) | ((w & not_file_h) << 9)) &&
                 black_guards == (((b & not_file_a) >> 9) | ((b & not_file_h) >> 7));
    return key;
}
