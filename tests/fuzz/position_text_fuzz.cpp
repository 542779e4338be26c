// The position text reader: a text is either loaded whole into a sound position or refused
// with the previous position left exactly as it was. A loaded position reads back from its
// own FEN as the same position.

#include "tests/fuzz/fuzz_support.hpp"

#include <string>

namespace {

// Positions the text replaces: each input starts from one of them, so that a refusal has
// something to leave alone that is not the start position.
constexpr const char* start_texts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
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
    FUZZ_REQUIRE(set_position_from_text(start_texts[choice % std::size(start_texts)]) == nullptr);
    // Outside protocol mode the text may end in a test position's solution move.
    position_text.read_solution = (choice & 0x80) != 0;
    const std::string text(bytes.rest());

    const Position before = position;
    const FenText before_fen = position_to_text();
    const char* reason = set_position_from_text(text);
    if (reason != nullptr) {
        FUZZ_REQUIRE(reason[0] != '\0');
        FUZZ_REQUIRE(position == before);
        FUZZ_REQUIRE(position_to_text().view() == before_fen.view());
        return 0;
    }
    FUZZ_REQUIRE(position_is_consistent());
    FUZZ_REQUIRE(fuzz::placement_is_playable());
    FUZZ_REQUIRE(position.ply == 0);
    FUZZ_REQUIRE(position.side_to_move == WHITE || position.side_to_move == BLACK);
    FUZZ_REQUIRE(position.ply_state(0).halfmove_clock >= 0);
    const int ep = position.ply_state(0).ep_square;
    FUZZ_REQUIRE(ep == 0 || on_board(ep));

    // Its own FEN loads back into the same position (a solution move is no part of it).
    const FenText fen = position_to_text();
    const Board board = position.board;
    const std::int8_t side = position.side_to_move;
    const PlyState state = position.ply_state(0);
    position_text.read_solution = false;
    FUZZ_REQUIRE(set_position_from_text(fen.view()) == nullptr);
    FUZZ_REQUIRE(position_to_text().view() == fen.view());
    FUZZ_REQUIRE(position.board == board);
    FUZZ_REQUIRE(position.side_to_move == side);
    FUZZ_REQUIRE(position.ply_state(0) == state);

    // Every legal move can be made and taken back without a trace.
    const int count = generate_legal_moves();
    FUZZ_REQUIRE(count >= 0 && count <= max_moves);
    const Position loaded = position;
    for (int i = 0; i < count; ++i) {
        if (std::getenv("VELMORA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "%s: %s\n", fen.text.data(),
                         move_text(move_lists.move_from[0][i], move_lists.move_to[0][i], position.side_to_move).text.data());
        FUZZ_REQUIRE(enter_move(i));
        FUZZ_REQUIRE(position_is_consistent());
        leave_move();
        FUZZ_REQUIRE(position.board == loaded.board);
        FUZZ_REQUIRE(position.piece_lists == loaded.piece_lists);
        FUZZ_REQUIRE(position.ply_state(0) == loaded.ply_state(0));
        FUZZ_REQUIRE(position.side_to_move == loaded.side_to_move);
    }
    return 0;
}
