// King shelter and opening development: hand-worked positions, the colour mirror, and
// pseudo-random game positions of several variants through both routines.

#include "eval/king_shelter.hpp"

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "position_mirror.hpp"
#include "random_games.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

class KingShelterTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine_state_for_bare_texts(); }
    void TearDown() override { reset_engine_state(); }
};

std::string swapped_rights(std::string rights) {
    for (char& c : rights)
        if (c != '-') c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                      : static_cast<char>(std::toupper(c));
    return rights;
}

// Sets the four rights of the current ply to exactly those named, FEN style.
void set_rights(std::string_view rights) {
    PlyState& s = position.ply_state(position.ply);
    s.castle_white_short = rights.find('K') != std::string_view::npos;
    s.castle_white_long = rights.find('Q') != std::string_view::npos;
    s.castle_black_short = rights.find('k') != std::string_view::npos;
    s.castle_black_long = rights.find('q') != std::string_view::npos;
}

// Loads a position, keeps of the rights the placement allows only those named, and
// fills both attack summaries as the search would before evaluating.
void load(const std::string& text, std::string_view rights) {
    ASSERT_EQ(set_position_from_text(text), nullptr) << text;
    const PlyState placed = position.ply_state(0);
    set_rights(rights);
    PlyState& s = position.ply_state(0);
    s.castle_white_short = static_cast<std::int8_t>(s.castle_white_short && placed.castle_white_short);
    s.castle_white_long = static_cast<std::int8_t>(s.castle_white_long && placed.castle_white_long);
    s.castle_black_short = static_cast<std::int8_t>(s.castle_black_short && placed.castle_black_short);
    s.castle_black_long = static_cast<std::int8_t>(s.castle_black_long && placed.castle_black_long);
    generate_node_moves();
}

// ---------------------------------------------------------------------------------------
// King shelter
// ---------------------------------------------------------------------------------------

struct ShelterCase {
    Variant variant;
    const char* text;
    const char* rights;
    std::int32_t white;
    std::int32_t black;
};

