// What each variant's set-up writes, what a return to orthodox chess restores, and the
// castling homes and rights a loaded position gets.

#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The rules and the position are globals shared by all tests in the program, so the fixture puts
// them back on both sides of each test. Otherwise a variant set up in one test would still be in
// force in the next.
class VariantSetupTest : public ::testing::Test {
protected:
    void SetUp() override { reset_rules_to_built_in(); }
    void TearDown() override { reset_rules_to_built_in(); reset_to_orthodox(); }
    // A null return means the text was accepted. ASSERT_EQ inside a helper leaves only the helper,
    // so after a rejected text the failure is reported but the calling test runs on.
    void load(const char* text) { ASSERT_EQ(set_position_from_text(text), nullptr) << text; }
};

TEST_F(VariantSetupTest, EachSetUpWritesItsCodeValuesLettersAndGrant) {
    struct Case {
        Variant variant; int code; int fairy; int extinct; bool castling;
        std::array<int, 5> values;  // pawn, knight, bishop, rook, queen
        const char* letters;
    };
    // The king has no entry in values: its slot is checked against royal_value in each row, also
    // in knightmate, where its letter is U. Codes are not consecutive: 10 is absent and 15 is
    // followed by 51.
    const Case cases[] = {
        {Variant::orthodox, 0, 0, 0, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::pawnfreeze, 1, 1, 0, false, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::knightmate, 2, 1, 0, true, {74, 222, 296, 444, 851}, "P  MBRQU"},
        {Variant::chancellor, 3, 1, 0, true, {100, 300, 320, 500, 900}, "P  NBRQK"},
        {Variant::archbishop, 4, 1, 0, true, {100, 300, 320, 500, 800}, "P  NBRQK"},
        {Variant::nightrider, 5, 1, 0, true, {100, 560, 320, 500, 1200}, "P  HBRQK"},
        {Variant::knight_wazir, 6, 1, 0, true, {100, 500, 320, 500, 1200}, "P  NBRQK"},
        {Variant::knight_ferz, 7, 1, 0, true, {100, 500, 320, 500, 1200}, "P  NBRQK"},
        {Variant::knight_velmora, 8, 1, 0, true, {100, 500, 320, 500, 1200}, "P  NBRQK"},
        {Variant::knight_alfil, 9, 1, 0, true, {100, 500, 320, 500, 1200}, "P  NBRQK"},
        {Variant::gridchess, 11, 1, 0, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::shatranj, 12, 1, 0, false, {111, 555, 90, 925, 296}, "P  NBRQK"},
        {Variant::fischerandom, 13, 0, 0, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::nocastle, 14, 0, 0, false, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::wildcastle, 15, 0, 0, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::rooksquare, 51, 1, 0, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
        {Variant::extinct, 52, 1, 1, true, {100, 300, 320, 500, 1200}, "P  NBRQK"},
    };
    load(orthodox_start_text);
    // A copy by value, taken before the loop's first set-up, so later changes to the rules cannot
    // reach the reference it is compared with.
    const Rules orthodox = rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(variant_name(c.variant)));
        set_up_variant(c.variant);
        EXPECT_EQ(rules.variant_code, c.code);
        EXPECT_EQ(rules.fairy_rules, c.fairy);
        EXPECT_EQ(rules.extinct_rules, c.extinct);
        // No position is loaded between the set-up and these checks, so the set-up itself must
        // have written the grant into ply state 0. One right of each side is sampled.
        EXPECT_EQ(position.ply_state(0).castle_white_short, c.castling ? 1 : 0);
        EXPECT_EQ(position.ply_state(0).castle_black_long, c.castling ? 1 : 0);
        for (int slot = PAWN; slot <= QUEEN; ++slot) EXPECT_EQ(rules.piece_value[slot], c.values[slot - PAWN]);
        EXPECT_EQ(rules.piece_value[KING], royal_value);
        EXPECT_EQ(std::string(rules.piece_letter.data()), c.letters);
        EXPECT_EQ(variant_of_code(c.code), c.variant);
        // The way back restores everything, also what the set-up did not touch itself.
        reset_to_orthodox();
        EXPECT_EQ(rules.piece_value, orthodox.piece_value);
        EXPECT_EQ(rules.descriptor, orthodox.descriptor);
        EXPECT_EQ(rules.piece_letter, orthodox.piece_letter);
        EXPECT_EQ(rules.fairy_rules, 0);
        // The position is loaded again so that the material sum is read under the restored values:
        // 800 + 600 + 640 + 1000 + 1200 = 4240, plus the royal value. Shatranj's pawn value of 111
        // would make the pawns 888 instead of 800.
        load(orthodox_start_text);
        EXPECT_EQ(position.material_white[0], 8 * 100 + 2 * 300 + 2 * 320 + 2 * 500 + 1200 + royal_value);
    }
}

TEST_F(VariantSetupTest, WazirCodeIsTheSwitchValue) {
    set_up_variant(Variant::knight_wazir, 1);  // 1 adds the pawn-freeze rules and takes castling away
    // Pawnfreeze has code 1 as well, so the code alone does not show that the wazir was set up;
    // the knight's descriptor does.
    EXPECT_EQ(rules.variant_code, 1);
    EXPECT_EQ(rules.descriptor[knight_descriptor].bytes[9], -1);  // the wazir steps follow the leaps
    // Unlike in the first test, a load follows the set-up, so the refusal of castling must outlast
    // reading a new position.
    load(orthodox_start_text);
    EXPECT_EQ(position.ply_state(0).castle_white_short, 0);
}

