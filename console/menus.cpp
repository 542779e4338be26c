/*
 * Runs the console's text menus: each one prints the current values, reads one key and acts on it.
 * main_menu loops until '!' returns to the game or '1' ends the process, and hands over to the
 * level, special options, positions and suite menus. Answers go straight into shared state: the
 * settings, the time control, the rules and the search state. Most settings pass through a range
 * check on the way, and an answer that is no number leaves its setting alone. Searches started
 * here run on the same global position as the game.
 */
#include "console/menus.hpp"

#include "base/switches.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/console_input.hpp"
#include "console/reports.hpp"
#include "console/suite_runner.hpp"
#include "console/test_positions.hpp"
#include "eval/evaluate.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/move_report.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by piece slot, as rules.piece_letter is, with blanks for the unused slots 1 and 2. The
// closing '\0' is needed because the options menu prints the array as a C string.
constexpr std::array<char, 9> english_letters = {'P', ' ', ' ', 'N', 'B', 'R', 'Q', 'K', '\0'};
constexpr std::array<char, 9> danish_letters = {'B', ' ', ' ', 'S', 'L', 'T', 'D', 'K', '\0'};

// Depths beyond the search stack's 48 plies cannot be searched.
std::int8_t search_depth(int value) { return static_cast<std::int8_t>(std::clamp(value, 1, max_ply)); }

// A setting asked for at a menu: stored when it is within the setting's range, refused
// with a line that gives the range otherwise (a word changes nothing, as everywhere).
template <typename Field>
void ask_setting(const char* prompt, Field Settings::*field) {
    if (const std::optional<int> n = ask_number(prompt)) store_setting(field, *n);
}

// A piece value takes the same range here as in the settings file.
std::optional<int> ask_piece_value(const char* prompt) {
    const std::optional<int> n = ask_number(prompt);
    // An empty answer is passed on in silence, since ask_number has already told the user. The
    // limits themselves are allowed.
    if (!n || (*n >= piece_value_range.low && *n <= piece_value_range.high)) return n;
    std::printf("a piece value takes %d..%d: %d refused, nothing changed\n", piece_value_range.low,
                piece_value_range.high, *n);
    // A refused value comes back just like a missing number, so callers need only one test before
    // they store.
    return std::nullopt;
}

// A draw worth more than a queen either way would be no draw score.
inline constexpr int draw_score_limit = 1000;

// Each part is printed on its own condition, so one line can show several controls together. Times
// are held in centiseconds and divided down: 500 shows as 5 seconds, 30000 as 5 minutes.
void print_level_line() {
    const TimeControl& tc = time_control;
    std::fputs("\n\n 0  Level: ", stdout);
    if (tc.seconds_per_move_cs >= 100) std::printf(" %d seconds pr. move", tc.seconds_per_move_cs / 100);
    if (tc.sudden_death_base_cs >= 1) std::printf(" Game in %d minutes", tc.sudden_death_base_cs / 6000);
    if (tc.control_moves >= 1) std::printf(" %d moves in %d minutes", tc.control_moves, tc.control_base_cs / 6000);
    if (tc.half_depth >= 1) std::printf(" Mate in %d moves", tc.half_depth);
    // An increment counts as a time control although it has no text of its own above. Only when
    // none of the five is set do the depths decide, and then they are shown.
    const bool timed = tc.seconds_per_move_cs >= 100 || tc.sudden_death_base_cs >= 1 || tc.control_moves >= 1 ||
                       tc.half_depth >= 1 || tc.increment_base_cs >= 1;
    if (!timed) {
        std::fputs("fixed depth - see next line", stdout);
        std::printf("\n 1  (x,x,x) Brute-force depth: %d", settings.brute_force_depth);
        std::printf("  selektive depth: %d", settings.selective_depth);
    }
}

