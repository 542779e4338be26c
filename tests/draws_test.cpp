#include "board/draws.hpp"

#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t draw = 7;  // a draw score apart from 0, so that a draw is told from a score
const NodeDecision none = std::nullopt;

// A line of play from a position and what the recogniser says after each of its moves.
struct LineCase {
    const char* text;
    const char* moves;                    // coordinate moves, blank-separated
    std::vector<NodeDecision> expected;   // one per move
    const char* why;
};

class DrawsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_keys_ = key_tables;
        saved_settings_ = settings;
        saved_search_ = search_state;
        saved_generator_ = generator;
        reset_rules_to_built_in();
        // The keys must tell positions apart for the repetition test; any fixed spread will do.
        std::uint32_t x = 2463534242u;
        const auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
        for (auto& row : key_tables.key_table1) for (auto& entry : row) entry = next();
        for (auto& row : key_tables.key_table2) for (auto& entry : row) entry = next();
        for (auto& entry : key_tables.castle_key1) entry = next();
        for (auto& entry : key_tables.castle_key2) entry = next();
        search_state = SearchState{};
        search_state.draw_score = draw;
        position_text.read_solution = true;
    }
    void TearDown() override {
        key_tables = saved_keys_;
        settings = saved_settings_;
        search_state = saved_search_;
        generator = saved_generator_;
        reset_rules_to_built_in();
    }

    static void load(const char* text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

    // Makes a generated move from the current ply into the next, as the search's forward
    // step does; `side_to_move` stays the mover's, as the recogniser expects it.
    static void make(const std::string& word) {
        const auto input = decode_move_word(word);
        ASSERT_TRUE(input) << word;
        generator.filter_moves = 0;  // every move, as at a node of the full-width search
        generate_node_moves();
        const int ply = position.ply;
        int index = -1;
        for (int i = 0; i < move_lists.move_count[ply]; ++i)
            if (move_lists.move_from[ply][i] == input->from && move_lists.move_to[ply][i] == input->to) index = i;
        ASSERT_GE(index, 0) << word << " is not generated";
        ASSERT_TRUE(move_is_legal(index)) << word;
        move_lists.move_index[ply] = static_cast<std::int16_t>(index);
        ++position.ply;
        ++position.parent_ply;
        make_move(ply);
    }

    static void pass_turn() { position.side_to_move = static_cast<std::int8_t>(-position.side_to_move); }

    // The decision after each move of the line; the side changes before every move but the first.
    static std::vector<NodeDecision> decisions_along(const char* moves) {
        std::vector<NodeDecision> seen;
        std::istringstream words(moves);
        std::string word;
        while (words >> word) {
            if (!seen.empty()) pass_turn();
            make(word);
            if (::testing::Test::HasFatalFailure()) return seen;
            seen.push_back(recognise_draw_or_win());
        }
        return seen;
    }

    // Plays a move on the game board as the shell commits one: the new record becomes
    // ply 0's and its keys join the game's history.
    static void commit(const std::string& word) {
        make(word);
        position.ply_state(0) = position.ply_state(1);
        position.material_white[0] = position.material_white[1];
        position.material_black[0] = position.material_black[1];
        position.ply = 0;
        position.parent_ply = -1;
        pass_turn();
        append_game_keys(position.ply_state(0).key1, position.ply_state(0).key2);
    }

    void expect_lines(const std::vector<LineCase>& cases) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " / " + c.moves + ": " + c.why);
            load(c.text);
            EXPECT_EQ(decisions_along(c.moves), c.expected);
        }
    }

private:
    KeyTables saved_keys_;
    Settings saved_settings_;
    SearchState saved_search_;
    Generator saved_generator_;
};

