// Fast paths against the plain forms they stand in for: the check test that reads the
// descriptor digests against a step-by-step walk of the descriptors, in every variant
// (a digest left over from the previous variant would show here), and the digests made
// again at every new set of descriptors; the generator's walks
// over the attack sets, its check squares, the summary a move pass keeps and the pass
// that ends at the first move, against the descriptor walks; the attack test over the
// sets against the one along the descriptors; the legality test and the leaf count
// against making each move; the exchange evaluation over the sets against the one along
// the descriptors; the path counter that makes only the moves it cannot settle, against
// making every move; the table read that takes the slot alone against the record the
// block keeps for it; and the board-square test read from its table against the files
// and ranks of the 10x12 numbering.

#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/settings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Whether the move, on the board before it, attacks the enemy royal piece from its
// destination: every step of the piece's descriptor walked out from the destination.
bool plain_gives_check(int from, int to) {
    const std::int8_t* board = position.board.data();
    const int c = position.side_to_move;
    const int slot = board[from] * c;
    const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
    if (slot == PAWN) return royal == to + 9 * c || royal == to + 11 * c;
    if (slot == KING) return false;
    const MoveDescriptor& descriptor = rules.descriptor[static_cast<std::size_t>(KING - slot)];
    const auto leaps_onto_royal = [&](const MoveDescriptor& leaper) {
        for (int i = 1; leaper.bytes[static_cast<std::size_t>(i)] != end_of_moves; ++i)
            if (to + leaper.bytes[static_cast<std::size_t>(i)] == royal) return true;
        return false;
    };
    if (slot == KNIGHT && descriptor.bytes[0] != 7) return leaps_onto_royal(descriptor);
    for (int i = 1; descriptor.bytes[static_cast<std::size_t>(i)] != end_of_moves; ++i) {
        const int step = descriptor.bytes[static_cast<std::size_t>(i)];
        int square = to + step;
        while (board[square] == EMPTY) square += step;
        if (square == royal) return true;
    }
    const bool queen_leaps = queen_leaps_like_knight();
    return slot == QUEEN && queen_leaps && leaps_onto_royal(rules.descriptor[knight_descriptor]);
}

class SpeedEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        generator.every_promotion = 1;
        search_state = SearchState{};
    }
    void TearDown() override {
        reset_to_orthodox();
        generator = Generator{};
    }

    // Every pseudo-legal move of every node `depth` plies deep; returns the moves compared.
    int compare_checks(int depth, const std::string& where) {
        generate_node_moves();
        const int ply = position.ply;
        const int count = move_lists.move_count[ply];
        int compared = 0;
        for (int i = 0; i < count; ++i) {
            const int from = move_lists.move_from[ply][i];
            const int to = move_lists.move_to[ply][i];
            if (is_promotion_code(to) || !on_board(to)) continue;
            EXPECT_EQ(gives_check(from, to), plain_gives_check(from, to))
                << where << " ply " << ply << ": " << square_text(from).view() << square_text(to).view();
            ++compared;
        }
        if (depth <= 1) return compared;
        for (int i = 0; i < count; ++i) {
            if (!enter_move(i)) continue;
            compared += compare_checks(depth - 1, where);
            leave_move();
        }
        return compared;
    }
};

TEST_F(SpeedEquivalenceTest, CheckTestAgreesWithTheDescriptorWalkInEveryVariant) {
    struct Case {
        Variant variant;
        const char* text;  // nullptr: the variant's start position
    };
    // Open lines, pieces next to and a knight's leap from the royal pieces, and a royal
    // piece at the edge of the board, so that rays and leaps meet the border.
    const char* const open_game = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* const edge_kings = "7k/1q6/6P1/3N4/8/8/1RB5/K7 w - - 0 1";
    const Case cases[] = {
        {Variant::orthodox, nullptr},      {Variant::orthodox, open_game},
        {Variant::orthodox, edge_kings},   {Variant::nightrider, nullptr},
        {Variant::chancellor, nullptr},    {Variant::chancellor, open_game},
        {Variant::archbishop, nullptr},    {Variant::archbishop, open_game},
        {Variant::knight_wazir, open_game}, {Variant::knight_ferz, open_game},
        {Variant::knight_velmora, open_game}, {Variant::knight_alfil, open_game},
        {Variant::extinct, open_game},     {Variant::gridchess, open_game},
        {Variant::rooksquare, edge_kings}, {Variant::knightmate, nullptr},
        {Variant::shatranj, nullptr},      {Variant::fischerandom, nullptr},
        {Variant::pawnfreeze, open_game},  {Variant::orthodox, open_game},  // back to the orthodox digests
    };
    for (const Case& c : cases) {
        set_up_variant(c.variant);
        const char* text = c.text != nullptr ? c.text : variant_start_text(c.variant);
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        const std::string where = std::string(variant_name(c.variant)) + " " + text;
        EXPECT_GT(compare_checks(2, where), 0) << where;
    }
}

