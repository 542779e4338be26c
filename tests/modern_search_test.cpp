// What only the modern search has: the null move on the board, shatranj's game ends, the
// colour symmetry of its choices, its table of bounds, and the front end's questions it
// must answer as the classic search does. The cases both searches share (mates, tactics,
// draws, the fairy wins) run under both styles in search_test.

#include "search/modern_search.hpp"

#include "base/score.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/modern_order.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/fixed_search.hpp"
#include "shell/game.hpp"

#include "engine_state.hpp"
#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    std::string best;
    std::int32_t score = 0;  // from White's side
    std::int64_t nodes = 0;
    int depth = 0;
};

class ModernSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_engine_state_for_bare_texts();
        prepare_search();
    }
    void TearDown() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        reset_settings();
        position_text.read_solution = true;
    }

    static void load(const std::string& text, Variant variant = Variant::orthodox, int depth = 6) {
        reset_for_fixed_search(variant, depth, 1);
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        position.engine_side = position.side_to_move;
    }

    static Outcome think_now() {
        start_cold();
        ::testing::internal::CaptureStdout();
        think();
        ::testing::internal::GetCapturedStdout();
        Outcome out;
        if (on_board(search_state.best_from[0]))
            out.best = move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view();
        out.score = search_state.ply_score[0];
        out.nodes = search_state.nodes;
        out.depth = think_result.reached_depth;
        return out;
    }

    static Outcome think_on(const std::string& text, int depth, Variant variant = Variant::orthodox) {
        load(text, variant, depth);
        if (::testing::Test::HasFatalFailure()) return {};
        return think_now();
    }
};

// The same square seen from the other side of the board.
std::string mirrored_move(const std::string& move) {
    std::string m = move;
    for (const std::size_t i : {std::size_t{1}, std::size_t{3}})
        if (i < m.size()) m[i] = static_cast<char>('1' + '8' - m[i]);
    return m;
}

// ---------------------------------------------------------------------------------------
// The null move: a pass that changes nothing but the turn, and is taken back exactly.

TEST_F(ModernSearchTest, NullMoveFlipsOnlyTheTurnAndIsTakenBackExactly) {
    const char* texts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",  // en passant possible
        "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3",     // en passant possible for Black
        "8/8/4k3/8/8/4K3/8/8 b - - 37 80",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        load(text);
        position.ply = 0;
        generate_node_moves();
        const Position before = position;
        const int mover = position.side_to_move;

        ++position.ply;
        make_null_move(0);
        position.side_to_move = static_cast<std::int8_t>(-mover);
        const PlyState& state = position.ply_state(1);
        EXPECT_EQ(state.ep_square, 0);
        EXPECT_EQ(state.halfmove_clock, 0) << "no repetition is looked for across a pass";
        EXPECT_EQ(position.board, before.board);
        EXPECT_TRUE(position_is_consistent()) << "keys, material or lists differ from the board's";
        const KeyPair keys = compute_keys();
        EXPECT_EQ(state.key1, keys.key1);
        EXPECT_EQ(state.key2, keys.key2);
        // The position after the pass is the same board with the other side to move:
        // its legal moves are that side's.
        EXPECT_EQ(generate_legal_moves() > 0, true);

        position.side_to_move = static_cast<std::int8_t>(mover);
        --position.ply;
        unmake_null_move(0);
        EXPECT_EQ(position.board, before.board);
        EXPECT_EQ(position.side_to_move, before.side_to_move);
        EXPECT_EQ(position.ply_state(0), before.ply_state(0));
    }
}

TEST_F(ModernSearchTest, NullMoveIsHeldBackInTheVariantsWhereZugzwangRules) {
    for (const Variant v : {Variant::shatranj, Variant::pawnfreeze}) {
        set_up_variant(v);
        EXPECT_TRUE(null_move_unsound_in_variant()) << variant_name(v);
    }
    for (const Variant v : {Variant::orthodox, Variant::knightmate, Variant::extinct, Variant::rooksquare}) {
        set_up_variant(v);
        EXPECT_FALSE(null_move_unsound_in_variant()) << variant_name(v);
    }
}

// ---------------------------------------------------------------------------------------
// Shatranj's game ends: the stalemated side and the bared king lose.

struct ShatranjCase {
    const char* text;
    int depth;
    const char* move;        // the move that wins by the rule; nullptr: any
    std::int32_t at_least;   // for White
    std::int32_t at_most;
    const char* why;
};

constexpr ShatranjCase shatranj_cases[] = {
    {"k7/2K5/1R6/8/8/8/8/8 w - - 0 1", 3, nullptr, 29000, 30000, "White mates or stalemates: both win"},
    {"k7/2K5/8/2Q5/8/8/8/8 w - - 0 1", 2, "c5b6", 29000, 30000, "the ferz stalemates: the only win"},
    {"4k3/8/8/8/3r4/8/3R4/3RK3 w - - 0 1", 2, "d2d4", 29000, 30000, "the last black piece taken: bared"},
    {"3rk3/8/8/8/8/8/8/3RK3 w - - 0 1", 3, nullptr, -200, 200, "bared, the king strips back at once: a draw"},
};

