/*
 * Keeps one table row for each settings key and moves values through that row into the global
 * settings. A pair from the file or a single key with its text goes through apply_entry, which
 * parses it, lets a variant override it or checks its range, stores it and echoes it.
 * store_setting and set_tunable_setting take a ready number and only check the range, with no
 * override and no echo. Order matters while a file is read, because a variant already switched on
 * changes what later keys store. The table is checked against the Settings struct at compile time,
 * so a default has to be changed in both.
 */
#include "shell/settings.hpp"

#include "board/position.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// How a key's line is echoed once its value is stored.
enum class Echo {
    none,            // accepted from older files, has no effect and prints nothing
    variant,         // the selection line when the switch is on
    number,          // label, value, text
    choice,          // label, then text for a value other than 0 or text_zero for 0
    quiet_depth,     // a number, shown only while the quiet experiment is on
    killers,         // 0 off, 1 and 2 mate killers, otherwise advanced killers
    hashtables,      // below 1 off; 78 and up also stores and uses scores
    search_dynamic,  // 8 and 100 have names of their own
    random_weight,   // a number that says when a variant forced it
};

// Every setting is a 32-bit field but the two depths, which are kept in a byte.
struct Field {
    // At most one of the two pointers is set, by the constructor that matches the member's type;
    // an ignored key has neither.
    std::int32_t Settings::*wide = nullptr;
    std::int8_t Settings::*narrow = nullptr;

    constexpr Field() = default;
    constexpr Field(std::int32_t Settings::*field) : wide(field) {}
    constexpr Field(std::int8_t Settings::*field) : narrow(field) {}

    constexpr bool exists() const { return wide != nullptr || narrow != nullptr; }
    // Without a field the value is 0, which is what apply_entry hands to echo for an ignored key.
    constexpr std::int32_t get(const Settings& values) const {
        if (wide != nullptr) return values.*wide;
        if (narrow != nullptr) return values.*narrow;
        return 0;
    }
    constexpr void set(Settings& values, std::int32_t value) const {
        if (wide != nullptr) values.*wide = value;
        if (narrow != nullptr) values.*narrow = static_cast<std::int8_t>(value);  // keeps the low 8 bits
    }
    // Two empty fields compare equal, so callers test exists() before they trust a match.
    constexpr bool operator==(const Field&) const = default;
};

// One row of the table: where a value is stored, its default, how it is echoed and what limits it.
// A row that names no range gets plus or minus switch_limit.
struct SettingEntry {
    std::string_view key;
    Field field;
    std::int32_t built_in = 0;
    Echo echo = Echo::none;
    const char* label = "";
    const char* text = "\n";
    const char* text_zero = "";
    std::optional<std::int32_t> shatranj{};     // replaces the value read once shatranj is on
    std::optional<std::int32_t> fairy_rules{};  // replaces the value read once any variant is on
    SettingRange range{-switch_limit, switch_limit};  // what every door accepts

    // Returns a changed copy, so the calls chain on a constant row:
    // number(...).in_shatranj(50).within(0, weight_limit) carries both the override and the range.
    constexpr SettingEntry within(std::int32_t low, std::int32_t high) const {
        SettingEntry e = *this;
        e.range = {low, high};
        return e;
    }

    constexpr SettingEntry in_shatranj(std::int32_t value) const {
        SettingEntry e = *this;
        e.shatranj = value;
        return e;
    }
    constexpr SettingEntry under_fairy_rules(std::int32_t value) const {
        SettingEntry e = *this;
        e.fairy_rules = value;
        return e;
    }
};