// The digests are kept while the descriptors' serial stands: every variant's set-up, and a
// direct write noted as such, must leave each digest made from the bytes now in force.
TEST_F(SpeedEquivalenceTest, StepDigestsFollowEveryNewSetOfDescriptors) {
    const auto expect_digests_current = [](const std::string& where) {
        for (int slot = royal_descriptor; slot <= knight_descriptor; ++slot) {
            const MoveDescriptor& now = rules.descriptor[static_cast<std::size_t>(slot)];
            const StepDigest& digest = step_digest(slot);
            EXPECT_EQ(digest.source, now) << where << " slot " << slot;
            EXPECT_EQ(digest.walk_kind, walk_kind_of(now)) << where << " slot " << slot;
        }
    };
    for (int v = 0; v <= static_cast<int>(Variant::pawnfreeze); ++v) {
        set_up_variant(static_cast<Variant>(v));
        expect_digests_current(std::string(variant_name(static_cast<Variant>(v))));
        // The same variant set up again, with digests made just before.
        set_up_variant(static_cast<Variant>(v));
        expect_digests_current(std::string(variant_name(static_cast<Variant>(v))) + " again");
    }
    reset_to_orthodox();
    expect_digests_current("orthodox");
    rules.descriptor[knight_descriptor] = rules.descriptor[royal_descriptor];
    note_new_descriptors();
    expect_digests_current("knight stepping like the king");
    rules.descriptor[knight_descriptor] = rules.descriptor_reset[knight_descriptor];
    note_new_descriptors();
    expect_digests_current("knight back to its leaps");
}

// What one node's passes leave behind: both summaries, the check record, the list with
// the pre-scores of filter mode, and whether the royal piece could be taken.
struct NodePasses {
    AttackSummary summary;
    CheckRecord check;
    std::vector<int> moves;  // from * 256 + to
    std::vector<int> scores;
    int king_capture = 0;
};

enum class PassShape { alone, after_own_attack_pass, first_move_only };

// The passes the search runs at a node: the opponent's attack pass, in the selective zone
// also the side's own, then the move pass, by the attack sets or by the descriptors.
NodePasses run_node_passes(bool plain, PassShape shape, bool filter) {
    generator.plain_walks = plain ? 1 : 0;
    generator.summary_current = 0;
    opponent_attack_pass();
    if (shape != PassShape::alone) {
        const CheckRecord check = generator.check;
        generate_moves();
        generator.check = check;
    }
    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generator.filter_moves = filter ? 1 : 0;
    generator.first_move_only = shape == PassShape::first_move_only ? 1 : 0;
    generate_moves();
    generator.first_move_only = 0;
    generator.filter_moves = 0;
    clear_evasions();
    generator.plain_walks = 0;
    NodePasses result;
    result.summary = attack_summary;
    result.check = generator.check;
    result.king_capture = generator.king_capture_found;
    const int ply = position.ply;
    for (int i = 0; i < move_lists.move_count[ply]; ++i) {
        result.moves.push_back(move_lists.move_from[ply][i] * 256 + move_lists.move_to[ply][i]);
        if (filter) result.scores.push_back(move_lists.move_score[static_cast<std::size_t>(i)]);
    }
    return result;
}

bool same_check(const CheckRecord& a, const CheckRecord& b) {
    return a.check_step == b.check_step && a.checker_square == b.checker_square &&
           a.check_royal_square == b.check_royal_square && a.second_check_step == b.second_check_step &&
           a.check_slides == b.check_slides && a.second_check_slides == b.second_check_slides &&
           a.more_slides == b.more_slides && a.more_slide_steps == b.more_slide_steps;
}

