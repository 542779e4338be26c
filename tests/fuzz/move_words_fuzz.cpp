// Move words played and taken back. On the game board (first byte even): coordinate and
// castling words are played as the command loop plays them, `undo` and `remove` take moves
// back by replaying the game; each position is sound, a take-back gives the earlier
// position exactly, and a position's keys depend only on what identifies it (the pieces,
// the side to move, the castling rights, and the en-passant square only when an en-passant
// capture is legal). In the search's plies (first byte odd): words enter moves one ply
// deeper, `u` takes the last back, and the whole line unwinds to where it began.

#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "1r2k3/2P5/8/8/8/8/5p2/4K1R1 w - - 0 1",
};

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < 64) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t')) ++at;
        if (at >= text.size()) break;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\t') ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<MoveInput> decode(std::string_view word) {
    std::optional<MoveInput> input = decode_move_word(word);
    if (!input) input = decode_castling_word(word);
    return input;
}

// What makes two positions the same: the placement, the side, the castling rights, and the
// en-passant square only when a pawn can really take there.
std::string identity() {
    const std::string fen(position_to_text().view());
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (fields.size() < 4 && at <= fen.size()) {
        const std::size_t end = std::min(fen.find(' ', at), fen.size());
        fields.emplace_back(fen.substr(at, end - at));
        at = end + 1;
    }
    fields.resize(4);
    const int ep = position.ply_state(0).ep_square;
    bool capturable = false;
    if (ep != 0) {
        const int count = generate_legal_moves();
        for (int i = 0; i < count && !capturable; ++i) {
            const int from = move_lists.move_from[0][i];
            capturable = move_lists.move_to[0][i] == ep && (position.board[from] == PAWN || position.board[from] == -PAWN);
        }
    }
    return fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ' + (capturable ? fields[3] : std::string("-"));
}

void same_up_to_ply(const Position& a) {
    const Position& b = position;
    FUZZ_REQUIRE(a.board == b.board && a.piece_lists == b.piece_lists);
    FUZZ_REQUIRE(a.king_square_white == b.king_square_white && a.king_square_black == b.king_square_black);
    FUZZ_REQUIRE(a.side_to_move == b.side_to_move && a.ply == b.ply);
    for (int p = 0; p <= a.ply; ++p) {
        FUZZ_REQUIRE(a.ply_state(p) == b.ply_state(p));
        FUZZ_REQUIRE(a.material_white[p] == b.material_white[p] && a.material_black[p] == b.material_black[p]);
    }
}

void game_moves(const std::vector<std::string_view>& words) {
    record_game_setup();
    std::vector<std::string> fens{std::string(position_to_text().view())};
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> keys_of;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> identity_of;
    auto note_keys = [&] {
        const std::string id = identity();
        const std::pair<std::uint32_t, std::uint32_t> keys{position.ply_state(0).key1, position.ply_state(0).key2};
        const auto known = keys_of.emplace(id, keys).first;
        FUZZ_REQUIRE(known->second == keys);  // the same position keeps its keys
        const auto named = identity_of.emplace(keys, id).first;
        FUZZ_REQUIRE(named->second == id);  // different positions differ in their keys
    };
    note_keys();
    for (const std::string_view word : words) {
        if (word == "undo" || word == "remove") {
            const int back = word == "undo" ? 1 : 2;
            FUZZ_REQUIRE(take_back_moves(back));
            fens.resize(static_cast<std::size_t>(std::max(1, static_cast<int>(fens.size()) - back)));
            FUZZ_REQUIRE(position_to_text().view() == fens.back());
            FUZZ_REQUIRE(position.ply == 0 && position_is_consistent());
            FUZZ_REQUIRE(game_record.count == static_cast<int>(fens.size()) - 1);
            continue;
        }
        const std::optional<MoveInput> input = decode(word);
        const Position before = position;
        one_ply_probe();
        const int root_index = input ? find_root_move(input->from, input->to) : -1;
        const int legal_index = input ? fuzz::legal_move_index(input->from, input->to) : -1;
        // The root list and the legal list agree on the move.
        FUZZ_REQUIRE((root_index >= 0) == (legal_index >= 0));
        if (root_index < 0) {
            FUZZ_REQUIRE(position.board == before.board && position.ply_state(0) == before.ply_state(0));
            continue;
        }
        one_ply_probe();
        play_game_move(find_root_move(input->from, input->to));
        FUZZ_REQUIRE(position.ply == 0 && position.side_to_move == -before.side_to_move);
        FUZZ_REQUIRE(position_is_consistent());
        fens.emplace_back(position_to_text().view());
        note_keys();
    }
}

void search_moves(const std::vector<std::string_view>& words) {
    std::vector<Position> line;
    const Position start = position;
    for (const std::string_view word : words) {
        if (word == "u") {
            if (line.empty()) continue;
            leave_move();
            same_up_to_ply(line.back());
            line.pop_back();
            continue;
        }
        const std::optional<MoveInput> input = decode(word);
        if (!input || position.ply >= max_ply - 1) continue;
        const int index = fuzz::legal_move_index(input->from, input->to);
        if (index < 0) continue;
        line.push_back(position);
        FUZZ_REQUIRE(enter_move(index));
        FUZZ_REQUIRE(position.ply == static_cast<int>(line.size()));
        FUZZ_REQUIRE(position_is_consistent());
    }
    while (!line.empty()) {
        leave_move();
        same_up_to_ply(line.back());
        line.pop_back();
    }
    same_up_to_ply(start);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes{data, size};
    const std::uint8_t choice = bytes.take();
    fuzz::reset_engine_state();
    FUZZ_REQUIRE(set_position_from_text(positions[(choice >> 1) % std::size(positions)]) == nullptr);
    const std::vector<std::string_view> words = split(bytes.rest());
    if (choice & 1) search_moves(words);
    else game_moves(words);
    return 0;
}