// Every case is also run colour-mirrored, where the halves trade places with their signs
// turned. That holds here because each king stands on its own first two ranks: only
// there do the two kings score alike (see the next test).
TEST_F(KingShelterTest, ShelterOfHandWorkedPositions) {
    const ShelterCase cases[] = {
        // The start position: f2, e2, d2 in front of the king 8 + 18 + 8; the queen beside
        // it toward the centre and the d2 pawn diagonally ahead 4 + 4; on e1 both castlings
        // are still possible but blocked, 8 + 6. No holes. 56 for each side.
        {Variant::orthodox, orthodox_start_text, "KQkq", 56, -56},
        // Knightmate starts the same way: the royal knight on e1 is sheltered by the same
        // pawns and pieces, and the men count as pieces like any other.
        {Variant::knightmate, knightmate_start_text, "KQkq", 56, -56},
        // Wildcastle: the king on d1 has e2, d2, c2 in front (34) and e2 diagonally toward
        // the centre (4); d1 is none of the squares that earn a castling bonus. 38 each.
        {Variant::wildcastle, "r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w", "KQkq", 38, -38},
        // Both kings may still castle either way over empty back ranks: 18 + 14 = 32.
        // Nothing stands in front of either king and nothing hits the squares around them.
        {Variant::orthodox, "r3k2r/8/8/8/8/8/8/R3K2R w", "KQkq", 32, -32},
        // The knight on g1 spoils the short castling (8 instead of 18, plus 14 for the long
        // one); the bishop on b4 checks along d2, an empty square next to the king: -3.
        // White 19. Black still has both castlings over an empty rank: -32.
        {Variant::orthodox, "r3k2r/8/8/8/1b6/8/8/R3K1NR w", "KQkq", 19, -32},
        // White's king on e1 has lost both castlings, pawns on d2, e2, f2: 34 in front,
        // 4 for d2 diagonally toward the centre, -10 for no castling and no pawn-front
        // credit on the e-file: 28. The lone black king on e8 without castling: +10.
        {Variant::orthodox, "4k3/8/8/8/8/8/3PPP2/4K3 w", "-", 28, 10},
        // Castled short behind f2, g2, h2: 34 in front, f2 toward the centre 4, g1 itself
        // 8, three pawns of the front 30 = 76. Black played g6: f7 and h7 stand on the
        // king's diagonals (-16), f7 toward the centre (-4), g8 (-8), a pawn on each of the
        // f-, g- and h-files (-30) = -58; but the bishop on b2 reaches g7 and h8 past the
        // empty long diagonal, two empty squares at the king: +6. Black -52.
        {Variant::orthodox, "6k1/5p1p/6p1/8/8/8/1B3PPP/6K1 w", "-", 76, -52},
        // A black pawn on g2 blocks the file in front of White's king as well as a white
        // piece would (18), f2 in front and toward the centre (8 + 4), g1 (8); of the
        // front only f2 and h3 count (20); the pawn hits f1 and h1, both empty (-6): 52.
        // Black's bare king on g8 gets only the square's -8.
        {Variant::orthodox, "6k1/8/8/8/8/7P/5Pp1/6K1 w", "-", 52, -8},
        // A king stepped up to g2 between its f2 and h2 pawns: g3 ahead (18), the pawns on
        // both sides (8 + 8), f2 toward the centre (4); on the second rank the front still
        // counts: h2, g3, f2 (30). The lone black king on g8 gets only its square's -8.
        {Variant::orthodox, "6k1/8/8/8/8/6P1/5PKP/8 w", "-", 68, -8},
        // A king tucked into the corner on h1 behind a fianchettoed bishop: h2 ahead (18),
        // the bishop on g2 diagonally ahead and toward the centre (8 + 4), the front h2,
        // g3, f2 (30); the border beyond the h-file holds nothing of White's. The black
        // bishop on b7 hits g2, but an occupied square is no hole: 60. Black's king on g8
        // behind f7, g7, h7 (-34), the rook beside it and f7 toward the centre (-8), g8
        // (-8), the front (-30): -80.
        {Variant::orthodox, "r4rk1/1b3ppp/8/8/8/6P1/5PBP/5R1K w", "-", 60, -80},
        // Berlin endgame after 8.Qxd8+ Kxd8. White castled: f2, g2, h2 ahead (34), the rook
        // on f1 beside the king toward the centre and f2 diagonally ahead (8), g1 (8), the
        // full front (30): 80. Black's king on d8 has only the c7 pawn on a front diagonal
        // (-8); the bishop beside it on c8 is no pawn, the side toward the centre (e8, e7)
        // is empty, and a king on the d-file has no pawn front: -8.
        {Variant::orthodox, "r1bk1b1r/ppp2ppp/2p5/4Pn2/8/5N2/PPP2PPP/RNB2RK1 w", "-", 80, -8},
        // Queenside: White's king on c1 with c2 in front (18), c1 (6) and a front of a2,
        // b3, c2 (30); the rook on d8 sweeps the open d-file onto d2 and d1, both empty
        // beside the king (-6): 48. Black's king on c8: b7 and c7 in front (-26), the rook
        // beside it toward the centre (-4), c8 (-6), the front a7, b7, c7 (-30): -66.
        {Variant::orthodox, "2kr4/ppp5/8/8/8/1P6/P1P5/2K5 w", "-", 48, -66},
    };
    for (const ShelterCase& c : cases) {
        set_up_variant(c.variant);
        load(c.text, c.rights);
        EXPECT_EQ(king_shelter(), c.white + c.black) << c.text;
        EXPECT_EQ(eval_state.white_shelter, c.white) << c.text;
        EXPECT_EQ(eval_state.black_shelter, c.black) << c.text;

        load(mirrored_text(c.text), swapped_rights(c.rights));
        EXPECT_EQ(king_shelter(), -(c.white + c.black)) << mirrored_text(c.text);
        EXPECT_EQ(eval_state.white_shelter, -c.black) << mirrored_text(c.text);
        EXPECT_EQ(eval_state.black_shelter, -c.white) << mirrored_text(c.text);
    }
}

