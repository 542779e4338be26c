#include "search/prevalues.hpp"

#include "board/legal_moves.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "search/search.hpp"
#include "shell/settings.hpp"

#include "engine_state.hpp"
#include "position_mirror.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

// Piece values are the built-in ones: pawn 100, knight 300, bishop 320, rook 500, queen
// 1200, royal piece 6666. Every case is also run on the colour-mirrored position, where
// the mirrored Black move must get the negated prevalue.

namespace {

class PrevaluesTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine_state_for_bare_texts(); }
    void TearDown() override { reset_engine_state(); }
};

// Square or move text on the mirrored board: every rank digit d becomes 9 - d.
std::string mirrored_word(std::string word) {
    for (char& c : word)
        if (c >= '1' && c <= '8') c = static_cast<char>('9' - (c - '0'));
    return word;
}

int mirrored_square(int square) { return 10 * (11 - square / 10) + square % 10; }

void load(const std::string& text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }

// Generates the current ply's moves and closes the list as the search does.
void generate_closed_list() {
    generate_node_moves();
    const int ply = position.ply;
    move_lists.move_from[ply][move_lists.move_count[ply]] = end_of_moves;
}

// The index of a move word in the current ply's list, or nothing.
std::optional<int> index_of(const std::string& word) {
    const std::optional<MoveInput> input = decode_move_word(word);
    if (!input) return std::nullopt;
    const int ply = position.ply;
    for (int i = 0; i < move_lists.move_count[ply]; ++i)
        if (move_lists.move_from[ply][i] == input->from && move_lists.move_to[ply][i] == input->to) return i;
    return std::nullopt;
}

// Plays a move of the side to move into the next ply, as the search's forward step does.
void play(const std::string& word) {
    generate_closed_list();
    const std::optional<int> index = index_of(word);
    ASSERT_TRUE(index) << word << " is not among the moves";
    Position& p = position;
    const int parent = p.ply;
    move_lists.move_index[parent] = static_cast<std::int16_t>(*index);
    ++p.ply;
    make_move(parent);
    p.side_to_move = static_cast<std::int8_t>(-p.side_to_move);
}

enum class Mark { none, hash, killer_a, killer_b };

// What a case sets besides the position and the move.
struct CaseOptions {
    const char* last_move = nullptr;  // the opponent's move played first, from ply 0
    Mark mark = Mark::none;
    std::int32_t simple_killers = 3;
    std::int32_t magic_number = 1;
    std::int8_t selective_depth = 3;
    bool filtered = false;            // generated in filter mode, the ply flagged evaluated
    bool every_promotion = false;
    bool stale_check_score = false;   // the move's pre-score slot holds a check's 50 from earlier
};

struct PrevalueCase {
    const char* text;  // White to move, or Black when the case's last move is Black's
    const char* move;  // a White move
    std::int32_t expected;
    CaseOptions with{};
};

constexpr const char* blocked_rook = "3nk3/8/8/8/8/8/8/R3K3 w";  // Ra8 meets no term at all
constexpr const char* rook_check = "4k3/8/8/8/8/8/8/R3K3 w";
constexpr const char* pawn_on_seventh = "4k3/P7/8/8/8/8/8/4K3 w";
constexpr const char* queen_en_prise = "4k3/8/8/3q4/8/4N3/8/4K3 w";
constexpr const char* two_rooks_ahead = "7k/8/2r1r3/8/3P4/8/8/7K w";
constexpr const char* recapture = "7k/8/8/3p4/4N3/8/8/4RK2 b";
constexpr const char* promotion_recapture = "4k3/8/8/8/8/8/1p6/R1R1K3 b";