TEST_F(ModernSearchTest, ShatranjStalemateAndBareKingLose) {
    for (const ShatranjCase& c : shatranj_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const Outcome out = think_on(c.text, c.depth, Variant::shatranj);
        if (c.move != nullptr) {
            EXPECT_EQ(out.best, c.move);
        }
        EXPECT_GE(out.score, c.at_least) << out.best;
        EXPECT_LE(out.score, c.at_most) << out.best;
    }
}

// ---------------------------------------------------------------------------------------
// Both colours alike: the mirrored position of a clear win gets the mirrored move and
// the negated score. (The evaluation itself is not symmetric where Black's home rank is
// counted, so only decided positions make a fair pair.)

struct MirrorCase {
    const char* text;
    int depth;
    std::int32_t at_least;  // for the side to move; a mate is compared exactly
};

constexpr MirrorCase mirror_cases[] = {
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 5, 29997},
    {"4k3/7p/8/8/3q4/8/4N2P/4K3 w - - 0 1", 6, 300},
    {"r3k3/pp6/8/3N4/8/8/PP6/4K3 w - - 0 1", 6, 300},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, 29997},
};

TEST_F(ModernSearchTest, MirroredPositionsGetMirroredMovesAndScores) {
    for (const MirrorCase& c : mirror_cases) {
        SCOPED_TRACE(c.text);
        const Outcome out = think_on(c.text, c.depth);
        const Outcome mirror = think_on(mirrored_text(c.text), c.depth);
        EXPECT_EQ(mirror.best, mirrored_move(out.best));
        EXPECT_GE(out.score, c.at_least);
        if (c.at_least > mate_bound) EXPECT_EQ(mirror.score, -out.score);
        else EXPECT_LE(mirror.score, -c.at_least);
    }
}

// ---------------------------------------------------------------------------------------
// The table: a second think of the same position finds the bounds of the first.

TEST_F(ModernSearchTest, TableBoundsShortenASecondThink) {
    const char* text = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    const Outcome cold = think_on(text, 8);
    ::testing::internal::CaptureStdout();
    think();  // the same position again, the table as the first think left it
    ::testing::internal::GetCapturedStdout();
    const std::int64_t warm_nodes = search_state.nodes;
    EXPECT_LT(warm_nodes * 2, cold.nodes) << "the table's bounds cut too little";
    EXPECT_EQ(move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view(), cold.best);
    EXPECT_GT(hash_counters.cut_off, 0);
}

TEST_F(ModernSearchTest, ChangingTheStyleEmptiesTheTable) {
    const char* text = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    load(text, Variant::orthodox, 4);
    const Outcome modern = think_now();
    // The classic search after the modern one reads no modern entry, and the other way round.
    settings.search_style = 0;
    settings.use_hashtables = 78;  // the classic cuts with its entries' scores only then
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    const std::int64_t classic_after_modern = search_state.nodes;
    start_cold();
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_state.nodes, classic_after_modern);
    settings.search_style = 1;
    forget_modern_move_order();
    ::testing::internal::CaptureStdout();
    think();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(search_state.nodes, modern.nodes);
}

// ---------------------------------------------------------------------------------------
// Every variant: a few moves of self-play from its start, each move legal and each score
// inside the scores a position can have.

TEST_F(ModernSearchTest, EveryVariantPlaysLegalMovesFromItsStart) {
    for (int v = 0; v <= static_cast<int>(Variant::pawnfreeze); ++v) {
        const Variant variant = static_cast<Variant>(v);
        SCOPED_TRACE(variant_name(variant));
        load(variant_start_text(variant), variant, 4);
        for (int ply = 0; ply < 8; ++ply) {
            position.engine_side = position.side_to_move;
            const Outcome out = think_now();
            const int count = generate_legal_moves();
            if (count == 0) break;
            int index = -1;
            for (int k = 0; k < count; ++k)
                if (move_lists.move_from[0][k] == search_state.best_from[0] && move_lists.move_to[0][k] == search_state.best_to[0])
                    index = k;
            ASSERT_GE(index, 0) << "move " << ply + 1 << ", " << out.best << ", is not legal";
            EXPECT_LE(std::abs(out.score), extinction_win_score);
            ::testing::internal::CaptureStdout();
            play_game_move(index);
            ::testing::internal::GetCapturedStdout();
        }
    }
}

// ---------------------------------------------------------------------------------------
// The main line: every move of it legal in turn, the first one the move chosen.

TEST_F(ModernSearchTest, MainLineIsLegalFromTheRoot) {
    const char* texts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/8/1p6/1P1k4/8/3K4/8/8 w - - 0 1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Outcome out = think_on(text, 8);
        const int length = search_state.pv_length[0];
        ASSERT_GE(length, 1);
        EXPECT_EQ(search_state.pv_from[0][0], search_state.best_from[0]);
        EXPECT_EQ(search_state.pv_to[0][0], search_state.best_to[0]);
        int entered = 0;
        for (int i = 0; i < length; ++i) {
            const int count = generate_legal_moves();
            int index = -1;
            for (int k = 0; k < count; ++k)
                if (move_lists.move_from[position.ply][k] == search_state.pv_from[0][i] &&
                    move_lists.move_to[position.ply][k] == search_state.pv_to[0][i])
                    index = k;
            ASSERT_GE(index, 0) << "move " << i + 1 << " of the main line is not legal";
            ASSERT_TRUE(enter_move(index));
            ++entered;
        }
        while (entered-- > 0) leave_move();
        EXPECT_FALSE(out.best.empty());
    }
}

}  // namespace
