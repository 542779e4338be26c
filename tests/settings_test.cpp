/*
 * Checks how settings are read, stored and echoed, driving the code under test through two entry
 * points: one key and value at a time, or a whole file read from disk. Both work on the global
 * settings and, for the variant switches, on the global rules, so the fixture puts these back
 * around each test. What the code prints is captured and compared as exact text, while the stored
 * values are compared with a default Settings that has the expected changes applied. Most tests
 * are tables of cases run in a loop, and where cases could affect one another the loop resets the
 * globals first.
 */
#include "shell/settings.hpp"

#include "board/position.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Runs the action and returns what it wrote to standard output meanwhile. GoogleTest allows one
// stdout capture at a time, so calls must not be nested, and an action that throws would leave the
// capture open.
template <class Action>
std::string stdout_of(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// The opening and closing lines around the echo of a file that was found. read_text strips exactly
// these, so a change to their wording or blank lines must be made here too.
std::string found_line(const std::string& path) { return "\n" + path + " found. Loading values....   \n\n"; }
const std::string done_line = "\ndone. \n\n";

// Gives each test the built-in settings with the fairy rules off, and two ways to collect an echo:
// read_text goes through a file, apply goes straight to a single key.
class SettingsTest : public testing::Test {
protected:
    // Both globals need resetting: applying a variant switch sets rules.fairy_rules, and
    // reset_settings is not relied on to clear it. Some tests also call this between the cases of
    // a table.
    void SetUp() override {
        reset_settings();
        rules.fairy_rules = 0;
    }
    // Same work as before the test, so that changed settings or fairy rules do not leak into other
    // tests of the same process.
    void TearDown() override { SetUp(); }

    // Writes the text as a settings file, reads it and returns the echo between the framing lines.
    std::string read_text(const std::string& contents) {
        // The test's name goes into the file name, so tests running side by side do not overwrite
        // each other's file. Parameterised tests have a slash in their names, which would
        // otherwise be taken for a directory.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        const std::string path = testing::TempDir() + "velmora_settings_" + name + ".ini";
        // Binary mode keeps CRLF, zero bytes and other raw bytes as given. The stream is a
        // temporary that dies at the end of this statement, which flushes and closes the file
        // before read_settings opens it.
        std::ofstream(path, std::ios::binary) << contents;
        std::string out = stdout_of([&] { read_settings(path.c_str()); });
        // Removed before any check, so a failing comparison leaves no file behind.
        std::remove(path.c_str());
        const std::string head = found_line(path);
        // The length is tested first because the later subtraction would wrap around on output
        // shorter than the closing line, and compare would then throw. An output of exactly both
        // framing lines passes and gives an empty echo.
        if (out.size() < head.size() + done_line.size() || out.compare(0, head.size(), head) != 0 ||
            out.compare(out.size() - done_line.size(), done_line.size(), done_line) != 0) {
            // A non-fatal failure, since the fatal kind needs a function returning void. The raw
            // output is returned so that the caller's comparison shows it as well.
            ADD_FAILURE() << "unframed output: " << out;
            return out;
        }
        return out.substr(head.size(), out.size() - head.size() - done_line.size());
    }

    // Returns the echo of one setting and also expects the key to be recognised. A refused value
    // still counts as recognised; keys that must be unknown have to call apply_setting directly.
    std::string apply(std::string_view key, std::string_view value) {
        return stdout_of([&] { EXPECT_TRUE(apply_setting(key, value)) << key; });
    }
};

TEST_F(SettingsTest, ResetRestoresEveryBuiltInValue) {
    // Fills every byte with a pattern, so that a field the reset forgets keeps 0x5a bytes instead
    // of its built-in value. The cast to void* marks the raw write over a class object as
    // intended.
    std::memset(static_cast<void*>(&settings), 0x5a, sizeof settings);
    reset_settings();
    EXPECT_EQ(settings, Settings{});
}

TEST_F(SettingsTest, MissingFileSaysSoAndUsesBuiltInValues) {
    const std::string path = testing::TempDir() + "no_such_dir/velmora.ini";
    // Changed beforehand because a missing file must not simply leave the current settings in
    // place: the comparison below expects all of them back at their built-in values.
    settings.centre_weight = 4;
    EXPECT_EQ(stdout_of([&] { read_settings(path.c_str()); }),
              "\nNo " + path + " file found - setting internal default values.\n\n");
    EXPECT_EQ(settings, Settings{});
}

// Titles, an unknown key, a value without digits, a piece value out of range, the two
// retired keys and a pair that starts inside a comment.
TEST_F(SettingsTest, ReadsSampleFile) {
    // The macro must expand to a string literal, because it is joined to the file name by literal
    // concatenation.
    const std::string path = VELMORA_TEST_DATA "/settings_sample.ini";
    EXPECT_EQ(stdout_of([&] { read_settings(path.c_str()); }),
              found_line(path) +
                  "brute force depth            = 6 ply\n"
                  "selective_depth              = 4 ply\n"
                  "pawn piece value             = 0\n"
                  "queen_piece_value takes 0..2000: 2500 refused, nothing changed\n"
                  "knight_piece_value takes 0..2000: -40 refused, nothing changed\n"
                  "mate_search_depth            = 7 thousands of positions to search\n"
                  "use_hashtables               = yes\n full use of hash\n"
                  "resign in lost position      = no\n" +
                  done_line);
    // Starts from the built-in values and lists just the keys that were accepted. The queen and
    // knight values are absent because 2500 and -40 were refused, so their defaults must survive.
    Settings expected;
    expected.brute_force_depth = 6;
    expected.selective_depth = 4;
    expected.pawn_piece_value = 0;
    expected.mate_search_depth = 7;
    // 78 is the value that brings the extra line about full use of the hash; 77 gives a plain yes,
    // and 0 or a negative number gives no.
    expected.use_hashtables = 78;
    expected.resign_in_lost_position = 0;
    EXPECT_EQ(settings, expected);
}

// Compares the complete output for each pair, so an empty echo means that the key is known but
// prints nothing, as with the two retired keys or depth_quiet while the quiet experiment is off.
TEST_F(SettingsTest, EchoesEachKindOfValue) {
    struct Case {
        std::string_view key, value, echo;
    };
    // The number may follow a blank and one sign, and ends at the first character that is not a
    // digit: " +12" gives 12 and "-7x" gives -7. Without leading digits it is 0, as for "x7" or
    // "--5", and that 0 then goes through the range check. Long numbers stop at
    // 1000000000000000000 instead of wrapping. Ranges must be checked before a value is narrowed:
    // cut to eight bits, 300 would become 44 and 256 would become 0, both within the depth limits.
    const Case cases[] = {
        {"quiet_experiment", "1", "quiet experiment             = on\n"},
        {"quiet_experiment", "0", "quiet experiment             = off\n"},
        {"depth_quiet", "5", ""},  // quiet experiment off
        {"pawn_piece_value", " +12", "pawn piece value             = 12\n"},
        {"pawn_piece_value", "-7x", "pawn_piece_value takes 0..2000: -7 refused, nothing changed\n"},
        {"pawn_piece_value", "x7", "pawn piece value             = 0\n"},
        {"pawn_piece_value", "", "pawn piece value             = 0\n"},
        {"pawn_piece_value", "--5", "pawn piece value             = 0\n"},
        {"pawn_piece_value", "2000", "pawn piece value             = 2000\n"},
        {"pawn_piece_value", "2147483648", "pawn_piece_value takes 0..2000: 2147483648 refused, nothing changed\n"},
        {"pawn_piece_value", "99999999999999999999",
         "pawn_piece_value takes 0..2000: 1000000000000000000 refused, nothing changed\n"},
        {"pawn_piece_value", "-2147483648", "pawn_piece_value takes 0..2000: -2147483648 refused, nothing changed\n"},
        {"knight_piece_value", "3000", "knight_piece_value takes 0..2000: 3000 refused, nothing changed\n"},
        {"bishop_piece_value", "-1", "bishop_piece_value takes 0..2000: -1 refused, nothing changed\n"},
        {"rook_piece_value", "500", "rook piece value             = 500\n"},
        {"brute_force_depth", "48", "brute force depth            = 48 ply\n"},
        {"brute_force_depth", "300", "brute_force_depth takes 1..48: 300 refused, nothing changed\n"},
        {"brute_force_depth", "0", "brute_force_depth takes 1..48: 0 refused, nothing changed\n"},
        {"brute_force_depth", "99999999999", "brute_force_depth takes 1..48: 99999999999 refused, nothing changed\n"},
        {"selective_depth", "256", "selective_depth takes 0..48: 256 refused, nothing changed\n"},
        {"mate_search_depth", "5", "mate_search_depth            = 5 thousands of positions to search\n"},
        {"iterativ_search", "0", "iterativ_search              = off\n"},
        {"always_cut_search", "0", "always_cut_search            = no [only material]\n"},
        {"always_cut_search", "2", "always_cut_search            = yes [always]\n"},
        {"simple_killers", "0", "simple_killers               = no\n"},
        {"simple_killers", "1", "simple_killers               = 1 [mate]\n"},
        {"simple_killers", "2", "simple_killers               = 2 [mate]\n"},
        {"simple_killers", "5", "simple_killers               = 5 [advanced]\n"},
        {"simple_killers", "-1", "simple_killers               = -1 [advanced]\n"},
        {"use_hashtables", "0", "use_hashtables               = no\n"},
        {"use_hashtables", "-3", "use_hashtables               = no\n"},
        {"use_hashtables", "77", "use_hashtables               = yes\n"},
        {"use_hashtables", "78", "use_hashtables               = yes\n full use of hash\n"},
        {"magic_number", "22", "magic number                 = 22\n"},
        {"selektiv_search_dynamic", "8", "selektiv_search_dynamic takes 25..999: 8 refused, nothing changed\n"},
        {"selektiv_search_dynamic", "2147483647",
         "selektiv_search_dynamic takes 25..999: 2147483647 refused, nothing changed\n"},
        {"selektiv_search_dynamic", "100", "selektiv search dynamic      = off\n"},
        {"selektiv_search_dynamic", "90", "selektiv search dynamic      = 90\n"},
        {"full_evaluation", "0", "full evaluation              = no/only material\n"},
        {"full_evaluation", "3", "full evaluation              = yes\n"},
        {"check_search_depth", "4", ""},
        {"selektiv_search_initiative", "4", ""},
        {"exchange_factor", "7", "exchange factor              = 7\n"},
        {"bishop_pair", "30", "bishop pair                  = 30\n"},
        {"king_in_centre", "350", "king in centre               = yes\n"},
        {"king_in_corner", "0", "king in corner               = no\n"},
        {"pieces_near_enemy_king", "14", "pieces near enemy king       = yes\n"},
        {"rooks_placement", "0", "rooks placement              = no\n"},
        {"mobility_weight", "21", "mobility weight              = 21\n"},
        {"centre_weight", "11", "centre weight                = 11\n"},
        {"open_weight", "4", "open weight                  = 4\n"},
        {"king_safety_weight", "9", "king safety weight           = 9\n"},
        {"open_random_moves_weight", "5", "open random moves weight     = 5\n"},
        {"pawn_structure_weight", "8", "pawn structure weight        = 8\n"},
        {"resign_in_lost_position", "1", "resign in lost position      = yes\n"},
        {"adjust_time", "150", "adjust time value            = 150\n"},
        {"search_style", "1", "search style                 = 1\n"},
        {"search_style", "0", "search style                 = 0\n"},
        {"search_style", "2", "search_style takes 0..1: 2 refused, nothing changed\n"},
        {"search_style", "-1", "search_style takes 0..1: -1 refused, nothing changed\n"},
        // Weights no arithmetic of the evaluation could overflow with.
        {"open_weight", "99999999999", "open_weight takes -1000..1000: 99999999999 refused, nothing changed\n"},
        {"open_random_moves_weight", "2147483647",
         "open_random_moves_weight takes 0..1000: 2147483647 refused, nothing changed\n"},
        {"pawn_structure_weight", "-1001", "pawn_structure_weight takes -1000..1000: -1001 refused, nothing changed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::string(c.value));
        // Each row starts from the built-in values, so rows can be added or moved freely. The
        // fairy rules are not reset here, so variant switches do not belong in this table.
        reset_settings();
        EXPECT_EQ(apply(c.key, c.value), c.echo);
    }
}

// The search style from the file, and its names as the interfaces give them.
TEST_F(SettingsTest, SearchStyleIsReadAndNamed) {
    // The three reads share one settings object with no reset between them, so their order
    // matters: style 1 is stored, survives the refused 5, and is then replaced by classic when a
    // file does not mention the key.
    EXPECT_EQ(read_text("*search_style 1\n"), "search style                 = 1\n");
    EXPECT_EQ(settings.search_style, search_style_modern);
    EXPECT_EQ(read_text("*search_style 5\n"), "search_style takes 0..1: 5 refused, nothing changed\n");
    EXPECT_EQ(settings.search_style, search_style_modern);  // a refused value keeps the one before
    EXPECT_EQ(read_text("*mobility_weight 19\n"), "mobility weight              = 19\n");
    EXPECT_EQ(settings.search_style, search_style_classic);  // a file without the key: classic
    struct Case {
        std::string_view text;
        std::optional<std::int32_t> style;
    };
    // A name must match as a whole, though in either case of letters, and the digits must be
    // exactly "0" or "1". A prefix, a longer word, a trailing blank, "01" or an empty text gives
    // an empty optional rather than a default style.
    const Case cases[] = {{"classic", 0}, {"Classic", 0}, {"0", 0},         {"modern", 1}, {"MODERN", 1},
                          {"1", 1},       {"", {}},       {"2", {}},        {"01", {}},    {"modern ", {}},
                          {"classical", {}}, {"mode", {}}};
    for (const Case& c : cases) EXPECT_EQ(search_style_named(c.text), c.style) << c.text;
    EXPECT_EQ(search_style_name(search_style_classic), "classic");
    EXPECT_EQ(search_style_name(search_style_modern), "modern");
}

TEST_F(SettingsTest, StoresWhatTheEchoDoesNotShow) {
    apply("brute_force_depth", "300");  // refused: the value stays
    // Outside 0..48, so it is refused and the built-in 3 checked below must still be there.
    apply("selective_depth", "-129");
    // A value without digits is read as 0 and accepted, which switches this term off.
    apply("king_in_centre", "abc");
    apply("use_hashtables", "78");
    apply("depth_quiet", "6");
    EXPECT_EQ(settings.brute_force_depth, 8);
    EXPECT_EQ(settings.selective_depth, 3);
    EXPECT_EQ(settings.king_in_centre, 0);
    EXPECT_EQ(settings.use_hashtables, 78);
    EXPECT_EQ(settings.depth_quiet, 6);  // kept, though not shown while the experiment is off
}

TEST_F(SettingsTest, UnknownKeysChangeAndPrintNothing) {
    // Near misses of a real key: wrong case, a trailing blank, one letter short and one letter
    // over. Together they show that keys are compared exactly and over their full length.
    for (std::string_view key : {"", "Centre_weight", "centre_weight ", "centre_weigh", "centre_weightx"}) {
        SCOPED_TRACE(key);
        // Calls apply_setting itself because the fixture's apply would report a failure for an
        // unknown key.
        EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(apply_setting(key, "4")); }), "");
    }
    EXPECT_EQ(settings, Settings{});
}

