// The evaluation's fast paths against the plain forms they stand in for, over
// pseudo-random game positions in every variant: the pawn pass that takes the structure
// terms and the marks from the pawn table, against the pass that scores every term
// afresh (the table is never emptied between positions or variants, so a key that missed
// anything the structure terms read would show here as a hit with the wrong values); and
// the pieces near the enemy king by the king-walk table, against the steps counted from
// the position's own files and ranks; and the stage totals' quick 32-bit clamp against the
// plain clamp, at both ends.

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawn_table.hpp"
#include "eval/pawns_rooks.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "random_games.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

class EvalSpeedEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state_for_bare_texts();
        search_state.horizon = 1;
        settings.selective_depth = 40;
    }
    void TearDown() override {
        reset_engine_state();
        pawn_statistics = PawnStatistics{};
        pawn_table.plain = 0;
    }
};

// The pseudo-random game positions every check here walks.
int for_random_game_positions(const std::function<void(const std::string&)>& visit) {
    return random_games::for_each_position(2029, visit);
}

// What the pawn pass leaves: its sum, the marks, the passers' base it used up.
struct PassResult {
    std::int64_t sum = 0;
    PawnMarks marks;
    std::int32_t passed_pawn_base = 0;
};
PassResult pass_with(std::int64_t (*pass)()) {
    pawn_marks = PawnMarks{};
    PassResult result;
    result.sum = pass();
    result.marks = pawn_marks;
    result.passed_pawn_base = eval_acc.passed_pawn_base;
    return result;
}

void expect_same(const PassResult& a, const PassResult& b, const std::string& where) {
    EXPECT_EQ(a.sum, b.sum) << where;
    EXPECT_EQ(a.marks.mark, b.marks.mark) << where;
    EXPECT_EQ(a.passed_pawn_base, b.passed_pawn_base) << where;
}

// Usable keys met, and hits among them, over one run of positions.
struct TableUse {
    int usable = 0;
    int hits = 0;
};

// The pawns per file, as the frame counts them before every pass (an evaluation of
// material alone leaves them as the last full one had them).
void count_pawn_files() {
    eval_acc.pawn_files_white.fill(0);
    eval_acc.pawn_files_black.fill(0);
    for (const int colour : {WHITE, BLACK}) {
        const PieceList& pawns = position.list_of(PAWN * colour);
        auto& files = colour == WHITE ? eval_acc.pawn_files_white : eval_acc.pawn_files_black;
        for (int i = 0; i < pawns.count; ++i)
            ++files[static_cast<std::size_t>(position.file_of[static_cast<std::size_t>(pawns.squares[static_cast<std::size_t>(i)])])];
    }
}

// The squares of a list, a1 = bit 0 .. h8 = bit 63.
std::uint64_t squares_of(const PieceList& list) {
    std::uint64_t set = 0;
    for (int i = 0; i < list.count; ++i) {
        const int square = list.squares[static_cast<std::size_t>(i)];
        set |= std::uint64_t{1} << (8 * (position.rank_of[static_cast<std::size_t>(square)] - 1) +
                                    position.file_of[static_cast<std::size_t>(square)] - 1);
    }
    return set;
}

// The pass through the table twice (the first may miss and store, the second must hit
// when the key is usable) and afresh: all three alike. The key reads the pawns off the
// board: they are the pawns of the lists, which the pass scores.
void expect_table_pass_is_afresh(const std::string& where, TableUse& use) {
    count_pawn_files();
    const PawnTableKey key = pawn_table_key();
    EXPECT_EQ(key.white_pawns, squares_of(position.list_of(PAWN))) << where;
    EXPECT_EQ(key.black_pawns, squares_of(position.list_of(-PAWN))) << where;
    const PassResult afresh = pass_with(pawn_pass_sum_afresh);
    const bool held = key.usable && pawn_table.entry_for(key).holds(key);
    expect_same(pass_with(pawn_pass_sum), afresh, where + " (first)");
    if (key.usable) {
        ++use.usable;
        use.hits += held;
        EXPECT_TRUE(pawn_table.entry_for(key).holds(key)) << where;
    }
    expect_same(pass_with(pawn_pass_sum), afresh, where + " (again)");
}

TEST_F(EvalSpeedEquivalenceTest, PawnPassFromTheTableIsThePassAfresh) {
    // The phase as the frame sets it; the summaries of both sides as a node has them.
    TableUse use;
    const int visited = for_random_game_positions([&use](const std::string& where) {
        generate_node_moves();
        evaluate();
        expect_table_pass_is_afresh(where, use);
    });
    EXPECT_GT(visited, 500);
    // Most positions are kept, and the games repeat pawn placements often enough to hit.
    EXPECT_GT(use.usable, visited / 2);
    EXPECT_GT(use.hits, 0);
}

TEST_F(EvalSpeedEquivalenceTest, PawnPassOverAStaleSummaryIsThePassAfresh) {
    // The summaries of the position before the last move: the pawn slots no longer fit
    // the pawns after a pawn move or capture, and the table must not be trusted then.
    TableUse use;
    for_random_game_positions([&use](const std::string& where) {
        if (position.ply > 0) expect_table_pass_is_afresh(where + " (stale)", use);
        generate_node_moves();
        evaluate();
    });
    EXPECT_GT(use.usable, 0);
}

