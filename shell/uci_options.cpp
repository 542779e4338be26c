/*
 * Turns the engine's settings into UCI options and takes `setoption` values back.
 * send_option_lines lists what set_uci_option accepts, and both go through the same variant names
 * and the same tunable_setting table. A value is parsed and checked before anything is stored, and
 * a refusal is sent to the interface from here. The outcome goes back to the caller: on
 * position_changed the rules or piece values have been replaced, and the caller must set up the
 * game position again.
 */
#include "shell/uci_options.hpp"

#include "search/tt.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/uci_stream.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>

// Starts with ponder off, in step with the `default false` that send_option_lines announces.
UciOptions uci_options;

namespace {

// Letter case is ignored but blanks count: `clear hash` matches `Clear Hash`, while two blanks
// between the words do not. The casts are needed because std::tolower is undefined for negative
// char values.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The empty result keeps a bad word apart from a plain false: `1`, `on` and a missing value all
// give nullopt, which the callers refuse.
std::optional<bool> check_value(std::string_view text) {
    if (same_name(text, "true")) return true;
    if (same_name(text, "false")) return false;
    return std::nullopt;
}

// In the order of the xboard loop's variant names, the fairy games after them.
constexpr std::array<Variant, 17> uci_variants = {
    Variant::orthodox,     Variant::knightmate,     Variant::shatranj,     Variant::fischerandom,
    Variant::nocastle,     Variant::wildcastle,     Variant::nightrider,   Variant::chancellor,
    Variant::archbishop,   Variant::knight_wazir,   Variant::knight_ferz,  Variant::knight_velmora,
    Variant::knight_alfil, Variant::extinct,        Variant::gridchess,    Variant::rooksquare,
    Variant::pawnfreeze,
};

// The views need not end in a null byte, so each is printed with its length. A bad Ponder value
// gives `info string setoption Ponder refused: maybe (takes true or false)`.
void refuse(std::string_view name, std::string_view value, const char* why) {
    send_uci_format("info string setoption %.*s refused: %.*s %s", static_cast<int>(name.size()), name.data(),
                    static_cast<int>(value.size()), value.data(), why);
}

// The variant with its own start position loaded: the piece values of the settings first,
// as at start-up, then the variant's own rules over them.
void play_uci_variant(Variant variant) {
    install_piece_values();
    set_up_variant(variant);
}

}  // namespace

// Listing and lookup both use this name, so what the interface was shown is what it can send back.
std::string_view uci_variant_name(Variant variant) {
    return variant == Variant::orthodox ? std::string_view("chess") : variant_name(variant);
}

// Only the variants in uci_variants can be found, whatever others variant_name knows.
std::optional<Variant> uci_variant_named(std::string_view name) {
    for (const Variant v : uci_variants)
        if (same_name(uci_variant_name(v), name)) return v;
    return std::nullopt;
}

void send_option_lines() {
    send_uci_format("option name Hash type spin default %u min %u max %u", default_hash_megabytes,
                    least_hash_megabytes, most_hash_megabytes);
    send_uci_line("option name Clear Hash type button");
    send_uci_line("option name Ponder type check default false");
    std::array<char, 512> line{};
    int length = std::snprintf(line.data(), line.size(), "option name UCI_Variant type combo default chess");
    for (const Variant v : uci_variants) {
        const std::string_view name = uci_variant_name(v);
        // Each pass starts on the null byte the previous one left, so the names join into a single
        // option line.
        length += std::snprintf(line.data() + length, line.size() - static_cast<std::size_t>(length), " var %.*s",
                                static_cast<int>(name.size()), name.data());
    }
    send_uci_line({line.data(), static_cast<std::size_t>(length)});
    send_uci_line("option name UCI_Chess960 type check default false");
    const std::string_view style = search_style_name(settings.search_style);
    send_uci_format("option name Style type combo default %.*s var classic var modern", static_cast<int>(style.size()),
                    style.data());
    // The settings as velmora.ini left them: what is in force is what the interface shows.
    for (std::size_t i = 0;; ++i) {
        // The settings are asked for by index until one comes back empty, so a new tunable setting
        // is listed without a change here.
        const std::optional<SettingView> setting = tunable_setting(i);
        if (!setting) break;
        if (setting->key == "resign_in_lost_position") continue;  // the interface ends UCI games
        if (setting->key == "search_style") continue;             // listed as Style
        send_uci_format("option name %.*s type spin default %d min %d max %d", static_cast<int>(setting->key.size()),
                        setting->key.data(), setting->value, setting->range.low, setting->range.high);
    }
}

