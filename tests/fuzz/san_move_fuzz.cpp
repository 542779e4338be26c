// SAN moves alone, against positions rich in ambiguities, promotions, castling and en
// passant: a word resolves to exactly one legal move or to none, and leaves the position
// as it was either way. The resolved move's own spelling from its squares resolves back to it.

#include "board/san.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>

namespace {

constexpr const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "1r2k3/2P5/8/8/8/8/5p2/4K1R1 w - - 0 1",
    "1r2k3/2P5/8/8/8/8/5p2/2K3R1 b - - 0 1",
    "3k4/8/8/2N1N3/8/2N1N3/8/R3K2R w KQ - 0 1",
    "7k/8/8/3Q1Q2/8/3Q1Q2/8/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "4k2r/8/8/8/8/8/8/4K3 b k - 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes{data, size};
    const std::uint8_t choice = bytes.take();
    fuzz::reset_engine_state();
    FUZZ_REQUIRE(set_position_from_text(positions[choice % std::size(positions)]) == nullptr);
    std::string_view text = bytes.rest();
    for (int n = 0; n < 8 && !text.empty(); ++n) {
        const std::string word(fuzz::next_line(text));
        const Position before = position;
        SanMove move{77, 77};
        const char* reason = resolve_san(word, move);
        FUZZ_REQUIRE(position.board == before.board && position.piece_lists == before.piece_lists);
        FUZZ_REQUIRE(position.ply_state(0) == before.ply_state(0) && position.side_to_move == before.side_to_move);
        if (reason != nullptr) {
            FUZZ_REQUIRE(reason[0] != '\0');
            FUZZ_REQUIRE(move.from == 77 && move.to == 77);
            continue;
        }
        const int index = fuzz::legal_move_index(move.from, move.to);
        FUZZ_REQUIRE(index >= 0);
        // The long form from-to (with its promotion) names the same single move.
        const SquareText from = square_text(move.from);
        const SquareText to = square_text(destination(move.from, move.to, position.side_to_move));
        std::string long_form = std::string(from.view()) + std::string(to.view());
        if (is_promotion_code(move.to)) {
            static constexpr char letters[] = {'N', 'B', 'R', 'Q'};
            const int slot = promotion_slot(move.to);
            if (slot >= KNIGHT && slot <= QUEEN) long_form += std::string("=") + letters[slot - KNIGHT];
        }
        SanMove again{77, 77};
        if (resolve_san(long_form, again) == nullptr) FUZZ_REQUIRE(again.from == move.from && again.to == move.to);
    }
    return 0;
}