void print_main_menu() {
    print_level_line();
    std::fputs(quit_menu_line, stdout);
    std::fputs("\n 2  Compute a single move in the current testposition", stdout);
    std::fputs("\n 3  Menu: positions", stdout);
    std::fputs("\n 4  Menu: Special options", stdout);
    std::fputs("\n 5  Chesspositions in files", stdout);
    std::fputs("\n 6", stdout);
    std::printf("  selektiv search dynamic limit: %d", settings.selektiv_search_dynamic);
    std::printf("\n 7  Iterativ search : %d", settings.iterativ_search);
    std::printf("   simple-kill : %d", settings.simple_killers);
    std::printf("   always-cutoff it. 2: %d", settings.always_cut_search);
    // A string_view need not end in '\0', so the length goes along through "%.*s", which wants an
    // int.
    const std::string_view style = search_style_name(settings.search_style);
    std::printf("\n 8  Search style : %.*s", static_cast<int>(style.size()), style.data());
    std::printf("\n A  screen-info: %d", report_state.screen_info);
    std::printf("  full evaluation: %d", settings.full_evaluation);
    std::printf("\n C  Weights - mobility : %d", settings.mobility_weight);
    std::printf("   centre : %d", settings.centre_weight);
    std::printf("   opening-tips : %d", settings.open_weight);
    std::printf("  king safety : %d", settings.king_safety_weight);
    std::printf("\n D  hash : %d  random : %d", settings.use_hashtables, settings.open_random_moves_weight);
    std::printf("\n E  Bishop pair......: %d", settings.bishop_pair);
    std::printf("\n J  Magic number.....: %d", settings.magic_number);
    std::printf("    weight pawnstruct. : %d", settings.pawn_structure_weight);
    std::printf("\n K  King centre: %d", settings.king_in_centre);
    std::printf("    King corner: %d", settings.king_in_corner);
    std::printf("    P near K: %d", settings.pieces_near_enemy_king);
    std::printf("    Rook: %d", settings.rooks_placement);
    std::fputs("\n !  Return to the game", stdout);
    std::fputs("\n\n? ", stdout);
}

// Key 2: the saved test position searched afresh.
void compute_test_move() {
    // With this magic number the board is searched as it stands; otherwise the saved test position
    // is set up again, undoing moves made since.
    if (settings.magic_number != magic_keep_test_position) {
        std::array<char, max_position_text + 1> text = position_text.saved_text;  // the reader rewrites the saved one
        set_position_from_text(text.data());
    }
    // Emptied so that results stored by earlier searches cannot answer for this one.
    clear_hashtables();
    // The engine takes whichever side is to move, and this has to be settled before think runs.
    position.engine_side = position.side_to_move;
    think();
}

}  // namespace

[[noreturn]] void quit_from_menu() {
    std::fputs("\nQuitting Velmora.\n", stdout);
    exit_engine(0);
}

void level_menu() {
    std::fputs("\n 1. x seconds pr. move", stdout);
    std::fputs("\n 2. game in x minutes", stdout);
    std::fputs("\n 3. y moves in x minutes", stdout);
    std::fputs("\n 4. fixed depth", stdout);
    std::fputs("\n 5. mate in x moves", stdout);
    std::fputs("\n X. Back to the main menu\n\n? ", stdout);
    // Every other key, an empty line and no_key all fall outside '1' to '5' and leave by the test
    // below.
    const char choice = read_key();
    // Each level starts from none; leaving without a choice keeps the one in force.
    if (choice < '1' || choice > '5') return;
    clear_time_controls();
    // Cleared along with the clock, so that a mate level chosen earlier does not carry over into
    // the new level.
    root_notes.mate_level = 0;
    switch (choice) {
    // The clamp comes before the multiplication, so the product stays small enough for an int: the
    // longest answer, 86400 seconds, becomes 8640000. A negative answer becomes 0.
    case '1':
        // The clock holds st in centiseconds; a day per move is more than any game needs.
        if (const std::optional<int> seconds = ask_number("\nseconds pr. move\n? "))
            command_st(std::clamp(*seconds, 0, 86400) * 100);
        break;
    // The first argument is the number of moves; 0 gives the minutes to the whole game instead of
    // to a block of moves as in case '3'.
    case '2':
        // The clock holds the game's time, so that the budget has something to share.
        if (const std::optional<int> minutes = ask_number("\nminutes pr. game\n? ")) command_level(0, *minutes, 0);
        break;
    case '3': {
        // Both questions are asked before either answer is tested, so a word in the first still
        // brings up the second. The level is set only when both are numbers.
        const std::optional<int> moves = ask_number("\nnumber of moves\n? ");
        const std::optional<int> minutes = ask_number("\nin minutes\n? ");
        if (moves && minutes) command_level(*moves, *minutes, 0);
        break;
    }
    // No clock is started here: with the controls cleared above, the two depths are what defines
    // the level.
    case '4':
        if (const std::optional<int> n = ask_number("Brute-force depth\n? ")) store_setting(&Settings::brute_force_depth, *n);
        // The selective depth keeps the settings file's 8 bits; the search clamps it.
        ask_setting("selektive depth\n? ", &Settings::selective_depth);
        break;
    case '5':
        // A negative number counts as its positive twin: -3 means mate in 3. Clamping before abs
        // keeps the most negative int, whose absolute value does not fit, away from it.
        if (const std::optional<int> n = ask_number("\nnumber of moves\n? ")) {
            // A mate beyond 24 moves would need more plies than the search has.
            const int moves = std::min(std::abs(std::clamp(*n, -24, 24)), 24);
            // Mate search looks at material only and goes by brute force, so the positional
            // evaluation and the separate mate depth are switched off.
            settings.full_evaluation = 0;
            settings.mate_search_depth = 0;
            time_control.half_depth = moves;
            root_notes.mate_level = moves;
            settings.selective_depth = 1;
            // The mating side makes n moves and the other side n - 1 replies, so mate in 3 needs 5
            // plies and mate in 24 needs 47. An answer of 0 would give -1, which search_depth
            // lifts to 1.
            settings.brute_force_depth = search_depth(2 * moves - 1);
        }
        break;
    }
}