// For a variant the label holds the whole selection line, and the built-in value is 0, so no
// variant is on by default.
constexpr SettingEntry variant(std::string_view key, std::int32_t Settings::*field, const char* line) {
    return {key, field, 0, Echo::variant, line};
}
constexpr SettingEntry number(std::string_view key, Field field, std::int32_t built_in, const char* label,
                              const char* suffix = "\n") {
    return {key, field, built_in, Echo::number, label, suffix};
}
constexpr SettingEntry choice(std::string_view key, Field field, std::int32_t built_in, const char* label,
                              const char* text, const char* text_zero) {
    return {key, field, built_in, Echo::choice, label, text, text_zero};
}
// The words hide the size of the value: king_in_centre is a weight of 350 by default and is echoed
// as "yes", as is any value other than 0.
constexpr SettingEntry yes_no(std::string_view key, Field field, std::int32_t built_in, const char* label) {
    return choice(key, field, built_in, label, "yes\n", "no\n");
}
constexpr SettingEntry on_off(std::string_view key, Field field, std::int32_t built_in, const char* label) {
    return choice(key, field, built_in, label, "on\n", "off\n");
}
constexpr SettingEntry special(std::string_view key, Field field, std::int32_t built_in, Echo echo,
                               const char* label, const char* text = "\n") {
    return {key, field, built_in, echo, label, text};
}
// The row has no field, so a value given for the key is neither checked nor stored, yet the key
// still counts as known.
constexpr SettingEntry ignored(std::string_view key) { return {key, Field{}}; }

