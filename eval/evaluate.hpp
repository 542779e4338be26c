#pragma once
// The static evaluation: one score in centipawns from White's side for the current
// position, summed in a fixed order of term groups whose running totals are kept.

#include <array>
#include <cstdint>

// The running totals of the last full evaluation scored afresh (not one a think's cache
// gave back), one per term group in the order they are added, the king-shelter halves
// and the draw flags. The difference of two
// neighbouring stages is the score of one term group, so tests and the console read the
// groups from here without any extra cost to the search.
struct EvalState {
    std::int32_t phase = 0;  // 0 bare kings .. 10 all pieces
    std::int32_t stage_material = 0;
    std::int32_t stage_opening = 0;
    std::int32_t stage_random = 0;
    std::int32_t white_shelter = 0;
    std::int32_t black_shelter = 0;
    std::int32_t stage_king_safety = 0;
    std::int32_t stage_bishop_pair = 0;
    std::int32_t stage_near_king = 0;
    std::int32_t stage_pin_cover = 0;
    std::int32_t stage_mobility = 0;
    std::int32_t stage_centre = 0;
    std::int32_t stage_pawns = 0;
    std::int32_t rook_term = 0;
    std::int32_t stage_rooks = 0;
    std::int32_t stage_imbalance = 0;
    std::int32_t stage_queen_early = 0;
    std::int32_t stage_king = 0;
    std::int32_t exchange_sum = 0;
    std::int32_t last_score = 0;
    std::int64_t last_node_stamp = -1;
    std::int32_t repeat_count = 0;
    std::int8_t white_cannot_win = 0;
    std::int8_t black_cannot_win = 0;
    bool operator==(const EvalState&) const = default;
};
extern EvalState eval_state;

// What the per-piece routines add up during one evaluation; the frame clears them.
// White pieces add, Black pieces subtract.
struct EvalAccumulators {
    std::int32_t exposure_sum = 0;
    std::int32_t tactical_sum = 0;
    std::int32_t mobility_sum = 0;
    std::int32_t safe_square_sum = 0;
    std::int32_t placement_sum = 0;
    std::int32_t last_move_count = 0;  // moves of the piece evaluated last
    // Pawns per file for each side, files 1..8; 0 and 9 stay 0 so that neighbours of the
    // edge files can be read without a test.
    std::array<std::int8_t, 10> pawn_files_white{};
    std::array<std::int8_t, 10> pawn_files_black{};
    std::int32_t passed_pawn_base = 0;  // 80 with an own queen, else 40; divided by 3 per passed pawn
    std::int32_t rook_sum = 0;
    bool operator==(const EvalAccumulators&) const = default;
};
extern EvalAccumulators eval_acc;

// Kept for the whole run and shown by the special-options menu.
struct PawnStatistics {
    std::int32_t pawn_limit = 0;          // set by the think driver before each search
    std::int32_t max_pawn_structure = 0;
    std::int64_t pawn_limit_exceeded = 0;
    std::int64_t pawn_evaluations = 0;
    bool operator==(const PawnStatistics&) const = default;
};
extern PawnStatistics pawn_statistics;

// The score of the current position (`position.ply`), White's view. It reads the attack
// summaries, which must describe the current position. During a think a full score the
// cache kept for the same position and line is given back, counted as a fresh one.
std::int32_t evaluate();

// The score of the position the last evaluate() scored, asked again at the same node
// before any move is made and with the same attack summaries: the last result stands
// when nothing else it reads of the line has changed either (counted as evaluate()
// counts a node asked twice), else evaluate() scores it afresh.
std::int32_t evaluate_again();

// The pawn-structure pass alone, weighted: the think driver runs it on the root position.
std::int32_t pawn_pass();

// The insufficient-material tests for a side that has no queen, rook or pawn (the frame
// asks only then): they look at its minor pieces and only set the draw flags.
void white_cannot_win_test();
void black_cannot_win_test();

// The score of each term group of the last evaluation, White's view, taken from the
// stage fields on request: the sum of the groups is `score`.
struct EvalBreakdown {
    bool full = false;  // false when the last call counted material alone; the groups are 0 then
    std::int32_t material = 0;
    std::int32_t opening = 0;          // development while Black's back rank is still at home
    std::int32_t noise = 0;            // the opening noise of the root move
    std::int32_t king_safety = 0;      // the shelter difference, weighted
    std::int32_t bishop_pair = 0;
    std::int32_t near_king = 0;        // pieces near the enemy king
    std::int32_t pin_cover = 0;        // exposure and tactics
    std::int32_t mobility = 0;
    std::int32_t placement = 0;
    std::int32_t pawns = 0;
    std::int32_t rooks = 0;
    std::int32_t imbalance = 0;        // piece against pawns
    std::int32_t queen_early = 0;
    std::int32_t king_and_endings = 0; // king placement, mating drive and the end-game knowledge
    std::int32_t exchange = 0;         // exchange bonus and attack synergy
    std::int32_t draw_clamp = 0;       // what the insufficient-material clamps changed
    std::int32_t score = 0;            // the score before any debug selector
    bool operator==(const EvalBreakdown&) const = default;
};
EvalBreakdown evaluation_breakdown();