TEST_F(DrawsTest, MaterialThatCannotMateIsDrawnOnceTheLastPieceFalls) {
    expect_lines({
        {"4k3/8/8/8/8/2B5/3n4/4K3 w - - 0 1", "c3d2", {draw},
         "king and bishop against the bare king can never mate"},
        {"4k3/3N4/2b5/8/8/8/8/4K3 b - - 0 1", "c6d7", {draw},
         "the same for Black's king and bishop"},
        {"4k3/8/8/8/8/2B5/8/4K3 w - - 0 1", "c3d4", {draw},
         "at the root's own moves a quiet move counts too"},
        {"4k3/8/8/8/8/2B5/3n4/4K1N1 w - - 0 1", "c3d2", {none},
         "bishop and knight force mate"},
        {"4k3/8/8/8/8/2B5/3n4/4KB2 w - - 0 1", "c3d2", {none},
         "bishops on d2 and f1, dark and light, force mate"},
        {"4k3/8/8/8/8/2B5/3n4/4K1B1 w - - 0 1", "c3d2", {draw},
         "bishops on d2 and g1 both run on dark squares and never cover a light one: no mate"},
        {"4k3/8/8/8/8/2B5/3n3P/4K3 w - - 0 1", "c3d2", {none},
         "the h-pawn can still become a queen"},
        {"4k3/8/8/8/8/1N6/3n4/4K1N1 w - - 0 1", "b3d2 e8d7 g1f3 d7e6", {none, none, none, draw},
         "two knights cannot force mate; it is taken as a draw from the fourth ply on"},
    });
}

TEST_F(DrawsTest, RookPawnWithTheWrongBishopIsDrawnFromTheFourthPly) {
    const char* shuffle = "a1b1 h8g8 b1c1 g8h8";
    expect_lines({
        {"7k/8/7P/8/8/8/8/K4B2 w - - 0 1", shuffle, {none, none, none, draw},
         "the light bishop never controls h8, so the black king cannot be driven out of the corner"},
        {"7k/8/7P/8/8/8/8/K3B3 w - - 0 1", shuffle, {none, none, none, none},
         "the dark bishop covers h8 and wins"},
        {"7k/8/7P/8/8/8/8/K4BN1 w - - 0 1", shuffle, {none, none, none, none},
         "the knight covers what the bishop cannot and helps to drive the king out"},
        {"7k/8/6P1/8/8/8/8/K4B2 w - - 0 1", shuffle, {none, none, none, none},
         "a g-pawn is no rook pawn: it promotes beside the corner"},
        {"k7/8/8/8/8/p7/8/K2b4 b - - 0 1", "a8b8 a1b1 b8c8 b1a1", {none, none, none, draw},
         "Black's a-pawn with the light bishop cannot dislodge the white king from a1"},
    });
}

TEST_F(DrawsTest, KingInFrontOfALonePawnHoldsUnlessOnTheBackRank) {
    const std::vector<LineCase> cases = {
        {"8/4k3/4P3/8/8/8/8/4K3 w - - 0 1", "e1d1", {draw},
         "the king on e7 blockades the e6-pawn and keeps the opposition"},
        {"4k3/8/8/8/8/4p3/4K3/8 b - - 0 1", "e8d8", {draw},
         "the white king on e2 blockades Black's e3-pawn"},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e1d1", {none},
         "on the back rank the blockade can lose, e.g. Ke8 against Kd6 must leave the pawn's path"},
        {"4k3/8/8/8/8/8/4p3/4K3 b - - 0 1", "e8d8", {none},
         "the same back-rank limit for a white king on e1 in front of the e2-pawn"},
    };
    expect_lines(cases);

    settings.magic_number = 26;  // the experiment that leaves these endings to the search
    load(cases[0].text);
    EXPECT_EQ(decisions_along(cases[0].moves), std::vector<NodeDecision>{none});
}

TEST_F(DrawsTest, FairyGamesKnowNoMaterialDraws) {
    rules.variant_code = 3;
    rules.fairy_rules = 1;
    load("4k3/8/8/8/8/2B5/3n4/4K3 w - - 0 1");
    make("c3d2");
    // With changed pieces a bishop may mate, so the bare king is not a draw by itself.
    EXPECT_EQ(recognise_draw_or_win(), none);

    EXPECT_TRUE(bishops_on_both_colours(position.list_of(BISHOP)));
    EXPECT_TRUE(all_on_file(position.list_of(BISHOP), 1));
    const CornerZone zone = corner_of_zone_high(E8);
    EXPECT_TRUE(zone.in_zone);
    EXPECT_EQ(zone.corner, 0);
    EXPECT_FALSE(white_cannot_mate());
    EXPECT_FALSE(black_cannot_mate());
    EXPECT_FALSE(wrong_bishop_draw_for_white());
    EXPECT_FALSE(wrong_bishop_draw_for_black());
}

