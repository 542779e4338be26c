// Move generation in every variant: each game's start list and the rule that shows in it,
// castling per game, perft counts from the start positions (depth-2 counts counted by
// hand) and from middle-game positions, and orthodox counts once every set-up is undone.
//
// Cross-checks behind the pinned counts:
// - fairy-stockfish 11.1 (go perft) agrees on orthodox and nocastle; knightmate and
//   shatranj (its games of those names, to depth 5 from the start); chancellor and
//   archbishop (chess with the queen replaced by its own chancellor or archbishop piece,
//   defined in a variants file; to depth 5); Fischer random (UCI_Chess960, the castling
//   field as rook files); and extinct to depth 3. At depth 4 its extinction gives 197742:
//   its king is no royal piece and may be left attacked (after 1.e4 f6 2.Qh5+ it has 18
//   replies, we have one); the end rule is the only difference, so our counts are
//   orthodox. Its shatranj counts a promotion once where our list holds four codes, and
//   ends the game on a bared king, so the counted positions avoid both.
// - The nightrider, the four extended knights, gridchess, pawn freeze and the wazir knight
//   under pawn-freeze rules have no counterpart there (11.1 has no custom pieces); their
//   start counts to depth 4 agree with a separate throwaway generator written from the
//   rules alone. No castling, en passant or promotion can arise within four plies of the
//   start, so that generator needed none.
// - rooksquare and wildcastle play orthodox moves from the orthodox start.

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

class VariantMovegenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        generator.every_promotion = 1;  // counts include every promotion code
        search_state = SearchState{};
    }
    void TearDown() override {
        reset_to_orthodox();
        generator = Generator{};
    }

    // The variant's rules, then the position: its own start position when text is null.
    void set_up(Variant variant, const char* text, int wazir_code = 6) {
        set_up_variant(variant, wazir_code);
        const char* start = text != nullptr ? text : variant_start_text(variant);
        ASSERT_EQ(set_position_from_text(start), nullptr) << start;
    }

    // A list entry as its from- and to-square. A promotion adds the letter of its code's
    // offset (q r b n), so codes that promote alike still read apart; castling reads as
    // the entry stands (in Fischer random the royal piece onto its own rook).
    static std::string entry_text(int from, int to) {
        std::string text(square_text(from).view());
        if (!is_promotion_code(to)) return text += square_text(to).view();
        text += square_text(destination(from, to, position.side_to_move)).view();
        return text += "qrbn"[(to - first_promotion_code) % 5];
    }

    // The legal list of the side to move, in list order; only the entries from `from`
    // when it is given.
    static std::string legal_list(int from = 0) {
        const int count = generate_legal_moves();
        const int ply = position.ply;
        std::string list;
        for (int i = 0; i < count; ++i) {
            const int f = move_lists.move_from[ply][i];
            if (from != 0 && f != from) continue;
            if (!list.empty()) list += ' ';
            list += entry_text(f, move_lists.move_to[ply][i]);
        }
        return list;
    }

    // The index of a legal entry by its text, -1 when absent.
    static int find_entry(const std::string& text) {
        const int count = generate_legal_moves();
        for (int i = 0; i < count; ++i)
            if (entry_text(move_lists.move_from[position.ply][i], move_lists.move_to[position.ply][i]) == text) return i;
        return -1;
    }
};

constexpr int square(const char* name) { return make_square(name[0] - 'a' + 1, name[1] - '0'); }

const std::string pawn_moves =
    "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4";
const std::string knight_moves = " b1a3 b1c3 g1f3 g1h3";

