#pragma once
// The think driver: prepares the search for the current position, deepens the search
// one ply per iteration until a depth limit, a stop or a mate ends it, and leaves the
// best root move, its score and the principal variation in ply 0's entries.

#include "base/score.hpp"

#include <cstdint>

// What ended the last think, besides its depth limit.
enum class ThinkEnd : std::int8_t { finished, play_now, abandoned };

struct ThinkResult {
    std::int32_t reached_depth = 0;     // the last iteration that ran, finished or not
    std::int32_t max_depth = 0;         // the deepest iteration this think allowed
    bool time_checks = false;           // the search reads the clock
    ThinkEnd end = ThinkEnd::finished;
    double game_nodes = 0;              // nodes of every think of the game so far
    bool pondering = false;             // a ponder that has had no hit yet: no clock
};
extern ThinkResult think_result;

// What the think notes of its root moves beside the search's values: the reports read it,
// the search's order and the move played depend on it.
struct RootNotes {
    std::int32_t mate_level = 0;             // a mate-in-N level of the menus is active
    std::int32_t score_previous_move = 0;    // the root score of the engine's last move
    std::int32_t report_score = 0;           // the root score of the last new best move
    std::int32_t mate_found_iteration = -1;
    // The first winning mate for the engine found in this think, when a mate level is
    // active; no_remembered_mate when none. It is the move played.
    std::int32_t remembered_mate_score = no_remembered_mate;
    std::int8_t remembered_mate_from = 0;
    std::int8_t remembered_mate_to = 0;
};
extern RootNotes root_notes;

// Runs one think for `side_to_move`; the end-of-move report follows unless the think was
// abandoned (waiting input that wants no move) or is the command loop's one-ply probe.
void think();

// The expected move has arrived during a ponder (see FrontEnd::pondering): from now on
// the think is a timed think of the engine's own. The move budget is taken at this moment
// with the clocks as they are now, and the time already spent in the ponder counts in.
// Nothing happens outside a ponder.
void ponder_hit();

// Whether the deepening ends before the iteration at `depth`: the root has no move (its
// score is then the game's result), a mate was found as deep as it is long, the input, the
// clock or a found suite move stopped it, or a single reply needs no deeper look.
bool deepening_ends(int depth);

// The one-ply probe: depth 1, no table, no time control, nothing printed. Leaves the root
// list (legal moves only, every promotion choice) and the position's score.
void one_ply_think();

// The root has a new best move (called from the minimax update at ply 1): its score
// orders the root list of the next iteration, a score 20 better than the last move's
// marks the extended search, a mate is noted; then the front end reports it.
void new_best_root_move();

// Prints " mainline=" and the line of moves the table still holds from the root, each
// played only when it is legal in the position it is met in.
void mainline_report();

// The search's questions to the driver, asked at the root before each move and at the
// node checkpoints: whether to stop the iteration.
bool root_must_stop(bool before_first_root_move);
bool think_must_stop_now();
bool budget_share_exceeded();

// The side to move at ply 0 of the search, read from its initial scores.
int root_side();

// Whether the root score is a mate for the engine.
bool engine_mates();

// Black's back-rank pieces still on their start squares (in the castling games: Black's
// rooks, knights, bishops and queens anywhere on the eighth rank).
int count_home_rank();
