// The game's rules between the moves: how a game ends, draw offers and resignation.

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests here drive the engine's global state instead of objects: load() puts a variant and a
// position in place, play() makes real game moves on it, and the test then asks the engine how the
// game stands. Because shell, game, position and search_state are shared, whatever a test or
// helper writes stays in force for the following calls until TearDown.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the copies are taken, so saved_shell and saved_game hold the
        // state after it, with the two log pointers not yet cleared.
        reset_engine_state_for_bare_texts();
        saved_shell = shell;
        saved_game = game;
        game.game_log = game.game_trace = nullptr;  // nothing of a test reaches a file
    }
    // Puts back shell and game, including the log pointers that SetUp cleared, and only then
    // resets the engine for the next test.
    void TearDown() override {
        shell = saved_shell;
        game = saved_game;
        reset_engine_state();
    }

    // The order matters: built-in rules first, so nothing of an earlier variant remains, then the
    // variant, and the text last so that it is read under that variant's rules. The ASSERT returns
    // from this helper only; the calling test carries on after a failed load, with the failure
    // recorded.
    static void load(Variant variant, const char* text) {
        reset_rules_to_built_in();
        set_up_variant(variant);
        ASSERT_EQ(set_position_from_text(text), nullptr) << text;
    }

    // Plays coordinate moves on the game board as the command loop does.
    static void play(const std::vector<std::string>& moves) {
        for (const std::string& word : moves) {
            // The list is generated afresh for each word, because the previous move changed the
            // board and play_game_move takes an index into the current list at ply 0.
            const int count = generate_legal_moves();
            const std::optional<MoveInput> input = decode_move_word(word);
            ASSERT_TRUE(input) << word;
            // Stays -1 when the decoded squares match no legal move, which the check after the
            // search reports with the offending word. The search stops at the first match.
            int index = -1;
            for (int k = 0; k < count && index < 0; ++k)
                if (move_lists.move_from[0][k] == input->from && move_lists.move_to[0][k] == input->to) index = k;
            ASSERT_GE(index, 0) << word;
            play_game_move(index);
        }
    }

    ShellFlags saved_shell;
    Game saved_game;
};

// One game for the table below: moves are played from position before the end is asked for, and an
// empty list judges the position just as loaded.
struct EndCase {
    const char* name;
    Variant variant;
    const char* position;
    std::vector<std::string> moves;
    GameEnd expected;
};

