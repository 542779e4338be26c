// The search's and the evaluation's fast paths against the plain forms they stand in
// for, over pseudo-random game positions in every variant: the leaf that takes its
// stand-pat score again instead of evaluating the same node twice, the sliders' and
// knights' activity along fixed lines and attack sets instead of their descriptors' bytes,
// the futility test's check read from what the prevalues found, the hash move and the
// killers each told by one word of the move, the next move's pick in two passes, a
// move's legality told from the line it leaves before it is made, the prevalues taking
// again the exchanges the quiet test counted, and the quiet test's look at the pieces;
// and the table's slots packed three to a cache line and cleared line by line, against
// one flat array of entries.

#include "base/switches.hpp"
#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawns_rooks.hpp"
#include "search/prevalues.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"

#include "engine_state.hpp"
#include "random_games.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

class SearchSpeedEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine_state_for_bare_texts(); }
    void TearDown() override {
        reset_engine_state();
        pawn_statistics = PawnStatistics{};
    }
};

using random_games::open_game;

// The pseudo-random game positions every check here walks.
int for_random_game_positions(const std::function<void(const std::string&)>& visit) {
    return random_games::for_each_position(2027, visit);
}

// What an evaluation leaves behind that a later reader may look at.
struct EvalSnapshot {
    EvalState state;
    EvalAccumulators acc;
    PawnMarks marks;
    PawnStatistics stats;
    EvalBreakdown breakdown;
};
EvalSnapshot snapshot() { return {eval_state, eval_acc, pawn_marks, pawn_statistics, evaluation_breakdown()}; }
// The evaluation's state as the snapshot found it (the breakdown is read from it).
void restore(const EvalSnapshot& taken) {
    eval_state = taken.state;
    eval_acc = taken.acc;
    pawn_marks = taken.marks;
    pawn_statistics = taken.stats;
}

void expect_same(const EvalSnapshot& a, const EvalSnapshot& b, const std::string& where) {
    EXPECT_TRUE(a.state == b.state) << where;
    EXPECT_TRUE(a.acc == b.acc) << where;
    EXPECT_EQ(a.marks.mark, b.marks.mark) << where;
    EXPECT_TRUE(a.stats == b.stats) << where;
    EXPECT_TRUE(a.breakdown == b.breakdown) << where;
}

// The leaf's score taken again, and then evaluated afresh from the state it started from:
// both scores, and what each leaves behind, must agree. Returns the score.
std::int32_t expect_again_is_fresh(const std::string& where) {
    const EvalSnapshot before = snapshot();
    const std::int32_t again = evaluate_again();
    const EvalSnapshot reused = snapshot();
    restore(before);
    EXPECT_EQ(again, evaluate()) << where;
    expect_same(reused, snapshot(), where);
    return again;
}

// The node as the forward step meets a quiet one in the selective zone: both attack
// passes and the stand pat, then the filtered move pass; then the leaf's score, taken
// again and evaluated afresh from the same state, must agree with everything they leave.
void expect_leaf_reuse_is_plain(const std::string& where) {
    opponent_attack_pass();
    const CheckRecord check = generator.check;
    generate_moves();
    generator.check = check;
    if (generator.check.check_step != 0) return;  // a node in check has no stand pat
    search_state.nodes += 1;
    const std::int32_t stand_pat = evaluate();

    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generator.filter_moves = 1;
    generate_moves();
    generator.filter_moves = 0;
    clear_evasions();

    EXPECT_EQ(expect_again_is_fresh(where), stand_pat) << where;
}

TEST_F(SearchSpeedEquivalenceTest, LeafTakingItsStandPatAgainIsTheSecondEvaluation) {
    search_state.horizon = 1;  // every ply beyond it: the full score
    settings.selective_depth = 40;
    pawn_statistics.pawn_limit = 0;  // let the limit grow within the positions
    const int visited = for_random_game_positions(expect_leaf_reuse_is_plain);
    EXPECT_GT(visited, 500);
    EXPECT_GT(pawn_statistics.pawn_evaluations, 0);
}