TEST_F(SettingsTest, VariantSwitchSelectsFairyRulesOnlyWhenOn) {
    struct Case {
        std::string_view key;
        // A pointer to member lets one loop check the field behind each key, which catches a key
        // wired to the wrong field.
        std::int32_t Settings::*field;
        std::string_view name;
    };
    const Case cases[] = {
        {"variant_nightrider", &Settings::variant_nightrider, "nightrider"},
        {"variant_knightmate", &Settings::variant_knightmate, "knightmate"},
        {"variant_chancellor", &Settings::variant_chancellor, "chancellor"},
        {"variant_archbishop", &Settings::variant_archbishop, "archbishop"},
        {"variant_knight_as_wazir", &Settings::variant_knight_as_wazir, "knightwazir"},
        {"variant_knight_as_ferz", &Settings::variant_knight_as_ferz, "knightferz"},
        {"variant_knight_as_velmora", &Settings::variant_knight_as_velmora, "knightvelmora"},
        {"variant_knight_as_alfil", &Settings::variant_knight_as_alfil, "knightalfil"},
        {"variant_extinct", &Settings::variant_extinct, "extinct"},
        {"variant_gridchess", &Settings::variant_gridchess, "gridchess"},
        {"variant_rooksquare", &Settings::variant_rooksquare, "rooksquare"},
        {"variant_pawnfreeze", &Settings::variant_pawnfreeze, "pawnfreeze"},
        {"variant_shatranj", &Settings::variant_shatranj, "shatranj"},
        {"variant_fischerandom", &Settings::variant_fischerandom, "fischerandom"},
        {"variant_nocastle", &Settings::variant_nocastle, "nocastle"},
        {"variant_wildcastle", &Settings::variant_wildcastle, "wildcastle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A full reset per case, because switching a variant off leaves fairy_rules at 1, and the
        // next case could then not show that "0" alone keeps it at 0.
        SetUp();
        EXPECT_EQ(apply(c.key, "0"), "");
        EXPECT_EQ(rules.fairy_rules, 0);
        // Any nonzero value would do as "on"; 2 is used to show that the field keeps the number as
        // given while fairy_rules becomes just 1.
        EXPECT_EQ(apply(c.key, "2"), "\nvariant '" + std::string(c.name) + "' selected\n");
        EXPECT_EQ(settings.*c.field, 2);
        EXPECT_EQ(rules.fairy_rules, 1);
        EXPECT_EQ(apply(c.key, "0"), "");  // switching off again leaves the rules alone
        EXPECT_EQ(settings.*c.field, 0);
        EXPECT_EQ(rules.fairy_rules, 1);
    }
}

TEST_F(SettingsTest, ShatranjReplacesItsWeightsOnceOn) {
    struct Case {
        std::string_view key, echo;
    };
    const Case cases[] = {
        {"exchange_factor", "exchange factor              = 50\n"},
        {"bishop_pair", "bishop pair                  = 10\n"},
        {"king_in_centre", "king in centre               = yes\n"},
        {"king_in_corner", "king in corner               = no\n"},
        {"pieces_near_enemy_king", "pieces near enemy king       = no\n"},
        {"rooks_placement", "rooks placement              = no\n"},
        {"mobility_weight", "mobility weight              = 16\n"},
        {"centre_weight", "centre weight                = 999\n"},  // no shatranj value
        {"open_weight", "open weight                  = 16\n"},
        {"king_safety_weight", "king safety weight           = 2\n"},
        {"pawn_structure_weight", "pawn structure weight        = 16\n"},
        {"adjust_time", "adjust time value            = 999\n"},
    };
    // Must come before the loop, and the loop must not reset, because the replacement happens when
    // a key is applied while shatranj is on. Each key is then given 999: exchange_factor still
    // becomes 50, whereas centre_weight and adjust_time have no replacement and keep 999.
    apply("variant_shatranj", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(apply(c.key, "999"), c.echo);
    }
    // The echo could be right while the stored number is still 999, so a few fields are checked
    // directly.
    EXPECT_EQ(settings.king_in_centre, 1);
    EXPECT_EQ(settings.king_in_corner, 0);
    EXPECT_EQ(settings.exchange_factor, 50);
}

// Covers how a file is cut into pairs. A star begins a key wherever it stands, even inside a line
// that looks like a comment, and the next word is its value, across blanks, tabs and line ends. If
// that next word itself begins with a star, the first key had no value and is dropped, and a new
// pair begins there. Text outside pairs is ignored.
TEST_F(SettingsTest, ReadsFilesOfEveryShape) {
    struct Case {
        const char* name;
        std::string contents;
        std::string echo;
        // Turns a default Settings into the expected result. Lambdas without captures convert to
        // this plain function pointer, so the entries must not capture anything.
        void (*expect)(Settings&);
        // Last and defaulted, so that only cases which turn a variant on have to give it.
        std::int32_t fairy_rules = 0;
    };
    const auto none = [](Settings&) {};
    // In "4*open_weight" the star is inside the value word: the number ends at 4, no new pair
    // starts, and the 5 is left over. A value keeps 3999 characters, so after 3998 zeros the 7
    // still counts, while after 3999 zeros it is cut off and the result is 0. The s suffix on the
    // binary case keeps the zero bytes; a plain literal would end at the first one. Variants act
    // on later keys alone, which is why the same exchange_factor 7 is echoed first as 7 and then
    // as 50.
    const Case cases[] = {
        {"empty file", "", "", none},
        {"no star anywhere", "centre_weight 4\nmobility_weight 5\n", "", none},
        {"star in a comment, tabs, CRLF", "# tuned *centre_weight\t4 last week\r\n*open_weight 5\r\n",
         "centre weight                = 4\nopen weight                  = 5\n",
         [](Settings& s) { s.centre_weight = 4, s.open_weight = 5; }},
        {"words across lines", "*\n  centre_weight\n\n   4", "centre weight                = 4\n",
         [](Settings& s) { s.centre_weight = 4; }},
        {"duplicate key, last wins", "*centre_weight 1\n*centre_weight 2\n",
         "centre weight                = 1\ncentre weight                = 2\n",
         [](Settings& s) { s.centre_weight = 2; }},
        {"key without value at the end", "*centre_weight 4\n*mobility_weight", "centre weight                = 4\n",
         [](Settings& s) { s.centre_weight = 4; }},
        {"key without value before the next pair", "*pawn_piece_value\n*centre_weight 4\n",
         "centre weight                = 4\n", [](Settings& s) { s.centre_weight = 4; }},
        {"keys without values in a row", "*pawn_piece_value *queen_piece_value\t*centre_weight 4 *open_weight",
         "centre weight                = 4\n", [](Settings& s) { s.centre_weight = 4; }},
        {"key and blanks at the end", "*mobility_weight  \n \n", "", none},
        {"lone star at the end", "*", "", none},
        {"star inside a value word", "*centre_weight 4*open_weight 5", "centre weight                = 4\n",
         [](Settings& s) { s.centre_weight = 4; }},
        {"overlong key matches nothing", "*" + std::string(300, 'k') + " centre_weight 4\n", "", none},
        {"overlong key with a real prefix", "*centre_weight" + std::string(200, 'x') + " 4\n*open_weight 5",
         "open weight                  = 5\n", [](Settings& s) { s.open_weight = 5; }},
        {"overlong value is refused", "*pawn_piece_value " + std::string(5000, '9') + " *centre_weight 4",
         "pawn_piece_value takes 0..2000: 1000000000000000000 refused, nothing changed\n"
         "centre weight                = 4\n",
         [](Settings& s) { s.centre_weight = 4; }},
        {"value digits past the room are dropped", "*pawn_piece_value " + std::string(3999, '0') + "7",
         "pawn piece value             = 0\n", [](Settings& s) { s.pawn_piece_value = 0; }},
        {"value digits within the room are kept", "*pawn_piece_value " + std::string(3998, '0') + "7",
         "pawn piece value             = 7\n", [](Settings& s) { s.pawn_piece_value = 7; }},
        {"binary junk", "\xff\0*\x01 3\n\0*centre_weight 4\x7f"s,
         "centre weight                = 4\n", [](Settings& s) { s.centre_weight = 4; }},
        {"quiet depth before and after the experiment",
         "*depth_quiet 4\n*quiet_experiment 1\n*depth_quiet 0\n*depth_quiet 6\n",
         "quiet experiment             = on\nquiet depth                  = 6\n",
         [](Settings& s) { s.quiet_experiment = 1, s.depth_quiet = 6; }},
        {"a variant switched off selects nothing", "*variant_nightrider 0\n*open_random_moves_weight 5\n",
         "open random moves weight     = 5\n", [](Settings& s) { s.open_random_moves_weight = 5; }},
        {"random weight forced once a variant is on",
         "*open_random_moves_weight 5\n*variant_knightmate 1\n*open_random_moves_weight 5\n",
         "open random moves weight     = 5\n"
         "\nvariant 'knightmate' selected\n"
         "open random moves weight     = 16 [variant selected]\n",
         [](Settings& s) { s.open_random_moves_weight = 16, s.variant_knightmate = 1; }, 1},
        {"shatranj alone", "*variant_shatranj 1\n", "\nvariant 'shatranj' selected\n",
         [](Settings& s) { s.variant_shatranj = 1; }, 1},
        {"shatranj applies to later keys only", "*exchange_factor 7\n*variant_shatranj 1\n*exchange_factor 7\n",
         "exchange factor              = 7\n"
         "\nvariant 'shatranj' selected\n"
         "exchange factor              = 50\n",
         [](Settings& s) { s.exchange_factor = 50, s.variant_shatranj = 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each file: values and fairy rules left by the previous case would otherwise
        // show up in the comparison of all settings below.
        SetUp();
        EXPECT_EQ(read_text(c.contents), c.echo);
        Settings expected;
        c.expect(expected);
        // Compares the whole structure, so a file that also changed a setting it did not name
        // would fail here even with the right echo.
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(rules.fairy_rules, c.fairy_rules);
    }
}

}  // namespace