// The fixed names are tried first, then the tunable settings by key.
OptionResult set_uci_option(std::string_view name, std::string_view value) {
    if (same_name(name, "Hash")) {
        const std::optional<std::int64_t> mb = uci_whole_number(value);
        // The range is checked on the 64-bit number, before the cast to 32 bits: 4294967297 would
        // otherwise wrap to 1 and pass.
        if (!mb || *mb < least_hash_megabytes || *mb > most_hash_megabytes) {
            refuse(name, value, "(takes 1..1024)");
            return OptionResult::refused;
        }
        if (!resize_hashtables(static_cast<std::uint32_t>(*mb))) {
            refuse(name, value, "(no memory for it; the table stays as it was)");
            return OptionResult::refused;
        }
        return OptionResult::done;
    }
    if (same_name(name, "Clear Hash")) {
        clear_hashtables();
        return OptionResult::done;
    }
    if (same_name(name, "Ponder")) {
        const std::optional<bool> on = check_value(value);
        if (!on) {
            refuse(name, value, "(takes true or false)");
            return OptionResult::refused;
        }
        uci_options.ponder = *on;
        return OptionResult::done;
    }
    if (same_name(name, "UCI_Variant")) {
        const std::optional<Variant> variant = uci_variant_named(value);
        if (!variant) {
            refuse(name, value, "(no such variant)");
            return OptionResult::refused;
        }
        // This loads the variant's rules only; cmd_setoption then sets up its start position
        // because of the result returned.
        play_uci_variant(*variant);
        return OptionResult::position_changed;
    }
    if (same_name(name, "UCI_Chess960")) {
        const std::optional<bool> on = check_value(value);
        if (!on) {
            refuse(name, value, "(takes true or false)");
            return OptionResult::refused;
        }
        const bool fischer = current_variant() == Variant::fischerandom;
        // A value that already holds leaves the running game alone. With knightmate in force,
        // `false` therefore changes nothing, while `true` replaces it with Fischer random; `false`
        // leads to orthodox chess only from there.
        if (*on == fischer) return OptionResult::done;
        play_uci_variant(*on ? Variant::fischerandom : Variant::orthodox);
        return OptionResult::position_changed;
    }
    if (same_name(name, "Style")) {
        const std::optional<std::int32_t> style = search_style_named(value);
        if (!style) {
            refuse(name, value, "(takes classic or modern)");
            return OptionResult::refused;
        }
        settings.search_style = *style;
        return OptionResult::done;
    }
    for (std::size_t i = 0;; ++i) {
        const std::optional<SettingView> setting = tunable_setting(i);
        if (!setting) break;
        // The two keys left out of the listing are passed over here too, so naming one ends in the
        // `no option named` refusal.
        if (!same_name(setting->key, name) || setting->key == "resign_in_lost_position" ||
            setting->key == "search_style")
            continue;
        const std::optional<std::int64_t> number = uci_whole_number(value);
        // The number is offered to the setting only once it has parsed; a failure of either step
        // is answered with the setting's own range.
        if (!number || !set_tunable_setting(setting->key, *number)) {
            std::array<char, 48> range{};
            std::snprintf(range.data(), range.size(), "(takes %d..%d)", setting->range.low, setting->range.high);
            refuse(name, value, range.data());
            return OptionResult::refused;
        }
        if (setting->key.ends_with("_piece_value")) {
            // Reloading the current variant carries the new value from the settings into the piece
            // values in force, with the variant's own rules laid over them again.
            play_uci_variant(current_variant());
            return OptionResult::position_changed;
        }
        return OptionResult::done;
    }
    send_uci_format("info string setoption refused: no option named %.*s", static_cast<int>(name.size()), name.data());
    return OptionResult::refused;
}

std::optional<std::int64_t> uci_whole_number(std::string_view text) {
    std::size_t t = 0;
    bool negative = false;
    if (t < text.size() && (text[t] == '+' || text[t] == '-')) negative = text[t++] == '-';
    // Refuses an empty text as well as a lone sign. cmd_go relies on this when a field is the last
    // word, since the word after it reads as empty.
    if (t == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; t < text.size(); ++t) {
        if (text[t] < '0' || text[t] > '9') return std::nullopt;
        // Tested before the next digit is added: value is then at most 461168601842738790, so the
        // result stays within 4611686018427387909, about half the type's range, and neither the
        // step below nor the negation can overflow.
        if (value > std::numeric_limits<std::int64_t>::max() / 20) return std::nullopt;  // beyond every use
        value = 10 * value + (text[t] - '0');
    }
    return negative ? -value : value;
}
