// The search as a whole: mates with their exact distance, simple tactics, draws by rule,
// the fairy games' wins, illegal moves that must never be chosen, odd settings, and what
// a think must leave alone (the position, the evaluation, the main line's legality).

#include "search/search.hpp"

#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t mate_in_1 = 29999;  // mate delivered at ply 1; a mate at ply p scores 30000 - p

struct ThinkOutcome {
    std::string best;      // "e2e4", empty when the root has no move
    std::int32_t score = 0;
    int reached_depth = 0;
    std::string output;    // what the think printed
};

// The legal moves of the current position as text, found apart from the search.
std::vector<std::string> legal_move_texts() {
    const int ply = position.ply;
    generate_legal_moves();
    std::vector<std::string> moves;
    for (int k = 0; k < move_lists.move_count[ply]; ++k)
        moves.emplace_back(move_text(move_lists.move_from[ply][k], move_lists.move_to[ply][k],
                                     position.side_to_move).view());
    return moves;
}

bool is_legal_here(const std::string& move) {
    for (const std::string& m : legal_move_texts())
        if (m == move) return true;
    return false;
}

// Index of a move in the current ply's legal list, -1 when absent.
int index_of(const std::string& move) {
    const std::vector<std::string> moves = legal_move_texts();
    for (std::size_t k = 0; k < moves.size(); ++k)
        if (moves[k] == move) return static_cast<int>(k);
    return -1;
}

// Every case runs under both searches: the classic (style 0) and the modern (style 1).
class SearchTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved_settings_ = settings;
        saved_time_ = time_control;
        reset_settings();
        settings.search_style = GetParam();
        reset_rules_to_built_in();
        reset_to_orthodox();
        prepare_search();
        search_state.draw_score = 0;
        time_control = TimeControl{};
        time_control.seconds_per_move_cs = 0;  // depth alone ends a think
        position_text.read_solution = true;
    }
    void TearDown() override {
        think_flags.poll_input = 1;
        settings = saved_settings_;
        time_control = saved_time_;
        reset_rules_to_built_in();
        reset_to_orthodox();
    }

    static void load(const char* text, Variant variant = Variant::orthodox) {
        if (variant == Variant::orthodox) reset_to_orthodox();
        else set_up_variant(variant);
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
        position.engine_side = position.side_to_move;
    }

    // A think of the loaded position to `depth`, from a cleared table, no killers and a fixed seed.
    static ThinkOutcome think_to(int depth) {
        settings.brute_force_depth = static_cast<std::int8_t>(depth);
        settings.open_random_moves_weight = 0;
        start_cold();
        ::testing::internal::CaptureStdout();
        think();
        ThinkOutcome outcome;
        outcome.output = ::testing::internal::GetCapturedStdout();
        if (on_board(search_state.best_from[0]))
            outcome.best = std::string(
                move_text(search_state.best_from[0], search_state.best_to[0], position.side_to_move).view());
        outcome.score = search_state.ply_score[0];
        outcome.reached_depth = think_result.reached_depth;
        return outcome;
    }

    static ThinkOutcome think_on(const char* text, int depth, Variant variant = Variant::orthodox) {
        load(text, variant);
        if (::testing::Test::HasFatalFailure()) return {};
        return think_to(depth);
    }

    // Plays a move on the game board as the command loop does: the probe's root list,
    // then the game move, so that the game's key history holds the new position.
    static void play(const std::string& move) {
        ::testing::internal::CaptureStdout();
        one_ply_think();
        ::testing::internal::GetCapturedStdout();
        int index = -1;
        for (int k = 0; k < move_lists.move_count[0]; ++k)
            if (move_text(move_lists.move_from[0][k], move_lists.move_to[0][k], position.side_to_move).view() == move)
                index = k;
        ASSERT_GE(index, 0) << move << " is not in the root list";
        play_game_move(index);
    }

private:
    Settings saved_settings_;
    TimeControl saved_time_;
};

// A small mate solver on the board code alone, to confirm the distance a fixture claims.
bool side_to_move_in_check() {
    const int royal = position.side_to_move == WHITE ? position.king_square_white : position.king_square_black;
    return square_attacked_by(royal, -position.side_to_move);
}

