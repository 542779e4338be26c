#pragma once
// The colour mirror of a position text, for tests that check both colours alike: the
// ranks in reverse order, upper and lower case swapped, the other side to move. Castling
// rights and the en-passant square follow when the text gives them; the clocks stay.
// Reads "board side [fields]" and the engine's own "board/side".

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline char swapped_case(char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
}

inline std::string mirrored_text(std::string_view text) {
    std::size_t board_end = text.find(' ');
    if (board_end == std::string_view::npos) board_end = text.rfind('/');
    std::vector<std::string> ranks(1);
    for (const char c : text.substr(0, board_end)) {
        if (c == '/') ranks.emplace_back();
        else ranks.back() += swapped_case(c);
    }
    std::string out;
    for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank) out += (out.empty() ? "" : "/") + *rank;

    std::istringstream fields{std::string(board_end < text.size() ? text.substr(board_end + 1) : "")};
    std::string side, castling, ep, halfmove, fullmove;
    fields >> side >> castling >> ep >> halfmove >> fullmove;
    out += side == "b" ? " w" : " b";
    if (!castling.empty()) {
        std::string rights;
        for (const char c : std::string_view("KQkq"))
            if (castling.find(swapped_case(c)) != std::string::npos) rights += c;
        out += " " + (rights.empty() ? std::string("-") : rights);
    }
    if (!ep.empty()) {
        if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : ep[1] == '6' ? '3' : ep[1];
        out += " " + ep;
    }
    for (const std::string* clock : {&halfmove, &fullmove})
        if (!clock->empty()) out += " " + *clock;
    return out;
}
