#include "eval/pawn_table.hpp"

#include "board/position.hpp"
#include "eval/evaluate.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

PawnTable pawn_table;

namespace {

constexpr std::uint64_t not_file_a = 0xFEFEFEFEFEFEFEFEULL;
constexpr std::uint64_t not_file_h = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t first_and_last_rank = 0xFF000000000000FFULL;

#if defined(__SSE2__)
// The files a-h of two ranks (from cells `low` and `high`) whose entry is `code`: the
// lower rank's in bits 0-7, file a first, the higher rank's in bits 8-15.
unsigned two_ranks_equal(const std::int8_t* cells, int low, int high, std::int8_t code) {
    const __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + low));
    const __m128i higher = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + high));
    const __m128i equal = _mm_cmpeq_epi8(_mm_unpacklo_epi64(lower, higher), _mm_set1_epi8(code));
    return static_cast<unsigned>(_mm_movemask_epi8(equal));
}
#else
unsigned rank_equal(const std::int8_t* cells, std::int8_t code) {
    unsigned set = 0;
    for (int file = 0; file < 8; ++file) set |= static_cast<unsigned>(cells[file] == code) << file;
    return set;
}
unsigned two_ranks_equal(const std::int8_t* cells, int low, int high, std::int8_t code) {
    return rank_equal(cells + low, code) | rank_equal(cells + high, code) << 8;
}
#endif

// The squares whose cheapest attacker in `least` is `code`, and whether a cell of the
// ranks just off the board (0 and 9, which the pawn terms may read) holds it too.
std::uint64_t squares_holding(const std::array<std::int8_t, 120>& least, std::int8_t code, bool& off_board) {
    const std::int8_t* cells = least.data();
    std::uint64_t set = 0;
    for (int pair = 0; pair < 4; ++pair)
        set |= std::uint64_t{two_ranks_equal(cells, A1 + 20 * pair, A1 + 20 * pair + 10, code)} << (16 * pair);
    off_board = two_ranks_equal(cells, A1 - 10, A1 + 80, code) != 0;
    return set;
}

// The squares of the board whose cell holds `code`.
std::uint64_t squares_of_code(std::int8_t code) {
    const std::int8_t* cells = position.board.data();
    std::uint64_t set = 0;
    for (int pair = 0; pair < 4; ++pair)
        set |= std::uint64_t{two_ranks_equal(cells, A1 + 20 * pair, A1 + 20 * pair + 10, code)} << (16 * pair);
    return set;
}

}  // namespace

PawnTableKey pawn_table_key() {
    PawnTableKey key;
    key.white_pawns = squares_of_code(PAWN);
    key.black_pawns = squares_of_code(-PAWN);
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