// The table pairs endings with near misses. A halfmove clock of 99 plus a1a7 makes 100 and ends
// the game, while a1a8 from the same position mates, so the fifty-move rule must stay silent. For
// repetition the loaded position counts as the first occurrence: four knight moves bring it back a
// second time, eight a third.
TEST_F(GameTest, RulesEndTheGameOnlyWhenTheyApply) {
    const std::vector<EndCase> cases = {
        {"bare kings", Variant::orthodox, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, GameEnd::insufficient_material},
        {"king and bishop", Variant::orthodox, "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", {}, GameEnd::insufficient_material},
        {"king and knight", Variant::orthodox, "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", {}, GameEnd::insufficient_material},
        {"black king and knight", Variant::orthodox, "4k1n1/8/8/8/8/8/8/4K3 w - - 0 1", {}, GameEnd::insufficient_material},
        {"two knights can mate", Variant::orthodox, "4k3/8/8/8/8/8/8/1N2KN2 b - - 0 1", {}, GameEnd::none},
        {"bishops of one colour", Variant::orthodox, "4k3/8/8/8/8/4B3/8/2B1K3 b - - 0 1", {},
         GameEnd::insufficient_material},
        {"bishops on both colours", Variant::orthodox, "4k3/8/8/8/8/8/8/2B1KB2 b - - 0 1", {}, GameEnd::none},
        {"a pawn can queen", Variant::orthodox, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", {}, GameEnd::none},
        {"a knight each", Variant::orthodox, "4k1n1/8/8/8/8/8/8/1N2K3 w - - 0 1", {}, GameEnd::none},
        {"no material rule in shatranj", Variant::shatranj, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, GameEnd::none},
        {"fifty moves", Variant::orthodox, "4k3/8/8/8/8/8/8/R3K3 b - - 100 80", {}, GameEnd::fifty_moves},
        {"forty-nine and a half", Variant::orthodox, "4k3/8/8/8/8/8/8/R3K3 b - - 99 80", {}, GameEnd::none},
        {"the hundredth half-move mates", Variant::orthodox, "7k/8/6K1/8/8/8/8/R7 w - - 99 80", {"a1a8"}, GameEnd::none},
        {"the hundredth half-move checks", Variant::orthodox, "7k/8/6K1/8/8/8/8/R7 w - - 99 80", {"a1a7"},
         GameEnd::fifty_moves},
        {"third repetition", Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}, GameEnd::repetition},
        {"second occurrence only", Variant::orthodox, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"g1f3", "g8f6", "f3g1", "f6g8"}, GameEnd::none},
        {"white rook on a corner", Variant::rooksquare, "4k3/8/8/8/8/8/R7/4K3 w - - 0 1", {"a2a8"},
         GameEnd::variant_win_white},
        {"black knight on h1", Variant::rooksquare, "4k3/8/8/8/8/8/5n2/K7 b - - 0 1", {"f2h1"},
         GameEnd::variant_win_black},
        {"every kind still there", Variant::extinct, "qrbnk3/p7/8/8/8/8/P7/QRB1K1N1 w - - 0 1", {"g1f3"},
         GameEnd::none},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.variant, c.position);
        play(c.moves);
        EXPECT_EQ(game_end_by_rule(), c.expected);
    }
}

// Each side starts with a single knight, so one capture removes a whole kind. The table above uses
// the same position with only g1f3 played, where no kind is missing yet.
TEST_F(GameTest, ExtinctionLosesForTheSideWhoseKindIsGone) {
    load(Variant::extinct, "qrbnk3/p7/8/8/8/8/P7/QRB1K1N1 w - - 0 1");
    play({"g1f3", "d8e6", "f3d4", "e6d4"});  // Black takes White's only knight
    EXPECT_EQ(game_end_by_rule(), GameEnd::variant_win_black);
}

