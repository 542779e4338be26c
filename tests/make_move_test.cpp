// Making and unmaking moves: the incremental keys, material and lists against a fresh
// computation over pseudo-random games, and the special moves one by one.

#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "shell/command_loop.hpp"
#include "shell/game.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace {

// Plays moves on the engine's global position and checks that making one keeps keys, material and
// piece lists equal to a fresh computation, and that unmaking one restores what was there. A test
// loads a position text, then plays moves by their words or by index; enter goes one ply deeper
// and leave comes back, so the two must pair up in reverse order. Rules, generator settings and
// key tables are global as well, which is why SetUp resets them before a test. The members are
// public because play_random_games drives the fixture from outside.
class MakeMoveTest : public ::testing::Test {
public:
    void SetUp() override {
        reset_rules_to_built_in();
        reset_to_orthodox();
        generator = Generator{};
        // Keys of our own, so that every key check compares real numbers.
        std::mt19937 rng(2026);
        // The fixed seed gives the same keys in each run, so a failure can be repeated. They must
        // be in place before a position is loaded, since its keys are built from these tables.
        for (auto& row : key_tables.key_table1) for (auto& k : row) k = rng();
        for (auto& row : key_tables.key_table2) for (auto& k : row) k = rng();
        for (auto& k : key_tables.castle_key1) k = rng();
        for (auto& k : key_tables.castle_key2) k = rng();
    }
    // The tables outlive the fixture, so the test keys are taken out again for tests that run
    // later in the same program.
    void TearDown() override { key_tables = KeyTables{}; }
    // A null result means the text was accepted. A failed ASSERT in a helper like this leaves the
    // helper alone; the calling test is marked as failed but runs on.
    void load(const char* text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

    // Finds a legal move by its text at the current ply; -1 when it is not there.
    int find(std::string_view word) {
        // The index returned refers to the list just generated for the current ply, so it has to
        // be entered before that list is generated anew.
        generate_legal_moves();
        const int ply = position.ply;
        for (int i = 0; i < move_lists.move_count[ply]; ++i)
            if (move_text(move_lists.move_from[ply][i], move_lists.move_to[ply][i], position.side_to_move).view() == word)
                return i;
        return -1;
    }
    void enter(int index) { ASSERT_TRUE(enter_move(index)); }
    void leave() { leave_move(); }
    void play(std::string_view word) {
        const int index = find(word);
        ASSERT_GE(index, 0) << word;
        enter(index);
    }
};

// What a ply's unmake must give back: the board, the lists and every record up to the ply.
bool same_up_to_ply(const Position& a, const Position& b) {
    if (a.board != b.board || a.piece_lists != b.piece_lists || a.king_square_white != b.king_square_white ||
        a.king_square_black != b.king_square_black || a.side_to_move != b.side_to_move || a.ply != b.ply)
        return false;
    // Records above the current ply are left out: after a move is taken back they may still hold
    // that move's data, and this is no error.
    for (int p = 0; p <= a.ply; ++p)
        if (!(a.ply_state(p) == b.ply_state(p)) || a.material_white[p] != b.material_white[p] ||
            a.material_black[p] != b.material_black[p])
            return false;
    return true;
}

// Pseudo-random games from a start: after every make the incremental state equals a
// fresh computation, every move of every ply is taken back without a trace, and the
// game unwinds to exactly where it began.
void play_random_games(MakeMoveTest& t, const char* start, int games, std::mt19937& rng) {
    for (int game = 0; game < games; ++game) {
        t.load(start);
        std::vector<Position> before;
        for (int ply = 0; ply < max_ply; ++ply) {
            const int count = generate_legal_moves();
            // Mate and stalemate end the game here, which also keeps the modulo below from
            // dividing by zero.
            if (count == 0) break;
            const Position snapshot = position;
            // The moves are generated once for the whole loop, so the list of this ply has to
            // survive each enter and leave unchanged.
            for (int i = 0; i < count; ++i) {
                const std::string fen(position_to_text().view());
                t.enter(i);
                ASSERT_TRUE(position_is_consistent()) << fen << " move " << i;
                t.leave();
                ASSERT_TRUE(same_up_to_ply(position, snapshot)) << fen << " move " << i;
            }
            // Saved before the move is entered, so the top of the stack is what the matching leave
            // must restore: after three moves the stack holds plies 0, 1 and 2, and they are
            // compared as 2, 1, 0.
            before.push_back(position);
            t.enter(static_cast<int>(rng() % static_cast<unsigned>(count)));
        }
        while (!before.empty()) {
            t.leave();
            ASSERT_TRUE(same_up_to_ply(position, before.back())) << start;
            before.pop_back();
        }
    }
}

TEST_F(MakeMoveTest, RandomGamesKeepKeysMaterialAndListsExact) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "4k3/1P6/8/3pP3/8/8/6p1/R3K2R w KQ d6 0 1",
    };
    generator.every_promotion = 1;
    // One generator runs through all starts and games, so the games from one start differ, and
    // adding or reordering starts changes the games that follow.
    std::mt19937 rng(11);
    for (const char* start : starts) play_random_games(*this, start, 12, rng);
}

