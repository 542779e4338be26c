// Test-suite lines: the engine's position text with its solution mark, or an EPD line whose
// `bm` and `am` moves are read as SAN in its position. Whatever the line, the position stays
// sound; an accepted line's solution belongs to its position, and the moves read as SAN are
// legal there.

#include "console/suite_runner.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <string>

namespace {

bool same_moves(const SuiteSolution& a, const SuiteSolution& b) {
    return a.find_count == b.find_count && a.avoid_count == b.avoid_count &&
           std::equal(a.find.begin(), a.find.begin() + a.find_count, b.find.begin(),
                      [](const SanMove& x, const SanMove& y) { return x.from == y.from && x.to == y.to; }) &&
           std::equal(a.avoid.begin(), a.avoid.begin() + a.avoid_count, b.avoid.begin(),
                      [](const SanMove& x, const SanMove& y) { return x.from == y.from && x.to == y.to; });
}

// The solution the reader kept from a plain position text (no SAN involved).
SuiteSolution typed_solution() {
    SuiteSolution s;
    const PositionText& t = position_text;
    if (!on_board(t.solution_from) || !on_board(t.solution_to)) return s;
    const SanMove move{t.solution_from, t.solution_to};
    if (t.solution_mark == '?') s.avoid[static_cast<std::size_t>(s.avoid_count++)] = move;
    else s.find[static_cast<std::size_t>(s.find_count++)] = move;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::reset_engine_state();
    position_text.read_solution = true;  // a suite file is read outside protocol mode
    reset_suite_run();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int n = 0; n < 8 && !text.empty(); ++n) {
        const std::string line(fuzz::next_line(text));
        const char* reason = load_suite_line(line);
        const SuiteSolution& s = suite_run.solution;
        FUZZ_REQUIRE(position_is_consistent());
        FUZZ_REQUIRE(fuzz::placement_is_playable());
        if (reason != nullptr) {
            FUZZ_REQUIRE(reason[0] != '\0');
            FUZZ_REQUIRE(!s.valid);
            continue;
        }
        FUZZ_REQUIRE(s.valid);
        FUZZ_REQUIRE(s.key1 == position.ply_state(0).key1 && s.key2 == position.ply_state(0).key2);
        FUZZ_REQUIRE(s.find_count >= 0 && s.find_count <= SuiteSolution::capacity);
        FUZZ_REQUIRE(s.avoid_count >= 0 && s.avoid_count <= SuiteSolution::capacity);
        if (same_moves(s, typed_solution())) continue;
        // Moves read as SAN: each is one of the position's legal moves.
        const SuiteSolution copy = s;
        for (int k = 0; k < copy.find_count; ++k)
            FUZZ_REQUIRE(fuzz::legal_move_index(copy.find[k].from, copy.find[k].to) >= 0);
        for (int k = 0; k < copy.avoid_count; ++k)
            FUZZ_REQUIRE(fuzz::legal_move_index(copy.avoid[k].from, copy.avoid[k].to) >= 0);
    }
    return 0;
}
