// The evaluation cache against the scores worked out afresh: a kept score, and all a
// fresh one leaves for the search and the counters, whoever reaches the position again;
// the cases it must not serve; and whole thinks in every variant and both search styles,
// which must be node for node the thinks without it.

#include "eval/eval_cache.hpp"

#include "base/switches.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "shell/fixed_search.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "random_games.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class EvalCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state_for_bare_texts();
        prepare_search();
        search_state.horizon = 1;
        settings.selective_depth = 40;
    }
    void TearDown() override {
        close_eval_cache();
        eval_cache.plain = 0;
        pawn_statistics = PawnStatistics{};
        reset_engine_state();
    }
};

// What a score leaves that the search and the reports read: the score, the pawn counters,
// and the leaf's second call at the same node.
struct Scored {
    std::int32_t score = 0;
    PawnStatistics stats;
    std::int32_t again = 0;
    PawnStatistics stats_again;
};

Scored score_at_new_node() {
    search_state.nodes += 1;
    Scored s;
    s.score = evaluate();
    s.stats = pawn_statistics;
    s.again = evaluate_again();
    s.stats_again = pawn_statistics;
    return s;
}

void expect_same(const Scored& a, const Scored& b, const std::string& where) {
    EXPECT_EQ(a.score, b.score) << where;
    EXPECT_TRUE(a.stats == b.stats) << where;
    EXPECT_EQ(a.again, b.again) << where;
    EXPECT_TRUE(a.stats_again == b.stats_again) << where;
}

// The position's score afresh and then twice through the open cache (a store, then a
// hit), each from the same counters: all three alike. Returns the hits it saw.
std::int64_t expect_kept_is_afresh(const std::string& where) {
    const PawnStatistics before = pawn_statistics;
    close_eval_cache();
    const Scored afresh = score_at_new_node();
    open_eval_cache();
    for (const char* round : {" (stored)", " (kept)"}) {
        pawn_statistics = before;
        expect_same(score_at_new_node(), afresh, where + round);
    }
    const std::int64_t hits = eval_cache.hits;
    close_eval_cache();
    return hits;
}

TEST_F(EvalCacheTest, KeptScoreIsTheScoreAfreshInEveryVariant) {
    int visited = 0, kept = 0;
    random_games::for_each_position(2031, [&](const std::string& where) {
        generate_node_moves();
        settings.pawn_structure_weight = visited % 5 == 0 ? 0 : 32;  // the pawn counters with and without a term
        kept += expect_kept_is_afresh(where) > 0;
        ++visited;
    });
    EXPECT_GT(visited, 500);
    EXPECT_GT(kept, visited / 2);
}

// Enters the legal move written `word` (from and to squares).
bool enter_move_word(const std::string& word) {
    const int count = generate_legal_moves();
    const int ply = position.ply;
    for (int k = 0; k < count; ++k) {
        const int from = move_lists.move_from[ply][k], to = move_lists.move_to[ply][k];
        if (move_text(from, to, position.side_to_move).view() == word) return enter_move(k);
    }
    return false;
}

// The position of `text` after `moves`, its moves generated as a node has them.
void reach(const char* text, const std::vector<std::string>& moves) {
    ASSERT_EQ(set_position_from_text(text), nullptr) << text;
    for (const std::string& m : moves) ASSERT_TRUE(enter_move_word(m)) << m;
    generate_node_moves();
}

TEST_F(EvalCacheTest, PositionReachedByAnotherOrderOfMovesIsGivenItsScore) {
    // Both orders end at the same ply with the same keys, their piece lists each in the
    // order its moves left them: the second is given the score the first one kept.
    const std::vector<std::string> first = {"d2e3", "b6c8", "c3a4", "f6g8"};
    const std::vector<std::string> second = {"c3a4", "f6g8", "d2e3", "b6c8"};
    reach(random_games::open_game, second);
    pawn_statistics = PawnStatistics{};
    const Scored afresh = score_at_new_node();
    const PlyState keys = position.ply_state(position.ply);
    reach(random_games::open_game, first);
    ASSERT_EQ(position.ply_state(position.ply).key1, keys.key1);
    ASSERT_EQ(position.ply_state(position.ply).key2, keys.key2);
    open_eval_cache();
    score_at_new_node();
    reach(random_games::open_game, second);
    pawn_statistics = PawnStatistics{};
    expect_same(score_at_new_node(), afresh, "the second order");
    EXPECT_EQ(eval_cache.hits, 1);
}