// The one difference between the two kings: a piece diagonally ahead toward the centre
// counts for White only while its king is on its first two ranks, for Black anywhere.
// This position is its own colour mirror, yet the kings do not score alike.
TEST_F(KingShelterTest, ShelterDiagonalCoverDiffersOffTheBackRanks) {
    // White's king on b3: c4 ahead (8), the black pawn on c5 hits b4 (-3); the pawn on c4
    // is diagonally ahead toward the centre, but on the third rank that earns nothing: 5.
    // Black's king on b6: c5 ahead (-8) and the same pawn diagonally ahead toward the
    // centre (-4), the white pawn hits b5 (+3): -9. The mirror would ask for -5.
    for (const char* text : {"8/8/1k6/2p5/2P5/1K6/8/8 w", "8/8/1k6/2p5/2P5/1K6/8/8 b"}) {
        load(text, "-");
        EXPECT_EQ(king_shelter(), -4) << text;
        EXPECT_EQ(eval_state.white_shelter, 5) << text;
        EXPECT_EQ(eval_state.black_shelter, -9) << text;
    }
}

// The reader refuses a position without both kings, but a king square that is no board
// square must still not send the pattern reads outside the board.
TEST_F(KingShelterTest, ShelterWithoutARoyalSquareIsZero) {
    load(orthodox_start_text, "KQkq");
    position.king_square_black = 0;
    EXPECT_EQ(king_shelter(), 56);
    EXPECT_EQ(eval_state.black_shelter, 0);
}

TEST_F(KingShelterTest, ShatranjHasNoShelterAndKeepsTheHalves) {
    set_up_variant(Variant::shatranj);
    load(shatranj_start_text, "-");
    eval_state.white_shelter = 123;
    eval_state.black_shelter = -45;
    EXPECT_EQ(king_shelter(), 0);
    EXPECT_EQ(eval_state.white_shelter, 123);
    EXPECT_EQ(eval_state.black_shelter, -45);
}

// ---------------------------------------------------------------------------------------
// Opening development
// ---------------------------------------------------------------------------------------

struct DevelopmentCase {
    const char* text;
    const char* rights;
    std::int32_t home_rank_count;  // Black's back-rank pieces on their start squares
    std::int32_t sum;              // the pattern sum
    std::int32_t scaled;           // home_rank_count * sum * 3 / 64, toward zero
};