// The full evaluation with the sliders walked along fixed lines and the knights over
// their attack sets, and again along their descriptors' bytes from the same state: the
// scores and all they leave must agree.
void expect_fixed_lines_are_the_descriptor_walk(const std::string& where) {
    generate_node_moves();
    search_state.nodes += 1;
    const EvalSnapshot before = snapshot();
    const std::int32_t fast = evaluate();
    const EvalSnapshot fast_left = snapshot();
    restore(before);
    generator.plain_walks = 1;
    const std::int32_t plain = evaluate();
    generator.plain_walks = 0;
    EXPECT_EQ(fast, plain) << where;
    expect_same(fast_left, snapshot(), where);
}

TEST_F(SearchSpeedEquivalenceTest, PiecesAlongFixedLinesAndSetsScoreAsTheirDescriptorWalk) {
    search_state.horizon = 1;
    settings.selective_depth = 40;
    const int visited = for_random_game_positions(expect_fixed_lines_are_the_descriptor_walk);
    EXPECT_GT(visited, 500);
}

// Every move of a prevalued list, full and filtered, after the list was reordered the way
// the search picks its moves: the check its prevalue found (in a full list mostly from
// the piece's reach of the royal square, without asking the board) is the board's answer.
void expect_known_checks_are_the_boards(const std::string& where) {
    const int ply = position.ply;
    for (const int filtered : {0, 1}) {
        search_state.evaluated[ply] = static_cast<std::int8_t>(filtered);
        generator.filter_moves = static_cast<std::int8_t>(filtered);
        generate_node_moves();
        generator.filter_moves = 0;
        move_lists.move_from[ply][move_lists.move_count[ply]] = end_of_moves;
        assign_prevalues(ply);
        const int count = move_lists.move_count[ply];
        for (int k = 1; k < count; k += 2) swap_moves(ply, k, count - 1 - k / 2);
        for (int k = 0; k < count; ++k) {
            const int from = move_lists.move_from[ply][k];
            const int to = move_lists.move_to[ply][k];
            EXPECT_EQ(list_move_gives_check(ply, k), gives_check(from, to))
                << where << (filtered ? " filtered" : " full") << " move " << from << "-" << to;
        }
    }
    search_state.evaluated[ply] = 0;
}

TEST_F(SearchSpeedEquivalenceTest, ChecksThePrevaluesFoundAreTheBoardsAnswer) {
    search_state.horizon = 1;
    settings.selective_depth = 40;
    const int visited = for_random_game_positions(expect_known_checks_are_the_boards);
    EXPECT_GT(visited, 500);
}

// The hash move and both killers placed on moves of the node's list (every promotion
// among them, and moves of one piece side by side): each of the three gains its bonus,
// told by one word of from- and to-entry, and no other move of the list gains anything.
void expect_marks_reach_only_their_moves(const std::string& where) {
    const int ply = position.ply;
    auto& s = search_state;
    s.hash_move_from[ply] = s.hash_move_to[ply] = 0;
    s.killer_a[ply] = s.killer_b[ply] = Killer{};
    generate_node_moves();
    const int count = move_lists.move_count[ply];
    if (count < 3) return;
    move_lists.move_from[ply][count] = end_of_moves;
    assign_prevalues(ply);
    const auto unmarked = move_lists.prevalue[ply];

    const auto& from = move_lists.move_from[ply];
    const auto& to = move_lists.move_to[ply];
    const int hash = count - 1, killer_a = count / 2, killer_b = 0;
    s.hash_move_from[ply] = from[hash];
    s.hash_move_to[ply] = to[hash];
    s.killer_a[ply] = {from[killer_a], to[killer_a], 2};
    s.killer_b[ply] = {from[killer_b], to[killer_b], 1};
    assign_prevalues(ply);
    const int side = position.side_to_move;
    for (int k = 0; k < count; ++k) {
        const std::int32_t bonus = k == hash ? 30002 : k == killer_a ? 150 : k == killer_b ? 120 : 0;
        EXPECT_EQ(move_lists.prevalue[ply][k], unmarked[k] + side * bonus)
            << where << " move " << move_text(from[k], to[k], side).view();
    }
    s.hash_move_from[ply] = s.hash_move_to[ply] = 0;
    s.killer_a[ply] = s.killer_b[ply] = Killer{};
}

