#include "eval/evaluate.hpp"

#include "board/position.hpp"

EvalState eval_state;
EvalAccumulators eval_acc;
PawnStatistics pawn_statistics;

// Filled in with the evaluation frame.
std::int32_t evaluate() {
    return position.material_white[position.ply] - position.material_black[position.ply];
}
std::int32_t pawn_pass() { return 0; }
void white_cannot_win_test() {}
void black_cannot_win_test() {}