bool mates_within(int moves);

// The side to move is mated now, or every reply lets the other side mate within `moves`.
bool mated_within(int moves) {
    generate_legal_moves();
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    if (count == 0) return side_to_move_in_check();
    if (moves == 0) return false;
    for (int k = 0; k < count; ++k) {
        if (!enter_move(k)) continue;
        const bool lost = mates_within(moves);
        leave_move();
        if (!lost) return false;
    }
    return true;
}

bool mates_within(int moves) {
    if (moves == 0) return false;
    generate_legal_moves();
    const int count = move_lists.move_count[position.ply];
    for (int k = 0; k < count; ++k) {
        if (!enter_move(k)) continue;
        const bool mates = mated_within(moves - 1);
        leave_move();
        if (mates) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// 1. Mates, with the exact distance, for either side.

struct MateCase {
    const char* text;
    int moves;     // mate in this many moves of the side to move
    int depth;
    const char* why;
};

constexpr MateCase mate_cases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, 3, "back-rank rook mate"},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1, 3, "the same, Black mates"},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, 4, "king steps up, rook mates on the rank"},
    {"7r/8/8/8/8/2k5/8/K7 b - - 0 1", 2, 4, "the same, Black mates"},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2, 4, "WAC.001 Qg6"},
    {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", 2, 4, "WAC.005 Qc4+"},
    {"8/8/6k1/8/8/8/R7/1R5K w - - 0 1", 3, 5, "two rooks drive the king to the edge"},
    {"1r5k/r7/8/8/8/6K1/8/8 b - - 0 1", 3, 5, "the same, Black mates"},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, 5, "king hunt in the centre"},
    // A slower mate lies within the first iterations' selective reach.
    {"8/8/8/K7/8/7k/2R2Q2/8 w - - 0 1", 2, 5, "queen and rook, a slower mate in sight early"},
    {"8/8/8/1k6/3r4/3q4/8/4K3 b - - 0 1", 2, 5, "the same for Black"},
    {"2K5/5Q2/8/8/8/1R6/2k5/8 w - - 0 1", 3, 5, "queen and rook, a mate in four in sight early"},
    {"8/5k2/8/1K6/7r/7q/8/8 b - - 0 1", 3, 5, "the same for Black"},
};

constexpr int modern_mate_margin = 2;

std::int32_t mate_score(int moves, int side) { return (30000 - (2 * moves - 1)) * side; }

// Checks a think's result against the fixture's mate: the score and a move that mates.
void expect_mate(const MateCase& c, const ThinkOutcome& out) {
    const int side = position.side_to_move;
    const std::int32_t expected = mate_score(c.moves, side);
    int moves = c.moves;
    if (out.score * side > 29900 && out.score * side < expected * side) {
        moves = (30000 - std::abs(out.score) + 1) / 2;
        ADD_FAILURE() << "reported a mate in " << moves << " at depth " << out.reached_depth << " where a mate in "
                      << c.moves << " exists: the deepening stopped at the first iteration that saw any mate";
    } else {
        EXPECT_EQ(out.score, expected);
    }
    ASSERT_FALSE(out.best.empty());
    const int index = index_of(out.best);
    ASSERT_GE(index, 0) << out.best << " is not legal";
    ASSERT_TRUE(enter_move(index));
    EXPECT_TRUE(mated_within(moves - 1)) << out.best << " does not mate in " << moves;
    leave_move();
}

TEST_P(SearchTest, MatesAreFoundWithTheirExactDistance) {
    for (const MateCase& c : mate_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        // The fixture itself: a mate in exactly this many moves.
        load(c.text);
        ASSERT_TRUE(mates_within(c.moves)) << "fixture has no mate in " << c.moves;
        ASSERT_FALSE(mates_within(c.moves - 1)) << "fixture has a faster mate";
        // The modern search reduces and prunes quiet moves, so its depth is no promise of a
        // mate's distance: it gets a few plies more to find the fastest one.
        expect_mate(c, think_on(c.text, GetParam() == 1 ? c.depth + modern_mate_margin : c.depth));
    }
}