TEST_F(SearchSpeedEquivalenceTest, HashMoveAndKillersMarkOnlyTheirOwnMoves) {
    ASSERT_EQ(settings.simple_killers, 3);  // the bonuses 150 and 120
    generator.every_promotion = 1;
    search_state.horizon = 1;
    settings.selective_depth = 40;
    const int visited = for_random_game_positions(expect_marks_reach_only_their_moves);
    EXPECT_GT(visited, 500);
}

// Every move of the node's list, full and filtered, as its legality is told before it is
// made, against making it and testing the royal square. Returns how many moves were
// told illegal.
int expect_legality_before_making_is_makings(const std::string& where) {
    const int ply = position.ply;
    const int side = position.side_to_move;
    int illegal = 0;
    for (const int filtered : {0, 1}) {
        generator.filter_moves = static_cast<std::int8_t>(filtered);
        generate_node_moves();
        generator.filter_moves = 0;
        if (!legality_told_before_making()) return illegal;
        const int ep_square = position.ply_state(ply).ep_square;
        for (int k = 0; k < move_lists.move_count[ply]; ++k) {
            const int from = move_lists.move_from[ply][k];
            const int to = move_lists.move_to[ply][k];
            const int verdict = legality_before_making(from, to, side, ep_square);
            if (verdict < 0) continue;
            const bool legal = enter_move(k);
            if (legal) leave_move();
            EXPECT_EQ(verdict == 1, legal) << where << (filtered ? " filtered" : " full") << " move " << from << "-" << to;
            illegal += verdict == 0;
        }
    }
    return illegal;
}

TEST_F(SearchSpeedEquivalenceTest, LegalityBeforeMakingIsWhatMakingTells) {
    int illegal = 0;
    const int visited =
        for_random_game_positions([&](const std::string& where) { illegal += expect_legality_before_making_is_makings(where); });
    EXPECT_GT(visited, 500);
    // Pins along ranks, files and both diagonals, a pinned piece taking its pinner or
    // leaving its line, two pins at once, a slider that lines up with the royal piece only
    // across the board's edge, an en passant that would uncover a rank, and check.
    const char* const pinned[] = {
        "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
        "4k3/8/8/q7/8/2B5/3N4/4K3 w - - 0 1",
        "7k/8/8/8/8/8/1b6/K1N4r w - - 0 1",
        "k7/8/8/3b4/8/1N6/8/K2R3r w - - 0 1",
        "4k3/8/8/8/r2NK3/8/8/8 w - - 0 1",
        "4k3/8/8/KPp4r/8/8/8/8 w - c6 0 2",
        "4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1",
        "3qk3/8/8/8/7b/8/4N3/4K3 w - - 0 1",
        "4k3/8/8/8/8/r7/6NK/8 w - - 0 1",
        "4k3/8/8/8/8/8/r5NK/8 w - - 0 1",
    };
    for (const char* text : pinned) {
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        illegal += expect_legality_before_making_is_makings(text);
    }
    EXPECT_GT(illegal, 0);
}