TEST_F(DrawsTest, CornerZonesAndSquareColours) {
    load("4k3/8/8/8/8/8/8/1B2K2B w - - 0 1");
    const struct { int square; bool low; CornerZone zone; } cases[] = {
        {22, true, {true, A1}}, {32, true, {true, A1}}, {27, true, {true, H1}}, {38, true, {true, H1}},
        {33, true, {}}, {41, true, {}}, {98, true, {}},
        {81, false, {true, A8}}, {92, false, {true, A8}}, {87, false, {true, H8}}, {98, false, {true, H8}},
        {86, false, {}}, {71, false, {}}, {21, false, {}},
    };
    for (const auto& c : cases) {
        const CornerZone zone = c.low ? corner_of_zone_low(c.square) : corner_of_zone_high(c.square);
        EXPECT_EQ(zone.in_zone, c.zone.in_zone) << c.square;
        EXPECT_EQ(zone.corner, c.zone.corner) << c.square;
    }
    // b1 is light, h1 is light: one colour, whatever their distance.
    EXPECT_FALSE(bishops_on_both_colours(position.list_of(BISHOP)));
    EXPECT_TRUE(all_on_file(position.list_of(-PAWN), 3));  // no pawns: nothing off the file
    EXPECT_FALSE(all_on_file(position.list_of(BISHOP), 2));
}