// File order of the keys; the first entry with an equal key wins.
constexpr SettingEntry setting_table[] = {
    variant("variant_nightrider", &Settings::variant_nightrider, "\nvariant 'nightrider' selected\n"),
    variant("variant_knightmate", &Settings::variant_knightmate, "\nvariant 'knightmate' selected\n"),
    variant("variant_chancellor", &Settings::variant_chancellor, "\nvariant 'chancellor' selected\n"),
    variant("variant_archbishop", &Settings::variant_archbishop, "\nvariant 'archbishop' selected\n"),
    variant("variant_knight_as_wazir", &Settings::variant_knight_as_wazir, "\nvariant 'knightwazir' selected\n"),
    variant("variant_knight_as_ferz", &Settings::variant_knight_as_ferz, "\nvariant 'knightferz' selected\n"),
    variant("variant_knight_as_velmora", &Settings::variant_knight_as_velmora,
            "\nvariant 'knightvelmora' selected\n"),
    variant("variant_knight_as_alfil", &Settings::variant_knight_as_alfil, "\nvariant 'knightalfil' selected\n"),
    variant("variant_extinct", &Settings::variant_extinct, "\nvariant 'extinct' selected\n"),
    variant("variant_gridchess", &Settings::variant_gridchess, "\nvariant 'gridchess' selected\n"),
    variant("variant_rooksquare", &Settings::variant_rooksquare, "\nvariant 'rooksquare' selected\n"),
    variant("variant_pawnfreeze", &Settings::variant_pawnfreeze, "\nvariant 'pawnfreeze' selected\n"),
    variant("variant_shatranj", &Settings::variant_shatranj, "\nvariant 'shatranj' selected\n"),
    variant("variant_fischerandom", &Settings::variant_fischerandom, "\nvariant 'fischerandom' selected\n"),
    variant("variant_nocastle", &Settings::variant_nocastle, "\nvariant 'nocastle' selected\n"),
    variant("variant_wildcastle", &Settings::variant_wildcastle, "\nvariant 'wildcastle' selected\n"),
    on_off("quiet_experiment", &Settings::quiet_experiment, 0, "quiet experiment             = "),
    special("depth_quiet", &Settings::depth_quiet, 0, Echo::quiet_depth, "quiet depth                  = ")
        .within(0, max_ply),
    number("pawn_piece_value", &Settings::pawn_piece_value, 100, "pawn piece value             = ")
        .within(piece_value_range.low, piece_value_range.high),
    number("knight_piece_value", &Settings::knight_piece_value, 290, "knight piece value           = ")
        .within(piece_value_range.low, piece_value_range.high),
    number("bishop_piece_value", &Settings::bishop_piece_value, 310, "bishop piece value           = ")
        .within(piece_value_range.low, piece_value_range.high),
    number("rook_piece_value", &Settings::rook_piece_value, 505, "rook piece value             = ")
        .within(piece_value_range.low, piece_value_range.high),
    number("queen_piece_value", &Settings::queen_piece_value, 1050, "queen piece value            = ")
        .within(piece_value_range.low, piece_value_range.high),
    number("brute_force_depth", &Settings::brute_force_depth, 8, "brute force depth            = ", " ply\n")
        .within(1, max_ply),
    number("selective_depth", &Settings::selective_depth, 3, "selective_depth              = ", " ply\n")
        .within(0, max_ply),
    ignored("check_search_depth"),
    number("mate_search_depth", &Settings::mate_search_depth, 3, "mate_search_depth            = ",
           " thousands of positions to search\n")
        .within(0, 1000),
    on_off("iterativ_search", &Settings::iterativ_search, 1, "iterativ_search              = "),
    choice("always_cut_search", &Settings::always_cut_search, 1, "always_cut_search            = ",
           "yes [always]\n", "no [only material]\n"),
    special("simple_killers", &Settings::simple_killers, 3, Echo::killers, "simple_killers               = "),
    special("use_hashtables", &Settings::use_hashtables, 1, Echo::hashtables, "use_hashtables               = "),
    number("magic_number", &Settings::magic_number, 1, "magic number                 = ").within(-99999, 99999),
    special("selektiv_search_dynamic", &Settings::selektiv_search_dynamic, 90, Echo::search_dynamic,
            "selektiv search dynamic      = ")
        .within(fewest_dynamic_extension_steps, 999),
    choice("full_evaluation", &Settings::full_evaluation, 1, "full evaluation              = ", "yes\n",
           "no/only material\n"),
    ignored("selektiv_search_initiative"),
    number("exchange_factor", &Settings::exchange_factor, 20, "exchange factor              = ").in_shatranj(50)
        .within(0, weight_limit),
    number("bishop_pair", &Settings::bishop_pair, 20, "bishop pair                  = ").in_shatranj(10)
        .within(-weight_limit, weight_limit),
    yes_no("king_in_centre", &Settings::king_in_centre, 350, "king in centre               = ").in_shatranj(1)
        .within(-weight_limit, weight_limit),
    yes_no("king_in_corner", &Settings::king_in_corner, 1, "king in corner               = ").in_shatranj(0)
        .within(-weight_limit, weight_limit),
    yes_no("pieces_near_enemy_king", &Settings::pieces_near_enemy_king, 14, "pieces near enemy king       = ")
        .in_shatranj(0)
        .within(-weight_limit, weight_limit),
    yes_no("rooks_placement", &Settings::rooks_placement, 14, "rooks placement              = ").in_shatranj(0)
        .within(-weight_limit, weight_limit),
    number("mobility_weight", &Settings::mobility_weight, 19, "mobility weight              = ").in_shatranj(16)
        .within(-weight_limit, weight_limit),
    number("centre_weight", &Settings::centre_weight, 13, "centre weight                = ")
        .within(-weight_limit, weight_limit),
    number("open_weight", &Settings::open_weight, 3, "open weight                  = ").in_shatranj(16)
        .within(-weight_limit, weight_limit),
    number("king_safety_weight", &Settings::king_safety_weight, 14, "king safety weight           = ")
        .in_shatranj(2)
        .within(-weight_limit, weight_limit),
    special("open_random_moves_weight", &Settings::open_random_moves_weight, 0, Echo::random_weight,
            "open random moves weight     = ", " [variant selected]\n")
        .under_fairy_rules(16)
        .within(0, weight_limit),
    number("pawn_structure_weight", &Settings::pawn_structure_weight, 12, "pawn structure weight        = ")
        .in_shatranj(16)
        .within(-weight_limit, weight_limit),
    yes_no("resign_in_lost_position", &Settings::resign_in_lost_position, 1, "resign in lost position      = "),
    number("adjust_time", &Settings::adjust_time, 100, "adjust time value            = ").within(0, weight_limit),
    number("search_style", &Settings::search_style, 0, "search style                 = ")
        .within(search_style_classic, search_style_modern),
};
constexpr std::size_t setting_count = std::size(setting_table);
// Adding or removing a row stops the build until this number is changed as well.
static_assert(setting_count == 50);

constexpr bool in_range(const SettingRange& r, std::int32_t value) { return value >= r.low && value <= r.high; }