// One iteration deep enough for the whole mate, no earlier iteration to stop at: the
// search itself, table included, must give the distance exactly.
TEST_P(SearchTest, OneFullIterationGivesTheExactMateDistance) {
    if (GetParam() == 1) GTEST_SKIP() << "the modern search always deepens, and reduces quiet moves";
    for (const MateCase& c : mate_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        load(c.text);
        settings.iterativ_search = 0;
        expect_mate(c, think_to(2 * c.moves - 1));
    }
}

struct NoMoveCase {
    const char* text;
    std::int32_t score;  // from White's side
    const char* why;
};

constexpr NoMoveCase no_move_cases[] = {
    {"3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 30000, "Black is mated"},
    {"6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", -30000, "White is mated"},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, "Black is stalemated"},
    {"8/8/8/8/8/6k1/5q2/7K w - - 0 1", 0, "White is stalemated"},
    {"7k/4N1n1/6K1/8/8/8/8/B7 b - - 0 1", 0, "stalemate with the only other piece pinned"},
};

TEST_P(SearchTest, RootWithoutMovesHasNoMoveAndTheGameResult) {
    for (const NoMoveCase& c : no_move_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const ThinkOutcome out = think_on(c.text, 4);
        EXPECT_FALSE(on_board(search_state.best_from[0])) << "moved " << out.best;
        EXPECT_EQ(out.score, c.score);
        EXPECT_TRUE(legal_move_texts().empty());
    }
}

// ---------------------------------------------------------------------------------------
// 2. Tactics at a modest depth.

struct TacticCase {
    const char* text;
    int depth;
    std::initializer_list<const char*> moves;  // any of them solves it
    std::int32_t at_least;                      // for the side to move
    const char* why;
};

const TacticCase tactic_cases[] = {
    {"4k3/7p/8/8/3q4/8/4N2P/4K3 w - - 0 1", 4, {"e2d4"}, 300, "queen hangs to a knight"},
    {"4k3/p7/8/4b3/8/2Q5/P7/4K3 b - - 0 1", 4, {"e5c3"}, 300, "queen hangs to a bishop"},
    {"r3k3/pp6/8/3N4/8/8/PP6/4K3 w - - 0 1", 4, {"d5c7"}, 300, "knight forks king and rook"},
    {"3r2k1/5ppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1", 4, {"d1d8"}, mate_in_1, "back-rank mate by a capture"},
    // Win At Chess positions the search solves at depth 5.
    {"7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1", 5, {"b6b7"}, 300, "WAC.006 Rb7"},
    {"r4q1k/p2bR1rp/2p2Q1N/5p2/5p2/2P5/PP3PPP/R5K1 w - - 0 1", 5, {"e7f7"}, 300, "WAC.008 Rf7"},
    {"1R6/1brk2p1/4p2p/p1P1Pp2/P7/6P1/1P4P1/2R3K1 w - - 0 1", 5, {"b8b7"}, 300, "WAC.015 Rxb7"},
    {"r2qkb1r/1ppb1ppp/p7/4p3/P1Q1P3/2P5/5PPP/R1B2KNR b kq - 0 1", 5, {"d7b5"}, 300, "WAC.020 Bb5"},
    {"3R1rk1/8/5Qpp/2p5/2P1p1q1/P3P3/1P2PK2/8 b - - 0 1", 5, {"g4h4"}, 300, "WAC.025 Qh4+"},
};

TEST_P(SearchTest, SimpleTacticsAreSolved) {
    for (const TacticCase& c : tactic_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const ThinkOutcome out = think_on(c.text, c.depth);
        bool solved = false;
        for (const char* m : c.moves) solved = solved || out.best == m;
        EXPECT_TRUE(solved) << "played " << out.best << " (" << out.score << ")";
        EXPECT_GE(out.score * position.side_to_move, c.at_least) << "played " << out.best;
    }
}

// ---------------------------------------------------------------------------------------
// 3. Draws.

// Black threatens mate on the first rank; White's queen checks from e8 and h5 for ever.
constexpr const char* perpetual_text = "6k1/pp4p1/8/7Q/8/8/rr4PP/7K w - - 0 1";

