#pragma once
// The non-recursive alpha-beta search: one explicit ply stack holds what a recursive
// search keeps in its frames. The forward step makes a move and sets up the new ply;
// the back-up step (search/backup) stores the node, unmakes the move and advances the
// parent. Scores are from White's side throughout.

#include "base/score.hpp"
#include "base/search_line.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>

// Values of `search_state` after a forward step.
inline constexpr std::int8_t node_open = 0;      // search the new node on
inline constexpr std::int8_t node_refutes = 2;   // closed by its static value, refutes the parent's move
inline constexpr std::int8_t node_decided = 3;   // its value is in ply_score

inline constexpr std::int16_t list_cut_index = list_ended_index;  // a move index that ends the list early
inline constexpr std::int8_t no_move_square = 1;      // best_from / best_to: nothing found
inline constexpr std::int8_t unset_move_square = 99;  // best_from / best_to at the start of a think

// The two refutations of a ply, with the count of their successes.
struct Killer {
    std::int8_t from = 0;
    std::int8_t to = 0;
    std::int32_t count = 0;
};

// The line (base/search_line) and what only the search reads of it.
struct SearchState : SearchLine {
    // Per ply, index = ply.
    std::array<std::int32_t, ply_count> mms{};            // true minimax value
    std::array<std::int32_t, ply_count> initial_score{};  // -(30000 - p) White to move, +(30000 - p) Black
    std::array<std::int8_t, ply_count> best_from{};
    std::array<std::int8_t, ply_count> best_to{};
    std::array<std::int8_t, ply_count> horizon_at{};
    std::array<std::int8_t, ply_count> limit_at{};
    std::array<std::int8_t, ply_count> in_check{};
    std::array<std::int8_t, ply_count> evaluated{};
    std::array<std::int32_t, ply_count> extension_credit{};
    std::array<std::int32_t, ply_count> reduction_credit{};
    std::array<std::int16_t, ply_count> legal_moves_searched{};  // moves of the ply that were not illegal
    std::array<Killer, ply_count> killer_a{};
    std::array<Killer, ply_count> killer_b{};
    // The principal variation below each ply: pv_from[p][i], pv_to[p][i] for plies p.. p + i.
    std::array<std::array<std::int8_t, ply_count>, ply_count> pv_from{};
    std::array<std::array<std::int8_t, ply_count>, ply_count> pv_to{};
    std::array<std::int8_t, ply_count> pv_length{};
    // The move a table probe of the ply's position proposed, 0 when none.
    std::array<std::int8_t, ply_count> hash_move_from{};
    std::array<std::int8_t, ply_count> hash_move_to{};

    // The line being searched.
    std::int32_t depth = 0;            // the iteration's nominal depth
    std::int32_t selective_limit = 0;  // last ply of the selective zone of the line, at most 48
    std::int32_t dynamic_limit = 0;    // extension credit that buys one more ply
    std::int32_t backup_score = no_backup_score;
    std::int8_t search_state = node_open;
    std::int8_t pseudo_move = 0;       // the move just made left the mover's royal piece attacked
    std::int8_t always_cut = 1;        // fixed per think from always_cut_search
    std::int32_t root_moves_finished = 0;       // root moves of this iteration fully searched
    std::int32_t previous_iteration_score = 0;  // the root's value after the last finished iteration
};
extern SearchState search_state;

// Cleared at the start of every think; the reports print them as whole numbers.
struct SearchCounters {
    std::array<std::int64_t, 18> nodes_per_ply{};  // plies 1..16, deeper plies in 17
    std::int64_t lmr = 0;
    std::int64_t extension_full = 0;
    std::int64_t sel = 0;
    std::int64_t fsp_minus_1 = 0;
    std::int64_t pseudo_moves = 0;
    std::int64_t cut_offs = 0;
    std::int64_t null_moves = 0;          // no rule raises these two; the report prints them
    std::int64_t null_line_nodes = 0;
    std::int64_t last_ply_nodes = 0;      // leaves evaluated at the selective limit
};
extern SearchCounters search_counters;

// Why the iterations stop, cleared at the start of every think.
struct ThinkFlags {
    std::int8_t stop_flag = 0;          // waiting input
    std::int8_t time_up_flag = 0;
    std::int8_t solution_found_flag = 0;
    std::int8_t probe_marker = 0;       // the think is the command loop's one-ply probe
    std::int8_t poll_input = 1;         // 0: only depth and time end a think (the bench, the tests)
    std::int64_t start_time_cs = 0;     // T0, centiseconds
    std::int64_t u1 = 0;                // share of the budget used when depth 1 began
    double next_checkpoint = 625;       // node count of the next clock reading at ply 1
    double last_clock_reading = -1;     // node count of the last reading of clock and input
    std::int32_t extension_mark = 0;    // set by the root report; holds off a stop by the share test
};
extern ThinkFlags think_flags;

// Mode of the forward step.
inline constexpr int search_mode = 0;
inline constexpr int make_only_mode = 1;

// Makes the move at `move_index[ply]` of the current ply and sets up the new ply. In the
// search mode it also decides the node when it can (table, draws, variant wins, stand
// pat) or generates its moves; in the make-only mode it only makes the move.
void forward_step(int mode);

// One iteration at `search_state.depth` from the root set up by the think driver; leaves
// the root's values in ply 0's entries.
void run_iteration();

// Root set-up: the root list of the side to move with its prevalues, legal moves only,
// and ply 0's check flag and credits.
void root_setup();

// Fills initial_score for every ply and starts ply 0's values from it.
void set_initial_scores();

// Index of the move in the root list, -1 when it is not there.
int root_move_index(int from, int to);

// The first of moves first .. end - 1 (first < end) with the highest prevalue when White
// picks, the lowest when Black does: what a scan taking only a strictly better move finds.
int first_best_move(const std::int32_t* value, int first, int end, bool white);

// Swaps two moves of a ply's list, with their prevalues, pending exchanges and known checks.
void swap_moves(int ply, int a, int b);