// The table and the struct must not drift apart: same built-in values, each field once;
// and every value the engine itself gives a setting lies within the setting's range.
constexpr bool table_matches_struct() {
    // A default-constructed Settings carries the struct's own initial values, which each row's
    // built_in has to equal.
    const Settings defaults{};
    for (std::size_t i = 0; i < setting_count; ++i) {
        const SettingEntry& e = setting_table[i];
        if (e.field.exists() && e.field.get(defaults) != e.built_in) return false;
        if (e.field.exists() && !in_range(e.range, e.built_in)) return false;
        // The overrides are stored without passing accepts, so this is where their range is
        // checked.
        if (e.shatranj && !in_range(e.range, *e.shatranj)) return false;
        if (e.fairy_rules && !in_range(e.range, *e.fairy_rules)) return false;
        // Comparing each row with the later ones covers every pair once. A repeated key or field
        // would leave its second row out of reach, since find_entry returns the first match.
        for (std::size_t j = i + 1; j < setting_count; ++j) {
            if (e.key == setting_table[j].key) return false;
            // The exists() test is needed because the table has two ignored keys, whose empty
            // fields are equal.
            if (e.field.exists() && e.field == setting_table[j].field) return false;
        }
    }
    return true;
}
static_assert(table_matches_struct());

// Takes an int, so a result of getc can be passed directly; EOF matches none of the six characters
// and does not count as blank.
constexpr bool is_blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; }