// The amounts below are those of the pattern table; each comment names the patterns that
// apply. Every case also runs colour-mirrored, with the same home-rank count: the count
// only ever looks at Black's back rank, so the mirror keeps it rather than recounting.
TEST_F(KingShelterTest, DevelopmentOfHandWorkedPositions) {
    const DevelopmentCase cases[] = {
        // Start position. Black: queen at home -8, the base -20, e7 and d7 at home +20,
        // a7 and h7 at home -20, both bishops behind unmoved pawns +30 +20, both rooks
        // behind their knights and rook pawns +4. White the same with the signs turned:
        // 0.
        {orthodox_start_text, "KQkq", 8, 0, 0},
        // 1.e4 e5 2.Nf3 Nc6 3.Bb5. White: queen at home 8, e-pawn moved 10, a2 and h2 10
        // + 10, g1 knight and f1 bishop out 33 + 17, c1 bishop behind b2 and d2 -20, no
        // pawn left on e2 or e3 8, a1 rook behind the b1 knight -2, the bishop on b5 before
        // b7, c7, d7 with the knight already on c6 -1: 73. Black: queen -8, base -20, d7
        // at home 10, a7 and h7 -20, b8 knight out -23, c8 bishop behind b7 and d7 20, no
        // pawn on e7 or e6 -8, h8 rook behind the g8 knight 2: -47. Sum 26.
        {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b", "KQkq", 7, 26, 8},
        // Pins: Bg5 pins the f6 knight to the queen on d8 past the empty e7 (+6), Bb5 pins
        // c6 to the king past the empty d7 (+6). White has all four minor pieces out
        // (33 + 23 + 17 + 14), queen 8, e-pawn moved 10 + 8, a2 and h2 20: 145. Black:
        // queen -8, d6 walls in the f8 bishop 20, base -20, a7 and h7 -20, both knights out
        // -56, no e-pawn on e7 or e6 -8: -92. Sum 53.
        {"r1bqkb1r/ppp2ppp/2np1n2/1B2p1B1/4P3/2N2N2/PPPP1PPP/R2QK2R b", "KQkq", 6, 53, 14},
        // Queen's Gambit Declined, 4.Bg5 Be7: the bishop on e7 breaks the pin of the f6
        // knight, so Bg5 earns nothing. White: c4 beside d4 6, c- and d-pawns moved 5 + 10
        // and gone from d2 and d3 8, b1 knight and c1 bishop out 37, queen 8, a2 h2 20,
        // f1 bishop behind e2 -30, h1 rook behind g1 -2: 62. Black: e6 walls in the c8
        // bishop with b7 home (20, +2 for the bishop behind e6), no d-pawn on d7 or d6 -8,
        // g8 knight and f8 bishop out -50, queen -8, base -20, a7 h7 -20, a8 rook 2: -82.
        {"rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w", "KQkq", 6, -20, -5},
        // French advance with 4.f4: the f-pawn has left f2, but f4 backs e5 with h2 at
        // home: -6 rather than -16. Both centre pawns moved 20 and gone from the second and
        // third ranks 16, queen 8, a2 h2 20, rooks -4: 54. Black: e6 walls in c8 (20 + 2),
        // c5 beside d5 -6, c-pawn moved -5, no d-pawn on d7 or d6 -8, queen -8, base -20,
        // a7 h7 -20, rooks 4: -41. Sum 13.
        {"rnbqkbnr/pp3ppp/4p3/2ppP3/3P1P2/8/PPP3PP/RNBQKBNR b", "KQkq", 8, 13, 4},
        // Queen odds: Black's missing queen no longer counts as one still at home: +8.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "KQkq", 7, 8, 2},
        // Berlin endgame, queens off and Black's king on d8. White: e- and d-pawns gone 20
        // and off the second and third ranks 16, a2 h2 20, g1 knight and f1 bishop out 50,
        // the a1 rook behind b1 -2; castled, so the king on g1 has no rook left on h1: 104.
        // Black: both knights out -56, no e- or d-pawn on its first two squares -16, base
        // -20, a7 h7 -20: -112. Sum -8.
        {"r1bk1b1r/ppp2ppp/2p5/4Pn2/8/5N2/PPP2PPP/RNB2RK1 w", "-", 4, -8, -1},
        // 1.e3 d6. White's e3 shuts in the c1 bishop with b2 still home (-20, and -2 for
        // the bishop behind e3), d2 blocks it as well (-20); the f1 bishop is free now
        // that e2 is empty; e-pawn moved 10, queen 8, a2 and h2 20, rooks behind their
        // knights -4: -8. Black's d6 walls in the f8 bishop with g7 home (20), e7 blocks it
        // too (30), e7 home 10, queen -8, base -20, a7 h7 -20, rooks 4: 16. Sum 8.
        {"rnbqkbnr/ppp1pppp/3p4/8/8/4P3/PPPP1PPP/RNBQKBNR w", "KQkq", 8, 8, 3},
        // Slav, 1.d4 d5 2.c4 c6. White: d- and c-pawns moved 10 + 5, no pawn on d2 or d3
        // 8, c4 beside d4 6, queen 8, a2 h2 20, f1 bishop behind e2 -30, rooks -4: 23.
        // Black: c-pawn moved -5, no d-pawn on d7 or d6 -8, the b8 knight behind c6 2,
        // e7 home 10, f8 bishop behind e7 30, queen -8, base -20, a7 h7 -20, rooks 4: -15.
        // Sum 8.
        {"rnbqkbnr/pp2pppp/2p5/3p4/2PP4/8/PP2PPPP/RNBQKBNR w", "KQkq", 8, 8, 3},
        // Knights parked in front of the centre pawns. White's d2 and e2 cannot move past
        // the knights on d3 and e3 (-25 - 25), both bishops stay shut in (-30 - 20), both
        // knights out 56, queen 8, a2 h2 20: -16. Black's e7 is blocked by the knight on
        // e6 (25), but d7 can still advance; bishops behind e7 and d7 50, pawns home 20,
        // both knights out -56, queen -8, base -20, a7 h7 -20: -9. Sum -25.
        {"r1bqkb1r/pppppppp/2n1n3/8/8/3NN3/PPPPPPPP/R1BQKB1R w", "KQkq", 6, -25, -7},
        // 1.d4 d5 2.Nc3 Nc6 3.e4. White: both centre pawns moved 10 + 10 and gone from the
        // second and third ranks 8 + 8, e4 and d4 side by side 12, b1 knight out 23, but
        // it blocks c2 in front of the d4/d5 pair (-11); queen 8, a2 h2 20, the h1 rook
        // behind g1 -2: 86. Black: c7 blocked by its own knight with d5 against d4 (11),
        // no d-pawn on d7 or d6 -8, b8 knight out -23, e7 home 10 and the f8 bishop behind
        // it 30, queen -8, base -20, a7 h7 -20, h8 rook 2: -26. Sum 60.
        {"r1bqkbnr/ppp1pppp/2n5/3p4/3PP3/2N5/PPP2PPP/R1BQKBNR b", "KQkq", 7, 60, 19},
        // Early rook, queen and rim knights. Black's queen on a5 still counts as at home
        // (-8), the knight on a6 is on the rim (25), the rook lifted to h6 (20); c-pawn
        // moved -5, e7 d7 home 20, a7 -10 (h-pawn moved), b8 knight out -23, both bishops
        // behind their pawns 50, base -20, h5 beside the king on e8 2: 51. White: knight on
        // h3 on the rim (-25), rook lifted to a3 (-20), queen on g4 earns nothing, e3 shuts
        // in the c1 bishop (-20 - 2) also blocked by d2 (-20), a4 beside the king on e1
        // (-2), e-pawn moved 10, h2 10, g1 knight out 33: -36. Sum 15.
        {"r1b1kbn1/pp1pppp1/n1p4r/q6p/P5Q1/R3P2N/1PPP1PPP/1NB1KB1R b", "Kq", 5, 15, 3},
        // 1.f4 g5 2.e3, both still able to castle short. White's f-pawn is gone from f2
        // with h2, f4 and e3 standing: -6; e3 shuts in the c1 bishop (-20 - 2) which d2
        // blocks too (-20), e-pawn moved 10, queen 8, a2 h2 20, rooks -4: -14. Black's
        // g-pawn is gone from g7 and g6, but the queenside castling is still covered by b7
        // and c7: 12; the f8 bishop is no longer walled in by g7, c8 still is (20), e7 d7
        // home 20, queen -8, base -20, a7 h7 -20, rooks 4: 8. Sum -6, scaled -2.25: -2.
        {"rnbqkbnr/pppppp1p/8/6p1/5P2/4P3/PPPP2PP/RNBQKBNR b", "KQkq", 8, -6, -2},
        // 1.f3: the f-pawn has left f2 without the e4/f3 chain: -16, and the g1 knight has
        // lost its f3 square (-2). The rest is the start position: sum -18, scaled -6.75.
        {"rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR b", "KQkq", 8, -18, -6},
        // Kings walked by hand. White's king went to h1 behind f2 and g3 (-22), the g2
        // bishop fianchettoed 8 but hitting the own e4 pawn (-2); e-pawn moved 10 and off
        // the second and third ranks 8, g1 knight and f1 bishop out 50, queen 8, a2 h2 20,
        // c1 bishop behind b2 and d2 -20, a1 rook behind b1 -2: 58. Black's king on g8 with
        // the rook still on h8 (32), the g7 bishop fianchettoed -8 but looking at e5 2,
        // knight and bishop off g8 and f8 -50, d7 home 10 and c8 behind it 20, no e-pawn on
        // e7 or e6 -8, queen -8, base -20, a7 h7 -20, both rooks behind pieces 4: -46.
        {"rnbq2kr/ppppnpbp/6p1/4p3/4P3/5NP1/PPPP1PBP/RNBQ1R1K w", "-", 5, 12, 2},
        // Queenside play. White's king on a1 behind b3 and c2 (-22), the b2 bishop on b3
        // 5 looking at d4 -2, f1 bishop behind e2 -30, d-pawn gone from d2 and d3 10 + 8,
        // three minor pieces out 70, queen 8, a2 h2 20: 67. Black's b7 bishop on b6 -5 and
        // looking at d5 2, c5 beside d5 -6, c8 bishop out -14, c- and d-pawns moved -5 -8,
        // e7 home 10, queen -8, base -20, a7 h7 -20, rooks 4; castling short with no g-pawn
        // on g7 or g6 and no c-pawn on c7 or c6 to cover the long castling 24: -46. Sum 21.
        {"rn1qkbnr/pb2pp1p/1p6/2pp2p1/3P4/1P3N2/PBPNPPPP/K2QRB1R b", "kq", 7, 21, 6},
        // 1.e4 e5 2.Nf3 Nf6 3.Bc4 Nc6 4.h4. The c4 bishop aims at f7 with no e6 pawn in the
        // way and the black king on the kingside (8); h4 beside the king on e1 (-2) and h2
        // gone (no +10). Otherwise the two sides' development balances: sum -12.
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P2P/5N2/PPPP1PP1/RNBQK2R b", "KQkq", 6, -12, -3},
        // 1.e4 e5 2.Bb5: the bishop stands before b7, c7, d7 with no knight on c6 yet (-2).
        // White 37 (queen 8, e-pawn 10 + 8, a2 h2 20, f1 bishop out 17, c1 behind d2 -20,
        // rooks -4), Black -22 (queen -8, base -20, d7 10, a7 h7 -20, c8 behind d7 20, no
        // e-pawn on e7 or e6 -8, rooks 4). Sum 15.
        {"rnbqkbnr/pppp1ppp/8/1B2p3/4P3/8/PPPP1PPP/RNBQK1NR b", "KQkq", 8, 15, 5},
    };
    for (const DevelopmentCase& c : cases) {
        search_state.home_rank_count = c.home_rank_count;
        load(c.text, c.rights);
        EXPECT_EQ(development_pattern_sum(), c.sum) << c.text;
        EXPECT_EQ(opening_development(), c.scaled) << c.text;

        load(mirrored_text(c.text), swapped_rights(c.rights));
        EXPECT_EQ(development_pattern_sum(), -c.sum) << mirrored_text(c.text);
        EXPECT_EQ(opening_development(), -c.scaled) << mirrored_text(c.text);
    }
}

TEST_F(KingShelterTest, DevelopmentSumByHalvesIsThePlainSum) {
    // The kept half sums against every row tested afresh, over pseudo-random game
    // positions of every variant, each asked twice (the second finds its halves kept),
    // then under each single castling right: a right is part of what a half's rows read,
    // so a half kept under other rights must not be taken.
    static constexpr std::array<std::string_view, 5> rights = {"KQkq", "K", "Q", "k", "q"};
    int visited = 0;
    random_games::for_each_position(2031, [&visited](const std::string& where) {
        ++visited;
        const PlyState saved = position.ply_state(position.ply);
        EXPECT_EQ(development_sum_by_halves(), development_pattern_sum()) << where;
        EXPECT_EQ(development_sum_by_halves(), development_pattern_sum()) << where << " (again)";
        for (const std::string_view r : rights) {
            set_rights(r);
            EXPECT_EQ(development_sum_by_halves(), development_pattern_sum()) << where << " " << r;
        }
        position.ply_state(position.ply) = saved;
    });
    EXPECT_GT(visited, 500);
}

TEST_F(KingShelterTest, DevelopmentHalvesTellApartWhatTheirRowsRead) {
    // Each pair stands alike on one half and differs on the other, or only in a side's
    // first rook, which may stand on the other half: the pair's sums differ, and a half
    // kept from one must not be taken for the other. Both orders, so either is kept first.
    const char* const pairs[][2] = {
        // A black knight on c6 against b8: only Black's half differs.
        {"r1bqkbnr/pppppppp/2n5/8/8/8/PPPPPPPP/RNBQKBNR w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        // White's e-pawn on e3 against e2: only White's half differs.
        {"rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"},
        // White's only rook out on a5, or none: White's four ranks agree, its first rook not.
        {"4k3/8/8/R7/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w"},
        // Black's only rook down on d4, or none.
        {"4k3/8/8/8/3r4/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b"},
    };
    search_state.home_rank_count = 8;
    for (const auto& pair : pairs) {
        std::array<std::int32_t, 2> plain{};
        for (int i = 0; i < 2; ++i) {
            load(pair[i], "KQkq");
            plain[static_cast<std::size_t>(i)] = development_pattern_sum();
        }
        EXPECT_NE(plain[0], plain[1]) << pair[0];
        for (int order = 0; order < 2; ++order)
            for (int i = 0; i < 2; ++i) {
                const int which = (i + order) % 2;
                load(pair[which], "KQkq");
                EXPECT_EQ(development_sum_by_halves(), plain[static_cast<std::size_t>(which)]) << pair[which];
            }
    }
}

TEST_F(KingShelterTest, DevelopmentScalingTruncatesTowardZero) {
    // 1.f4 g5 2.e3 sums to -6 (above).
    load("rnbqkbnr/pppppp1p/8/6p1/5P2/4P3/PPPP2PP/RNBQKBNR b", "KQkq");
    struct Scale { std::int32_t home, weight, expected; };
    const Scale scales[] = {
        {8, 3, -2},    // -144 / 64
        {8, 16, -12},  // -768 / 64, the shatranj weight
        {3, 3, 0},     // -54 / 64
        {0, 3, 0},
        {8, 0, 0},
    };
    for (const Scale& s : scales) {
        search_state.home_rank_count = s.home;
        settings.open_weight = s.weight;
        EXPECT_EQ(opening_development(), s.expected) << s.home << " " << s.weight;
    }
    // A weight no settings file should hold saturates instead of overflowing: 1.f3 sums
    // to -18 (above), and 8 * -18 * (2^31 - 1) / 64 lies far below the 32-bit range.
    load("rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR b", "KQkq");
    search_state.home_rank_count = 8;
    settings.open_weight = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(opening_development(), std::numeric_limits<std::int32_t>::min());
}

// ---------------------------------------------------------------------------------------
// Pseudo-random game positions, variants included
// ---------------------------------------------------------------------------------------

// The current position colour-mirrored, as text.
std::string mirror_of_current() {
    std::string out;
    for (int rank = 1; rank <= 8; ++rank) {
        int empties = 0;
        for (int file = 1; file <= 8; ++file) {
            const int piece = position.board[make_square(file, rank)];
            if (piece == EMPTY) { ++empties; continue; }
            if (empties) out += static_cast<char>('0' + empties);
            empties = 0;
            const char letter = "  PNBRQK"[piece > 0 ? piece : -piece];
            out += piece > 0 ? static_cast<char>(std::tolower(letter)) : letter;
        }
        if (empties) out += static_cast<char>('0' + empties);
        out += rank < 8 ? '/' : ' ';
    }
    return out + (position.side_to_move == WHITE ? 'b' : 'w');
}

std::string rights_of_current() {
    const PlyState& s = position.ply_state(position.ply);
    std::string r;
    if (s.castle_white_short) r += 'K';
    if (s.castle_white_long) r += 'Q';
    if (s.castle_black_short) r += 'k';
    if (s.castle_black_long) r += 'q';
    return r.empty() ? "-" : r;
}

bool on_own_back_ranks() {
    return rank_index(position.king_square_white) <= 2 && rank_index(position.king_square_black) >= 7;
}

// Only the first queen and the first two rooks of a list are looked at, and a list's order
// depends on the moves played; with more pieces than that, the mirror may look at others.
bool lists_are_short() {
    return position.list_of(QUEEN).count <= 1 && position.list_of(-QUEEN).count <= 1 &&
           position.list_of(ROOK).count <= 2 && position.list_of(-ROOK).count <= 2;
}

TEST_F(KingShelterTest, RandomGamePositionsStayInRangeAndMirror) {
    struct Start { Variant variant; const char* text; };
    const Start starts[] = {
        {Variant::orthodox, orthodox_start_text},
        {Variant::orthodox, "r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w"},
        // Promoted pieces: nine queens against three rooks.
        {Variant::orthodox, "1rrr1k2/8/8/8/8/8/QQQQQQQQ/Q3K3 b"},
        {Variant::knightmate, knightmate_start_text},
        {Variant::shatranj, shatranj_start_text},
        {Variant::wildcastle, "r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R2K3R w"},
        {Variant::nightrider, nightrider_start_text},
        {Variant::knight_alfil, "r3k2r/8/8/3n4/8/8/8/N3K2N w"},
        {Variant::chancellor, orthodox_start_text},
        {Variant::fischerandom, "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w"},
    };
    std::mt19937 rng(44);
    int mirrored_shelters = 0, mirrored_sums = 0;
    for (const Start& start : starts) {
        set_up_variant(start.variant);
        for (int game = 0; game < 8; ++game) {
            load(start.text, "KQkq");
            search_state.home_rank_count = 8;
            for (int ply = 0; ply < 40; ++ply) {
                generate_node_moves();
                const std::int32_t shelter = king_shelter();
                const std::int32_t sum = development_pattern_sum();
                const std::int32_t white = eval_state.white_shelter, black = eval_state.black_shelter;
                if (start.variant == Variant::shatranj) {
                    EXPECT_EQ(shelter, 0);
                } else {
                    // 50 in front, 8 toward the centre and 38 for the square and the pawn
                    // front at most; -10 without castling and five holes at worst.
                    EXPECT_GE(white, -25);
                    EXPECT_LE(white, 96);
                    EXPECT_GE(black, -96);
                    EXPECT_LE(black, 25);
                    EXPECT_EQ(shelter, white + black);
                }

                const Position saved = position;
                const std::string text = mirror_of_current();
                const std::string rights = swapped_rights(rights_of_current());
                const bool same_forms = on_own_back_ranks();
                const bool short_lists = lists_are_short();
                ASSERT_EQ(set_position_from_text(text), nullptr) << text;
                set_rights(rights);
                generate_node_moves();
                if (start.variant != Variant::shatranj && same_forms) {
                    king_shelter();
                    EXPECT_EQ(eval_state.white_shelter, -black) << text;
                    EXPECT_EQ(eval_state.black_shelter, -white) << text;
                    ++mirrored_shelters;
                }
                if (short_lists) {
                    EXPECT_EQ(development_pattern_sum(), -sum) << text;
                    ++mirrored_sums;
                }
                position = saved;

                const int count = generate_legal_moves();
                if (count == 0 || position.ply >= max_ply - 1) break;
                ASSERT_TRUE(enter_move(static_cast<int>(rng() % static_cast<unsigned>(count))));
            }
        }
    }
    // The sweep must really have compared mirrors, not skipped them all.
    EXPECT_GT(mirrored_shelters, 1000);
    EXPECT_GT(mirrored_sums, 1000);
}

}  // namespace