TEST_P(SearchTest, PerpetualCheckHoldsTheLostSideToADraw) {
    // Found in the tree alone: the root position comes back four plies down.
    ThinkOutcome out = think_on(perpetual_text, 5);
    EXPECT_EQ(out.best, "h5e8");
    EXPECT_EQ(out.score, 0);

    // With the game's history holding the position twice, a shallow search sees it too.
    load(perpetual_text);
    for (const char* move : {"h5e8", "g8h7", "e8h5", "h7g8"}) {
        play(move);
        ASSERT_FALSE(HasFatalFailure());
    }
    position.engine_side = position.side_to_move;
    out = think_to(3);
    EXPECT_EQ(out.best, "h5e8");
    EXPECT_EQ(out.score, 0);

    // Two plies without a selective zone cannot see the cycle in the tree: only the
    // history tells that the check after 1.Qe8+ repeats the game's position. (The modern
    // search extends the checks and sees the cycle in the tree.)
    if (GetParam() == 1) return;
    settings.selective_depth = 0;
    out = think_to(2);
    EXPECT_EQ(out.best, "h5e8");
    EXPECT_EQ(out.score, 0) << "the game's history was not consulted";
    load(perpetual_text);
    out = think_to(2);
    EXPECT_LT(out.score, -100) << "without the history the check is no draw yet";
}

struct FiftyMoveCase {
    const char* text;
    std::initializer_list<const char*> moves;  // any of them, or empty for any move
    std::int32_t score;                         // exact, or 1 for "clearly winning for White"
    const char* why;
};

const FiftyMoveCase fifty_move_cases[] = {
    {"4k3/8/8/8/8/8/8/3QK3 w - - 99 80", {}, 0, "every move ends the count: a draw"},
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 80", {}, 1, "a fresh count: the queen is worth its value"},
    {"4k3/8/8/3r4/8/8/8/3QK3 w - - 99 80", {"d1d5"}, 1, "a capture starts the count again"},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80", {"d1d8"}, mate_in_1, "a mate on the last half-move stands"},
};

TEST_P(SearchTest, FiftyMoveRuleDrawsUnlessTheCountRestartsOrMateComes) {
    for (const FiftyMoveCase& c : fifty_move_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const ThinkOutcome out = think_on(c.text, 4);
        if (c.moves.size() > 0) {
            bool found = false;
            for (const char* m : c.moves) found = found || out.best == m;
            EXPECT_TRUE(found) << "played " << out.best;
        }
        if (c.score == 1) EXPECT_GT(out.score, 500);
        else EXPECT_EQ(out.score, c.score);
    }
}

// ---------------------------------------------------------------------------------------
// 4. The fairy games' wins.

struct VariantWinCase {
    Variant variant;
    const char* text;
    const char* move;
    std::int32_t score;
    const char* why;
};

constexpr VariantWinCase variant_win_cases[] = {
    {Variant::rooksquare, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 30000 - 1, "White reaches a8"},
    {Variant::rooksquare, "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", "a8a1", -(30000 - 1), "Black reaches a1"},
    {Variant::rooksquare, "4k3/8/8/8/8/8/6P1/4K2R w - - 0 1", "h1h8", 30000 - 1, "White reaches h8"},
    {Variant::extinct, "q1b1k2r/p7/8/3n4/8/2N5/P6P/Q3KB1R w - - 0 1", "c3d5", 30002 - 1,
     "Black's last knight taken"},
    {Variant::extinct, "q3kb1r/p6p/2n5/8/3N4/8/P7/Q1B1K2R b - - 0 1", "c6d4", -(30002 - 1),
     "White's last knight taken"},
};

TEST_P(SearchTest, VariantWinsScoreAsTheRulesCountThem) {
    for (const VariantWinCase& c : variant_win_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const ThinkOutcome out = think_on(c.text, 3, c.variant);
        EXPECT_EQ(out.best, c.move);
        EXPECT_EQ(out.score, c.score);
    }
}

struct LostVariantCase {
    Variant variant;
    const char* text;
    std::int32_t score;  // the loss as the rules count it, from White's side
    const char* why;
};