// Shows the options with the session's statistics and redraws after each answer, so a change is
// visible at once. Only 'X' leaves; unknown keys just print the menu again.
void special_options_menu() {
    for (;;) {
        std::printf("\n 1  Danish=German / English letters   %s", rules.piece_letter.data());
        std::printf("\n 4  Value of queen : %d", rules.piece_value[QUEEN]);
        std::printf("\n 5  Value of knight: %d", rules.piece_value[KNIGHT]);
        std::printf("\n 6  Moves without capture/pawnmove: %d", position.ply_state(0).halfmove_clock);
        std::printf("\n 7  Give draw a score of: %d", search_state.draw_score);
        std::printf("\n    total nodes in this session: %8.0f", think_result.game_nodes);
        std::printf("\n    max seconds for a move in this session: %6.2f",
                    static_cast<double>(think_times.longest_cs) / 100);
        std::printf("\n    avg seconds for the %8.0f moves in this session: ", static_cast<double>(think_times.count));
        // Without this test the average would divide by zero before the first move. The factor 100
        // turns centiseconds into seconds: 1500 over 3 moves gives 5.00.
        if (think_times.count == 0) std::fputs("0", stdout);
        else std::printf("%4.2f", static_cast<double>(think_times.total_cs) / (think_times.count * 100.0));
        std::printf("\n    max value reached for pawnstructure: %d ", pawn_statistics.max_pawn_structure);
        std::printf("\n    pawn limit exceeded %6.0f times", static_cast<double>(pawn_statistics.pawn_limit_exceeded));
        std::printf(" out of %8.0f\n", static_cast<double>(pawn_statistics.pawn_evaluations));
        std::fputs("\n--------------------------------------", stdout);
        print_speed_test_lines();
        std::fputs("\n--------------------------------------\n", stdout);
        std::fputs("\n X  Back to the main menu", stdout);
        std::fputs("\n\n? ", stdout);
        switch (read_key()) {
        case '1':
            // The first letter tells which set is in use, since the Danish pawn is 'B' and the
            // English one 'P'. Any letters other than the Danish set therefore switch to Danish.
            rules.piece_letter = rules.piece_letter[0] == 'B' ? english_letters : danish_letters;
            break;
        case '4':
            if (const std::optional<int> n = ask_piece_value("queen value ? ")) {
                rules.piece_value[QUEEN] = *n;
                // The material totals were added up with the old queen value; without a recount, a
                // later capture would take off an amount that was never put in.
                recompute_material();  // captures subtract the new value
            }
            break;
        case '5':
            if (const std::optional<int> n = ask_piece_value("knight value ? ")) {
                rules.piece_value[KNIGHT] = *n;
                // The same recount as for the queen: the knights on the board were counted at
                // their old value.
                recompute_material();
            }
            break;
        // The clock is changed at ply 0, the game position itself, and an answer out of range is
        // moved to the nearest limit rather than refused.
        case '6':
            // A clock below zero would count the game's past moves as to come.
            if (const std::optional<int> n = ask_number("number of halfmoves ? "))
                position.ply_state(0).halfmove_clock = static_cast<std::int16_t>(std::clamp(*n, 0, 999));
            break;
        case '7':
            if (const std::optional<int> n = ask_number("draw value ? ")) {
                if (std::abs(*n) <= draw_score_limit) search_state.draw_score = *n;
                else std::printf("the draw value takes %d..%d: %d refused, nothing changed\n", -draw_score_limit,
                                 draw_score_limit, *n);
            }
            break;
        case 'X':
            return;
        default:
            break;
        }
    }
}