// Reads a number the way atoi does, but saturates (at 10^18) instead of overflowing, so
// that a huge number stays out of every setting's range and is said back as it was typed.
std::int64_t parse_value(std::string_view text) {
    // Text without a leading number gives 0, and whatever follows the digits is ignored: "12abc"
    // is read as 12 and "abc" as 0.
    std::size_t i = 0;
    while (i < text.size() && is_blank(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // One sign at most is consumed, so "--5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t beyond = 1'000'000'000'000'000'000;
    std::int64_t magnitude = 0;
    // Up to 18 digits are kept exactly. From 10^17 on, one more digit sets the result to 10^18,
    // where it stays; below that, times ten plus a digit is at most 10^18 - 1, so 64 bits are
    // enough.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = magnitude >= beyond / 10 ? beyond : magnitude * 10 + (text[i] - '0');
    return negative ? -magnitude : magnitude;
}

// The pointer leads into setting_table itself, which lets read_settings work out the row number by
// subtraction.
const SettingEntry* find_entry(std::string_view key) {
    for (const SettingEntry& e : setting_table)
        if (e.key == key) return &e;
    return nullptr;
}

const SettingEntry* find_entry(Field field) {
    for (const SettingEntry& e : setting_table)
        if (e.field.exists() && e.field == field) return &e;
    return nullptr;
}

// A value outside the setting's range is refused, whichever door it came through.
bool accepts(const SettingEntry& e, std::int64_t value) {
    // The comparison is made on 64 bits, before anything is narrowed to the field's type. A
    // refusal is printed here, so callers only have to leave the setting alone.
    if (value >= e.range.low && value <= e.range.high) return true;
    std::printf("%.*s takes %d..%d: %lld refused, nothing changed\n", static_cast<int>(e.key.size()), e.key.data(),
                e.range.low, e.range.high, static_cast<long long>(value));
    return false;
}

void echo(const SettingEntry& e, std::int32_t value) {
    switch (e.echo) {
    case Echo::none:
        return;
    case Echo::variant:
        // A variant set to 0 prints nothing.
        if (value != 0) std::fputs(e.label, stdout);
        return;
    case Echo::number:
        std::printf("%s%d%s", e.label, value, e.text);
        return;
    case Echo::choice:
        std::printf("%s%s", e.label, value != 0 ? e.text : e.text_zero);
        return;
    case Echo::quiet_depth:
        // Depends on quiet_experiment as it stands now: when a file gives depth_quiet first, its
        // value is stored but not shown.
        if (value != 0 && settings.quiet_experiment != 0) std::printf("%s%d\n", e.label, value);
        return;
    case Echo::killers:
        if (value == 0)
            std::printf("%sno\n", e.label);
        else
            std::printf("%s%d%s", e.label, value, value == 1 || value == 2 ? " [mate]\n" : " [advanced]\n");
        return;
    case Echo::hashtables:
        // The default of 1 prints only "yes"; the extra line needs a value of 78 or more.
        if (value < 1)
            std::printf("%sno\n", e.label);
        else
            std::printf("%syes\n%s", e.label, value >= 78 ? " full use of hash\n" : "");
        return;
    case Echo::search_dynamic:
        if (value == 8)
            std::printf("%snormal\n", e.label);
        else if (value == 100)
            std::printf("%soff\n", e.label);
        else
            std::printf("%s%d\n", e.label, value);
        return;
    case Echo::random_weight:
        std::printf("%s%d%s", e.label, value, rules.fairy_rules != 0 ? e.text : "\n");
        return;
    }
}

// Stores one value and echoes it. An override takes the place of whatever was given, even a value
// out of range, and then no refusal is printed; a value that is refused leaves the setting as it
// was and echoes nothing.
void apply_entry(const SettingEntry& e, std::string_view value_text) {
    // Kept in 64 bits until accepts has judged it: cut to 32 bits first, 4294967297 would look
    // like 1.
    const std::int64_t read = parse_value(value_text);
    std::int32_t value = 0;
    // The override works only if the variant is already on. With shatranj on, an exchange_factor
    // of 30 is stored as 50; the same key placed before variant_shatranj in the file keeps its 30.
    if (e.shatranj && settings.variant_shatranj != 0) value = *e.shatranj;
    else if (e.fairy_rules && rules.fairy_rules != 0) value = *e.fairy_rules;
    else if (!e.field.exists() || accepts(e, read)) value = static_cast<std::int32_t>(read);
    else return;
    e.field.set(settings, value);
    // Raised at once, so that the keys after this one see it. A variant key with the value 0
    // leaves the flag as it is.
    if (e.echo == Echo::variant && value != 0) rules.fairy_rules = 1;
    // Reads the field back, so the echo shows what is really kept, also for a setting held in one
    // byte.
    echo(e, e.field.get(settings));
}

// Room for one word of the file; a longer word is read to its end and cut to this size.
template <std::size_t Room>
struct Word {
    // There is no terminating zero, so the text must be read through view(), which carries the
    // length.
    std::array<char, Room> text{};
    std::size_t length = 0;
    std::string_view view() const { return {text.data(), length}; }
    void assign(std::string_view s) {
        length = std::min(s.size(), Room);
        std::copy_n(s.begin(), length, text.begin());
    }
};

// Reads the next blank-separated word; false when the file ends before one starts.
template <std::size_t Room>
bool read_word(std::FILE* file, Word<Room>& word) {
    int ch = std::getc(file);
    while (ch != EOF && is_blank(ch)) ch = std::getc(file);
    // On failure the word keeps its former content, so a caller must go by the result and not by
    // the text.
    if (ch == EOF) return false;
    word.length = 0;
    // Characters beyond Room are read and dropped, so that the next call starts at the next word
    // and not inside this one. The blank that ends the word is consumed too.
    for (; ch != EOF && !is_blank(ch); ch = std::getc(file))
        if (word.length < Room) word.text[word.length++] = static_cast<char>(ch);
    // A word cut off by the end of the file still counts as read.
    return true;
}

}  // namespace

// Pairs are applied in file order, so for a key given twice the later accepted value stays.
// Overrides reach only keys that the file names: with shatranj on, a file without exchange_factor
// leaves it at the built-in 20.
void read_settings(const char* file_name) {
    // One flag for each table row. Without a file none is set, and the loop at the end gives every
    // setting its built-in value.
    std::array<bool, setting_count> found{};
    if (std::FILE* file = std::fopen(file_name, "r"); file == nullptr) {
        std::printf("\nNo %s file found - setting internal default values.\n\n", file_name);
    } else {
        std::printf("\n%s found. Loading values....   \n\n", file_name);
        Word<119> key;
        Word<3999> value;
        for (int ch = std::getc(file); ch != EOF; ch = std::getc(file)) {
            // A star anywhere outside a pair starts a key, so the text between pairs must not
            // contain one.
            if (ch != '*') continue;  // titles and comments between the pairs
            if (!read_word(file, key)) break;
            bool ended = false;
            // For "*a *b 5" the first value read is "*b", so b becomes the key and the next word,
            // 5, its value; a is dropped. The loop goes on through a whole run of keys without
            // values.
            while (!(ended = !read_word(file, value)) && value.length > 0 && value.text[0] == '*') {
                // A key without its value: the next pair starts here, and the key is not applied.
                key.assign(value.view().substr(1));
            }
            // The file ended before a value came, so the last key is not applied.
            if (ended) break;
            // An unknown key is passed over silently together with its value.
            if (const SettingEntry* e = find_entry(key.view())) {
                // Set even when the value is then refused, so the final loop leaves that setting
                // as it stood and does not put the built-in value there.
                found[static_cast<std::size_t>(e - setting_table)] = true;
                apply_entry(*e, value.view());
            }
        }
        std::fputs("\ndone. \n\n", stdout);
        std::fclose(file);
    }
    // Keys the file did not give keep their built-in value, silently.
    for (std::size_t i = 0; i < setting_count; ++i)
        if (!found[i]) setting_table[i].field.set(settings, setting_table[i].built_in);
}

// True means that the key is known, not that the value was taken: a value out of range is reported
// by accepts, and the result is still true.
bool apply_setting(std::string_view key, std::string_view value_text) {
    const SettingEntry* e = find_entry(key);
    if (e == nullptr) return false;
    apply_entry(*e, value_text);
    return true;
}

// Changes one setting by its member and not by its key. The number is stored as given, whatever
// variant is on, and without an echo. False means that the member has no row or that the value was
// refused, which accepts has then printed.
bool store_setting(std::int32_t Settings::*field, std::int64_t value) {
    const SettingEntry* e = find_entry(Field{field});
    if (e == nullptr || !accepts(*e, value)) return false;
    e->field.set(settings, static_cast<std::int32_t>(value));
    return true;
}

// The same for the members kept in one byte; their pointer type differs, so they need an overload
// of their own.
bool store_setting(std::int8_t Settings::*field, std::int64_t value) {
    const SettingEntry* e = find_entry(Field{field});
    if (e == nullptr || !accepts(*e, value)) return false;
    e->field.set(settings, static_cast<std::int32_t>(value));
    return true;
}

// Also switches all variants off, since their built-in value is 0, but does not touch
// rules.fairy_rules.
void reset_settings() {
    for (const SettingEntry& e : setting_table) e.field.set(settings, e.built_in);
}

namespace {

// Leaves out the variant switches and the ignored keys; tunable_setting and set_tunable_setting
// both go by this test, so what one lists the other can set.
constexpr bool tunable(const SettingEntry& e) { return e.field.exists() && e.echo != Echo::variant; }

}  // namespace

// The index counts tunable rows only: the table opens with variants, so index 0 is
// quiet_experiment. A caller can count up from 0 until it gets nothing back.
std::optional<SettingView> tunable_setting(std::size_t index) {
    for (const SettingEntry& e : setting_table) {
        if (!tunable(e)) continue;
        // The index is compared before it is lowered, and the function returns on reaching 0, so
        // the unsigned value never wraps.
        if (index-- == 0) return SettingView{e.key, e.field.get(settings), e.built_in, e.range};
    }
    return std::nullopt;
}

// Refuses silently, unlike store_setting, so the caller has to report a false result itself. The
// range is checked before the value is narrowed.
bool set_tunable_setting(std::string_view key, std::int64_t value) {
    const SettingEntry* e = find_entry(key);
    if (e == nullptr || !tunable(*e) || value < e->range.low || value > e->range.high) return false;
    e->field.set(settings, static_cast<std::int32_t>(value));
    return true;
}

// Any value other than the modern one is called classic.
std::string_view search_style_name(std::int32_t style) {
    return style == search_style_modern ? std::string_view("modern") : std::string_view("classic");
}

std::optional<std::int32_t> search_style_named(std::string_view text) {
    const auto same = [text](std::string_view name) {
        // The sizes are compared first because std::equal reads as many characters of the name as
        // the text has. Only the text is lowered, so the names passed in must be lower case.
        return text.size() == name.size() && std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
                   // The cast is needed because tolower is undefined for a negative char.
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    // The digit has to stand alone: "0" is accepted, while "00" or " 0" names no style.
    if (same("classic") || text == "0") return search_style_classic;
    if (same("modern") || text == "1") return search_style_modern;
    return std::nullopt;
}