// The node's list prevalued as the forward step does after the quiet test, taking its
// exchanges again, and afresh: prevalues and marks agree, and every exchange the test
// kept is the board's. Returns how many exchanges it kept.
int expect_quiet_test_exchanges_are_the_boards(const std::string& where) {
    const int ply = position.ply;
    generate_node_moves();
    move_lists.move_from[ply][move_lists.move_count[ply]] = end_of_moves;
    if (generator.check.check_step != 0) return 0;  // the search asks no quiet test in check
    quiet_test();
    const QuietState kept = quiet_state;
    for (int i = 0; i < kept.exchanges; ++i)
        EXPECT_EQ(kept.exchange_value[i], static_exchange(kept.exchange_square[i])) << where << " square " << int{kept.exchange_square[i]};
    const int count = move_lists.move_count[ply];
    assign_prevalues(ply, true);
    const auto prevalue = move_lists.prevalue[ply];
    const auto pending = pending_exchanges.pending[ply];
    const auto check = known_checks.check[ply];
    assign_prevalues(ply, false);
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(prevalue[k], move_lists.prevalue[ply][k]) << where << " move " << k;
        EXPECT_EQ(pending[k], pending_exchanges.pending[ply][k]) << where << " move " << k;
        EXPECT_EQ(check[k], known_checks.check[ply][k]) << where << " move " << k;
    }
    return kept.exchanges;
}

TEST_F(SearchSpeedEquivalenceTest, PrevaluesTakingTheQuietTestsExchangesAgainAreThePlainOnes) {
    search_state.horizon = 1;  // every ply within the zone where leaving danger counts
    settings.selective_depth = 40;
    int kept = 0;
    const int visited = for_random_game_positions(
        [&](const std::string& where) { kept += expect_quiet_test_exchanges_are_the_boards(where); });
    EXPECT_GT(visited, 500);
    EXPECT_GT(kept, 0);
}

// The quiet test's look for hanging pieces against asking hanging_white_piece or
// hanging_black_piece of each queen, rook, bishop and knight in turn until one hangs, at
// ply 0, where no earlier move is looked at: the verdicts and the exchanges kept agree.
void expect_quiet_test_is_the_piece_by_piece_look(const std::string& where) {
    Position& p = position;
    generate_node_moves();
    if (generator.check.check_step != 0) return;  // the search asks no quiet test in check
    const int ply = p.ply;
    p.ply = 0;
    const int fast = quiet_test();
    p.ply = ply;
    const QuietState kept = quiet_state;
    quiet_state = QuietState{};
    const int side = p.side_to_move;
    for (const int slot : {QUEEN, ROOK, BISHOP, KNIGHT}) {
        const PieceList& list = p.list_of(slot * side);
        for (int i = 0; i < list.count && quiet_state.quiet_position == 1; ++i) {
            if (side == WHITE) hanging_white_piece(list.squares[i]);
            else hanging_black_piece(list.squares[i]);
        }
    }
    EXPECT_EQ(fast, quiet_state.quiet_position) << where;
    ASSERT_EQ(kept.exchanges, quiet_state.exchanges) << where;
    for (int i = 0; i < kept.exchanges; ++i) {
        EXPECT_EQ(kept.exchange_square[i], quiet_state.exchange_square[i]) << where;
        EXPECT_EQ(kept.exchange_value[i], quiet_state.exchange_value[i]) << where;
    }
}

TEST_F(SearchSpeedEquivalenceTest, QuietTestLooksAtThePiecesOneByOne) {
    const int visited = for_random_game_positions(expect_quiet_test_is_the_piece_by_piece_look);
    EXPECT_GT(visited, 500);
}

