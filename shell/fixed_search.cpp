/*
 * Makes a think repeatable: the tables are made once, the settings are put back for each position,
 * and start_cold runs last, since playing a move reseeds the generator.
 */
#include "shell/fixed_search.hpp"

#include "board/position.hpp"
#include "search/modern_order.hpp"
#include "search/search.hpp"
#include "search/tt.hpp"
#include "shell/front_end.hpp"
#include "shell/settings.hpp"
#include "shell/startup.hpp"
#include "shell/time_control.hpp"

void prepare_fixed_searches() {
    install_engine_front_end();
    install_piece_values();
    allocate_hashtables();  // reuses the block when it is already made
    // The seed must be set before generate_keys, or the keys would depend on earlier draws.
    random_generator.random_seed = 1;
    generate_keys();
    think_flags.poll_input = 0;
}

void reset_for_fixed_search(Variant variant, int depth, int search_style) {
    // Comes first, as it would otherwise wipe the settings written below.
    reset_settings();
    reset_rules_to_built_in();
    install_piece_values();
    set_up_variant(variant);
    settings.open_random_moves_weight = 0;
    settings.brute_force_depth = static_cast<std::int8_t>(depth);
    settings.search_style = search_style;
    time_control = TimeControl{};
    time_control.seconds_per_move_cs = 0;
}

void start_cold() {
    clear_hashtables();
    search_state.killer_a.fill(Killer{});
    search_state.killer_b.fill(Killer{});
    forget_modern_move_order();
    random_generator.random_seed = 1;
}