// Every legal move loses at once: the side to move must still play one. An extinction two
// plies down scores 30002 - 2, as much as the root's starting bound, so no move improves on it.
constexpr LostVariantCase lost_variant_cases[] = {
    {Variant::extinct, "2b1k2r/q3p3/8/8/8/1N4n1/2P5/RB1Q3K w - - 0 1", -(30002 - 2),
     "in check, the only king move lets the queen take the last rook"},
    {Variant::extinct, "rb1q3k/2p5/1n4N1/8/8/8/Q3P3/2B1K2R b - - 0 1", 30002 - 2, "the same for Black"},
    {Variant::extinct, "7q/rR1p4/kB3b2/8/2Pp4/3PQn2/P1p5/3K1N2 w - - 0 60", -(30002 - 2),
     "three king moves, each loses a kind"},
};

TEST_P(SearchTest, LostVariantPositionsStillPlayALegalMove) {
    for (const LostVariantCase& c : lost_variant_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        load(c.text, c.variant);
        ASSERT_FALSE(legal_move_texts().empty());
        const ThinkOutcome out = think_on(c.text, 3, c.variant);
        EXPECT_TRUE(is_legal_here(out.best))
            << "no move chosen (best_from " << int{search_state.best_from[0]}
            << "): every root move scored no better than the root's starting bound";
        EXPECT_EQ(out.score, c.score);
    }
}

// ---------------------------------------------------------------------------------------
// 5. Illegal moves that a draw or a win by rule could make look best.

struct IllegalMendCase {
    Variant variant;
    const char* text;
    const char* illegal;                        // the pinned piece's move
    std::initializer_list<const char*> moves;   // what may be played instead
    const char* why;
};

const IllegalMendCase illegal_mend_cases[] = {
    // The knight on g2 is pinned; the only legal moves are the h-pawn's, which restart the
    // count, and Black wins after them. A knight move would reach the fiftieth move.
    {Variant::orthodox, "3qk3/8/2b5/8/8/8/4n1NP/7K w - - 99 80", "g2e3", {"h2h3", "h2h4"},
     "pinned knight under the fifty-move count"},
    {Variant::orthodox, "7k/4N1np/8/8/8/2B5/8/3QK3 b - - 99 80", "g7e6", {"h7h6", "h7h5"},
     "the same for Black"},
    // In rooksquare a white piece on a8 wins, but the knight is pinned to its king.
    {Variant::rooksquare, "1r2k3/8/1N6/8/8/8/8/1K6 w - - 0 1", "b6a8", {},
     "pinned knight jumping to a8"},
    {Variant::rooksquare, "1k6/8/8/8/8/1n6/8/1R2K3 b - - 0 1", "b3a1", {},
     "pinned knight jumping to a1"},
};

TEST_P(SearchTest, PinnedPiecesNeverWinOrDrawByRule) {
    for (const IllegalMendCase& c : illegal_mend_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        load(c.text, c.variant);
        ASSERT_FALSE(is_legal_here(c.illegal)) << "fixture: " << c.illegal << " should be illegal";
        const ThinkOutcome out = think_on(c.text, 4, c.variant);
        EXPECT_NE(out.best, c.illegal) << "an illegal move was chosen";
        EXPECT_TRUE(is_legal_here(out.best)) << out.best;
        if (c.moves.size() > 0) {
            bool found = false;
            for (const char* m : c.moves) found = found || out.best == m;
            EXPECT_TRUE(found) << "played " << out.best;
            // The side to move is lost: no draw must appear in its favour.
            EXPECT_GT(out.score * -position.side_to_move, 300) << "score " << out.score;
        } else {
            // The other side may well win; the side to move must not.
            EXPECT_LT(out.score * position.side_to_move, 29900) << "a win was scored for an illegal move";
        }
    }
}

struct ProbeCase {
    const char* text;
    int legal_moves;  // published move counts (perft 1), every promotion choice counted
    const char* why;
};

constexpr ProbeCase probe_cases[] = {
    {"7k/4N1n1/6K1/8/8/8/8/B7 b - - 0 1", 0, "stalemate, the knight pinned"},
    {"b7/8/8/8/8/6k1/4n1N1/7K w - - 0 1", 0, "the same for White"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20, "start position"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48, "castling both ways, pins"},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14, "pinned pawn on the king's rank"},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, "in check, few answers"},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 24, "promotions with captures"},
};

