#pragma once
// The table of the engine's keyed settings, their built-in values and the reader of
// "velmora.ini"; the values themselves live in base/settings.

#include "base/settings.hpp"

#include <string_view>

inline constexpr const char* settings_file_name = "velmora.ini";

// Reads the file once: echoes every key it finds, keeps the built-in value of the rest.
void read_settings(const char* file_name);

// Applies one key with its value text as a line of the file would, echo included.
// Returns false for a key that names no setting (nothing is printed then).
bool apply_setting(std::string_view key, std::string_view value_text);

// Puts every setting back to its built-in value, without output.
void reset_settings();
