#pragma once
// Scores are centipawns from White's side. A mate is scored mate_score less the ply at
// which it falls, so a nearer mate scores more; every score of a position lies within
// -mate_score .. mate_score.

#include <cstdint>

inline constexpr std::int32_t mate_score = 30000;
// Beyond +-mate_bound a score is a mate: no material sum comes near it.
inline constexpr std::int32_t mate_bound = 29900;
// A variant's extinction win scores two more than a mate at the same ply.
inline constexpr std::int32_t extinction_win_score = mate_score + 2;

// Values that are no score of a position, set where the search has none yet.
inline constexpr std::int32_t no_backup_score = 31111;
inline constexpr std::int32_t no_best_move_marker = 30111;
inline constexpr std::int32_t no_remembered_mate = 30888;

// A tenth of the material of a full board at the built-in values (8120): the unit of the
// game phase, 10 in the start position down to 0 with bare kings. It stays fixed when the
// piece values are changed, so the phase keeps its meaning for the weights.
inline constexpr int phase_divisor = 812;
inline constexpr int max_phase = 10;

// What a quiet move may still be worth beyond its material: a move that cannot lift the
// balance within this margin of the bound is futile in the selective zone.
inline constexpr std::int32_t futility_margin = 75;