TEST_F(EvalCacheTest, ServesNeitherExperimentsNorSecondQueensNorMaterialAlone) {
    struct Case {
        const char* name;
        const char* text;
        std::int32_t magic;
        bool material_only;
    };
    static constexpr Case cases[] = {
        {"the lazy pawn test reads the ply's bound", random_games::open_game, magic_lazy_pawn_term, false},
        {"a selector reads the stage fields", random_games::open_game, magic_first_eval_selector + 2, false},
        {"the roaming queen is the last in her list", "4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", 0, false},
        {"a second black queen too", "qq2k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, false},
        {"material alone costs nothing to score", random_games::open_game, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set_position_from_text(c.text), nullptr);
        generate_node_moves();
        settings.magic_number = c.magic;
        settings.full_evaluation = c.material_only ? 0 : 1;
        open_eval_cache();
        const std::int32_t first = score_at_new_node().score;
        EXPECT_EQ(score_at_new_node().score, first);
        EXPECT_EQ(eval_cache.hits, 0);
        close_eval_cache();
    }
    // Between thinks nothing is kept or given: the console's breakdown reads a fresh score.
    ASSERT_EQ(set_position_from_text(random_games::open_game), nullptr);
    generate_node_moves();
    settings.magic_number = 0;
    settings.full_evaluation = 1;
    open_eval_cache();
    score_at_new_node();
    close_eval_cache();
    const std::int64_t hits = eval_cache.hits;
    score_at_new_node();
    EXPECT_EQ(eval_cache.hits, hits);
}

TEST_F(EvalCacheTest, ScoreThatReadsTheLineIsKeptPerLine) {
    // The same keys under two lines whose scores differ: the second is scored afresh,
    // not given the first one's score.
    static constexpr const char* knights = "4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1";
    static constexpr const char* knight = "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1";
    static const std::vector<std::string> shuffle = {"e1d1", "e8d8", "d1e1", "d8e8"};
    struct Case {
        const char* name;
        void (*first)();
        void (*second)();
    };
    static const Case cases[] = {
        {"two knights cannot win only deeper in the line", [] { reach(knights, {}); },
         [] { reach(knights, shuffle); }},
        {"the opening noise is the root move's",
         [] { search_state.opening_noise = 0; reach(variant_start_text(Variant::orthodox), {}); },
         [] { search_state.opening_noise = 17; reach(variant_start_text(Variant::orthodox), {}); }},
        {"a side that cannot win gets the draw score", [] { search_state.draw_score = 0; reach(knight, {}); },
         [] { search_state.draw_score = 25; reach(knight, {}); }},
    };
    settings.open_random_moves_weight = 10;
    search_state.home_rank_count = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score_under = [](void (*line)()) {
            line();
            return score_at_new_node().score;
        };
        close_eval_cache();
        const std::int32_t second_afresh = score_under(c.second);
        const std::int32_t first_afresh = score_under(c.first);
        ASSERT_NE(first_afresh, second_afresh) << "the case must tell the lines apart";
        open_eval_cache();
        EXPECT_EQ(score_under(c.first), first_afresh);
        EXPECT_EQ(score_under(c.first), first_afresh);
        EXPECT_EQ(eval_cache.hits, 1);
        EXPECT_EQ(score_under(c.second), second_afresh);
        EXPECT_EQ(eval_cache.hits, 1);
        close_eval_cache();
        search_state.opening_noise = 0;
        search_state.draw_score = 0;
    }
}

// A think at a fixed depth: what it found, and the scores the cache gave it.
struct Think {
    std::int64_t nodes = 0;
    int best_from = 0;
    int best_to = 0;
    std::int32_t score = 0;
    PawnStatistics stats;
    std::int32_t repeats = 0;
    std::int64_t hits = 0;
};

Think think_once(const random_games::Start& start, int style, std::int8_t plain) {
    reset_for_fixed_search(start.variant, 3, style);
    const char* text = start.text != nullptr ? start.text : variant_start_text(start.variant);
    EXPECT_EQ(set_position_from_text(text), nullptr) << text;
    position.engine_side = position.side_to_move;
    start_cold();
    pawn_statistics = PawnStatistics{};
    eval_state = EvalState{};
    eval_cache.plain = plain;
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    eval_cache.plain = 0;
    return {search_state.nodes, search_state.best_from[0], search_state.best_to[0], search_state.ply_score[0],
            pawn_statistics, eval_state.repeat_count, eval_cache.hits};
}

TEST_F(EvalCacheTest, ThinksWithTheCacheAreTheThinksAfreshInEveryVariantAndStyle) {
    std::int64_t hits = 0;
    for (const int style : {0, 1}) {
        for (const random_games::Start& start : random_games::starts) {
            const std::string where = std::string(variant_name(start.variant)) + " style " + std::to_string(style) +
                                      " " + (start.text != nullptr ? start.text : "start");
            const Think afresh = think_once(start, style, 1);
            const Think cached = think_once(start, style, 0);
            EXPECT_EQ(afresh.hits, 0) << where;
            EXPECT_EQ(cached.nodes, afresh.nodes) << where;
            EXPECT_EQ(cached.best_from, afresh.best_from) << where;
            EXPECT_EQ(cached.best_to, afresh.best_to) << where;
            EXPECT_EQ(cached.score, afresh.score) << where;
            EXPECT_TRUE(cached.stats == afresh.stats) << where;
            EXPECT_EQ(cached.repeats, afresh.repeats) << where;
            hits += cached.hits;
        }
    }
    EXPECT_GT(hits, 1000) << hits;
}

}  // namespace
