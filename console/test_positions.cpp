/*
 * Offers fixed chess positions from two tables, lets one be picked by key or typed in, and makes
 * it the current position. The positions menu loops over printing, reading a key and loading; main
 * menu keys are only looked up here, and the caller gets the text back. Built-in and typed texts
 * from the positions menu go through the same loader, which hands them to the position reader and
 * then shows either the refusal or the board. No search starts here: the loaded position waits
 * until the user returns to the main menu.
 */
#include "console/test_positions.hpp"

#include "board/notation.hpp"
#include "console/console_input.hpp"
#include "console/menus.hpp"
#include "console/reports.hpp"
#include "shell/startup.hpp"

#include <array>
#include <cstdio>

namespace {

// The figures in brackets are the brute-force and selective depths (and the mate
// search) at which the engine is known to find the move.
constexpr std::array<BuiltinPosition, 22> menu_positions = {{
    {'2', "The matesearch finds g4+!! in a few seconds. (1,0,0)",
     "q7/1p2pppb/7p/1P5k/4PP1b/2P3PP/1N1N3K/6B1/w g3-g4+!"},
    {'3', "Mate in 3 - 1.Nh6++ (4,4,0)", "3B1rk1/1B2bNpp/1pP2p2/pp5n/5n1r/RQP3Pq/R4P1P/6K1/w Nf7-h6+!"},
    {'4', "1.b7. quiet deep move: 4.Kb6! (4,6,0). Mate in 5 moves.", "k1b5/P1P5/PPpP4/2K5/8/8/2p5/8/w  b6-b7+!"},
    {'5', "Mate in 12!! - in one second by the matesearch.",
     "3nn3/2p2p1k/1p1pp1p1/p2B3p/r2B2N1/4P2N/3PKPP1/6q1/w  Nh3-g5+!"},
    {'6', "Mate in 2 moves by 1.Bb1!  (4,4,0)", "Q7/8/8/8/4B3/2K5/b7/k7/w  Be4-b1!"},
    {'7', "Mate in 4 moves by 1.Rb6! (6,2,0)", "1R6/2p5/p1K5/k7/8/1P6/2P5/8/w Rb8-b6!"},
    {'8', "Colditz-test 30: 1.Bxe5! (2,6,0)", "Q7/p4rkp/3q4/2p1p1N1/P1P5/8/7B/7K/w Bh2xe5!"},
    {'9', "Osterval <> Brannik.  1.Bh4! (6,4,0) - yet too hard...",
     "1r3kr1/1bR1bp2/p3p3/3pP3/Rn4p1/6B1/1P2BPP1/3N2K1/w Bg3-h4!"},
    {'A', "Mate in 6 by 1.Kc2+ (discovered check...) (2,10,0)", "3r2bk/5p1p/4p3/8/1PP5/1PK4r/1Q6/B3b3/w"},
    {'B', "Kf6! (6,4,0) threat to a piece should extend the search",
     "8/6n1/2p4p/R1P1K3/2P5/4P3/P6P/r5k1/w Ke5-f6!"},
    {'C', "Rg7+! - draw by repetition", "8/4bK1k/npp4p/3p4/4p3/5nR1/8/8/w Rg3-g7+!"},
    {'D', "1. Qf1+# (6!,8!,0) - when is the mate in 7 seen?", "8/8/p5q1/1p6/1P6/5K2/5Q1p/7k/w Qf2-f1+!"},
    {'E', "Type or copy/paste in a position", nullptr},
    {'F', "Rd6 stalemate", "K2R4/8/k6q/8/8/8/8/8/w Rd8-d6! "},
    {'G', "-,Rd6 stalemate", "k2r4/8/K6Q/8/8/8/8/8/b Rd8-d6! "},
    {'H', "-,Qc6 with mate", "K2R4/8/k6q/8/8/8/8/8/b Qh6-c6! "},
    {'I', "Qc6 with mate", "k2r4/8/K6Q/8/8/8/8/8/w Qh6-c6! "},
    {'J', "Rh8+! mate in 6", "r3rbk1/ppq2pp1/2p3P1/8/2n3P1/2N5/PPP2P2/1KQR3R/w Rh1-h8!"},
    {'K', "Re8+! (2,2,0) check-search/matesearch finds this", "7k/n7/8/8/4Rp2/8/8/7K/w Re4-e8+!"},
    {'L', "Rxf4! (2,2,0) check-search/matesearch test...", "7k/n6r/8/8/4Rp2/8/8/6KN/w Re4xf4+!"},
    {'M', "Position: 1.d7 mate in 2", "k7/8/1K1P4/8/8/8/8/8/w d6-d7!"},
    {'N', "Position: 1.d6 mate in 3", "k7/8/1K6/3P4/8/8/8/8/w d5-d6!"},
}};

// Positions the main menu loads by a key of its own, without a menu line.
constexpr std::array<BuiltinPosition, 11> main_menu_positions = {{
    {'Y', nullptr, "K1k4/8/P1r5/4rR2/5B2/4P1b1/7q/5Q2 w"},
    {'Z', nullptr, "r3k2r/1ppq1ppp/p2bpn2/3pP3/P7/2N1P3/1PPBbPPP/R2Q1RK1 w "},
    {'L', nullptr, "r3k2r/1ppq1ppp/p2bpn2/3pP3/P7/2N1P3/1PPBbPPP/R2Q1RK1 w "},
    {'M', nullptr, "8/8/2p5/P1N2ppk/8/4K1PP/6b1/8 b "},
    {'N', nullptr, "1k4rr/1bpnqp2/1pnpp3/p5p1/2PPP3/1NP2P2/PKQ1BBP1/3R3R b "},
    {'O', nullptr, "2r5/pp1qrpk1/2n2np1/1P1p3p/N2P4/P3NP2/3Q2PP/2R1R1K1 b "},
    {'P', nullptr, "bq4k1/5pbp/p2r2p1/2pPp3/P1P1P3/r1BR1BPQ/5P1P/3R2K1 w "},
    {'U', nullptr, "K1k1r3/8/P1r5/4RR2/5B2/4P1b1/7q/5Q2 b"},
    {'V', nullptr, "1k4rr/1bpnqp2/1pnpp3/6p1/p1PPP3/2P2P2/PKQNBBP1/3R3R b "},
    {'X', nullptr, "r3brk1/p6p/2p2p2/2Pp1p2/3QqP2/P2N4/1P4PP/R4RK1 w "},
    {'W', nullptr, "rn1q1rk1/pp1n1ppp/4p3/3p2N1/1b6/1PN1P3/P1P2PPP/R1BQ1RK1 w  "},
}};

void print_positions_menu() {
    std::fputs("\n\n", stdout);
    std::fputs(quit_menu_line, stdout);
    // The lines come straight from the table, so a new entry appears without further change here.
    // Each entry needs a menu text, because a null pointer must not reach %s.
    for (const BuiltinPosition& p : positions_menu_table()) std::printf("\n %c  %s", p.key, p.menu_text);
    std::fputs("\n X  Back to the main menu", stdout);
    std::fputs("\n\n? ", stdout);
}

// A typed text gets no check of its own: the shared loader passes it to the reader and prints the
// reason if it is refused.
void load_typed_position() {
    std::fputs("\n Type or copy/paste in a position - be careful!", stdout);
    std::fputs("\n [example:] the startposition look like this", stdout);
    std::fputs("\n  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/w\n? ", stdout);
    load_test_position(read_word());
}

}  // namespace

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const BuiltinPosition> positions_menu_table() {
    return menu_positions;
}