// game_end_without_moves is asked only where the side to move has no legal move. Check decides
// between the results: the rook on a8 and the queen on h4 give check, so those are mates, while
// the queen on f7 leaves the king on h8 unattacked, which is stalemate.
TEST_F(GameTest, NoLegalMoveIsMateOrStalemate) {
    load(Variant::orthodox, "7k/8/6K1/8/8/8/8/R7 w - - 0 1");
    play({"a1a8"});
    EXPECT_EQ(game_end_without_moves(), GameEnd::white_mates);
    load(Variant::orthodox, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(game_end_without_moves(), GameEnd::stalemate);
    load(Variant::orthodox, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    EXPECT_EQ(game_end_without_moves(), GameEnd::black_mates);
}

// Returns exactly what the announcement writes to standard output. The protocol flag stays as set
// here after the call, so each call names its mode anew.
std::string announced(GameEnd end, bool protocol) {
    shell.protocol_flag = protocol ? 1 : 0;
    ::testing::internal::CaptureStdout();
    announce_game_end(end);
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(GameTest, EndsAreToldInWordsAtTheConsoleAndAsResultsToAnInterface) {
    struct Told { GameEnd end; const char* console; const char* protocol; };
    const Told told[] = {
        {GameEnd::white_mates, "\n1-0, White mates\n", "\n1-0 {White mates}\n"},
        {GameEnd::black_mates, "\n0-1, Black mates\n", "\n0-1 {Black mates}\n"},
        {GameEnd::stalemate, "\n1/2-1/2, stalemate\n", "\n1/2-1/2 {Stalemate}\n"},
        {GameEnd::repetition, "\ndraw by 3 x repeat\ngame is a draw\n", "\n1/2-1/2 {Draw by repetition}\n"},
        {GameEnd::fifty_moves, "draw by 50 move rule\ngame is a draw\n", "\n1/2-1/2 {Draw by fifty moves rule}\n"},
        {GameEnd::insufficient_material, "\ndraw by insuff. mat.\ngame is a draw\n",
         "\n1/2-1/2 {Draw by insufficient material}\n"},
        {GameEnd::variant_win_white, "\n1-0, White wins by the variant's rule\n",
         "\n1-0 {White wins by the variant's rule}\n"},
        {GameEnd::variant_win_black, "\n0-1, Black wins by the variant's rule\n",
         "\n0-1 {Black wins by the variant's rule}\n"},
    };
    // One quiet position serves for all the rows, since the end is passed in and not worked out
    // from the board. Only the stalemate wording is checked again under another variant.
    load(Variant::orthodox, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (const Told& t : told) {
        EXPECT_EQ(announced(t.end, false), t.console);
        EXPECT_EQ(announced(t.end, true), t.protocol);
    }
    // In shatranj the stalemated side loses.
    load(Variant::shatranj, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    // Black is to move and has no move, so the point goes to White.
    EXPECT_EQ(announced(GameEnd::stalemate, true), "\n1-0 {Black is stalemated}\n");
    EXPECT_EQ(announced(GameEnd::stalemate, false), "\n1-0, Black is stalemated\n");
}

// What the engine says before its move, at move counter `move` with `score` from its side.
struct BeforeMove {
    std::string printed;
    bool resigned = false;
};
// Multiplying by engine turns a score seen from the engine's side into the sign ply_score[0] is
// kept in, so -10 means slightly worse for the engine with either colour. The resign streak in
// game is left alone and carries over from one call to the next.
BeforeMove before_move(int move, std::int32_t score, int engine = WHITE) {
    position.game_move_counter = move;
    position.engine_side = static_cast<std::int8_t>(engine);
    search_state.ply_score[0] = engine * score;
    ::testing::internal::CaptureStdout();
    BeforeMove b;
    b.resigned = resign_or_offer_draw();
    b.printed = ::testing::internal::GetCapturedStdout();
    return b;
}

TEST_F(GameTest, DrawOffersComeAtTheirMoveCountsWhenNotWinning) {
    load(Variant::orthodox, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    struct Offer { int move; std::int32_t score; const char* printed; };
    // The rows fix both conditions: a score of 0 still brings an offer and 5 does not, and 200
    // brings one while 199 and 210 do not.
    const Offer offers[] = {
        {200, -10, "offer draw\n"}, {200, 0, "offer draw\n"}, {200, 5, ""},   {210, -10, ""},
        {320, -10, "offer draw\n"}, {330, -10, ""},            {341, -10, "offer draw\n"}, {199, -10, ""},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.move);
        EXPECT_EQ(before_move(o.move, o.score).printed, o.printed);
        // The same row with the engine as Black must print the same, which fails if the score's
        // sign is not turned with the colour.
        EXPECT_EQ(before_move(o.move, o.score, BLACK).printed, o.printed);
    }
    // Under the protocol the offer starts a line of its own: the report line before it is open.
    shell.protocol_flag = 1;
    EXPECT_EQ(before_move(200, -10).printed, "\noffer draw\n");
}

TEST_F(GameTest, ThreeHopelessMovesInARowResign) {
    load(Variant::orthodox, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // The count lives in game, so it is cleared before each series that has to start from nothing.
    game.resign_streak = 0;
    EXPECT_EQ(before_move(40, -1100).printed, "");
    EXPECT_EQ(before_move(42, -1500).printed, "");
    const BeforeMove third = before_move(44, -2000);
    EXPECT_EQ(third.printed, "Velmora thinking about resigning\nVelmora resigns\ncomputer resigns\n");
    EXPECT_TRUE(third.resigned);

    // A better score in between starts the count again.
    game.resign_streak = 0;
    // Here -1100 counts and -1099 does not, which fixes the threshold. The streak runs 1, 0, 1, 2,
    // so the fourth call is still one short of resigning.
    before_move(40, -1100);
    before_move(42, -1099);
    before_move(44, -1100);
    EXPECT_FALSE(before_move(46, -1100).resigned);

    // Neither in the fairy games nor with the setting off.
    for (int pass = 0; pass < 2; ++pass) {
        // With two hopeless moves already counted, one more would complete the three, so a single
        // call is enough to show that nothing happens.
        game.resign_streak = 2;
        if (pass == 0) load(Variant::knightmate, "4u3/8/8/8/8/8/4P3/4U3 w - - 0 1");
        else settings.resign_in_lost_position = 0;
        // Move 200 is also a count at which the test above sees draw offers, so the empty output
        // rules out an offer as well as a resignation.
        const BeforeMove b = before_move(200, -5000);
        EXPECT_EQ(b.printed, "");
        EXPECT_FALSE(b.resigned);
        // Brings back the orthodox game, so that the second pass differs from a resigning case by
        // the setting alone.
        load(Variant::orthodox, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    }
}

TEST_F(GameTest, AResignationUnderTheProtocolEndsTheGame) {
    load(Variant::orthodox, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    shell.protocol_flag = 1;
    // Two counted already, so the single call below is the third and resigns.
    game.resign_streak = 2;
    // Cleared first, so that finding it true afterwards shows the resignation itself ended the
    // game.
    game.game_over = false;
    const BeforeMove b = before_move(60, -3000);
    EXPECT_TRUE(b.resigned);
    EXPECT_TRUE(game.game_over);
    // The thoughts go as comments through the protocol stream; the interface acts on the
    // plain resign line.
    EXPECT_EQ(b.printed, "\nVelmora thinking about resigning\nVelmora resigns\ncomputer resigns\nresign\n");
}

// The engine is always White here, so the score is stored without turning its sign. The printed
// text is returned and the decision comes back through accepted.
std::string draw_answer(int move, std::int32_t score, bool protocol, bool& accepted) {
    shell.protocol_flag = protocol ? 1 : 0;
    position.game_move_counter = move;
    position.engine_side = WHITE;
    search_state.ply_score[0] = score;
    ::testing::internal::CaptureStdout();
    accepted = answer_draw_offer();
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(GameTest, DrawOffersAreAcceptedLateAndWhenNotBetter) {
    // The table keeps c_str() pointers into these two strings, so they must outlive it and stay
    // unchanged.
    const std::string refusal = "draw offer declined!Velmora is still optimistic about it's chances\nto win!\n";
    const std::string refusal_on_its_line = "\n" + refusal;
    struct Answer { int move; std::int32_t score; bool protocol; const char* printed; bool accepted; };
    // Both limits are tested from each side: 201 with a score of 0 accepts, while 200 with 0 and
    // 201 with 1 refuse. A very bad score does not help early on, as -300 at 150 shows.
    const Answer answers[] = {
        {201, 0, true, "\noffer draw\n", true},  // on a line of its own for the interface
        {201, -300, false, "offer draw\n", true},
        {200, 0, false, refusal.c_str(), false},
        {201, 1, false, refusal.c_str(), false},
        // Under the protocol the refusal begins a line of its own; the protocol stream
        // sends it as comments, which accept nothing.
        {150, -300, true, refusal_on_its_line.c_str(), false},
    };
    for (const Answer& a : answers) {
        bool accepted = false;
        // This call also fills accepted, so it has to come before the check on the next line.
        EXPECT_EQ(draw_answer(a.move, a.score, a.protocol, accepted), a.printed) << a.move << " " << a.score;
        EXPECT_EQ(accepted, a.accepted);
    }
}

}  // namespace
