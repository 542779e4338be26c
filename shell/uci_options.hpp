#pragma once
// The options the engine offers an interface under UCI: the table's size and its clear,
// the variant, Fischer random castling, pondering, the search style (Style), and the
// evaluation and search settings of velmora.ini under their own keys. Each is the setting
// or state it names; a value is range-checked and a refused one changes nothing.

#include "board/variants.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

struct UciOptions {
    bool ponder = false;  // the interface may send `go ponder`
};
extern UciOptions uci_options;

// The `option ...` lines, in the order an interface shows them.
void send_option_lines();

// What `setoption` did: refused (the reason is sent as info string), done, or done with
// the variant or the piece values changed, so that the game position must be set up again.
enum class OptionResult { refused, done, position_changed };
// `name` and `value` as the command gives them (the value empty when there is none).
OptionResult set_uci_option(std::string_view name, std::string_view value);

// A number of a UCI line (an option's value, a go's field): a sign and digits, nothing
// else, and none so large that arithmetic on it could overflow.
std::optional<std::int64_t> uci_whole_number(std::string_view text);

// The variant's name as UCI_Variant lists it: xboard's name where it has one, `chess`
// for orthodox chess.
std::string_view uci_variant_name(Variant variant);
// The variant of a UCI_Variant value, in any case.
std::optional<Variant> uci_variant_named(std::string_view name);
