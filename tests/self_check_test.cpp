// The self-check of the debug builds (VELMORA_SELF_CHECK): once the kept material no longer
// matches the board, the next make or unmake stops the program and names the step, the
// move and the position it left, on the plain path and on the castling path alike.

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

class SelfCheckDeathTest : public ::testing::Test {
public:
    void SetUp() override {
#ifndef VELMORA_SELF_CHECK
        GTEST_SKIP() << "built without VELMORA_SELF_CHECK";
#endif
        reset_rules_to_built_in();
        reset_to_orthodox();
    }

    // Loads the position and returns the index of the legal move written as `word`, or -1.
    static int load_and_find(const char* text, std::string_view word) {
        if (set_position_from_text(text) != nullptr) return -1;
        generate_legal_moves();
        for (int i = 0; i < move_lists.move_count[0]; ++i)
            if (move_text(move_lists.move_from[0][i], move_lists.move_to[0][i], position.side_to_move).view() == word)
                return i;
        return -1;
    }
};

TEST_F(SelfCheckDeathTest, TheFirstMoveAfterTheMaterialGoesWrongIsNamed) {
    struct Case {
        const char* text;
        const char* move;
        bool spoil_after_make;  // spoil the root's material between the make and the unmake
        const char* message;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false,
         "self-check: the make of e2e4 at ply 0 left an inconsistent position: 4k3/8/8/8/4P3/8/8/4K3 b "},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true,
         "self-check: the unmake of e2e4 at ply 0 left an inconsistent position: 4k3/8/8/8/8/8/4P3/4K3 w "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", false, "self-check: the make of e1g1 at ply 0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true, "self-check: the unmake of e1c1 at ply 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.move);
        const int index = load_and_find(c.text, c.move);
        ASSERT_GE(index, 0);
        EXPECT_DEATH(
            {
                if (!c.spoil_after_make) position.material_white[0] += 1;
                if (enter_move(index)) {
                    if (c.spoil_after_make) position.material_white[0] += 1;
                    leave_move();
                }
            },
            c.message);
        // The same move on the unspoilt position goes and comes back without stopping the program.
        ASSERT_TRUE(enter_move(index));
        leave_move();
        EXPECT_TRUE(position_is_consistent());
    }
}

}  // namespace
