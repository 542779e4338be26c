#include "board/legal_moves.hpp"

#include "board/attacks.hpp"
#include "board/make_move.hpp"
#include "board/movegen.hpp"
#include "board/position.hpp"

void generate_node_moves() {
    const std::int8_t mover = position.side_to_move;
    position.side_to_move = static_cast<std::int8_t>(-mover);
    clear_check_record();
    generator.generation_mode = ATTACK_PASS;
    generate_moves();
    position.side_to_move = mover;
    mark_evasions();
    generator.generation_mode = MOVE_PASS;
    generator.king_capture_found = 0;
    generate_moves();
    clear_evasions();
}

bool move_is_legal(int index) {
    Position& p = position;
    const int parent = p.ply;
    const int mover = p.side_to_move;
    move_lists.move_index[parent] = static_cast<std::int16_t>(index);
    ++p.ply;
    make_move(parent);
    const int royal = mover == WHITE ? p.king_square_white : p.king_square_black;
    const bool legal = !square_attacked_by(royal, -mover);
    --p.ply;
    unmake_move(parent);
    return legal;
}

int generate_legal_moves() {
    const std::int8_t every = generator.every_promotion;
    generator.every_promotion = 1;
    generate_node_moves();
    generator.every_promotion = every;
    const int ply = position.ply;
    auto& from = move_lists.move_from[ply];
    auto& to = move_lists.move_to[ply];
    const int count = move_lists.move_count[ply];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!move_is_legal(i)) continue;
        from[kept] = from[i];
        to[kept] = to[i];
        ++kept;
    }
    from[kept] = end_of_moves;
    move_lists.move_count[ply] = static_cast<std::int16_t>(kept);
    return kept;
}