bool same_summaries(const AttackSummary& a, const AttackSummary& b) {
    for (int square = A1; square <= H8; ++square) {
        if (!on_board(square)) continue;
        if (a.least_attacker_white[square] != b.least_attacker_white[square] ||
            a.least_attacker_black[square] != b.least_attacker_black[square] ||
            a.evasion_target[square] != b.evasion_target[square])
            return false;
    }
    return true;
}

// The legal move paths counted by making every generated move and testing it after.
std::uint64_t paths_by_making(int depth) {
    generate_node_moves();
    const int count = move_lists.move_count[position.ply];
    std::uint64_t paths = 0;
    for (int i = 0; i < count; ++i) {
        if (!enter_move(i)) continue;
        paths += depth <= 1 ? 1 : paths_by_making(depth - 1);
        leave_move();
    }
    return paths;
}

// Every fast path of the board at the current position against its plain form.
void compare_fast_paths(const std::string& where, bool count_paths) {
    for (const bool filter : {false, true}) {
        const NodePasses plain = run_node_passes(true, PassShape::alone, filter);
        for (const PassShape shape : {PassShape::alone, PassShape::after_own_attack_pass}) {
            const NodePasses fast = run_node_passes(false, shape, filter);
            EXPECT_TRUE(same_summaries(fast.summary, plain.summary)) << where;
            EXPECT_TRUE(same_check(fast.check, plain.check)) << where;
            EXPECT_EQ(fast.moves, plain.moves) << where << (filter ? " filter" : "");
            EXPECT_EQ(fast.scores, plain.scores) << where;
            EXPECT_EQ(fast.king_capture, plain.king_capture) << where;
        }
        // Ended at the first move: the same summaries, and a move exactly when the full
        // list has one, taken from its front.
        const NodePasses first = run_node_passes(false, PassShape::first_move_only, filter);
        EXPECT_TRUE(same_summaries(first.summary, plain.summary)) << where;
        EXPECT_EQ(first.moves.empty(), plain.moves.empty()) << where;
        EXPECT_LE(first.moves.size(), plain.moves.size()) << where;
        for (std::size_t i = 0; i < first.moves.size() && i < plain.moves.size(); ++i)
            EXPECT_EQ(first.moves[i], plain.moves[i]) << where;
    }
    for (int square = A1; square <= H8; ++square) {
        if (!on_board(square)) continue;
        for (const int colour : {WHITE, BLACK}) {
            // From the piece lists, from the board's lines, and along the descriptors.
            const bool plain = plain_square_attacked_by(square, colour);
            EXPECT_EQ(square_attacked_by(square, colour), plain)
                << where << " " << square_text(square).view() << " colour " << colour;
            EXPECT_EQ(square_attacked_on_board(square, colour), plain)
                << where << " " << square_text(square).view() << " colour " << colour << " board";
        }
        const std::int32_t by_sets = static_exchange(square);
        generator.plain_walks = 1;
        EXPECT_EQ(by_sets, static_exchange(square)) << where << " " << square_text(square).view();
        generator.plain_walks = 0;
    }
    // The legality test without making a move, and the leaf count, against making each.
    generate_node_moves();
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    for (int i = 0; i < count; ++i) {
        const int from = move_lists.move_from[ply][i];
        const int to = move_lists.move_to[ply][i];
        EXPECT_EQ(gives_check(from, to), gives_check_by_digests(from, to)) << where << " " << from << "-" << to;
        // The exchange on the landing square with the mover set there on a scratch board,
        // the piece lists left as they were, as the move ordering asks it.
        if (on_board(to)) {
            std::int8_t* board = position.board.data();
            const std::int8_t mover = board[from];
            const std::int8_t target = board[to];
            board[to] = mover;
            board[from] = EMPTY;
            const std::int32_t by_sets = static_exchange(to);
            generator.plain_walks = 1;
            EXPECT_EQ(by_sets, static_exchange(to)) << where << " scratch " << from << "-" << to;
            generator.plain_walks = 0;
            board[from] = mover;
            board[to] = target;
        }
    }
    std::vector<bool> quick(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) quick[static_cast<std::size_t>(i)] = move_is_legal(i);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        const bool made = enter_move(i);
        if (made) leave_move();
        legal += made;
        EXPECT_EQ(quick[static_cast<std::size_t>(i)], made)
            << where << " " << move_text(move_lists.move_from[ply][i], move_lists.move_to[ply][i],
                                         position.side_to_move).view();
    }
    EXPECT_EQ(count_legal_paths(1), static_cast<std::uint64_t>(legal)) << where;
    // Two plies deep the counter settles the first ply's moves without making them.
    if (count_paths) {
        EXPECT_EQ(count_legal_paths(2), paths_by_making(2)) << where;
    }
}