TEST_F(VariantSetupTest, CastlingHomesAndRightsFollowTheVariantAndTheText) {
    struct Case {
        Variant variant; const char* text;
        // Plain numbers are board squares, ten times (rank + 1) plus the file: d1 is 10 * 2 + 4 =
        // 24 and g8 is 10 * 9 + 7 = 97.
        int white_king, black_king;
        std::array<int, 4> rooks;   // white short, black short, white long, black long
        const char* rights;         // K Q k q present
    };
    // In the Fischer random rows a right that is not given leaves its rook home at 0: "Hb" yields
    // H1 and 92 (b8) only. The orthodox and shatranj rows keep the corner homes even when no right
    // is granted. Each side is judged by its own king, as the mixed wildcastle row shows with
    // homes 24 and E8.
    const Case cases[] = {
        {Variant::orthodox, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, E8, {H1, H8, A1, A8}, "KQkq"},
        {Variant::orthodox, "r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", E1, E8, {H1, H8, A1, A8}, ""},  // kings off e1/e8
        {Variant::wildcastle, "r2k3r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 24, 94, {H1, H8, A1, A8}, "KQkq"},
        {Variant::wildcastle, "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 24, E8, {H1, H8, A1, A8}, "KQkq"},
        // Fischer random: K and Q name the outermost rooks, file letters name their rook.
        {Variant::fischerandom, "rk2r3/8/8/8/8/8/8/RK2R3 w KQkq - 0 1", 22, 92, {25, 95, A1, A8}, "KQkq"},
        {Variant::fischerandom, "1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1", 27, 97, {H1, H8, 22, 92}, "KQkq"},
        {Variant::fischerandom, "1r4kr/8/8/8/8/8/8/1R4KR w Hb - 0 1", 27, 97, {H1, 0, 0, 92}, "Kq"},
        {Variant::fischerandom, "1r4kr/8/8/8/8/8/8/1R4KR/w", 27, 97, {H1, H8, 22, 92}, "KQkq"},
        {Variant::fischerandom, "1r4kr/8/8/8/8/8/8/1R4KR w Ch - 0 1", 27, 97, {0, H8, 0, 0}, "k"},  // no rook on c1
        {Variant::shatranj, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, E8, {H1, H8, A1, A8}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The set-up must come before the load, because the rules decide how the text is read: the
        // same "r2k3r" position gives homes E1 and E8 without rights in orthodox chess, but 24 and
        // 94 with all four in wildcastle.
        set_up_variant(c.variant);
        load(c.text);
        const CastlingHomes& homes = position.castling_homes;
        EXPECT_EQ(homes.king_home[0], c.white_king);
        EXPECT_EQ(homes.king_home[1], c.black_king);
        for (int right = 0; right < 4; ++right)
            EXPECT_EQ(homes.rook_home[static_cast<std::size_t>(right)], c.rooks[static_cast<std::size_t>(right)]) << right;
        const PlyState& state = position.ply_state(0);
        std::string rights;
        // Letters are added in the order K Q k q, while rook_home runs white short, black short,
        // white long, black long; the two orders must not be mixed up.
        if (state.castle_white_short) rights += 'K';
        if (state.castle_white_long) rights += 'Q';
        if (state.castle_black_short) rights += 'k';
        if (state.castle_black_long) rights += 'q';
        EXPECT_EQ(rights, c.rights);
    }
}

TEST_F(VariantSetupTest, PromotionLettersIncludeTheVariantsOwn) {
    // Slot 0 marks a word that must be refused. Otherwise the word is read, then written back with
    // the variant's own letter: in knightmate both m and N choose the knight slot and come out as
    // m, or as M in the logged form.
    struct Case { Variant variant; const char* word; int slot; const char* written; const char* logged; };
    const Case cases[] = {
        {Variant::knightmate, "a7a8m", KNIGHT, "a7a8m", "a7a8M"},  // the man
        {Variant::knightmate, "a7a8N", KNIGHT, "a7a8m", "a7a8M"},
        {Variant::nightrider, "a7a8h", KNIGHT, "a7a8h", "a7a8H"},
        {Variant::orthodox, "a7a8h", 0, "", ""},                   // no such piece in chess
        {Variant::orthodox, "a7a8r", ROOK, "a7a8r", "a7a8R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        set_up_variant(c.variant);
        load("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
        const std::optional<MoveInput> input = decode_move_word(c.word);
        // A mismatch ends the test here, and a word rightly refused is skipped on the next line,
        // so the empty optional is not dereferenced below.
        ASSERT_EQ(input.has_value(), c.slot != 0);
        if (!input) continue;
        // The to field carries the chosen piece as well as the target, which is why move_text can
        // restore the promotion letter from the two fields and the colour.
        EXPECT_EQ(promotion_slot(input->to), c.slot);
        EXPECT_EQ(move_text(input->from, input->to, WHITE).view(), c.written);
        EXPECT_STREQ(input->logged_word.data(), c.logged);
    }
}

}  // namespace
