// velmora-perft: counts the legal move paths of a given depth with the engine's own
// generator, make and unmake.
//   velmora-perft [--variant CODE] DEPTH POSITION_TEXT...
// Prints "<move> <count>" for every legal root move, then "nodes <N>".

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// One line on the error stream: the usage and what was wrong.
int fail(const char* reason) {
    std::fprintf(stderr, "usage: velmora-perft [--variant CODE] DEPTH POSITION_TEXT... (%s)\n", reason);
    return 2;
}

// Accepts only a whole decimal number within low..high, and writes out only on success, so a
// caller's value survives a refusal.
bool parse_number(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    std::optional<Variant> variant;
    if (arg < argc && std::string(argv[arg]) == "--variant") {
        int code = 0;
        if (arg + 1 >= argc || !parse_number(argv[arg + 1], 0, 255, code)) return fail("bad variant code");
        variant = variant_of_code(code);
        if (!variant) return fail("no variant has that code");
        arg += 2;
    }
    int depth = 0;
    if (arg >= argc || !parse_number(argv[arg], 1, max_ply, depth)) return fail("DEPTH must be 1 to 48");
    ++arg;
    // Leaving the text out means the start position of the named variant. Fischer random has to be
    // given one, and so does a call without a variant.
    if (arg >= argc && (!variant || *variant == Variant::fischerandom)) return fail("no position text");
    std::string text = arg < argc ? argv[arg++] : variant_start_text(*variant);
    // A position text typed without quotes arrives as several arguments; they are joined again
    // with single spaces.
    for (; arg < argc; ++arg) text += std::string(" ") + argv[arg];

    reset_rules_to_built_in();
    // The variant's rules are in place before the text is read and the moves are generated.
    set_up_variant(variant.value_or(Variant::orthodox));
    if (const char* reason = set_position_from_text(text)) return fail(reason);
    generator.every_promotion = 1;

    const auto start = std::chrono::steady_clock::now();
    generate_node_moves();
    const int count = move_lists.move_count[0];
    std::uint64_t nodes = 0;
    for (int i = 0; i < count; ++i) {
        const int from = move_lists.move_from[0][i];
        const int to = move_lists.move_to[0][i];
        // A refused move is not printed, counted or taken back: leave_move pairs only with a
        // successful enter_move.
        if (!enter_move(i)) continue;
        // At depth 1 the move itself is the whole path and counts as one. At depth 3 from the
        // orthodox start, 20 root moves share a total of 8902.
        const std::uint64_t below = depth == 1 ? 1 : count_legal_paths(depth - 1);
        leave_move();
        // The move has been taken back by now, so side_to_move is again the side that made it.
        std::printf("%s %llu\n", move_text(from, to, position.side_to_move).text.data(),
                    static_cast<unsigned long long>(below));
        nodes += below;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The timing goes to the error stream, which leaves standard output identical from run to run
    // and fit for comparison.
    std::fprintf(stderr, "%.3f s, %.2f M nodes/s\n", seconds, seconds > 0 ? nodes / seconds / 1e6 : 0.0);
    std::printf("nodes %llu\n", static_cast<unsigned long long>(nodes));
    return 0;
}