void main_menu() {
    // Set on each entry, whatever it was before; key A can change it afterwards, and the value
    // then stays when the menu is left.
    report_state.screen_info = 1;
    // The menus' thinks are the console's runs: their statistics are printed.
    const std::int32_t in_loop = shell.in_loop_flag;
    // Zero for as long as the menu runs. The saved value is put back at '!', the only way to
    // return to the caller, so a new exit from this loop must restore it too.
    shell.in_loop_flag = 0;
    for (;;) {
        print_main_menu();
        // Letters arrive in upper case, so the cases below need no lower-case twins.
        const char key = read_key();
        switch (key) {
        case '0': level_menu(); break;
        // Needs no break: quit_from_menu ends the process and never returns.
        case '1': quit_from_menu();
        case '2': compute_test_move(); break;
        case '3': positions_menu(); break;
        case '4': special_options_menu(); break;
        case '5': suite_runner(); break;
        case '6':
            // The extension loops need a limit above 0; 999 means none.
            if (const std::optional<int> n = ask_number("selektiv search DYNAMIC limit (999=no)\n? "))
                store_setting(&Settings::selektiv_search_dynamic, *n);
            break;
        // The questions under one key are independent: a word or a refused number leaves that
        // setting as it was, and the next question still follows.
        case '7':
            ask_setting("iterative search (1=yes)\n? ", &Settings::iterativ_search);
            ask_setting("simple killers (0=no, 1,2(mate) (3='advanced'...) )\n? ", &Settings::simple_killers);
            ask_setting("always cut off (0=no,1=yes,2=auto)\n? ", &Settings::always_cut_search);
            break;
        case '8': ask_setting("search style (0=classic, 1=modern)\n? ", &Settings::search_style); break;
        case 'A':
            // screen_info belongs to report_state, not to Settings, so it goes through plain ask,
            // which stores the number without a range check.
            ask("information on screen (1=yes)\n? ", report_state.screen_info);
            ask_setting("full evaluation (1=yes, 0=no=only materiel)\n? ", &Settings::full_evaluation);
            break;
        case 'C':
            ask_setting("mobility\n? ", &Settings::mobility_weight);
            ask_setting("centre\n? ", &Settings::centre_weight);
            ask_setting("opening-tips\n? ", &Settings::open_weight);
            ask_setting("king safety\n? ", &Settings::king_safety_weight);
            break;
        case 'D':
            ask_setting("use hashtables (0=no, 1=prevalue, 78=use scores)\n? ", &Settings::use_hashtables);
            ask_setting("weight random opening moves\n? ", &Settings::open_random_moves_weight);
            break;
        case 'E': ask_setting("bishoppair weight\n? ", &Settings::bishop_pair); break;
        case 'J':
            ask_setting("", &Settings::magic_number);
            ask_setting("\n\n weight pawn structure\n\n? ", &Settings::pawn_structure_weight);
            break;
        // A switch without a question: any weight other than 0 becomes 0, and 0 becomes 8. A
        // weight of 3 set under key D is therefore not restored by pressing R twice.
        case 'R': settings.open_random_moves_weight = settings.open_random_moves_weight != 0 ? 0 : 8; break;
        // Works like R, between 0 and 10.
        case 'S': settings.mate_search_depth = settings.mate_search_depth != 0 ? 0 : 10; break;
        // A preset under one key: two plies of brute force, no mate search, no random opening
        // weight and a zero move budget. The selective depth and the use of hash tables stay as
        // they are.
        case 'T':
            settings.brute_force_depth = 2;
            settings.mate_search_depth = 0;
            settings.open_random_moves_weight = 0;
            time_control.move_budget_s = 0;
            break;
        case '!':
            shell.in_loop_flag = in_loop;
            return;
        default:
            // Remaining keys are looked up as test positions, and a null answer means the key has
            // none, so the menu is simply drawn again. The cases above come first, so a position
            // filed under one of their keys could not be reached.
            if (const char* text = main_menu_position(key)) load_test_position(text);
            break;
        }
    }
}
