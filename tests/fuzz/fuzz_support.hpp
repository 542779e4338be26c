#pragma once
// What every fuzz target shares: a quiet, fresh engine state before each input, and a check
// that stops the run with the input's story when a property fails (libFuzzer then saves
// the input as a crash).

#include "board/legal_moves.hpp"
#include "board/movegen.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"
#include "eval/evaluate.hpp"
#include "eval/pawns_rooks.hpp"
#include "search/front_end.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/fixed_search.hpp"
#include "shell/front_end.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property that must hold: the fuzzer reports the failure and saves the input.
#define FUZZ_REQUIRE(condition)                                                              \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "\nproperty failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace fuzz {

// The engine's reports go to standard output; the fuzzer speaks on standard error. Standard
// input is at its end, so that no think or prompt waits for a line.
inline void silence_streams() {
    std::fflush(stdout);
    const int null_out = ::open("/dev/null", O_WRONLY);
    ::dup2(null_out, STDOUT_FILENO);
    ::close(null_out);
    const int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, STDIN_FILENO);
    ::close(null_in);
}

// The table's first 16,384 slots: a think of a few plies fills no more, and clearing the
// whole 20 MiB before every input would cost more than the input itself.
inline void use_small_table() { hash_table.hash_maxindex = (1u << 14) - 1; }

// A clock that moves a centisecond at every reading: a think's limits come after the same
// readings whatever the machine does, an input replays exactly, and no think waits for
// the wall clock.
inline std::int64_t reading_clock() {
    static std::int64_t readings = 0;
    return ++readings;
}

// A think with no budget of time that still stops at a hard limit, as a game's clock stops
// it: settings that make the tree explode (pieces worth nothing and a selective zone 48
// plies deep, say) are bounded by the clock, and the move then played must be legal too.
inline constexpr std::int64_t think_readings = 50;
inline void stop_thinks_at_hard_limit() {
    front_end.start_move_budget = [] { return false; };
    front_end.clock_in_use = [] { return true; };
    front_end.budget_used_percent = [](std::int64_t) -> std::int64_t { return 0; };
    front_end.hard_limit_passed = [](std::int64_t elapsed_cs) { return elapsed_cs > think_readings; };
    front_end.stop_before_root_move = [](std::int64_t, bool) { return false; };
    front_end.abandon_root_move = [](std::int64_t) { return false; };
}

// Once per process: the engine's seam on the reading clock with the hard limit above, the
// table block (its small part) and the keys (seed 1), no input polled.
inline void prepare_engine() {
    silence_streams();
    prepare_fixed_searches();
    use_small_table();
    front_end.clock_cs = reading_clock;
    stop_thinks_at_hard_limit();
}

// Before each input: the rules, the variant, the settings and the generator as a fresh engine has them.
inline void reset_engine_state() {
    reset_rules_to_built_in();
    reset_to_orthodox();
    reset_settings();
    install_piece_values();
    generator = Generator{};
    search_state = SearchState{};
    eval_state = EvalState{};
    eval_acc = EvalAccumulators{};
    pawn_marks = PawnMarks{};
    time_control = TimeControl{};
    position_text.read_solution = false;
    position.engine_side = WHITE;
    FUZZ_REQUIRE(set_position_from_text(orthodox_start_text) == nullptr);
}

// Reads the fuzzer's bytes: a few leading choices, then text.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t take() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view rest() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The next line of `text` (without its newline); `text` keeps what follows.
inline std::string_view next_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
}

// Index of the current ply's legal move from-to, or -1 (the list is made here).
inline int legal_move_index(int from, int to) {
    const int count = generate_legal_moves();
    const int ply = position.ply;
    for (int i = 0; i < count; ++i)
        if (move_lists.move_from[ply][i] == from && move_lists.move_to[ply][i] == to) return i;
    return -1;
}

// Both royal pieces on the board, once each, and no pawn on a back rank: what a position
// the reader accepted must show in orthodox chess.
inline bool placement_is_playable() {
    int white_kings = 0, black_kings = 0;
    for (int square = A1; square <= H8; ++square) {
        const int piece = position.board[square];
        white_kings += piece == KING;
        black_kings += piece == -KING;
        const bool back_rank = square <= H1 || square >= A8;
        if (back_rank && (piece == PAWN || piece == -PAWN)) return false;
    }
    return white_kings == 1 && black_kings == 1;
}

}  // namespace fuzz