// The variants' pieces and castling through the same invariants.
TEST_F(MakeMoveTest, RandomVariantGamesKeepKeysMaterialAndListsExact) {
    struct Start { Variant variant; const char* text; };
    // Kings and rooks away from their usual files make castling squares overlap: from R2KR3 the
    // long castling puts the rook on d1, which the king has just left. The letters BHbh name the
    // rooks' files.
    const Start starts[] = {
        {Variant::fischerandom, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1"},
        {Variant::fischerandom, "1r4kr/p1pppppp/8/8/8/8/P1PPPPPP/1R4KR w BHbh - 0 1"},
        {Variant::fischerandom, "r2kr3/8/8/8/8/8/8/R2KR3 w KQkq - 0 1"},
        {Variant::wildcastle, "r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w KQkq - 0 1"},
        {Variant::knightmate, knightmate_start_text},
        {Variant::shatranj, shatranj_start_text},
        {Variant::nightrider, nightrider_start_text},
        {Variant::knight_alfil, "r3k2r/8/8/3n4/8/8/8/N3K2N w KQkq - 0 1"},
        {Variant::chancellor, orthodox_start_text},
        {Variant::gridchess, orthodox_start_text},
        {Variant::pawnfreeze, orthodox_start_text},
    };
    generator.every_promotion = 1;
    std::mt19937 rng(5);
    for (const Start& start : starts) {
        // The variant is set up before play_random_games loads the text, so that the position is
        // read and played under its rules.
        set_up_variant(start.variant);
        play_random_games(*this, start.text, 6, rng);
    }
    // TearDown restores just the keys, so the last variant would otherwise stay set for tests
    // outside this fixture.
    reset_to_orthodox();
}

TEST_F(MakeMoveTest, CastlingMovesTheRookAndClearsBothRights) {
    load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play("e1g1");
    // A square is ten times the rank plus one, plus the file counted from 1: f1 is 10 * 2 + 6 =
    // 26, g1 is 27 and d8 is 94. Black's pieces are the negative values.
    EXPECT_EQ(position.board[26], ROOK);
    EXPECT_EQ(position.board[H1], EMPTY);
    EXPECT_EQ(position.board[27], KING);
    // Rights are stored per ply, so ply 1 shows them after White's move while ply 0 still has the
    // old ones to go back to.
    EXPECT_EQ(position.ply_state(1).castle_white_short, 0);
    EXPECT_EQ(position.ply_state(1).castle_white_long, 0);
    EXPECT_EQ(position.ply_state(1).castle_black_short, 1);
    EXPECT_TRUE(position_is_consistent());
    play("e8c8");
    EXPECT_EQ(position.board[94], -ROOK);
    EXPECT_EQ(position.board[A8], EMPTY);
    EXPECT_TRUE(position_is_consistent());
    leave();
    leave();
    EXPECT_EQ(position.board[H1], ROOK);
    EXPECT_EQ(position.board[E1], KING);
    EXPECT_EQ(position.board[26], EMPTY);
}

TEST_F(MakeMoveTest, CapturingACornerRookClearsTheOwnersRight) {
    load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play("a1a8");
    EXPECT_EQ(position.ply_state(1).castle_black_long, 0);   // Black never moved the rook
    EXPECT_EQ(position.ply_state(1).castle_black_short, 1);
    EXPECT_EQ(position.ply_state(1).castle_white_long, 0);
    EXPECT_EQ(position.ply_state(1).castle_white_short, 1);
    // Black began with a king and two rooks, royal_value + 1000, and the capture takes off one
    // rook of 500.
    EXPECT_EQ(position.material_black[1], royal_value + 500);
    EXPECT_EQ(position.ply_state(1).halfmove_clock, 0);
    EXPECT_TRUE(position_is_consistent());
}

TEST_F(MakeMoveTest, EnPassantTakesThePawnBesideAndGivesItBack) {
    load("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    play("d7d5");
    // The en-passant square is the one jumped over: from d7 (84) to d5 (64) that is d6, 74.
    EXPECT_EQ(position.ply_state(1).ep_square, 74);
    EXPECT_TRUE(position_is_consistent());  // the key carries the en-passant entry
    play("e5d6");
    // The captured pawn stood on d5, not on the target square d6, so it has to be removed from a
    // square the capturing pawn never enters.
    EXPECT_EQ(position.board[64], EMPTY);
    EXPECT_EQ(position.list_of(-PAWN).count, 0);
    EXPECT_EQ(position.material_black[2], royal_value);
    EXPECT_EQ(position.ply_state(2).ep_square, 0);
    EXPECT_TRUE(position_is_consistent());
    leave();
    EXPECT_EQ(position.board[64], -PAWN);
    EXPECT_EQ(position.board[65], PAWN);
    EXPECT_EQ(position.board[74], EMPTY);
    EXPECT_EQ(position.list_of(-PAWN).count, 1);
}

TEST_F(MakeMoveTest, PromotionsPlaceTheChosenPieceAndUnmakeLeavesNoStrayPawn) {
    struct Case { const char* move; int square; int piece; };
    // Two pushes to e8 and two captures, on d8 and f8, so the unmake must also bring back a
    // captured rook and knight.
    const Case cases[] = {
        {"e7e8q", E8, QUEEN}, {"e7e8n", E8, KNIGHT}, {"e7d8r", 94, ROOK}, {"e7f8b", 96, BISHOP}};
    for (const Case& c : cases) {
        load("3r1n1k/4P3/8/8/8/8/8/4K3 w - - 0 1");
        const Position snapshot = position;
        play(c.move);
        EXPECT_EQ(position.board[c.square], c.piece) << c.move;
        EXPECT_EQ(position.board[85], EMPTY) << c.move;
        EXPECT_EQ(position.list_of(PAWN).count, 0) << c.move;
        // White starts with just a king and a pawn, so a count of 1 means that the new piece was
        // listed exactly once.
        EXPECT_EQ(position.list_of(c.piece).count, 1) << c.move;
        EXPECT_TRUE(position_is_consistent()) << c.move;
        leave();
        EXPECT_TRUE(same_up_to_ply(position, snapshot)) << c.move;
        EXPECT_EQ(position.board[E8], EMPTY) << c.move;  // no pawn of either colour appears
    }
}

TEST_F(MakeMoveTest, CastlingRightsArePartOfTheKeys) {
    load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const std::uint32_t with_rights = position.ply_state(0).key1;
    load("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    EXPECT_NE(position.ply_state(0).key1, with_rights);
    // The black king out and back: the same squares, but Black's rights are gone, so
    // it is not the same position.
    load("r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1");
    const PlyState start = position.ply_state(0);
    // After these four plies the board and the side to move are as at the start, and White's
    // rights are untouched. Black's lost castling rights are the one thing that can make the keys
    // differ.
    for (const char* word : {"g1f3", "e8d8", "f3g1", "d8e8"}) play(word);
    EXPECT_NE(position.ply_state(4).key1, start.key1);
    EXPECT_TRUE(position_is_consistent());
}

TEST_F(MakeMoveTest, GameMovesBecomeTheGamePositionWithTheChosenPromotion) {
    load("2k5/4P3/8/8/8/8/8/4K3 w - - 0 1");
    one_ply_probe();
    const std::optional<MoveInput> input = decode_move_word("e7e8n");
    ASSERT_TRUE(input);
    // The search for the move gets just the from and to squares, which the four promotions share.
    // The wish for a knight therefore has to travel from decode_move_word to play_game_move by
    // another way than these arguments.
    const int index = find_root_move(input->from, input->to);
    ASSERT_GE(index, 0);
    play_game_move(index);
    // Unlike enter, a game move leaves the ply at 0: the new position becomes the root, and its
    // key is added to the game's history at index 1.
    EXPECT_EQ(position.ply, 0);
    EXPECT_EQ(position.side_to_move, BLACK);
    EXPECT_EQ(position.board[E8], KNIGHT);
    EXPECT_EQ(position.game_move_counter, 1);
    EXPECT_EQ(position.game_key_count, 1);
    EXPECT_EQ(position.game_key1[1], position.ply_state(0).key1);
    // The pawn's value is gone and the knight's 300 has taken its place beside the king's.
    EXPECT_EQ(position.material_white[0], royal_value + 300);
    EXPECT_TRUE(position_is_consistent());
}

}  // namespace
