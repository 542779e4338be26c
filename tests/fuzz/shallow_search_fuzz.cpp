// An accepted position followed by a shallow search: whatever position the reader accepts,
// a think of one to three plies ends, leaves the position as it found it, and plays one
// of the position's legal moves (none when it has none).

#include "search/think.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes{data, size};
    const std::uint8_t choice = bytes.take();
    fuzz::reset_engine_state();
    const int depth = 1 + choice % 3;
    reset_for_fixed_search(Variant::orthodox, depth);
    const std::string text(bytes.rest());
    if (set_position_from_text(text) != nullptr) return 0;
    position.engine_side = position.side_to_move;
    const int legal = generate_legal_moves();
    const Board board = position.board;
    const PlyState state = position.ply_state(0);
    const std::int8_t side = position.side_to_move;
    start_cold();
    think();
    FUZZ_REQUIRE(position.board == board && position.ply_state(0) == state && position.side_to_move == side);
    FUZZ_REQUIRE(position.ply == 0);
    FUZZ_REQUIRE(position_is_consistent());
    if (legal == 0) {
        FUZZ_REQUIRE(!on_board(search_state.best_from[0]));
        return 0;
    }
    FUZZ_REQUIRE(on_board(search_state.best_from[0]));
    FUZZ_REQUIRE(fuzz::legal_move_index(search_state.best_from[0], search_state.best_to[0]) >= 0);
    return 0;
}
