#pragma once
// The values of the engine's keyed settings, read by every layer. Their keys, built-in
// values, reader and echo are the settings table's (shell/settings).

#include <cstdint>

struct Settings {
    // Variant switches: the first one that is on is played after `new`.
    std::int32_t variant_nightrider = 0;
    std::int32_t variant_knightmate = 0;
    std::int32_t variant_chancellor = 0;
    std::int32_t variant_archbishop = 0;
    std::int32_t variant_knight_as_wazir = 0;
    std::int32_t variant_knight_as_ferz = 0;
    std::int32_t variant_knight_as_velmora = 0;
    std::int32_t variant_knight_as_alfil = 0;
    std::int32_t variant_extinct = 0;
    std::int32_t variant_gridchess = 0;
    std::int32_t variant_rooksquare = 0;
    std::int32_t variant_pawnfreeze = 0;
    std::int32_t variant_shatranj = 0;
    std::int32_t variant_fischerandom = 0;
    std::int32_t variant_nocastle = 0;
    std::int32_t variant_wildcastle = 0;

    std::int32_t quiet_experiment = 0;
    std::int32_t depth_quiet = 0;
    std::int32_t pawn_piece_value = 100;
    std::int32_t knight_piece_value = 290;
    std::int32_t bishop_piece_value = 310;
    std::int32_t rook_piece_value = 505;
    std::int32_t queen_piece_value = 1050;
    std::int8_t brute_force_depth = 8;   // stored in 8 bits: 300 reads as 44
    std::int8_t selective_depth = 3;
    std::int32_t mate_search_depth = 3;
    std::int32_t iterativ_search = 1;
    std::int32_t always_cut_search = 1;
    std::int32_t simple_killers = 3;
    std::int32_t use_hashtables = 1;
    std::int32_t magic_number = 1;
    std::int32_t selektiv_search_dynamic = 90;
    std::int32_t full_evaluation = 1;
    std::int32_t exchange_factor = 20;
    std::int32_t bishop_pair = 20;
    std::int32_t king_in_centre = 350;
    std::int32_t king_in_corner = 1;
    std::int32_t pieces_near_enemy_king = 14;
    std::int32_t rooks_placement = 14;
    std::int32_t mobility_weight = 19;
    std::int32_t centre_weight = 13;
    std::int32_t open_weight = 3;
    std::int32_t king_safety_weight = 14;
    std::int32_t open_random_moves_weight = 0;
    std::int32_t pawn_structure_weight = 12;
    std::int32_t resign_in_lost_position = 1;
    std::int32_t adjust_time = 100;
    // Which search thinks: 0 the classic one, 1 the modern one (search/modern_search).
    std::int32_t search_style = 0;

    bool operator==(const Settings&) const = default;
};
extern Settings settings;