TEST_F(DrawsTest, RooksquareWinsOnReachingTheFarCorners) {
    rules.variant_code = 51;
    rules.fairy_rules = 1;
    expect_lines({
        {"4k3/8/8/8/8/8/R7/4K3 w - - 0 1", "a2a8", {29999}, "a white piece on a8 wins for White"},
        {"4k3/8/8/8/8/8/7R/4K3 w - - 0 1", "h2h8", {29999}, "so does one on h8"},
        {"4k3/r7/8/8/8/8/8/4K3 b - - 0 1", "a7a1", {-29999}, "a black piece on a1 wins for Black"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 0 1", "e1d1 e8d8 a2a8", {none, none, 29997},
         "a win further down counts for less"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 0 1", "a2a7", {none}, "elsewhere the game goes on"},
    });
}

TEST_F(DrawsTest, ExtinctionLosesForTheSideWhoseKindIsGone) {
    rules.variant_code = 52;
    rules.fairy_rules = 1;
    rules.extinct_rules = 1;
    expect_lines({
        {"3qk1nr/5bpp/8/8/1nBQ4/8/P7/RN2K3 w - - 0 1", "c4f7", {30001},
         "Black's only bishop is taken: White wins"},
        {"3qk1nr/5bpp/8/8/1nBQ4/8/P7/RN2K3 w - - 0 1", "d4g7", {none},
         "Black keeps a pawn on h7, every kind is still on the board"},
        {"3qk1nr/5bpp/8/8/1nBQ4/8/P7/RN2K3 w - - 0 1", "a2a3", {none}, "no capture, no extinction"},
        {"3qk1nr/5bpp/8/8/1nBQ4/8/P7/RN2K3 b - - 0 1", "b4a2", {-30001},
         "White's only pawn is taken: Black wins"},
        {"q3kbnr/3p4/8/4P3/8/8/8/RNBQK3 b - - 0 1", "d7d5 e5d6", {none, 30000},
         "taking the last black pawn en passant also wins"},
        {"1nbqkr2/P2pp3/8/8/8/8/8/RNBQK3 w - - 0 1", "a7a8q", {-30001},
         "promoting White's last pawn leaves White without pawns: Black wins"},
        {"1nbqkr2/P2pp3/8/8/8/8/8/RNBQK3 w - - 0 1", "a7b8q", {30001},
         "the same promotion takes Black's only knight: the capture decides for White"},
    });
}

TEST_F(DrawsTest, FiftyMoveRuleGivesWayToMateOnItsLastHalfMove) {
    const std::vector<LineCase> cases = {
        {"7k/8/5K2/8/8/8/8/R7 w - - 99 80", "a1a2", {draw}, "the hundredth half-move without capture or pawn move"},
        {"7k/8/5K2/8/8/8/8/R7 w - - 99 80", "a1a8", {draw}, "a check that the king escapes by Kh7 does not win"},
        {"7k/5K2/8/8/8/8/8/6Q1 w - - 99 80", "g1g6", {draw}, "stalemate is a draw in any case"},
        {"7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", {none}, "Ra8 mates, and mate ends the game before the rule"},
        {"r7/8/8/8/8/6k1/8/7K b - - 99 80", "a8a1", {none}, "Black's Ra1 mates just the same"},
        {"7k/8/6K1/8/8/8/8/R7 w - - 98 80", "a1a2", {none}, "the ninety-ninth half-move is not yet a draw"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.moves + ": " + c.why);
        load(c.text);
        make(c.moves);
        ASSERT_FALSE(HasFatalFailure());
        // The search may come from a node of its selective zone, where only forcing moves are
        // generated; the escape Kh7 is not one of them, yet it must count.
        generator.filter_moves = 1;
        // Trying the replies must leave the node as the search will find it.
        const Position before = position;
        const AttackSummary summaries = attack_summary;
        EXPECT_EQ(recognise_draw_or_win(), c.expected[0]);
        EXPECT_TRUE(position == before);
        EXPECT_EQ(attack_summary.least_attacker_white, summaries.least_attacker_white);
        EXPECT_EQ(attack_summary.least_attacker_black, summaries.least_attacker_black);
        EXPECT_EQ(attack_summary.evasion_target, summaries.evasion_target);
        EXPECT_EQ(generator.filter_moves, 1);
    }
}

TEST_F(DrawsTest, FiftyMoveRuleStandsAtTheDeepestPly) {
    // With no ply above the deepest one the replies cannot be tried there: the rule decides.
    load("7k/8/6K1/8/8/8/8/R7 w - - 99 80");
    make("a1a8");
    position.ply_state(max_ply) = position.ply_state(1);
    position.material_white[max_ply] = position.material_white[1];
    position.material_black[max_ply] = position.material_black[1];
    move_lists.captured_piece[max_ply - 1] = EMPTY;
    move_lists.move_kind[max_ply - 1] = MoveKind::plain;
    position.ply = max_ply;
    const Position before = position;
    EXPECT_EQ(recognise_draw_or_win(), NodeDecision{draw});
    EXPECT_TRUE(position == before);
}

TEST_F(DrawsTest, RepetitionInsideTheSearch) {
    expect_lines({
        {orthodox_start_text, "g1f3 g8f6 f3g1 f6g8", {none, none, none, draw},
         "both knights out and back: the start position again with White to move"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2 e8e7 e2e1 e7e8 e1e2 e8e7",
         {none, none, none, none, none, draw},
         "the kings back home have lost their castling rights, so only the sixth ply repeats the second"},
    });
}

TEST_F(DrawsTest, RepetitionReachesIntoTheGameHistory) {
    load(orthodox_start_text);
    commit("g1f3");
    commit("g8f6");
    ASSERT_EQ(position.game_key_count, 2);
    const int root_clock = position.ply_state(0).halfmove_clock;
    ASSERT_EQ(root_clock, 2);
    // Two plies into the search the knights are home: the game's first position recurs.
    EXPECT_EQ(decisions_along("f3g1 f6g8"), (std::vector<NodeDecision>{none, draw}));

    // Both keys must agree; one alone may be a collision.
    load(orthodox_start_text);
    commit("g1f3");
    commit("g8f6");
    position.game_key2[0] ^= 1u;
    EXPECT_EQ(decisions_along("f3g1 f6g8"), (std::vector<NodeDecision>{none, none}));
}

TEST_F(DrawsTest, RepetitionLooksNoFurtherBackThanTheGameIsKept) {
    // The clock says twenty reversible plies, but the game history holds only the set-up.
    load("4k1n1/8/8/8/8/8/8/4K1N1 w - - 20 40");
    ASSERT_EQ(position.game_key_count, 0);
    EXPECT_EQ(decisions_along("g1f3 g8f6 e1d1 e8d8 d1c1 d8c8"), (std::vector<NodeDecision>(6, none)));
    // What the history does hold is compared.
    load("4k1n1/8/8/8/8/8/8/4K1N1 w - - 20 40");
    EXPECT_EQ(decisions_along("g1f3 g8f6 f3g1 f6g8"), (std::vector<NodeDecision>{none, none, none, draw}));
}

}  // namespace