// What the line may change between the stand pat and the leaf: each change moves the
// score or what the evaluation leaves, and makes the leaf evaluate afresh as the plain
// leaf would.
TEST_F(SearchSpeedEquivalenceTest, LeafEvaluatesAfreshWhenTheLineChanged) {
    struct Case {
        const char* name;
        const char* text;
        void (*before)();  // settings of the first evaluation beyond the common ones
        void (*change)();
    };
    const char* const lone_knight = "8/8/4k3/8/8/8/3NK3/8 w - - 0 1";  // White cannot win: clamped to the draw score
    const Case cases[] = {
        {"another node", open_game, [] {}, [] { search_state.nodes += 1; }},
        {"line marked material-only", open_game, [] {}, [] { search_state.material_only[position.ply] = 1; }},
        {"beyond the selective zone", open_game, [] {}, [] { search_state.horizon = -50; }},
        {"draw score", lone_knight, [] {}, [] { search_state.draw_score = -7; }},
        {"opening noise", open_game, [] {}, [] { search_state.opening_noise = 5; }},
        {"pieces at home", open_game, [] {}, [] { search_state.home_rank_count = 0; }},
        {"lazy pawn bound", open_game,
         [] {
             settings.magic_number = magic_lazy_pawn_term;
             pawn_statistics.pawn_limit = 1000;
             search_state.ply_score[position.ply] = 30000;  // the pawn term cannot reach it
         },
         [] { search_state.ply_score[position.ply] = -30000; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(set_position_from_text(c.text), nullptr) << c.text;
        generate_node_moves();
        opponent_attack_pass();
        search_state.horizon = 1;
        settings.selective_depth = 40;
        settings.open_random_moves_weight = 8;
        settings.magic_number = 0;
        search_state.material_only = {};
        search_state.draw_score = search_state.opening_noise = 0;
        search_state.home_rank_count = 8;
        c.before();
        const std::int32_t first = evaluate();
        const EvalSnapshot first_left = snapshot();
        c.change();
        const std::int32_t plain = expect_again_is_fresh(c.name);
        // The change matters: taking the first result would have been wrong.
        const EvalSnapshot fresh = snapshot();
        EXPECT_TRUE(first != plain || !(first_left.breakdown == fresh.breakdown) ||
                    fresh.state.repeat_count == first_left.state.repeat_count)
            << c.name;
    }
}

// Under the experiment that keeps a node's first score, the second call returns it at once
// and counts nothing but the repeat: the leaf's score taken again does the same.
TEST_F(SearchSpeedEquivalenceTest, LeafUnderTheRepeatExperimentCountsAsTheSecondCall) {
    ASSERT_EQ(set_position_from_text(open_game), nullptr);
    generate_node_moves();
    opponent_attack_pass();
    search_state.horizon = 1;
    settings.selective_depth = 40;
    settings.magic_number = magic_repeat_node_score;
    const std::int32_t first = evaluate();
    ASSERT_GT(pawn_statistics.pawn_evaluations, 0);
    const EvalSnapshot before = snapshot();
    const std::int32_t again = evaluate_again();
    const EvalSnapshot reused = snapshot();
    restore(before);
    EXPECT_EQ(evaluate(), again);
    EXPECT_EQ(again, first);
    expect_same(reused, snapshot(), "repeat experiment");
}

// The pick of the next move against the plain scan that takes a move only when it is
// strictly better: lists of every length from every start, with many equal prevalues.
TEST_F(SearchSpeedEquivalenceTest, NextMoveIsThePlainScansPick) {
    std::mt19937 rng(2028);
    std::array<std::int32_t, 64> value{};
    for (int round = 0; round < 2000; ++round) {
        const int spread = round % 3 == 0 ? 3 : 40000;  // few distinct values, or many
        for (std::int32_t& v : value) v = static_cast<std::int32_t>(rng() % static_cast<unsigned>(spread)) - spread / 2;
        const int end = 1 + static_cast<int>(rng() % value.size());
        const int first = static_cast<int>(rng() % static_cast<unsigned>(end));
        for (const bool white : {true, false}) {
            int plain = first;
            for (int k = first + 1; k < end; ++k)
                if (white ? value[k] > value[plain] : value[k] < value[plain]) plain = k;
            EXPECT_EQ(first_best_move(value.data(), first, end, white), plain) << round << (white ? " white" : " black");
        }
    }
}

// Every slot stays within one 64-byte line and holds its own entry: written one by one
// in a scattered order, read back as a flat array would give them; the clear leaves the
// pattern with each slot's index as key2 in slots 1 .. top - 1 and the two ends alone.
TEST_F(SearchSpeedEquivalenceTest, TableSlotsActAsOneFlatArray) {
    HashTable& t = hash_table;
    const auto address = [&](std::uint32_t i) { return reinterpret_cast<std::uintptr_t>(&t.slots[i]); };
    for (std::uint32_t i = 0; i < hash_slot_count; ++i)
        ASSERT_LE(address(i) % HashSlots::line_bytes + sizeof(HashEntry), HashSlots::line_bytes) << i;
    const auto pattern = [](std::uint32_t i) {
        HashEntry e;
        e.key1 = i * 2654435761u;
        e.key2 = i;
        e.from = static_cast<std::int8_t>(21 + i % 78);
        e.score = static_cast<std::int32_t>(i % 60001) - 30000;
        e.kind = static_cast<std::int8_t>(i % 3);
        e.depth_left = static_cast<std::int8_t>(i % 50);
        e.ply = static_cast<std::int8_t>(i % 61);
        e.age = static_cast<std::uint8_t>(i);
        return e;
    };
    auto flat = std::make_unique<HashEntry[]>(hash_slot_count);
    for (std::uint32_t n = 0; n < hash_slot_count; ++n) {
        const std::uint32_t i = (n * 40503u) % hash_slot_count;  // every index once, out of order
        t.slots[i] = pattern(i);
        flat[i] = pattern(i);
    }
    int differing = 0;
    for (std::uint32_t i = 0; i < hash_slot_count; ++i) differing += !(t.slots[i] == flat[i]);
    EXPECT_EQ(differing, 0);

    t.hash_maxindex = hash_slot_count - 1;
    clear_hashtables();
    HashEntry empty{};
    empty.depth_left = -99;
    empty.ply = -99;
    differing = 0;
    for (std::uint32_t i = 1; i < hash_slot_count - 1; ++i) {
        HashEntry expected = empty;
        expected.key2 = i;
        differing += !(t.slots[i] == expected);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(t.slots[0], flat[0]);
    EXPECT_EQ(t.slots[hash_slot_count - 1], flat[hash_slot_count - 1]);
    t.slots.fill(HashEntry{});
}

// The clear writes each record 1 .. top - 1 of the block as the slot's first 16 bytes with
// its own index, four records a round; the records' other halves and both ends stay as
// they were, for every count of records left over from the rounds.
TEST_F(SearchSpeedEquivalenceTest, TableClearWritesEveryBlockRecordAsItsSlot) {
    HashTable& t = hash_table;
    allocate_hashtables();
    ASSERT_NE(t.block, nullptr);
    const std::uint32_t saved_top = t.hash_maxindex;
    HashEntry empty{};
    empty.depth_left = -99;
    empty.ply = -99;
    for (const std::uint32_t top : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 1001u, hash_slot_count - 1}) {
        const std::size_t bytes = (std::size_t{top} + 2) * hash_record_bytes;
        std::memset(t.block, 0x5A, bytes);
        t.hash_maxindex = top;
        clear_hashtables();
        int differing = 0;
        for (std::uint32_t i = 0; i <= top + 1 && i < hash_slot_count; ++i) {
            unsigned char expected[hash_record_bytes];
            std::memset(expected, 0x5A, sizeof expected);
            if (i >= 1 && i < top) {
                HashEntry e = empty;
                e.key2 = i;
                std::memcpy(expected, &e, hash_record_used_bytes);
            }
            differing += std::memcmp(t.block + std::size_t{i} * hash_record_bytes, expected, sizeof expected) != 0;
        }
        EXPECT_EQ(differing, 0) << "top " << top;
    }
    std::memset(t.block, 0, (std::size_t{hash_slot_count} + 1) * hash_record_bytes);
    t.hash_maxindex = saved_top;
    clear_hashtables();
}

}  // namespace
