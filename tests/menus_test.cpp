// The console menus through a pipe, as a person types at them.

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "engine_run.hpp"
#include "engine_state.hpp"
#include "shell/game.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace transcript;

// The main menu as it shows the settings; `level` is its first line after "Level: ".
std::string main_menu(const std::string& level, const std::string& dynamic = "90", const std::string& mobility = "19",
                      const std::string& random = "0", const std::string& style = "classic") {
    return "\n\n 0  Level: " + level +
           "\n 1  Quit (ends the program)"
           "\n 2  Compute a single move in the current testposition"
           "\n 3  Menu: positions"
           "\n 4  Menu: Special options"
           "\n 5  Chesspositions in files"
           "\n 6  selektiv search dynamic limit: " +
           dynamic +
           "\n 7  Iterativ search : 1   simple-kill : 3   always-cutoff it. 2: 1"
           "\n 8  Search style : " +
           style +
           "\n A  screen-info: 1  full evaluation: 1"
           "\n C  Weights - mobility : " +
           mobility +
           "   centre : 13   opening-tips : 3  king safety : 14"
           "\n D  hash : 1  random : " +
           random +
           "\n E  Bishop pair......: 20"
           "\n J  Magic number.....: 1    weight pawnstruct. : 12"
           "\n K  King centre: 350    King corner: 1    P near K: 14    Rook: 14"
           "\n !  Return to the game"
           "\n\n? ";
}

const std::string level_menu = "\n 1. x seconds pr. move\n 2. game in x minutes\n 3. y moves in x minutes"
                               "\n 4. fixed depth\n 5. mate in x moves\n X. Back to the main menu\n\n? ";

const std::string six_seconds = " 6 seconds pr. move";  // the level of the settings at start

std::string refusal(const std::string& shown) { return "\n'" + shown + "' is no key of this menu: nothing changed\n"; }

std::string after_banner(const std::string& output) {
    const std::string marker = "type exit or quit to terminate\n> ";
    const std::size_t at = output.find(marker);
    return at == std::string::npos ? output : output.substr(at + marker.size());
}

// Change a depth and a weight, see them in the menu, refuse a word where a number
// belongs, toggle the random weight twice, leave the menu.
TEST(Menus, ChangesTakeEffectAndWordsChangeNothing) {
    const EngineRun run = run_velmora(
        "help\n"
        "0\n4\n5\n2\n"            // fixed depth 5, selective 2
        "c\n25\n13\n3\n14\n"      // mobility 25, lower-case key
        "6\nninety\n"             // no number: the limit stays
        "R\nr\n"
        "!\nquit\n");
    EXPECT_EQ(run.status, 0);
    const std::string fixed = "fixed depth - see next line\n 1  (x,x,x) Brute-force depth: 5  selektive depth: 2";
    EXPECT_EQ(after_banner(run.output),
              main_menu(six_seconds) + level_menu + "Brute-force depth\n? selektive depth\n? " +
                  main_menu(fixed) + "mobility\n? centre\n? opening-tips\n? king safety\n? " +
                  main_menu(fixed, "90", "25") + "selektiv search DYNAMIC limit (999=no)\n? " +
                  "\nno number - nothing changed\n" + main_menu(fixed, "90", "25") +
                  main_menu(fixed, "90", "25", "8") + main_menu(fixed, "90", "25") + "> ");
}

// Key 8 shows and sets the search style: 0 and 1 take, a value outside them or a word
// changes nothing; the file's value is the one shown first; a think follows the switch.
TEST(Menus, SearchStyleIsShownAndSet) {
    const std::string prompt = "search style (0=classic, 1=modern)\n? ";
    const std::string modern = main_menu(six_seconds, "90", "19", "0", "modern");
    const std::string classic = main_menu(six_seconds);
    const EngineRun run = run_velmora("help\n8\n1\n8\n2\n8\nclassic\n8\n0\n!\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_banner(run.output), classic + prompt + modern + prompt +
                                            "search_style takes 0..1: 2 refused, nothing changed\n" + modern + prompt +
                                            "\nno number - nothing changed\n" + modern + prompt + classic + "> ");
    const EngineRun from_file = run_velmora("help\n!\nquit\n", "*search_style 1\n");
    EXPECT_EQ(after_banner(from_file.output), modern + "> ");
    const EngineRun think = run_velmora("help\n8\n1\n!\nforce\nsd 2\ngo\nhelp\n!\nquit\n");
    EXPECT_EQ(think.status, 0);
    const std::size_t moved = think.output.find("\nmove ");
    ASSERT_NE(moved, std::string::npos) << think.output;
    EXPECT_NE(think.output.find(" 8  Search style : modern", moved), std::string::npos) << think.output;
}

