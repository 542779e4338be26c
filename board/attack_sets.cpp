/*
 * Computes at compile time the tables of what orthodox pieces reach on an empty board, and tells
 * which descriptors they may stand in for. One pass over the squares fills the leaps, pawn targets
 * and ray lengths, and a second pass over the knight's and king's steps fills the difference
 * tables. The assertions check sample entries during the build, and the finished tables are
 * constant, so readers need no set-up call.
 */
#include "board/attack_sets.hpp"

#include <utility>

namespace {

// Steps start at byte 1, as byte 0 tells how the piece moves. Targets keep the step order: the
// knight on a1, cell 21, gets 42 and then 33, its other leaps landing off the board.
constexpr LeapSet leaps_from(int from, const MoveDescriptor& descriptor) {
    LeapSet set;
    for (std::size_t i = 1; descriptor.bytes[i] != end_of_moves; ++i) {
        const int to = from + descriptor.bytes[i];
        if (on_board(to)) set.to[static_cast<std::size_t>(set.count++)] = static_cast<std::int8_t>(to);
    }
    return set;
}

constexpr AttackSets make_attack_sets() {
    AttackSets sets;
    for (int from = A1; from <= H8; ++from) {
        if (!on_board(from)) continue;
        const auto square = static_cast<std::size_t>(from);
        sets.knight[square] = leaps_from(from, orthodox_descriptors[knight_descriptor]);
        sets.king[square] = leaps_from(from, orthodox_descriptors[royal_descriptor]);
        for (const int colour : {WHITE, BLACK}) {
            const int left = from + 9 * colour, right = from + 11 * colour;
            PawnTargets& targets = sets.pawn_targets[colour == WHITE ? 0 : 1][square];
            // On an edge file one target is off the board and the other fills both fields: a White
            // pawn on 31 could take on 40 or 42, so both become 42. With neither on the board they
            // stay 0.
            if (on_board(left) || on_board(right)) {
                targets.first = static_cast<std::uint8_t>(on_board(left) ? left : right);
                targets.second = static_cast<std::uint8_t>(on_board(right) ? right : left);
            }
        }
        for (std::size_t line = 0; line < 8; ++line) {
            int length = 0;
            for (int to = from + line_step_order[line]; on_board(to); to += line_step_order[line]) ++length;
            sets.ray_length[square][line] = static_cast<std::int8_t>(length);
        }
    }
    // Files differ by at most seven in rows ten cells wide, so a difference between two board
    // squares stands for one leap only. The knight's step 21 sets index 98, which is 21 plus 77.
    for (const auto& [table, slot] : {std::pair{&sets.knight_difference, knight_descriptor},
                                      std::pair{&sets.king_difference, royal_descriptor}}) {
        const MoveDescriptor& descriptor = orthodox_descriptors[static_cast<std::size_t>(slot)];
        for (std::size_t i = 1; descriptor.bytes[i] != end_of_moves; ++i)
            (*table)[static_cast<std::size_t>(descriptor.bytes[i] + AttackSets::max_leap_difference)] = true;
    }
    return sets;
}

}  // namespace

constexpr AttackSets attack_sets = make_attack_sets();
static_assert(attack_sets.knight[A1].count == 2 && attack_sets.knight[A1].to[0] == 42 &&
              attack_sets.knight[A1].to[1] == 33);
static_assert(attack_sets.king[E1].count == 5 && attack_sets.king[E1].to[0] == 24);
static_assert(attack_sets.knight_difference[AttackSets::max_leap_difference + 21] &&
              !attack_sets.knight_difference[AttackSets::max_leap_difference + 20] &&
              attack_sets.king_difference[AttackSets::max_leap_difference - 11] &&
              !attack_sets.king_difference[AttackSets::max_leap_difference]);
static_assert(attack_sets.pawn_targets[0][A1 + 10].first == A1 + 21 &&
              attack_sets.pawn_targets[0][A1 + 10].second == A1 + 21 &&
              attack_sets.pawn_targets[1][E8 - 10].first == E8 - 19 &&
              attack_sets.pawn_targets[1][E8 - 10].second == E8 - 21 && attack_sets.pawn_targets[0][E8].first == 0);
static_assert(attack_sets.ray_length[A1][line_index(11)] == 7 && attack_sets.ray_length[A1][line_index(-1)] == 0 &&
              attack_sets.ray_length[E1][line_index(10)] == 7 && attack_sets.ray_length[E1][line_index(1)] == 3);

// Goes by the descriptor's content, not its slot, so a changed piece falls through to the
// step-by-step walk.
WalkKind walk_kind_of(const MoveDescriptor& descriptor) {
    if (descriptor == orthodox_descriptors[royal_descriptor]) return WalkKind::king;
    if (descriptor == orthodox_descriptors[knight_descriptor]) return WalkKind::knight;
    if (descriptor == orthodox_descriptors[rook_descriptor]) return WalkKind::rook;
    if (descriptor == orthodox_descriptors[bishop_descriptor]) return WalkKind::bishop;
    if (descriptor == orthodox_descriptors[queen_descriptor]) return WalkKind::queen;
    return WalkKind::steps;
}
