#include "search/prevalues.hpp"
#include "board/position.hpp"
const std::array<std::int32_t, 120> centre_table{};
void assign_prevalues(int ply) {
    for (int k = 0; k < move_lists.move_count[ply]; ++k) move_lists.prevalue[ply][k] = 0;
}