// White's legal list in each game's start position: pawns, then rook, bishop and knight
// slots, the royal piece and the queen slot, each piece along its descriptor's steps.
TEST_F(VariantMovegenTest, StartPositionListsWhitesMoves) {
    struct Case { Variant variant; int wazir_code; const char* text; std::string moves; };
    const Case cases[] = {
        {Variant::orthodox, 6, nullptr, pawn_moves + knight_moves},
        // Nothing stands on an own pawn's capture square yet, and the king never moves.
        {Variant::pawnfreeze, 6, nullptr, pawn_moves + knight_moves},
        // The royal knight leaps to d3 and f3; the men on b1 and g1 are boxed in.
        {Variant::knightmate, 6, nullptr, pawn_moves + " e1d3 e1f3"},
        // The queen slot is walked twice: its own lines (all blocked), then knight leaps.
        {Variant::chancellor, 6, nullptr, pawn_moves + knight_moves + " d1c3 d1e3"},
        {Variant::archbishop, 6, nullptr, pawn_moves + knight_moves + " d1c3 d1e3"},
        // The riders slide on to d5 and a capture on e7 (e5 and d7 for the g1 rider).
        {Variant::nightrider, 6, nullptr, pawn_moves + " b1a3 b1c3 b1d5 b1e7 g1f3 g1e5 g1d7 g1h3"},
        // Wazir and ferz steps from b1 and g1 all meet own men or the edge.
        {Variant::knight_wazir, 6, nullptr, pawn_moves + knight_moves},
        {Variant::knight_wazir, 1, nullptr, pawn_moves + knight_moves},
        {Variant::knight_ferz, 6, nullptr, pawn_moves + knight_moves},
        // Of the (2,0) leaps only the one up the file lands on the board and free.
        {Variant::knight_velmora, 6, nullptr, pawn_moves + " b1a3 b1c3 b1b3 g1f3 g1h3 g1g3"},
        {Variant::knight_alfil, 6, nullptr, pawn_moves + " b1a3 b1c3 b1d3 g1f3 g1h3 g1e3"},
        // Rank 2 and rank 3 lie in different cells, and so do rank 2 and rank 4.
        {Variant::gridchess, 6, nullptr, pawn_moves + knight_moves},
        // Single steps only; the alfils leap before the knights move.
        {Variant::shatranj, 6, nullptr,
         "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 c1e3 c1a3 f1h3 f1d3 b1a3 b1c3 g1f3 g1h3"},
        {Variant::fischerandom, 6, "nrkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBQRN w GBgb - 0 1",
         pawn_moves + " a1b3 h1g3"},
        {Variant::nocastle, 6, nullptr, pawn_moves + knight_moves},
        {Variant::wildcastle, 6, nullptr, pawn_moves + knight_moves},
        {Variant::rooksquare, 6, nullptr, pawn_moves + knight_moves},
        {Variant::extinct, 6, nullptr, pawn_moves + knight_moves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + " " + std::to_string(c.wazir_code));
        set_up(c.variant, c.text, c.wazir_code);
        EXPECT_EQ(legal_list(), c.moves);
    }
}