const PrevalueCase prevalue_cases[] = {
    // Nxd5 wins the queen: 6 x 7 / 7 + 1200 = 1206; e3 (20) to d5 (24) centralises by 4.
    {queen_en_prise, "e3d5", 1210},
    // The same with magic 414 (centre weight 14): 4 x 14 / 7 = 8.
    {queen_en_prise, "e3d5", 1214, {.magic_number = 414}},
    // Magic 454 (capture weight 14): 6 x 14 / 7 + 1200 = 1212, centre 4.
    {queen_en_prise, "e3d5", 1216, {.magic_number = 454}},
    // Nd5 walks into the c6 pawn with nothing to retake: 20 - 2 = 18 for the pawn's
    // attack and the knight lost, -(18 + 300); centre +4.
    {"4k3/8/2p5/8/8/4N3/8/4K3 w", "e3d5", -314},
    // Be3 into the d5 knight's attack, covered by f2: 20 - 3 = 17, and Nxe3 fxe3 nets
    // Black 320 - 300 = 20, so -37; c1 (8) to e3 (20) +12.
    {"7k/8/8/3n4/8/8/5P2/2B4K w", "c1e3", -25},
    // The c5 pawn attacks the undefended d4 knight: leaving saves 18 + 300; d4 (24) to
    // f3 (16) is -8.
    {"7k/8/8/2p5/3N4/8/8/7K w", "d4f3", 310},
    // Ra8+ along the empty back rank: 350 for the check, nothing else.
    {rook_check, "a1a8", 350},
    {blocked_rook, "a1a8", 0},
    // In a filtered node the pre-score 50 marks the check: 750.
    {rook_check, "a1a8", 750, {.filtered = true}},
    // Rxa8+ takes a rook (5 + 500) and leaves the a8 rook's attack on the undefended a1
    // rook (20 - 5 + 500 = 515): 1020, plus 350 for the check in a full-width node; a
    // filtered node pre-scores the capture 20, not as a check, so no check bonus there.
    {"r3k3/8/8/8/8/8/8/R3K3 w", "a1a8", 1370},
    {"r3k3/8/8/8/8/8/8/R3K3 w", "a1a8", 1020, {.filtered = true}},
    // The royal piece steps out of the rook's check: e1 (12) to e2 (16) +4, phase 0, and
    // no leaving-danger terms (they would add 20 - 5 + 6666).
    {"4k3/8/8/8/8/8/8/r3K3 w", "e1e2", 4},
    // With the pieces on (phase 8380 / 812 = 10) the king pays 10 for walking and gets
    // the first-rank bonus 10 back; centre +4.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w", "e1e2", 4},
    // Castling: e1 (12) to g1 (4) is -8, phase 7860 / 812 = 9, castling +30.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w K", "e1g1", 13},
    // Nf3 in the start position: g1 (4) to f3 (16) +12, off the first rank at phase 10 +10.
    {orthodox_start_text, "g1f3", 22},
    {orthodox_start_text, "e2e4", 8},
    // d5 attacks both rooks: -5 x 4 x 7 / 49 truncates to -2, so +2 each; d4 and d5 are
    // both worth 24.
    {two_rooks_ahead, "d4d5", 4},
    // Magic 434 (pawn-attack weight 14): -5 x 4 x 14 / 49 = -5, +5 each.
    {two_rooks_ahead, "d4d5", 10, {.magic_number = 434}},
    // Qd7+: centre d1 (12) to d7 (16) +4, check +350; only the king attacks d7 and the
    // h7 rook covers it, +200; entering the king's attack 20 - 7 = 13, and the king
    // cannot take the covered queen, so the exchange costs nothing: 541.
    {"4k3/7R/8/8/8/8/8/3QK3 w", "d1d7", 541},
    // exd5 takes a pawn (2 + 100) and now guards the e6 rook, the larger of the knight
    // and rook codes: 300 + 500 / 2. The d5 pawn attacked e4 (18), but as the rook covers
    // e4 the exchange there wins Black nothing. Centre 24 to 24: 670.
    {"7k/8/2N1R3/3p4/4P3/8/8/7K w", "e4d5", 670},
    // Promotions stand for m = 300 and count no check (the a8 queen would give one):
    // queen 150, knight 90, rook and bishop 50, each with a7 (4) to a8 (0), -4.
    {pawn_on_seventh, "a7a8q", 146},
    {pawn_on_seventh, "a7a8n", 86},
    {pawn_on_seventh, "a7a8r", 46, {.every_promotion = true}},
    {pawn_on_seventh, "a7a8b", 46, {.every_promotion = true}},
    // Magic 405 (centre weight 5): -4 x 5 / 7 truncates towards zero, -2.
    {pawn_on_seventh, "a7a8q", 148, {.magic_number = 405}},
    // A filtered node does not pre-score its promotions, so whatever its slot last held
    // does not make a check of one.
    {pawn_on_seventh, "a7a8q", 146, {.filtered = true, .stale_check_score = true}},
    // axb8=Q: 150 + the rook 505, a7 and b8 both 4. a8=Q instead lands on the rook's
    // file: 150 - 4 - (20 - 5) - 100 for the pawn the rook takes there.
    {"1r2k3/P7/8/8/8/8/8/4K3 w", "a7b8q", 655},
    {"1r2k3/P7/8/8/8/8/8/4K3 w", "a7a8q", 31},
    // ...dxe4 Rxe4: the recapture +100, the pawn 102, e1 (12) to e4 (24) +12.
    {recapture, "e1e4", 214, {.last_move = "d5e4"}},
    // Magic 320: the recapture is worth 10 x 320 - 3000 = 200.
    {recapture, "e1e4", 314, {.last_move = "d5e4", .magic_number = 320}},
    // ...bxa1=Q Rxa1: the new queen 1206, recapturing on the square the promotion reached
    // +100, the c1 rook escapes the queen's attack undefended 20 - 6 + 500 = 514, c1 (8)
    // to a1 (0) -8.
    {promotion_recapture, "c1a1", 1812, {.last_move = "b2a1q"}},
    // Selective depth 0 puts ply 1 beyond the zone where leaving danger counts.
    {promotion_recapture, "c1a1", 1298, {.last_move = "b2a1q", .selective_depth = 0}},
    // The hash move: 30002, unless magic 10 turns it off.
    {blocked_rook, "a1a8", 30002, {.mark = Mark::hash}},
    {blocked_rook, "a1a8", 0, {.mark = Mark::hash, .magic_number = 10}},
    // Killers: 150 and 120 by default, 298 and 238 with simple_killers 1, none with 0.
    {blocked_rook, "a1a8", 150, {.mark = Mark::killer_a}},
    {blocked_rook, "a1a8", 120, {.mark = Mark::killer_b}},
    {blocked_rook, "a1a8", 298, {.mark = Mark::killer_a, .simple_killers = 1}},
    {blocked_rook, "a1a8", 238, {.mark = Mark::killer_b, .simple_killers = 1}},
    {blocked_rook, "a1a8", 0, {.mark = Mark::killer_a, .simple_killers = 0}},
    // Magic 210: 2 x 210 - 150 and 2 x 210 - 200; magic 260: 298 and 1548 - 5 x 260.
    {blocked_rook, "a1a8", 270, {.mark = Mark::killer_a, .magic_number = 210}},
    {blocked_rook, "a1a8", 220, {.mark = Mark::killer_b, .magic_number = 210}},
    {blocked_rook, "a1a8", 298, {.mark = Mark::killer_a, .magic_number = 260}},
    {blocked_rook, "a1a8", 248, {.mark = Mark::killer_b, .magic_number = 260}},
};