// The command loop's probe leaves exactly the legal moves, none of the pinned pieces'.
TEST_P(SearchTest, ProbeListsExactlyTheLegalMoves) {
    for (const ProbeCase& c : probe_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        load(c.text);
        ::testing::internal::CaptureStdout();
        one_ply_think();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(move_lists.move_count[0], c.legal_moves);
        if (c.legal_moves == 0) {
            EXPECT_FALSE(on_board(search_state.best_from[0]));
            EXPECT_EQ(search_state.ply_score[0], 0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// 6. Odd settings: the think ends and leaves a legal move.

struct OddSettingCase {
    const char* text;
    int depth;
    int selective_depth;
    int dynamic;
    int reached;   // the depth the think must stop at, 0 when any up to `depth` will do
    const char* why;
};

constexpr const char* middlegame_text = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5";
constexpr const char* tactical_text = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

constexpr OddSettingCase odd_setting_cases[] = {
    {middlegame_text, 4, -1, 90, 0, "selective depth -1"},
    {middlegame_text, 4, 0, 90, 0, "selective depth 0"},
    {tactical_text, 4, 0, 90, 0, "selective depth 0, pieces in contact"},
    {middlegame_text, 4, 3, 0, 0, "dynamic extension 0"},
    {tactical_text, 4, 3, -5, 0, "dynamic extension -5"},
    {tactical_text, 4, -1, -5, 0, "both at once"},
    // No time budget: only a mate or a lone legal move stops the deepening early.
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 100, 3, 90, 1, "depth 100, mate in one ends it"},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 100, 3, 90, 3, "depth 100, mate in two ends it once three plies are seen"},
    {"1r5k/8/8/3P4/8/p7/P7/K7 w - - 0 1", 100, 3, 90, 2, "depth 100, a single legal move ends it"},
};

TEST_P(SearchTest, OddSettingsStillGiveALegalMove) {
    for (const OddSettingCase& c : odd_setting_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        load(c.text);
        settings.selective_depth = static_cast<std::int8_t>(c.selective_depth);
        settings.selektiv_search_dynamic = c.dynamic;
        const ThinkOutcome out = think_to(c.depth);
        EXPECT_TRUE(is_legal_here(out.best)) << "played '" << out.best << "'";
        if (c.reached > 0) EXPECT_EQ(out.reached_depth, c.reached);
        else EXPECT_EQ(out.reached_depth, c.depth);
        EXPECT_TRUE(position_is_consistent());
    }
}

// ---------------------------------------------------------------------------------------
// 7. A think leaves the position as it found it.

struct Snapshot {
    Board board;
    std::array<PieceList, 10> piece_lists;
    std::int8_t king_white, king_black, side, ply;
    PlyState root_state;
    std::int32_t material_white, material_black;
    std::string text;
    std::array<std::uint32_t, game_key_capacity> game_key1, game_key2;
    std::int32_t game_key_count;

    static Snapshot take() {
        const Position& p = position;
        return {p.board, p.piece_lists, p.king_square_white, p.king_square_black, p.side_to_move, p.ply,
                p.ply_state(0), p.material_white[0], p.material_black[0], std::string(position_to_text().view()),
                p.game_key1, p.game_key2, p.game_key_count};
    }
};

void expect_same(const Snapshot& before, const Snapshot& after) {
    EXPECT_EQ(after.text, before.text);
    EXPECT_TRUE(after.board == before.board);
    EXPECT_TRUE(after.piece_lists == before.piece_lists);
    EXPECT_EQ(after.king_white, before.king_white);
    EXPECT_EQ(after.king_black, before.king_black);
    EXPECT_EQ(after.side, before.side);
    EXPECT_EQ(after.ply, before.ply);
    EXPECT_TRUE(after.root_state == before.root_state);
    EXPECT_EQ(after.material_white, before.material_white);
    EXPECT_EQ(after.material_black, before.material_black);
    EXPECT_TRUE(after.game_key1 == before.game_key1 && after.game_key2 == before.game_key2);
    EXPECT_EQ(after.game_key_count, before.game_key_count);
}

struct InvariantCase {
    Variant variant;
    const char* text;
};

constexpr InvariantCase invariant_cases[] = {
    {Variant::orthodox, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {Variant::orthodox, "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1"},
    {Variant::orthodox, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3"},
    {Variant::orthodox, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {Variant::knightmate, "r1bqub1r/ppp1pppp/2m2m2/3p4/3P4/2M2M2/PPP1PPPP/R1BQUB1R w - - 0 3"},
    {Variant::fischerandom, "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1"},
    {Variant::extinct, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {Variant::rooksquare, "r3k3/1p6/8/8/8/8/1P6/4K2R w K - 0 1"},
    {Variant::nightrider, "rhbqkbhr/pppppppp/8/8/8/8/PPPPPPPP/RHBQKBHR w KQkq - 0 1"},
};

TEST_P(SearchTest, ThinkLeavesThePositionAsItFoundIt) {
    for (const InvariantCase& c : invariant_cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + ": " + c.text);
        load(c.text, c.variant);
        ASSERT_TRUE(position_is_consistent());
        const Snapshot before = Snapshot::take();
        think_to(4);
        expect_same(before, Snapshot::take());
        EXPECT_TRUE(position_is_consistent());
        ::testing::internal::CaptureStdout();
        one_ply_think();
        ::testing::internal::GetCapturedStdout();
        expect_same(before, Snapshot::take());
    }
}

// ---------------------------------------------------------------------------------------
// 8. The static value of a position does not depend on what was searched before.

struct EvaluationCase {
    const char* evaluated;
    const char* searched;
    const char* why;
};

constexpr EvaluationCase evaluation_cases[] = {
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", "8/5pk1/6p1/8/8/6P1/5PK1/3R4 w - - 0 1",
     "opening after an endgame"},
    {"8/5pk1/6p1/8/8/6P1/5PK1/3R4 w - - 0 1", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
     "endgame after an opening"},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
     "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1", "opening after a middlegame"},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "middlegame after a middlegame"},
};

// The root's value as a think sees it: the think counts Black's home rank for the
// evaluation's development terms, so the count is taken here the same way.
std::int32_t root_evaluation() {
    position.ply = 0;
    search_state.home_rank_count = count_home_rank();
    generate_node_moves();
    return evaluate();
}

TEST_P(SearchTest, EvaluationDoesNotDependOnWhatWasSearchedBefore) {
    for (const EvaluationCase& c : evaluation_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.evaluated);
        load(c.evaluated);
        const std::int32_t fresh = root_evaluation();
        // The same position searched, then another one.
        think_to(3);
        load(c.evaluated);
        EXPECT_EQ(root_evaluation(), fresh) << "after a think of the position itself";
        think_on(c.searched, 3);
        load(c.evaluated);
        EXPECT_EQ(root_evaluation(), fresh) << "after a think of " << c.searched;
    }
}

// ---------------------------------------------------------------------------------------
// 9. The main-line report plays only legal moves, whatever the table holds.

struct MainlineCase {
    const char* text;
    const char* best;    // the think's move, checked
    int entry_from;      // what the table is made to hold for the position after it
    int entry_to;
    bool legal;          // whether that entry is a legal reply there
    const char* why;
};

// Squares: a1 = 21, h1 = 28, a8 = 91, h8 = 98.
constexpr MainlineCase mainline_cases[] = {
    // After 1.Rd8+ Black is mated: no reply exists at all.
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 97, 87, false, "a reply after mate"},
    // After 1.Nxd4 the black king is on e8.
    {"4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1", "e2d4", 54, 44, false, "a move from an empty square"},
    {"4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1", "e2d4", 95, 25, false, "the king leaping the board"},
    {"4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1", "e2d4", 25, 35, false, "a white move with Black to move"},
    {"4k3/8/8/8/3q4/8/4N3/4K3 w - - 0 1", "e2d4", 95, 85, true, "a legal reply is played"},
    // After 1.Rxd5 the black king on e8 must not step onto the rook's file.
    {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1d5", 95, 94, false, "the king walking into check"},
};

// Makes the table hold `from`-`to` as the move of the position whose keys are given.
void write_table_move(const PlyState& keys, int from, int to, std::int32_t score) {
    hash_table.probe_buffer = HashEntry{};
    hash_table.probe_buffer.key1 = keys.key1;
    hash_table.probe_buffer.key2 = keys.key2;
    hash_table.probe_buffer.from = static_cast<std::int8_t>(from);
    hash_table.probe_buffer.to = static_cast<std::int8_t>(to);
    hash_table.probe_buffer.score = score;
    hash_table.probe_buffer.kind = kind_searched;
    hash_table.probe_buffer.depth_left = 3;
    hash_table.probe_buffer.ply = 1;
    hash_write(keys.key2 & hash_table.hash_maxindex);
}

// The main-line report as the interface sees it, in plain coordinates.
std::string mainline_text() {
    const std::int32_t protocol = shell.protocol_flag;
    shell.protocol_flag = 1;
    ::testing::internal::CaptureStdout();
    mainline_report();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    shell.protocol_flag = protocol;
    return printed;
}

TEST_P(SearchTest, MainlineReportPlaysOnlyLegalMoves) {
    for (const MainlineCase& c : mainline_cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        const ThinkOutcome out = think_on(c.text, 4);
        ASSERT_EQ(out.best, c.best);
        const Snapshot before = Snapshot::take();
        const std::int32_t score = search_state.ply_score[0];

        // The keys of the position after the best move, made apart from the search.
        const int index = index_of(c.best);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(enter_move(index));
        const PlyState after = position.ply_state(position.ply);
        leave_move();
        clear_hashtables();  // the made-up entry is the only one the walk can meet
        write_table_move(after, c.entry_from, c.entry_to, score);

        std::string expected = " mainline=" + std::string(c.best) + " ";
        if (c.legal)
            expected += std::string(square_text(c.entry_from).view()) + std::string(square_text(c.entry_to).view()) + " ";
        EXPECT_EQ(mainline_text(), expected);
        expect_same(before, Snapshot::take());
        EXPECT_TRUE(position_is_consistent());
        EXPECT_EQ(search_state.ply_score[0], score);
    }
}

TEST_P(SearchTest, MainlineReportStopsOnARepeatingLineAndOnAStrangeRootMove) {
    // A table whose moves go round the perpetual check: the walk ends after fourteen moves.
    const ThinkOutcome out = think_on(perpetual_text, 3);
    ASSERT_EQ(out.best, "h5e8");
    const Snapshot before = Snapshot::take();
    const char* cycle[] = {"h5e8", "g8h7", "e8h5", "h7g8"};
    std::vector<PlyState> keys;
    for (const char* move : cycle) {
        const int index = index_of(move);
        ASSERT_GE(index, 0) << move;
        ASSERT_TRUE(enter_move(index));
        keys.push_back(position.ply_state(position.ply));
    }
    for (int k = 0; k < 4; ++k) leave_move();
    clear_hashtables();
    for (int k = 0; k < 4; ++k) {
        const std::string next = cycle[(k + 1) % 4];
        const int from = *parse_square(next[0], next[1]);
        const int to = *parse_square(next[2], next[3]);
        write_table_move(keys[static_cast<std::size_t>(k)], from, to, 0);
    }
    std::string expected = " mainline=";
    for (int k = 0; k < 14; ++k) expected += std::string(cycle[k % 4]) + " ";
    EXPECT_EQ(mainline_text(), expected);
    expect_same(before, Snapshot::take());
    EXPECT_TRUE(position_is_consistent());

    // A best move that is not in the root list is not played at all.
    search_state.best_from[0] = 28;  // h1h3: the king cannot go there
    search_state.best_to[0] = 48;
    EXPECT_EQ(mainline_text(), " mainline=");
    expect_same(before, Snapshot::take());
    search_state.best_from[0] = end_of_moves;
    EXPECT_EQ(mainline_text(), " mainline=");
    expect_same(before, Snapshot::take());
}

INSTANTIATE_TEST_SUITE_P(Styles, SearchTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "classic" : "modern"; });

}  // namespace