TEST_F(SpeedEquivalenceTest, BoardFastPathsAgreeWithThePlainOnesOverRandomGamesInEveryVariant) {
    const char* const open_game = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const char* const promotions = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
    const char* const pins = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
    // Double checks, whose record keeps the first checker of the move pass's order.
    const char* const rook_and_bishop = "4k3/8/8/1B6/8/8/8/4R1K1 b - - 0 1";
    const char* const pawn_and_knight = "4k3/3P4/5N2/8/8/8/8/4K3 b - - 0 1";
    // Two checkers of one list, recorded in the list's order; and a triple check.
    const char* const two_rooks = "R3k3/8/8/8/8/8/8/4R1K1 b - - 0 1";
    const char* const rook_bishop_knight = "4k3/8/3N4/1B6/8/8/8/4R1K1 b - - 0 1";
    // A queen's check with a knight's, and with a pawn's, which the attack pass records
    // by looking out from the royal square once its walks have marked it.
    const char* const queen_and_knight = "4k3/8/3N4/8/8/8/8/4Q1K1 b - - 0 1";
    const char* const queen_and_pawn = "4k3/5P2/8/8/Q7/8/8/6K1 b - - 0 1";
    std::mt19937 rng(20);
    for (int v = 0; v <= static_cast<int>(Variant::pawnfreeze); ++v) {
        const auto variant = static_cast<Variant>(v);
        std::vector<const char*> starts = {variant_start_text(variant)};
        if (variant == Variant::orthodox)
            starts.insert(starts.end(), {open_game, promotions, pins, rook_and_bishop, pawn_and_knight, two_rooks,
                                         rook_bishop_knight, queen_and_knight, queen_and_pawn});
        for (const char* start : starts) {
            for (int game = 0; game < 3; ++game) {
                set_up_variant(variant);
                ASSERT_EQ(set_position_from_text(start), nullptr) << start;
                for (int ply = 0; ply < 40; ++ply) {
                    const std::string where = std::string(variant_name(variant)) + " " +
                                              std::string(position_to_text().view());
                    compare_fast_paths(where, ply % 4 == 0);
                    if (HasFailure()) return;
                    const int count = generate_legal_moves();
                    if (count == 0) break;
                    ASSERT_TRUE(enter_move(static_cast<int>(rng() % static_cast<unsigned>(count)))) << where;
                }
            }
        }
    }
}

TEST(BoardSquareTable, OnBoardAgreesWithFileAndRankForEveryCellAndBeyondTheMailbox) {
    for (int cell = -300; cell <= 300; ++cell) {
        const bool inside = cell >= 0 && cell < 120;
        const int file = inside ? cell % 10 : 0;
        const int rank = inside ? cell / 10 - 1 : 0;
        EXPECT_EQ(on_board(cell), file >= 1 && file <= 8 && rank >= 1 && rank <= 8) << cell;
    }
}

TEST_F(SpeedEquivalenceTest, TableSlotsAndTheirRecordsHoldTheSameEntries) {
    const int saved = settings.use_hashtables;
    settings.use_hashtables = 1;
    allocate_hashtables();
    ASSERT_NE(hash_table.block, nullptr);
    clear_hashtables();
    // Stores of several depths and plies, some refused, some replacing an earlier entry.
    for (std::uint32_t n = 1; n <= 200; ++n) {
        PlyState& state = position.ply_state(static_cast<int>(n % 5));
        state.key1 = 0x9E3779B9u * n;
        state.key2 = (n * 2654435761u) >> (n % 3);
        hash_store({static_cast<int>(n % 5), static_cast<int>(n % 7)}, 21 + static_cast<int>(n % 78),
                   21 + static_cast<int>((n * 7) % 78), static_cast<std::int32_t>(n) - 100, kind_searched);
    }
    int differing = 0;
    for (std::uint32_t i = 0; i < hash_slot_count; ++i) {
        const unsigned char* record = hash_table.block + std::size_t{i} * hash_record_bytes;
        if (std::memcmp(record, &hash_table.slots[i], hash_record_used_bytes) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0);
    clear_hashtables();
    settings.use_hashtables = saved;
}

}  // namespace
