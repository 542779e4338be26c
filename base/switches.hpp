#pragma once
// The experiment switches: values of the `magic_number` setting that turn a rule or a
// report on or off, and values of the `bishop_pair` weight that also switch a search or
// evaluation rule off (a bishop-pair weight of one of these values does both).

#include <cstdint>

// magic_number
inline constexpr std::int32_t magic_diagnostic_block = 1;       // the built-in value: the report after every move
inline constexpr std::int32_t magic_material_only_lines = 2;    // a ply that raised its score is evaluated by material
inline constexpr std::int32_t magic_no_first_iteration_cut = 3; // depth 1 takes no early cut at ply 2
inline constexpr std::int32_t magic_lazy_pawn_term = 4;         // skip the pawn term when it cannot matter
inline constexpr std::int32_t magic_keep_test_position = 5;     // the workbench searches the position as it stands
inline constexpr std::int32_t magic_repeat_node_score = 9;      // a node evaluated twice keeps its first score
inline constexpr std::int32_t magic_suite_no_ruler = 13;        // the suite's root report without ruler and marks
inline constexpr std::int32_t magic_pawn_threat_prescore = 14;  // a pawn move that attacks a piece is pre-scored
inline constexpr std::int32_t magic_clear_table_per_move = 22;  // the table is cleared before every engine move
inline constexpr std::int32_t magic_pawn_rule_off = 26;         // the drawish-pawn rule of the draw recogniser
inline constexpr std::int32_t magic_mark_final_entries = 32;    // the table marks the entries of a finished think
inline constexpr std::int32_t magic_exchange_trace = 44;        // the exchange evaluation traces one square
inline constexpr std::int32_t magic_no_late_move_cut = 46;      // the selective zone keeps its late moves
inline constexpr std::int32_t magic_input_stops_below = 999;    // above it an interrupted think still plays on
// 100..113: the evaluation returns one of its term groups instead of the score.
inline constexpr std::int32_t magic_first_eval_selector = 100;
inline constexpr std::int32_t magic_last_eval_selector = 113;

// bishop_pair
inline constexpr std::int32_t bishop_pair_no_old_passer_look = 14;   // quiet test: the opponent's move before last
inline constexpr std::int32_t bishop_pair_no_last_move_look = 15;    // quiet test: the opponent's last move
inline constexpr std::int32_t bishop_pair_no_reduction = 17;         // no late-move reduction by credit
inline constexpr std::int32_t bishop_pair_no_mainline_report = 18;   // the root report without its main line
inline constexpr std::int32_t bishop_pair_no_move_ordering = 21;     // moves searched in generation order
inline constexpr std::int32_t bishop_pair_full_eval_lines = 23;      // material_only flags of the line ignored
inline constexpr std::int32_t bishop_pair_full_eval_deep = 24;       // full evaluation below the selective zone