// A key prompt reads the whole answer: one character, either case, blanks around it
// allowed, acts; anything longer is no key, is said to be none, and changes nothing. The
// level menu asks once, so after any answer but a level the main menu follows, the
// level as it was.
TEST(Menus, KeyPromptsReadTheWholeAnswer) {
    struct Case {
        std::string input;
        std::string output;
    };
    const std::string main = main_menu(six_seconds);
    const std::string long_word(300, 'e');
    const Case cases[] = {
        {"e2e4\n", main + refusal("e2e4") + main},  // not the key E, the bishop pair's prompt
        {"  Nf3 \t\n", main + refusal("Nf3") + main},
        {"!!\n", main + refusal("!!") + main},
        {long_word + "\n", main + refusal(std::string(24, 'e') + "...") + main},
        {"\x1b[2J\n", main + refusal("?[2J") + main},  // no control character reaches the terminal
        {"\n", main + main},                           // an empty answer is an unknown key
        {" r \n", main + main_menu(six_seconds, "90", "19", "8")},
        {"0\ne2e4\n", main + level_menu + refusal("e2e4") + main},
        {"0\n4 5\n", main + level_menu + refusal("4 5") + main},
        {"0\nx\n", main + level_menu + main},
        {"0\n9\n", main + level_menu + main},
        {"0\n\n", main + level_menu + main},
        {"0\n 4\n3\n2\n",
         main + level_menu + "Brute-force depth\n? selektive depth\n? " +
             main_menu("fixed depth - see next line\n 1  (x,x,x) Brute-force depth: 3  selektive depth: 2")},
    };
    for (const Case& c : cases) {
        const EngineRun run = run_velmora("help\n" + c.input + "!\nquit\n");
        EXPECT_EQ(run.status, 0) << c.input;
        EXPECT_EQ(after_banner(run.output), c.output + "> ") << c.input;
    }
}

// The sub-menus that loop show themselves again after a word, with nothing changed, and
// list the key that goes back.
TEST(Menus, SubMenusRefuseWordsAndListTheirReturnKey) {
    struct Case {
        const char* input;
        const char* menu_head;  // how the sub-menu begins
    };
    const Case cases[] = {
        {"4\ne2e4\nx\n", "\n 1  Danish=German / English letters   P  NBRQK"},
        {"3\ne2e4\nx\n", "\n\n\n 1  Quit (ends the program)\n 2  The matesearch"},
    };
    const std::string back = "\n X  Back to the main menu\n\n? ";
    for (const Case& c : cases) {
        const EngineRun run = run_velmora("help\n" + std::string(c.input) + "!\nquit\n");
        EXPECT_EQ(run.status, 0) << c.input;
        const std::string out = after_banner(run.output);
        EXPECT_NE(out.find(back + refusal("e2e4") + c.menu_head), std::string::npos) << out;
        EXPECT_NE(out.find(back + main_menu(six_seconds) + "> "), std::string::npos) << out;
        EXPECT_EQ(out.find("position loaded."), std::string::npos) << out;
    }
}

// Quit says that it ends the program, and does, with status 0, whatever input follows.
TEST(Menus, QuitSaysItEndsTheProgram) {
    const EngineRun run = run_velmora("help\n 1 \n!\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_banner(run.output), main_menu(six_seconds) + "\nQuitting Velmora.\n");
}

// A mate in three: the half depth 3, five plies of brute force, material only.
TEST(Menus, MateInMovesSetsTheDepths) {
    const EngineRun run = run_velmora("help\n0\n5\n-3\n!\nquit\n");
    const std::string menu = after_banner(run.output);
    EXPECT_NE(menu.find("\n 0  Level:  Mate in 3 moves\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("full evaluation: 0"), std::string::npos) << menu;
    // Beyond the search's plies: refused, as in the settings file.
    const EngineRun depth = run_velmora("help\n0\n4\n300\n1\n!\nquit\n");
    EXPECT_NE(depth.output.find("brute_force_depth takes 1..48: 300 refused, nothing changed\n"), std::string::npos)
        << depth.output;
    EXPECT_NE(depth.output.find("Brute-force depth: 8  selektive depth: 1"), std::string::npos) << depth.output;
}

// The end of input inside any menu ends the process as the command loop does.
TEST(Menus, EndOfInputInAMenuEndsTheProcess) {
    for (const char* input : {"help\n", "help\n4\n", "help\n0\n", "help\n0\n3\n10\n", "help\n7\n1\n"}) {
        const EngineRun run = run_velmora(input);
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_EQ(run.file("games.txt"), game_header + game_end + game_end) << input;
    }
}

// The special options: board letters, a queen's value, the half-move clock, then back.
TEST(Menus, SpecialOptionsShowWhatWasChanged) {
    const EngineRun run = run_velmora("help\n4\n1\n4\n1000\n6\n77\n7\nseven\nx\n!\nquit\n");
    const std::string menu = after_banner(run.output);
    EXPECT_NE(menu.find("\n 1  Danish=German / English letters   B  SLTDK"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n 4  Value of queen : 1000"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n 6  Moves without capture/pawnmove: 77"), std::string::npos) << menu;
    EXPECT_NE(menu.find("draw value ? \nno number - nothing changed\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n 7  Give draw a score of: 0"), std::string::npos) << menu;
}

// A piece value changed at the console holds for the material sums too, so that a
// capture takes off what the piece is now worth.
TEST(Menus, ChangedPieceValueKeepsTheMaterialSumsRight) {
    reset_engine_state_for_bare_texts();
    ASSERT_EQ(set_position_from_text("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1"), nullptr);
    rules.piece_value[QUEEN] = 1000;
    recompute_material();
    EXPECT_TRUE(position_is_consistent());
    const int count = generate_legal_moves();
    int capture = -1;
    for (int k = 0; k < count; ++k)
        if (move_lists.move_to[0][k] == 64) capture = k;  // Qd1xd5
    ASSERT_GE(capture, 0);
    play_game_move(capture);
    EXPECT_TRUE(position_is_consistent());
    EXPECT_EQ(position.material_black[0], royal_value);
    reset_engine_state();
}

}  // namespace
