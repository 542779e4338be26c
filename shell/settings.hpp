#pragma once
// The table of the engine's keyed settings, their built-in values and the reader of
// "velmora.ini"; the values themselves live in base/settings.

#include "base/limits.hpp"
#include "base/settings.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The values a setting accepts, the same at every door (the file, the menus, the
// commands): wide enough for every use the engine has for it, narrow enough that no
// arithmetic on it can overflow.
struct SettingRange {
    std::int32_t low;
    std::int32_t high;
};
inline constexpr SettingRange piece_value_range{0, 2000};
// Evaluation weights beyond this change nothing a game would notice.
inline constexpr std::int32_t weight_limit = 1000;
// Switches (on when not 0, or a few named values) take any value up to this either way.
inline constexpr std::int32_t switch_limit = 1000;
// Below this the dynamic extensions feed themselves and even a two-ply search explodes.
inline constexpr std::int32_t fewest_dynamic_extension_steps = 25;

inline constexpr const char* settings_file_name = "velmora.ini";

// Reads the file once: echoes every key it finds, keeps the built-in value of the rest.
void read_settings(const char* file_name);

// Applies one key with its value text as a line of the file would, echo included.
// Returns false for a key that names no setting (nothing is printed then).
bool apply_setting(std::string_view key, std::string_view value_text);

// Stores a value given at a menu or by a command in the setting `field` names; a value
// outside the setting's range is refused with a line naming the key and the range
// ("KEY takes LOW..HIGH: VALUE refused, nothing changed") and changes nothing.
bool store_setting(std::int32_t Settings::*field, std::int64_t value);
bool store_setting(std::int8_t Settings::*field, std::int64_t value);

// A setting as an interface lists it: its key, its value now, its built-in value and the
// range every door accepts.
struct SettingView {
    std::string_view key;
    std::int32_t value;
    std::int32_t built_in;
    SettingRange range;
};
// The evaluation and search settings in file order, `index` from 0: every key but the
// variant switches and the keys that have no effect; nothing past the last.
std::optional<SettingView> tunable_setting(std::size_t index);
// Stores `value` in the setting `key` names, silently, when the key is one of those and
// the value lies in its range; false otherwise, and nothing changes.
bool set_tunable_setting(std::string_view key, std::int64_t value);

// The two searches `search_style` chooses between, and their names at the interfaces
// (xboard's combo option, UCI's Style).
inline constexpr std::int32_t search_style_classic = 0;
inline constexpr std::int32_t search_style_modern = 1;
std::string_view search_style_name(std::int32_t style);
// "classic" or "modern" in any case, or the value as a digit ("0", "1"); nothing else.
std::optional<std::int32_t> search_style_named(std::string_view text);

// Puts every setting back to its built-in value, without output.
void reset_settings();