void mark_move(Mark mark, int ply, int index) {
    const std::int8_t from = move_lists.move_from[ply][index];
    const std::int8_t to = move_lists.move_to[ply][index];
    switch (mark) {
        case Mark::none: break;
        case Mark::hash:
            search_state.hash_move_from[ply] = from;
            search_state.hash_move_to[ply] = to;
            break;
        case Mark::killer_a: search_state.killer_a[ply] = {from, to, 1}; break;
        case Mark::killer_b: search_state.killer_b[ply] = {from, to, 1}; break;
    }
}

// The case's prevalue, on the mirrored board when `mirror` is set.
void check_case(const PrevalueCase& c, bool mirror) {
    const auto word = [mirror](const char* w) { return mirror ? mirrored_word(w) : std::string(w); };
    const std::string text = mirror ? mirrored_text(c.text) : std::string(c.text);
    SCOPED_TRACE(text + " " + word(c.move));
    settings.simple_killers = c.with.simple_killers;
    settings.magic_number = c.with.magic_number;
    settings.selective_depth = c.with.selective_depth;
    generator.every_promotion = c.with.every_promotion;
    search_state = SearchState{};
    load(text);
    if (c.with.last_move) play(word(c.with.last_move));
    const int ply = position.ply;

    generator.filter_moves = c.with.filtered;
    search_state.evaluated[ply] = c.with.filtered;
    generate_closed_list();
    generator.filter_moves = 0;
    const std::optional<int> index = index_of(word(c.move));
    ASSERT_TRUE(index) << "not among the moves";
    mark_move(c.with.mark, ply, *index);
    if (c.with.stale_check_score) move_lists.move_score[*index] = 50;
    const Board before = position.board;
    assign_prevalues(ply);
    // Until its exchange is counted a move never looks worse for its side than it is.
    const std::int32_t bound = move_lists.prevalue[ply][*index];
    settle_prevalue(ply, *index);
    EXPECT_EQ(move_lists.prevalue[ply][*index], mirror ? -c.expected : c.expected);
    EXPECT_GE(bound * position.side_to_move, move_lists.prevalue[ply][*index] * position.side_to_move);
    EXPECT_EQ(pending_exchanges.pending[ply][*index], 0);
    EXPECT_EQ(position.board, before);
}