// Small positions where one piece or one rule decides the list.
TEST_F(VariantMovegenTest, PiecesAndRulesOnASmallBoard) {
    struct Case { Variant variant; const char* text; const char* moves; };
    const Case cases[] = {
        // A nightrider slides along each leap: c3, d5, e7 on one line, d2, f3, h4 on another.
        {Variant::nightrider, "7k/8/8/8/8/8/8/1H5K w - - 0 1", "b1a3 b1c3 b1d5 b1e7 b1d2 b1f3 b1h4 h1g1 h1g2 h1h2"},
        // The knight on d4 keeps its eight leaps and gains four steps after them.
        {Variant::orthodox, "7k/8/8/8/3N4/8/8/7K w - - 0 1", "d4b5 d4c6 d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 h1g1 h1g2 h1h2"},
        {Variant::knight_wazir, "7k/8/8/8/3N4/8/8/7K w - - 0 1",
         "d4b5 d4c6 d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 d4c4 d4d5 d4e4 d4d3 h1g1 h1g2 h1h2"},
        {Variant::knight_ferz, "7k/8/8/8/3N4/8/8/7K w - - 0 1",
         "d4b5 d4c6 d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 d4e3 d4e5 d4c5 d4c3 h1g1 h1g2 h1h2"},
        {Variant::knight_velmora, "7k/8/8/8/3N4/8/8/7K w - - 0 1",
         "d4b5 d4c6 d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 d4b4 d4d6 d4f4 d4d2 h1g1 h1g2 h1h2"},
        {Variant::knight_alfil, "7k/8/8/8/3N4/8/8/7K w - - 0 1",
         "d4b5 d4c6 d4e6 d4f5 d4f3 d4e2 d4c2 d4b3 d4f2 d4f6 d4b6 d4b2 h1g1 h1g2 h1h2"},
        // Alfil leaps from the four corners run 22 cells off the board, in both colours'
        // passes: the black knight on h1 still covers f2 against the king.
        {Variant::knight_alfil, "n2k3N/8/8/8/8/8/8/N3K2n w - - 0 1",
         "a1b3 a1c2 a1c3 h8g6 h8f7 h8f6 e1d1 e1d2 e1e2 e1f1"},
        {Variant::knight_alfil, "n2k3N/8/8/8/8/8/8/N3K2n b - - 0 1",
         "h1f2 h1g3 h1f3 a8c7 a8b6 a8c6 d8c8 d8e8 d8e7 d8d7 d8c7"},
        {Variant::shatranj, "b2k3B/8/8/8/8/8/8/B3K2b w - - 0 1", "a1c3 h8f6 e1d1 e1d2 e1e2 e1f2 e1f1"},
        {Variant::shatranj, "b2k3B/8/8/8/8/8/8/B3K2b b - - 0 1", "h1f3 a8c6 d8c8 d8e8 d8e7 d8d7 d8c7"},
        // The chancellor (archbishop) on d1: rook (bishop) lines, then c3, e3, b2, f2.
        {Variant::chancellor, "7k/8/8/8/8/8/8/3Q3K w - - 0 1",
         "h1g1 h1g2 h1h2 d1c1 d1b1 d1a1 d1d2 d1d3 d1d4 d1d5 d1d6 d1d7 d1d8 d1e1 d1f1 d1g1 d1b2 d1c3 d1e3 d1f2"},
        {Variant::archbishop, "k7/8/8/8/8/8/8/3Q3K w - - 0 1",
         "h1g1 h1g2 h1h2 d1c2 d1b3 d1a4 d1e2 d1f3 d1g4 d1h5 d1b2 d1c3 d1e3 d1f2"},
        // Knightmate: the man steps like a king; the royal knight avoids d3, which the
        // rook covers, and may take the rook.
        {Variant::knightmate, "u7/8/8/8/3M4/8/8/7U w - - 0 1", "d4c4 d4c5 d4d5 d4e5 d4e4 d4e3 d4d3 d4c3 h1f2 h1g3"},
        {Variant::knightmate, "u7/8/8/8/8/5r2/8/4U3 w - - 0 1", "e1c2 e1f3 e1g2"},
        // Pawn freeze: the knight on e3 stands on d2's capture square and may not move;
        // the black knight on f3, covered by its pawn on e4, gives no check; the king
        // never moves.
        {Variant::pawnfreeze, "4k3/8/8/8/4p3/4Nn2/3P4/4K3 w - - 0 1", "d2d3 d2d4"},
        // Grid: e2-e3 and e2-e4 leave the pawn's cell, c3-c4 does not; the king may not
        // step to f1 or f2, inside its own cell.
        {Variant::gridchess, "4k3/8/8/8/8/2P5/4P3/4K3 w - - 0 1", "e2e3 e2e4 e1d1 e1d2"},
        // Grid: the rook on f1 shares the king's cell and gives no check (the a-pawn may
        // move), but once the king leaves e1 along the rank it covers d1.
        {Variant::gridchess, "4k3/8/8/8/8/8/P7/4Kr2 w - - 0 1", "a2a3 a2a4 e1d2"},
        // Extinct: taking Black's only bishop is an ordinary entry of the list.
        {Variant::extinct, "4k3/8/8/8/3b4/8/8/3RK3 w - - 0 1", "d1c1 d1b1 d1a1 d1d2 d1d3 d1d4 e1d2 e1e2 e1f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + " " + c.text);
        set_up(c.variant, c.text);
        EXPECT_EQ(legal_list(), c.moves);
    }
}

// Which castlings each game offers, and where the royal piece and its rook land.
TEST_F(VariantMovegenTest, CastlingFollowsEachGamesRule) {
    struct Landing { const char* entry; const char* royal_to; const char* rook_to; };
    struct Case {
        Variant variant; const char* text; const char* royal;
        const char* moves;                  // the royal piece's entries, castling last
        std::array<Landing, 2> castlings;   // entry null when unused
    };
    const char* corners = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* d_file = "r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1";
    const Case cases[] = {
        {Variant::orthodox, corners, "e1", "e1d1 e1d2 e1e2 e1f2 e1f1 e1g1 e1c1", {{{"e1g1", "g1", "f1"}, {"e1c1", "c1", "d1"}}}},
        // The rights in the text count for nothing where the game grants none.
        {Variant::nocastle, corners, "e1", "e1d1 e1d2 e1e2 e1f2 e1f1", {}},
        {Variant::shatranj, corners, "e1", "e1d1 e1d2 e1e2 e1f2 e1f1", {}},
        {Variant::pawnfreeze, corners, "e1", "", {}},
        // The royal knight castles from e1 as a king would.
        {Variant::knightmate, corners, "e1", "e1c2 e1d3 e1f3 e1g2 e1g1 e1c1", {{{"e1g1", "g1", "f1"}, {"e1c1", "c1", "d1"}}}},
        // Wildcastle from d1: two squares towards either rook, which lands beside it.
        {Variant::wildcastle, d_file, "d1", "d1c1 d1c2 d1d2 d1e2 d1e1 d1f1 d1b1", {{{"d1f1", "f1", "e1"}, {"d1b1", "b1", "c1"}}}},
        {Variant::wildcastle, "r2k3r/8/8/8/8/8/8/R2K3R b KQkq - 0 1", "d8", "d8c8 d8e8 d8e7 d8d7 d8c7 d8f8 d8b8",
         {{{"d8f8", "f8", "e8"}, {"d8b8", "b8", "c8"}}}},
        // The rook on e7 covers e1, which the short castling crosses.
        {Variant::wildcastle, "r2k3r/4r3/8/8/8/8/8/R2K3R w KQkq - 0 1", "d1", "d1c1 d1c2 d1d2 d1b1", {{{"d1b1", "b1", "c1"}, {}}}},
        {Variant::wildcastle, corners, "e1", "e1d1 e1d2 e1e2 e1f2 e1f1 e1g1 e1c1", {{{"e1g1", "g1", "f1"}, {"e1c1", "c1", "d1"}}}},
        // Fischer random: the royal piece takes its own rook and ends on g1 or c1.
        {Variant::fischerandom, "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1", "b1b2 b1c2 b1c1 b1h1 b1a1",
         {{{"b1h1", "g1", "f1"}, {"b1a1", "c1", "d1"}}}},
        {Variant::fischerandom, "rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8", "b8c8 b8c7 b8b7 b8h8 b8a8",
         {{{"b8h8", "g8", "f8"}, {"b8a8", "c8", "d8"}}}},
        // The royal piece already on g1 stays there; only the rook moves.
        {Variant::fischerandom, "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1", "g1f1 g1f2 g1g2 g1h1 g1b1",
         {{{"g1h1", "g1", "f1"}, {"g1b1", "c1", "d1"}}}},
        // Royal piece and rook change places.
        {Variant::fischerandom, "k7/8/8/8/8/8/8/4RKR1 w GE - 0 1", "f1", "f1e2 f1f2 f1g2 f1g1 f1e1",
         {{{"f1g1", "g1", "f1"}, {"f1e1", "c1", "d1"}}}},
        // Only the royal piece's path must be safe: the rook may land on the covered d1.
        {Variant::fischerandom, "3rk3/8/8/8/8/8/8/RK6 w A - 0 1", "b1", "b1a2 b1b2 b1c2 b1c1 b1a1", {{{"b1a1", "c1", "d1"}, {}}}},
        {Variant::fischerandom, "2r1k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1", "b1a2 b1b2", {}},
        // The rook leaving b1 would open the a1 rook's line onto the royal piece on c1.
        {Variant::fischerandom, "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1", "c1b2 c1c2 c1d2 c1d1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + " " + c.text);
        set_up(c.variant, c.text);
        EXPECT_EQ(legal_list(square(c.royal)), c.moves);
        const int mover = position.side_to_move;
        for (const Landing& landing : c.castlings) {
            if (landing.entry == nullptr) continue;
            SCOPED_TRACE(landing.entry);
            const int index = find_entry(landing.entry);
            ASSERT_GE(index, 0);
            ASSERT_TRUE(enter_move(index));
            EXPECT_EQ(position.board[square(landing.royal_to)], KING * mover);
            EXPECT_EQ(position.board[square(landing.rook_to)], ROOK * mover);
            EXPECT_TRUE(position_is_consistent());
            leave_move();
        }
    }
}

// Every promotion code gives the ferz in shatranj: each choice is listed, each places a
// queen-slot piece.
TEST_F(VariantMovegenTest, ShatranjPromotionAlwaysGivesTheFerz) {
    set_up(Variant::shatranj, "3n3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(legal_list(square("e7")), "e7e8q e7e8r e7e8b e7e8n e7d8q e7d8r e7d8b e7d8n");
    const int count = generate_legal_moves();
    int promotions = 0;
    for (int i = 0; i < count; ++i) {
        const int to = move_lists.move_to[0][i];
        if (!is_promotion_code(to)) continue;
        ++promotions;
        EXPECT_EQ(promotion_slot(to), QUEEN) << to;
        const int lands = destination(move_lists.move_from[0][i], to, WHITE);
        ASSERT_TRUE(enter_move(i));
        EXPECT_EQ(position.board[lands], QUEEN) << to;
        leave_move();
    }
    EXPECT_EQ(promotions, 8);
    EXPECT_EQ(count_legal_paths(1), 13u);  // the eight codes and five royal steps
}

// Counts from each game's start position, depths 1 to 4. The depth-2 counts are White's
// moves times Black's replies, corrected where a first move changes what Black may do.
TEST_F(VariantMovegenTest, PerftFromEachStartPosition) {
    struct Case { Variant variant; int wazir_code; const char* text; std::array<std::uint64_t, 4> nodes; };
    const Case cases[] = {
        // 20 x 20: no first move touches a black man.
        {Variant::orthodox, 6, nullptr, {20, 400, 8902, 197281}},
        // 20 x 20: nothing is frozen yet but the kings, which have no move anyway, and a
        // white move can freeze only white men.
        {Variant::pawnfreeze, 6, nullptr, {20, 400, 8302, 171632}},
        // 18 x 18: sixteen pawn moves and the royal knight's two leaps on each side.
        {Variant::knightmate, 6, nullptr, {18, 324, 6765, 139774}},
        // 22 x 22: twenty moves plus the queen slot's leaps to c3 and e3 on each side.
        {Variant::chancellor, 6, nullptr, {22, 484, 11895, 290522}},
        {Variant::archbishop, 6, nullptr, {22, 484, 11942, 292282}},
        // 24 x 24 = 576: sixteen pawn moves and four rider moves from b1 (a3, c3, d5, xe7)
        // and from g1 (h3, f3, e5, xd7). After Hxe7 Black loses e6 and e5 but gains four
        // captures of the rider (Qd8, Ke8, Bf8, Hg8): +2, and Hxd7 likewise +2. 1.d4 and
        // 1.e4 cut the b8 and g8 riders' lines short of e2 and d2: -1 each. 1.Hd5 and 1.He5
        // block d7-d5 and e7-e5: -1 each. 576 + 4 - 4 = 576.
        {Variant::nightrider, 6, nullptr, {24, 576, 15586, 419019}},
        // 20 x 20: the wazir and ferz steps from b1 and g1 meet own men or the edge.
        {Variant::knight_wazir, 6, nullptr, {20, 400, 9182, 209927}},
        {Variant::knight_wazir, 1, nullptr, {20, 400, 8382, 174964}},
        {Variant::knight_ferz, 6, nullptr, {20, 400, 9182, 209935}},
        // 22 x 22: b1-b3 and g1-g3 (b8-b6, g8-g6) added; no first move touches Black.
        {Variant::knight_velmora, 6, nullptr, {22, 484, 11816, 287329}},
        // 22 x 22: b1-d3 and g1-e3 (b8-d6, g8-e6) added; the other alfil leaps leave the board.
        {Variant::knight_alfil, 6, nullptr, {22, 484, 11772, 285057}},
        // 20 x 20: every first move leaves its cell.
        {Variant::gridchess, 6, nullptr, {20, 400, 8342, 173165}},
        // 16 x 16: eight single steps, four alfil leaps (c1-a3, c1-e3, f1-d3, f1-h3) and
        // four knight moves; ferz and king are boxed in.
        {Variant::shatranj, 6, nullptr, {16, 256, 4176, 68122}},
        // 20 x 20 each: orthodox moves from the orthodox start; castling needs five plies.
        {Variant::nocastle, 6, nullptr, {20, 400, 8902, 197281}},
        {Variant::wildcastle, 6, nullptr, {20, 400, 8902, 197281}},
        {Variant::rooksquare, 6, nullptr, {20, 400, 8902, 197281}},
        {Variant::extinct, 6, nullptr, {20, 400, 8902, 197281}},
        // Fischer random positions of the public Chess960 perft list, with castling on
        // both wings. By depth 4 a right is lost with its rook, moved away or taken on its
        // home square, and the royal piece then steps onto that square: a plain move.
        {Variant::fischerandom, 6, "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
         {21, 528, 12189, 326672}},
        {Variant::fischerandom, 6, "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
         {21, 807, 18002, 667366}},
        // Rooks on both sides next to the royal piece: short castling swaps the two.
        {Variant::fischerandom, 6, "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9",
         {20, 479, 10471, 273318}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + " " + std::to_string(c.wazir_code));
        set_up(c.variant, c.text, c.wazir_code);
        for (int depth = 1; depth <= 4; ++depth)
            EXPECT_EQ(count_legal_paths(depth), c.nodes[static_cast<std::size_t>(depth - 1)]) << "depth " << depth;
        EXPECT_TRUE(position_is_consistent());
    }
}

// Middle-game counts, each agreed by fairy-stockfish: castling, promotions and checks
// with the changed pieces.
TEST_F(VariantMovegenTest, PerftFromMiddleGamePositions) {
    struct Case { Variant variant; const char* text; int depth; std::uint64_t nodes; };
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const Case cases[] = {
        {Variant::chancellor, kiwipete, 3, 106494},
        {Variant::archbishop, kiwipete, 3, 96357},
        // Promotions to the compound piece, and captures of it.
        {Variant::chancellor, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 13602},
        {Variant::archbishop, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 54412},
        // The royal knight castling and evading; promotions include the man.
        {Variant::knightmate, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 272785},
        {Variant::knightmate, "r3k2r/p1ppqpb1/bm2pmp1/3PM3/1p2P3/2M2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 83093},
        {Variant::knightmate, "r3k2r/Pppp1ppp/1b3mbM/mP6/BBP1P3/q4M2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 13029},
        {Variant::shatranj, "r1bkqbnr/pp1ppp1p/2n3p1/2p5/3P4/2N1B3/PPP1PPPP/R2KQBNR w - - 0 4", 4, 269915},
        {Variant::nocastle, kiwipete, 3, 86677},  // Kiwipete without its castlings
        {Variant::fischerandom, "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 3, 13440},
        {Variant::fischerandom, "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 3, 11099},
        {Variant::fischerandom, "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", 4, 12489},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)) + " " + c.text);
        set_up(c.variant, c.text);
        EXPECT_EQ(count_legal_paths(c.depth), c.nodes);
        EXPECT_TRUE(position_is_consistent());
    }
}

// A return to orthodox chess leaves nothing of any variant behind.
TEST_F(VariantMovegenTest, OrthodoxCountsHoldAfterEverySetUpIsUndone) {
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    const auto orthodox_counts = [&](int start_depth, int kiwipete_depth) {
        EXPECT_EQ(set_position_from_text(orthodox_start_text), nullptr);
        const std::uint64_t start = count_legal_paths(start_depth);
        EXPECT_EQ(set_position_from_text(kiwipete), nullptr);
        return std::array<std::uint64_t, 2>{start, count_legal_paths(kiwipete_depth)};
    };
    struct SetUp { Variant variant; int wazir_code; };
    const SetUp set_ups[] = {
        {Variant::pawnfreeze, 6}, {Variant::knightmate, 6}, {Variant::chancellor, 6}, {Variant::archbishop, 6},
        {Variant::nightrider, 6}, {Variant::knight_wazir, 6}, {Variant::knight_wazir, 1}, {Variant::knight_ferz, 6},
        {Variant::knight_velmora, 6}, {Variant::knight_alfil, 6}, {Variant::gridchess, 6}, {Variant::shatranj, 6},
        {Variant::fischerandom, 6}, {Variant::nocastle, 6}, {Variant::wildcastle, 6}, {Variant::rooksquare, 6},
        {Variant::extinct, 6},
    };
    for (const SetUp& s : set_ups) {
        SCOPED_TRACE(std::string(variant_name(s.variant)) + " " + std::to_string(s.wazir_code));
        set_up(s.variant, nullptr, s.wazir_code);
        count_legal_paths(3);  // play the variant a little first
        reset_to_orthodox();
        EXPECT_EQ(orthodox_counts(3, 2), (std::array<std::uint64_t, 2>{8902, 2039}));
    }
    EXPECT_EQ(orthodox_counts(4, 3), (std::array<std::uint64_t, 2>{197281, 97862}));
}

}  // namespace