// The two tables are searched separately because they share keys: 'L' here is a middlegame with
// both queens, while 'L' in the positions menu is the Rxf4 endgame. The comparison is exact, so a
// lower-case 'y' finds nothing.
const char* main_menu_position(char key) {
    for (const BuiltinPosition& p : main_menu_positions)
        if (p.key == key) return p.text;
    return nullptr;
}

// A null result from the reader means success; any other result is the reason to print.
void load_test_position(std::string_view text) {
    // The reader keeps its own copy of the text, to show and restart the position.
    if (const char* refusal = set_position_from_text(text)) {
        std::printf("\nposition not loaded: %s\n", refusal);
        // Leaving here skips both the board and the key wait, so after a refusal the positions
        // menu is printed again at once.
        return;
    }
    // Drawn after the reader has accepted the text, so it shows the new position, and before the
    // message, which ends by waiting for a key.
    show_board();
    position_loaded_message();
}

void position_loaded_message() {
    std::fputs("\nposition loaded.\n", stdout);
    std::fputs("to analyze this position now,\n", stdout);
    std::fputs("go back to main menu and select (2)\n", stdout);
    wait_key();
}

// Loading a position does not leave the menu; the loop prints it again, as it does after an
// unknown key.
void positions_menu() {
    for (;;) {
        print_positions_menu();
        const char key = read_key();
        if (key == '1') quit_from_menu();
        if (key == 'X') return;
        // Must be handled before the table search: the 'E' entry has a null text, and building a
        // string_view from a null pointer is undefined.
        if (key == 'E') {
            load_typed_position();
            continue;
        }
        // The search goes on after a match, so keys must stay unique; with a duplicate, both
        // positions would be loaded in turn. '1' and 'X' are taken above and cannot serve as entry
        // keys.
        for (const BuiltinPosition& p : positions_menu_table())
            if (p.key == key) load_test_position(p.text);
    }
}