TEST_F(PrevaluesTest, HandWorkedMovesInBothColours) {
    for (const PrevalueCase& c : prevalue_cases) {
        for (const bool mirror : {false, true}) {
            check_case(c, mirror);
            reset_engine_state_for_bare_texts();
        }
    }
}

// Every move of a position and of its colour mirror, with a hash move and both
// killers placed, gets the same prevalue up to the sign, and the board comes back as
// it was after the trial exchanges.
TEST_F(PrevaluesTest, MirroredPositionsGetNegatedPrevalues) {
    struct SymmetryCase {
        const char* text;
        const char* last_move;
    };
    const SymmetryCase cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", nullptr},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "d5e6"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", nullptr},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", nullptr},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", nullptr},
        {"8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -", nullptr},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "b5b6"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", nullptr},
    };
    // The mirror moves a square to its rank's mirror; a capture towards the a-file is a
    // step of 9 for White and of 11 for Black, so those two promotion directions swap.
    const auto mirrored_entry = [](int to) {
        if (!is_promotion_code(to)) return mirrored_square(to);
        const int direction = promotion_direction(to);
        return direction == 10 ? to : to + 5 * (20 - 2 * direction);
    };
    for (const SymmetryCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<std::array<std::int32_t, 130>, 120> original{};  // by from-square and to-entry
        std::array<std::pair<int, int>, 3> marked{};                // hash move, killer A, killer B
        for (const bool mirror : {false, true}) {
            reset_engine_state_for_bare_texts();
            generator.every_promotion = 1;
            load(mirror ? mirrored_text(c.text) : std::string(c.text));
            if (c.last_move) play(mirror ? mirrored_word(c.last_move) : std::string(c.last_move));
            const int ply = position.ply;
            generate_closed_list();
            const int count = move_lists.move_count[ply];
            ASSERT_GE(count, 3);
            if (!mirror) {
                for (int i = 0; i < 3; ++i)
                    marked[i] = {move_lists.move_from[ply][i], move_lists.move_to[ply][i]};
            } else {
                for (auto& [from, to] : marked) {
                    from = mirrored_square(from);
                    to = mirrored_entry(to);
                }
            }
            const auto byte = [](int v) { return static_cast<std::int8_t>(v); };
            search_state.hash_move_from[ply] = byte(marked[0].first);
            search_state.hash_move_to[ply] = byte(marked[0].second);
            search_state.killer_a[ply] = {byte(marked[1].first), byte(marked[1].second), 2};
            search_state.killer_b[ply] = {byte(marked[2].first), byte(marked[2].second), 1};

            const Board before = position.board;
            move_lists.move_count[ply] = 0;  // recounted from the terminator
            assign_prevalues(ply);
            settle_all_prevalues(ply);
            EXPECT_EQ(position.board, before);
            EXPECT_EQ(move_lists.move_count[ply], count);
            for (int i = 0; i < count; ++i) {
                const int from = move_lists.move_from[ply][i];
                const int to = move_lists.move_to[ply][i];
                if (!mirror) {
                    original[from][to] = move_lists.prevalue[ply][i];
                    continue;
                }
                EXPECT_EQ(move_lists.prevalue[ply][i], -original[mirrored_square(from)][mirrored_entry(to)])
                    << move_text(from, to, position.side_to_move).view();
            }
        }
    }
}

// bishop_pair 21 switches ordering off: every move, the hash move and the capture of a
// queen included, gets 0, and the list is still recounted.
TEST_F(PrevaluesTest, OrderingOffGivesZeroEverywhere) {
    settings.bishop_pair = 21;
    load(queen_en_prise);
    generate_closed_list();
    const int ply = position.ply;
    const int count = move_lists.move_count[ply];
    search_state.hash_move_from[ply] = move_lists.move_from[ply][0];
    search_state.hash_move_to[ply] = move_lists.move_to[ply][0];
    for (int i = 0; i < count; ++i) move_lists.prevalue[ply][i] = 777;
    move_lists.move_count[ply] = 0;
    assign_prevalues(ply);
    EXPECT_EQ(move_lists.move_count[ply], count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(move_lists.prevalue[ply][i], 0) << i;
}

// A list that begins with its terminator is left as it is, count included.
TEST_F(PrevaluesTest, EmptyListIsLeftAlone) {
    load(queen_en_prise);
    const int ply = position.ply;
    move_lists.move_from[ply][0] = end_of_moves;
    move_lists.move_count[ply] = 5;
    move_lists.prevalue[ply][0] = 777;
    assign_prevalues(ply);
    EXPECT_EQ(move_lists.move_count[ply], 5);
    EXPECT_EQ(move_lists.prevalue[ply][0], 777);
}

}  // namespace