TEST_F(EvalSpeedEquivalenceTest, ShortSummaryOfADoubleCheckIsNotKept) {
    // The move pass in double check walks the king alone: its summary has no pawn slots.
    ASSERT_EQ(set_position_from_text("4k3/8/8/8/8/3n4/PPP5/R3K2r w - - 0 1"), nullptr);
    generate_node_moves();
    evaluate();
    EXPECT_FALSE(pawn_table_key().usable);
    const PassResult afresh = pass_with(pawn_pass_sum_afresh);
    expect_same(pass_with(pawn_pass_sum), afresh, "double check");
}

TEST_F(EvalSpeedEquivalenceTest, EvaluationWithTheTableIsTheEvaluationAfresh) {
    // Whole evaluations, under changing pawn and rook weights: the table keeps the terms
    // before any weight, so a weight changed between the store and the hit counts in full.
    // The plain evaluation also counts the pawns per file from the lists, the other off
    // the board.
    static constexpr std::int32_t pawn_weights[] = {0, 32, 7, -40};
    int visited = 0;
    for_random_game_positions([&visited](const std::string& where) {
        generate_node_moves();
        settings.pawn_structure_weight = pawn_weights[visited % 4];
        settings.rooks_placement = visited % 3 == 0 ? 0 : 20 + visited % 5;
        ++visited;
        search_state.nodes += 1;
        const EvalState state = eval_state;
        const EvalAccumulators acc = eval_acc;
        const PawnStatistics stats = pawn_statistics;
        pawn_table.plain = 1;
        const std::int32_t plain = evaluate();
        const EvalState plain_state = eval_state;
        const EvalAccumulators plain_acc = eval_acc;
        const PawnStatistics plain_stats = pawn_statistics;
        const PawnMarks plain_marks = pawn_marks;
        pawn_table.plain = 0;
        for (int round = 0; round < 2; ++round) {
            eval_state = state;
            eval_acc = acc;
            pawn_statistics = stats;
            EXPECT_EQ(evaluate(), plain) << where;
            EXPECT_TRUE(eval_state == plain_state) << where;
            EXPECT_TRUE(eval_acc == plain_acc) << where;
            EXPECT_TRUE(pawn_statistics == plain_stats) << where;
            EXPECT_EQ(pawn_marks.mark, plain_marks.mark) << where;
        }
    });
    EXPECT_GT(visited, 500);
}

TEST_F(EvalSpeedEquivalenceTest, StageTotalsBeyond32BitsAreClampedAtBothEnds) {
    // A mobility weight at either end of its type drives the running total past 32 bits:
    // the mobility stage must hold the total clamped, as std::clamp would give it, and
    // the groups before it must be untouched.
    static constexpr std::int32_t weights[] = {std::numeric_limits<std::int32_t>::max(),
                                               std::numeric_limits<std::int32_t>::min(), 19};
    int visited = 0, high = 0, low = 0;
    for_random_game_positions([&](const std::string& where) {
        generate_node_moves();
        settings.mobility_weight = weights[visited++ % 3];
        search_state.nodes += 1;
        evaluate();
        const EvalBreakdown groups = evaluation_breakdown();
        if (!groups.full) return;
        const std::int64_t w = settings.mobility_weight;
        const std::int64_t total = std::int64_t{eval_state.stage_pin_cover} +
                                   (w * eval_acc.mobility_sum + w * (eval_acc.safe_square_sum / 2)) / 8;
        const std::int64_t clamped = std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(eval_state.stage_mobility, clamped) << where << " weight " << w;
        // The breakdown's group is the difference of the stages, clamped the same way.
        const std::int64_t group = std::int64_t{eval_state.stage_mobility} - eval_state.stage_pin_cover;
        EXPECT_EQ(groups.mobility, std::clamp<std::int64_t>(group, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()))
            << where << " weight " << w;
        high += total > std::numeric_limits<std::int32_t>::max();
        low += total < std::numeric_limits<std::int32_t>::min();
    });
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

TEST_F(EvalSpeedEquivalenceTest, PiecesNearTheKingCountTheKingWalkOfFilesAndRanks) {
    // The first entries of each list by their credit at the king and per step away; the
    // knights leave out under the nightrider. The sum is weighted by the setting, over 16.
    struct Reach {
        int code, evaluated, at_king, per_step;
    };
    static constexpr Reach reaches[] = {{QUEEN, 1, 24, 3}, {ROOK, 2, 16, 2}, {BISHOP, 2, 8, 1}, {KNIGHT, 2, 32, 4}};
    const auto steps = [](int from, int to) {
        const auto at = [](int cell) { return static_cast<std::size_t>(cell); };
        return std::abs(position.file_of[at(from)] - position.file_of[at(to)]) +
               std::abs(position.rank_of[at(from)] - position.rank_of[at(to)]);
    };
    int scored = 0;
    for_random_game_positions([&](const std::string& where) {
        generate_node_moves();
        search_state.nodes += 1;
        evaluate();
        const EvalBreakdown breakdown = evaluation_breakdown();
        if (!breakdown.full) return;
        std::int64_t near = 0;
        for (const Reach& r : reaches) {
            if (r.code == KNIGHT && settings.variant_nightrider != 0) continue;
            for (const int colour : {WHITE, BLACK}) {
                const PieceList& list = position.list_of(r.code * colour);
                const int enemy_king = colour == WHITE ? position.king_square_black : position.king_square_white;
                for (int i = 0; i < std::min<int>(list.count, r.evaluated); ++i)
                    near += colour * (r.at_king - r.per_step * steps(list.squares[static_cast<std::size_t>(i)], enemy_king));
            }
        }
        EXPECT_EQ(breakdown.near_king, settings.pieces_near_enemy_king * near / 16) << where;
        ++scored;
    });
    EXPECT_GT(scored, 500);
}

}  // namespace
