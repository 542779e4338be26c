#pragma once
// Move ordering: every move of a freshly generated list gets a prevalue, an estimate of
// how promising it is, on White's scale (good White moves large and positive, good Black
// moves large and negative). The search picks the highest prevalue when White is to
// move and the lowest when Black is, and steers its extensions and pruning by them.

#include "board/movegen.hpp"
#include "board/position.hpp"

#include <array>
#include <cstdint>

// 4 x (distance to the nearest edge file + distance to the nearest edge rank) for every
// board square, 0 off the board: the corners hold 0, b1 4, d1 and e1 12, d4..e5 24.
extern const std::array<std::int32_t, 120> centre_table;

// Writes the prevalue of every move of the ply's list, which the caller has closed with
// end_of_moves, and recounts move_count up to that terminator. Reads the board and both
// attack summaries as the move pass left them, the ply's killers and hash move, the
// parent's current move and the ply's evaluated flag (the list was then generated in
// filter mode and move_score holds the pre-scores). An empty list is left alone. When the
// quiet test has just looked at this very board, the exchanges it counted are taken again.
void assign_prevalues(int ply, bool quiet_tested = false);

// The one costly term, the exchange a move into an attacked square loses there, waits
// until the move may be chosen: it only ever makes a move less attractive for its side,
// so the prevalue without it is a bound, and settling the best-looking move until a
// settled one stays best picks the same move as counting every term at once. The marks
// move with their moves when the list is reordered. The board must be the list's own
// position when a move is settled (its children taken back).
struct PendingExchanges {
    std::array<std::array<std::int8_t, move_list_size>, ply_count> pending{};
};
extern PendingExchanges pending_exchanges;
void settle_prevalue(int ply, int k);
void settle_all_prevalues(int ply);

// Whether each move of a prevalued list gives check, as its prevalue found out: the
// futility test asks the same of the same moves on the same board once their siblings
// were searched. Moves with the list's other marks when it is reordered.
inline constexpr std::int8_t check_unknown = 0;  // the prevalue did not ask (promotions, most filtered moves)
inline constexpr std::int8_t check_not_given = 1;
inline constexpr std::int8_t check_given = 2;
struct KnownChecks {
    std::array<std::array<std::int8_t, move_list_size>, ply_count> check{};
};
extern KnownChecks known_checks;
// gives_check of move k of the ply's list, on the list's own position (its children
// taken back); asked of the board only when the prevalue did not find it out. Inline:
// the futility pass asks it of nearly every move it passes over.
inline bool list_move_gives_check(int ply, int k) {
    const std::int8_t known = known_checks.check[ply][k];
    if (known != check_unknown) return known == check_given;
    return gives_check(move_lists.move_from[ply][k], move_lists.move_to[ply][k]);
}
