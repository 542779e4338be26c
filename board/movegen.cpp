#include "board/movegen.hpp"

#include "base/score.hpp"
#include "base/search_line.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/notation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Generator generator;
CheckSquares check_squares;

namespace {

constexpr std::array<std::int8_t, 120> make_grid_cells() {
    std::array<std::int8_t, 120> cells{};
    for (int rank = 1; rank <= 8; ++rank)
        for (int file = 1; file <= 8; ++file)
            cells[make_square(file, rank)] = static_cast<std::int8_t>(4 * ((rank - 1) / 2) + (file - 1) / 2 + 1);
    return cells;
}

constexpr int descriptor_slot_of(int slot) { return KING - slot; }
static_assert(descriptor_slot_of(KING) == royal_descriptor && descriptor_slot_of(KNIGHT) == knight_descriptor);

constexpr int slide_range = 7;

// Both sides' material without the royal pieces below which a free pawn is pre-scored.
constexpr std::int32_t thin_material = 3500;

// The walk's context, fixed for one pass.
struct Pass {
    int side;
    int ply;
    std::int8_t* own;             // the side's attack summary
    const std::int8_t* opponent;  // the opponent's, from its last pass
    int enemy_royal;
    int ep_square;
    bool in_check;
    bool grid;
    // A move pass whose side's summary already stands: the walks by the sets leave it as it is.
    bool summary_kept;
    // The pass may end once the list holds a move.
    bool first_move_only;
    // By descriptor slot, how this pass walks the slot's pieces.
    std::array<WalkKind, 5> kind;
    // Every slot walks as the orthodox piece of its name.
    bool orthodox_kinds;
};

Pass pass;

bool pass_may_end() { return pass.first_move_only && move_lists.move_count[pass.ply] > 0; }

void append_move(int from, int to) {
    std::int16_t& count = move_lists.move_count[pass.ply];
    move_lists.move_from[pass.ply][count] = static_cast<std::int8_t>(from);
    move_lists.move_to[pass.ply][count] = static_cast<std::int8_t>(to);
    ++count;
}

// In filter mode only forcing moves enter the list; the others are counted.
void append_scored_move(int from, int to) {
    if (generator.filter_moves == 1) {
        const int score = prescore_move(from, to);
        move_lists.move_score[move_lists.move_count[pass.ply]] = score;
        if (score <= prescore_quiet) {
            ++generator.dropped_quiet_moves;
            return;
        }
    }
    append_move(from, to);
}

// The attack pass walks the pieces from the dearest code down, so that each mark by the
// attack sets is a plain store that the cheaper attackers walked later overwrite, and
// holds back the checks it finds, to record them once the walk is done in the order of
// the move pass (pawns, rooks, bishops, knights, royal piece, queens, each list in its
// order): the place a checker has there follows from its code and its place in its list.
struct HeldCheck {
    int place;  // set when the held checks are put in order
    int step;
    int from;
    int royal_square;
    bool slides;
};
struct CheckHolding {
    bool on = false;
    int count = 0;
    std::array<HeldCheck, 64> checks{};
};
CheckHolding check_holding;
constexpr int pawn_places = 0, rook_places = 100, bishop_places = 200, knight_places = 300, royal_place = 400,
              queen_places = 500;

// The place in the move pass's order of the piece on a square.
int move_pass_place(int from) {
    const int code = position.board[from];
    const int slot = code < 0 ? -code : code;
    if (slot == KING) return royal_place;
    const int base = slot == PAWN     ? pawn_places
                     : slot == ROOK   ? rook_places
                     : slot == BISHOP ? bishop_places
                     : slot == KNIGHT ? knight_places
                                      : queen_places;
    const PieceList& list = position.list_of(code);
    for (int i = 0; i < list.count; ++i)
        if (list.squares[static_cast<std::size_t>(i)] == from) return base + i;
    return base;
}

void record_check(int step, int from, int royal_square, bool slides) {
    CheckRecord& check = generator.check;
    if (check.check_step == 0) {
        check.check_step = static_cast<std::int8_t>(step);
        check.checker_square = static_cast<std::int8_t>(from);
        check.check_royal_square = static_cast<std::int8_t>(royal_square);
        check.check_slides = slides;
    } else if (check.second_check_step == 0) {
        // Recorded whatever the second checker is worth: in double check only the royal piece moves.
        check.second_check_step = static_cast<std::int8_t>(step);
        check.second_check_slides = slides;
    } else if (slides && check.more_slides < static_cast<int>(check.more_slide_steps.size())) {
        check.more_slide_steps[static_cast<std::size_t>(check.more_slides++)] = static_cast<std::int8_t>(step);
    }
}

void note_check(int step, int from, int royal_square, bool slides) {
    CheckHolding& holding = check_holding;
    if (!holding.on) {
        record_check(step, from, royal_square, slides);
    } else if (holding.count < static_cast<int>(holding.checks.size())) {
        holding.checks[static_cast<std::size_t>(holding.count++)] = {0, step, from, royal_square, slides};
    }
}

// The held checks in the move pass's order; a piece's own checks keep the order it found them in.
void record_checks_in_order() {
    CheckHolding& holding = check_holding;
    holding.on = false;
    if (holding.count > 1) {
        for (int i = 0; i < holding.count; ++i) {
            HeldCheck& entry = holding.checks[static_cast<std::size_t>(i)];
            entry.place = move_pass_place(entry.from);
        }
    }
    for (int i = 1; i < holding.count; ++i) {
        const HeldCheck entry = holding.checks[static_cast<std::size_t>(i)];
        int j = i;
        for (; j > 0 && holding.checks[static_cast<std::size_t>(j - 1)].place > entry.place; --j)
            holding.checks[static_cast<std::size_t>(j)] = holding.checks[static_cast<std::size_t>(j - 1)];
        holding.checks[static_cast<std::size_t>(j)] = entry;
    }
    for (int i = 0; i < holding.count; ++i) {
        const HeldCheck& entry = holding.checks[static_cast<std::size_t>(i)];
        record_check(entry.step, entry.from, entry.royal_square, entry.slides);
    }
    holding.count = 0;
}

// Most passes hold no check.
inline void record_held_checks() {
    if (check_holding.count == 0) {
        check_holding.on = false;
        return;
    }
    record_checks_in_order();
}

bool worse_than_draw() {
    const std::int32_t root_score = search_line.ply_score[0];
    if (position.engine_side == WHITE) return root_score < search_line.draw_score;
    return root_score > search_line.draw_score;
}

void append_promotions(int from, int direction) {
    append_move(from, promotion_code(direction, QUEEN));
    if (generator.every_promotion || search_line.stalemates_found > 0 || worse_than_draw()) {
        append_move(from, promotion_code(direction, ROOK));
        append_move(from, promotion_code(direction, BISHOP));
    }
    append_move(from, promotion_code(direction, KNIGHT));
}

bool pawn_may_end_on(int to) {
    return !pass.in_check || attack_summary.evasion_target[to] == 1 || to == pass.ep_square;
}

bool grid_allows(int from, int to) { return !pass.grid || grid_cell[from] != grid_cell[to]; }

template <int c, bool move_pass>
void generate_pawn_moves(int from) {
    if (frozen_piece(from)) return;
    const std::int8_t* board = position.board.data();
    const bool seventh = c == WHITE ? from > 80 : from < 39;
    if constexpr (move_pass) {
        const int push = from + 10 * c;
        if (board[push] == EMPTY) {
            if (pawn_may_end_on(push) && grid_allows(from, push)) {
                if (seventh) append_promotions(from, 10);
                else append_scored_move(from, push);
            }
            const bool second_rank = c == WHITE ? from < 39 : from > 80;
            const int jump = from + 20 * c;
            if (second_rank && !shatranj_game() && board[jump] == EMPTY && pawn_may_end_on(jump) &&
                grid_allows(from, jump))
                append_scored_move(from, jump);
        }
    }
    for (const int direction : {9, 11}) {
        const int to = from + direction * c;
        const int cell = board[to];
        if (cell == OFF_BOARD || !grid_allows(from, to)) continue;
        pass.own[to] = static_cast<std::int8_t>(PAWN * c);
        if constexpr (!move_pass) {
            if (to == pass.enemy_royal) note_check(direction * c, from, to, false);
            continue;
        } else {
            if (cell * c >= -1 && to != pass.ep_square) continue;  // neither an enemy piece nor en passant
            if (!pawn_may_end_on(to)) continue;
            if (seventh) append_promotions(from, direction);
            else append_scored_move(from, to);
        }
    }
}

// prescore_move for a side known to move, and for a move known to be a pawn's, which the
// pawns' move pass asks for in line.
template <int c, bool pawn_move>
inline int prescore_for(int from, int to) {
    const std::int8_t* board = position.board.data();
    const int slot = pawn_move ? PAWN : board[from] * c;
    const int ply = position.ply;
    const std::int32_t white_material = position.material_white[ply];
    const std::int32_t black_material = position.material_black[ply];

    if (slot == PAWN) {
        if (c == WHITE ? to >= 81 : to < 39) return prescore_seventh_rank;
        const bool passed_zone = c == WHITE ? (to >= 61 && to <= 78) : (to >= 41 && to <= 58);
        if (passed_zone && white_material + black_material - 2 * royal_value < thin_material) {
            bool free = true;
            for (const int ahead : {9, 10, 11, 19, 20, 21}) free = free && board[to + ahead * c] != -PAWN * c;
            if (free) return prescore_free_pawn;
        }
    }
    if (ply <= search_line.horizon + settings.selective_depth) {
        if (slot == PAWN) {
            const bool left = board[to + 9 * c] * c < -PAWN;  // an enemy piece, not a pawn
            const bool right = board[to + 11 * c] * c < -PAWN;
            if (settings.magic_number == magic_pawn_threat_prescore) {
                if (left || right) return prescore_pawn_attack;
            } else if (left && right) {
                return prescore_pawn_fork;
            }
        }
        if (board[to] != EMPTY) {
            const std::int32_t value = rules.piece_value[std::abs(board[to])];
            const std::int32_t score = search_line.ply_score[ply];
            if (c == WHITE ? score < value + white_material - black_material + futility_margin
                           : white_material - value - black_material - futility_margin < score)
                return prescore_capture;
        }
    }
    if constexpr (pawn_move) {
        const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
        return royal == to + 9 * c || royal == to + 11 * c ? prescore_check : prescore_quiet;
    } else {
        return gives_check(from, to) ? prescore_check : prescore_quiet;
    }
}

// Filter mode's verdict on a pawn move about to enter the list at `place`: its pre-score goes
// there, and a move that is not forcing is counted and left out.
template <int c>
bool keeps_prescored(int from, int to, int place) {
    const int score = prescore_for<c, true>(from, to);
    move_lists.move_score[static_cast<std::size_t>(place)] = score;
    if (score > prescore_quiet) return true;
    ++generator.dropped_quiet_moves;
    return false;
}

// The move pass of the pawns outside the grid game, with its context in locals and the
// list's count kept here: the same marks and moves in the same order as
// generate_pawn_moves. A pass whose summary stands leaves the marks out, and its capture
// test needs no border test: a border cell is neither an enemy piece nor the en-passant
// square.
template <int c, bool marks>
void pawn_moves(const PieceList& pawns) {
    const std::int8_t* const board = position.board.data();
    std::int8_t* const own = pass.own;
    const std::int8_t* const evasion = attack_summary.evasion_target.data();
    const int ep_square = pass.ep_square;
    const bool in_check = pass.in_check;
    const bool freeze = pawn_freeze_game();
    const bool double_steps = !shatranj_game();
    const bool first_move_only = pass.first_move_only;
    const bool filter = generator.filter_moves == 1;
    std::int8_t* const from_list = move_lists.move_from[pass.ply].data();
    std::int8_t* const to_list = move_lists.move_to[pass.ply].data();
    std::int16_t& count = move_lists.move_count[pass.ply];
    int n = count;
    // Inlined on purpose: out of line, every pawn move would pay a call.
    const auto add = [&](int from, int to) __attribute__((always_inline)) {
        from_list[n] = static_cast<std::int8_t>(from);
        to_list[n] = static_cast<std::int8_t>(to);
        ++n;
    };
    const auto add_scored = [&](int from, int to) __attribute__((always_inline)) {
        if (filter && !keeps_prescored<c>(from, to, n)) return;
        add(from, to);
    };
    const auto add_promotions = [&](int from, int direction) {
        add(from, promotion_code(direction, QUEEN));
        if (generator.every_promotion || search_line.stalemates_found > 0 || worse_than_draw()) {
            add(from, promotion_code(direction, ROOK));
            add(from, promotion_code(direction, BISHOP));
        }
        add(from, promotion_code(direction, KNIGHT));
    };
    const auto may_end_on = [&](int to) { return !in_check || evasion[to] == 1 || to == ep_square; };
    for (int i = 0; i < pawns.count; ++i) {
        if (first_move_only && n > 0) break;
        const int from = pawns.squares[static_cast<std::size_t>(i)];
        if (freeze && frozen_under_pawn_freeze(from)) continue;
        const bool seventh = c == WHITE ? from > 80 : from < 39;
        const int push = from + 10 * c;
        if (board[push] == EMPTY) {
            if (may_end_on(push)) {
                if (seventh) add_promotions(from, 10);
                else add_scored(from, push);
            }
            const bool second_rank = c == WHITE ? from < 39 : from > 80;
            const int jump = from + 20 * c;
            if (second_rank && double_steps && board[jump] == EMPTY && may_end_on(jump)) add_scored(from, jump);
        }
        for (const int direction : {9, 11}) {
            const int to = from + direction * c;
            const int cell = board[to];
            if constexpr (marks) {
                if (cell == OFF_BOARD) continue;
                own[to] = static_cast<std::int8_t>(PAWN * c);
            }
            if (cell * c >= -1 && to != ep_square) continue;  // neither an enemy piece nor en passant
            if (!may_end_on(to)) continue;
            if (seventh) add_promotions(from, direction);
            else add_scored(from, to);
        }
    }
    count = static_cast<std::int16_t>(n);
}

// The attack pass of the pawns outside the grid and pawn-freeze games: every pawn's two
// marks, and its check.
template <int c>
void pawn_attacks(const PieceList& pawns) {
    const std::int8_t* const board = position.board.data();
    std::int8_t* const own = pass.own;
    const int enemy_royal = pass.enemy_royal;
    const int n = pawns.count;
    // Only a pawn diagonally behind the royal square can check: without one the walk
    // only marks.
    const bool check_in_reach = on_board(enemy_royal) && (board[enemy_royal - 9 * c] == PAWN * c ||
                                                          board[enemy_royal - 11 * c] == PAWN * c);
    if (!check_in_reach) {
        const auto& targets = attack_sets.pawn_targets[c == WHITE ? 0 : 1];
        for (int i = 0; i < n; ++i) {
            const PawnTargets& t = targets[static_cast<std::size_t>(pawns.squares[static_cast<std::size_t>(i)])];
            if (t.first == 0) continue;
            own[t.first] = static_cast<std::int8_t>(PAWN * c);
            own[t.second] = static_cast<std::int8_t>(PAWN * c);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int from = pawns.squares[static_cast<std::size_t>(i)];
        for (const int direction : {9, 11}) {
            const int to = from + direction * c;
            if (board[to] == OFF_BOARD) continue;
            own[to] = static_cast<std::int8_t>(PAWN * c);
            if (to == enemy_royal) [[unlikely]] note_check(direction * c, from, to, false);
        }
    }
}

// The attack pass of one piece: its cheapest-attacker marks and its checks. The pass's
// fields are read into locals once, since every mark written through the summary could
// otherwise be taken to change them.
void attack_walk(const MoveDescriptor& descriptor, int from) {
    const std::int8_t* board = position.board.data();
    std::int8_t* own = pass.own;
    const int c = pass.side;
    const int enemy_royal = pass.enemy_royal;
    const bool grid = pass.grid;
    const std::int8_t piece = board[from];
    const int piece_cost = piece * c;
    const bool slides = descriptor.bytes[0] == slide_range;
    for (std::size_t i = 1; i < descriptor.bytes.size(); ++i) {
        const int step = descriptor.bytes[i];
        if (step == end_of_moves) break;
        int to = from;
        for (;;) {
            to += step;
            const int cell = board[to];
            if (cell == OFF_BOARD) break;
            // In the grid game a piece neither moves nor attacks inside its own cell.
            if (!grid || grid_cell[from] != grid_cell[to]) {
                if (piece_cost < own[to] * c) own[to] = piece;
                if (to == enemy_royal) note_check(step, from, to, slides);
            }
            if (cell != EMPTY || !slides) break;
        }
    }
}

// The move pass of one piece: the same marks, and its moves into the list.
template <bool royal>
void move_walk(const MoveDescriptor& descriptor, int from) {
    const std::int8_t* board = position.board.data();
    std::int8_t* own = pass.own;
    const std::int8_t* opponent = pass.opponent;
    const std::int8_t* evasion = attack_summary.evasion_target.data();
    const int c = pass.side;
    const int enemy_royal = pass.enemy_royal;
    const bool grid = pass.grid;
    const bool in_check = pass.in_check;
    const std::int8_t piece = board[from];
    const int piece_cost = piece * c;
    const bool slides = descriptor.bytes[0] == slide_range;
    const CheckRecord check = generator.check;
    for (std::size_t i = 1; i < descriptor.bytes.size(); ++i) {
        const int step = descriptor.bytes[i];
        if (step == end_of_moves) break;
        int to = from;
        for (;;) {
            to += step;
            const int cell = board[to];
            if (cell == OFF_BOARD) break;
            const bool crosses = !grid || grid_cell[from] != grid_cell[to];
            if (crosses) {
                if (piece_cost < own[to] * c) own[to] = piece;
                if (to == enemy_royal) generator.king_capture_found = 1;
            }
            if (cell * c > 1) break;  // an own piece: defended, not a move
            bool allowed;
            if constexpr (royal) {
                // Never onto an attacked square, nor away along the line of a sliding checker.
                allowed = opponent[to] == -8 * c && !check.step_flees_along_check(to - from);
            } else {
                allowed = !in_check || evasion[to] == 1;
            }
            if (allowed && crosses) append_scored_move(from, to);
            if (cell != EMPTY || !slides) break;
        }
    }
}

// The walks over the attack sets: the same marks, checks and moves in the same order as
// the descriptor walks above, for a descriptor that is one of the orthodox pieces'. The
// colour is a template argument, so that the cheapest-attacker mark is a plain minimum
// (White) or maximum (Black) of the piece codes; the royal square can only be the last
// square of a line walked.
template <int c>
void mark(std::int8_t* own, int to, std::int8_t piece) {
    if constexpr (c == WHITE) own[to] = std::min(own[to], piece);
    else own[to] = std::max(own[to], piece);
}

template <int c>
constexpr bool own_piece(int cell) {
    if constexpr (c == WHITE) return cell > 1;
    else return cell < -1;
}
// For a cell that is not empty: neither the border nor an own piece.
template <int c>
constexpr bool enemy_piece(int cell) {
    if constexpr (c == WHITE) return cell < -1;
    else return cell > 1;
}

// One piece's walk: the pass's fields in locals, and the list's count kept here until
// the walk ends, since every mark written through the summary could otherwise be taken
// to change them.
struct SetWalk {
    const std::int8_t* board;
    std::int8_t* own;
    const std::int8_t* opponent;
    const std::int8_t* evasion;
    std::int8_t* from_list;
    std::int8_t* to_list;
    int count;
    int from;
    int enemy_royal;
    bool royal_on_board;  // the enemy royal square is a board square
    bool in_check;
    bool filter;
    std::int8_t piece;
    int quiet_bits;  // by quiet_check_bits, for the piece walking

    // Inlined on purpose: out of line, every move of the bench's lists would pay a call.
    __attribute__((always_inline)) void append(int to) {
        if (!filter) return push(to);
        keep_scored(to, quiet_bits >= 0 && board[to] == EMPTY ? quiet_score(to) : prescore_move(from, to));
    }
    // append for a square the walk has just seen empty, which no store of the list can
    // have changed: the board need not be read again.
    __attribute__((always_inline)) void append_onto_empty(int to) {
        if (filter && quiet_bits >= 0) return keep_scored(to, quiet_score(to));
        append(to);
    }
    // A quiet move onto `to`: a check by the check squares, else plainly quiet.
    int quiet_score(int to) const {
        return (check_squares.bits[static_cast<std::size_t>(to)] & quiet_bits) != 0 ? prescore_check : prescore_quiet;
    }
    // The filter keeps the scored move unless it is quiet.
    __attribute__((always_inline)) void keep_scored(int to, int score) {
        move_lists.move_score[static_cast<std::size_t>(count)] = score;
        if (score <= prescore_quiet) {
            ++generator.dropped_quiet_moves;
            return;
        }
        push(to);
    }
    __attribute__((always_inline)) void push(int to) {
        from_list[count] = static_cast<std::int8_t>(from);
        to_list[count] = static_cast<std::int8_t>(to);
        ++count;
    }
};

// The walk context of the pass under way: its board, summaries and enemy royal square.
SetWalk pass_walk() {
    SetWalk w;
    w.board = position.board.data();
    w.own = pass.own;
    w.opponent = pass.opponent;
    w.evasion = attack_summary.evasion_target.data();
    w.enemy_royal = pass.enemy_royal;
    w.royal_on_board = on_board(pass.enemy_royal);
    w.in_check = pass.in_check;
    return w;
}

// A move onto an empty square by any piece but a pawn is pre-scored by the check rule
// alone: the piece's bits of the check squares (0 for the royal piece, which gives no
// check), or -1 when prescore_move has to decide.
int quiet_check_bits(int piece, int c) {
    const int slot = piece * c;
    if (slot == KING) return 0;
    if (slot < KNIGHT || slot > QUEEN) return -1;
    if ((generator.summary_current & check_squares_bit) == 0 || check_squares.side != c) return -1;
    return check_squares.slot_bits[static_cast<std::size_t>(slot)];
}

// A line is walked until its first square that is not empty: a piece, or the border,
// whose cells all hold OFF_BOARD, so that no count to the edge is needed. Without `checks`
// the walk leaves the checks to note_officer_checks.
template <int step, bool checks>
__attribute__((always_inline)) inline void attack_line(const SetWalk& w) {
    std::int8_t* const own = w.own;
    const std::int8_t* const board = w.board;
    const std::int8_t piece = w.piece;
    // A pointer-wide square: one counter for the board and the summary.
    std::ptrdiff_t to = w.from + step;
    int cell;
    while ((cell = board[to]) == EMPTY) {
        own[to] = piece;  // no dearer attacker comes later
        to += step;
    }
    if (cell == OFF_BOARD) return;
    own[to] = piece;
    if constexpr (checks) {
        if (to == w.enemy_royal) note_check(step, w.from, static_cast<int>(to), true);
    }
}

// The leaps' marks, then the one leap that can reach the royal square, asked once by the
// difference of the squares: the set holds every on-board target.
template <bool checks>
__attribute__((always_inline)) inline void attack_leaps(
    const SetWalk& w, const LeapSet& set, const std::array<bool, 2 * AttackSets::max_leap_difference + 1>& difference) {
    std::int8_t* const own = w.own;
    const std::int8_t piece = w.piece;
    const int n = set.count;
    for (int k = 0; k < n; ++k) own[set.to[static_cast<std::size_t>(k)]] = piece;  // no dearer attacker comes later
    if constexpr (!checks) return;
    const int towards = w.enemy_royal - w.from;
    if (w.royal_on_board && towards >= -AttackSets::max_leap_difference && towards <= AttackSets::max_leap_difference &&
        difference[static_cast<std::size_t>(towards + AttackSets::max_leap_difference)])
        note_check(towards, w.from, w.enemy_royal, false);
}

// The line steps of the orthodox sliders, each in its descriptor's order.
constexpr std::array<int, 4> rook_lines = {-1, 10, 1, -10};
constexpr std::array<int, 4> bishop_lines = {9, 11, -9, -11};
constexpr std::array<int, 8> queen_lines = {-1, 9, 10, 11, 1, -9, -10, -11};

// A slider's lines, one after the other: a loop rather than a copy per line, so that the
// move pass stays small enough for the instruction cache.
template <int c, bool marks>
__attribute__((always_inline)) inline void move_lines(SetWalk& w, const int* steps, int line_count) {
    const std::int8_t* const board = w.board;
    for (int k = 0; k < line_count; ++k) {
        const int step = steps[k];
        int to = w.from + step;
        int cell;
        while ((cell = board[to]) == EMPTY) {
            if constexpr (marks) mark<c>(w.own, to, w.piece);
            if (!w.in_check || w.evasion[to] == 1) w.append_onto_empty(to);
            to += step;
        }
        if constexpr (marks) {
            if (cell == OFF_BOARD) continue;
            mark<c>(w.own, to, w.piece);
            if (own_piece<c>(cell)) continue;  // defended, not a move
        } else if (!enemy_piece<c>(cell)) {
            continue;  // the border, or an own piece
        }
        if (!w.in_check || w.evasion[to] == 1) w.append(to);
        if (to == w.enemy_royal) generator.king_capture_found = 1;
    }
}

template <int c, bool marks, bool royal>
__attribute__((always_inline)) inline void move_leaps(SetWalk& w, const LeapSet& set) {
    const CheckRecord check = generator.check;
    for (int k = 0; k < set.count; ++k) {
        const int to = set.to[static_cast<std::size_t>(k)];
        const int cell = w.board[to];
        if constexpr (marks) mark<c>(w.own, to, w.piece);
        if (to == w.enemy_royal) generator.king_capture_found = 1;
        if (own_piece<c>(cell)) continue;
        bool allowed;
        if constexpr (royal) {
            allowed = w.opponent[to] == -8 * c && !check.step_flees_along_check(to - w.from);
        } else {
            allowed = !w.in_check || w.evasion[to] == 1;
        }
        if (allowed) w.append(to);
    }
}

template <bool checks, int... steps>
__attribute__((always_inline)) inline void attack_lines(const SetWalk& w) { (attack_line<steps, checks>(w), ...); }

// One piece's walk of the kind; the attack pass's marks do not depend on the colour.
template <WalkKind kind, bool checks = true>
__attribute__((always_inline)) inline void attack_piece(const SetWalk& w) {
    const auto square = static_cast<std::size_t>(w.from);
    if constexpr (kind == WalkKind::knight) attack_leaps<checks>(w, attack_sets.knight[square], attack_sets.knight_difference);
    else if constexpr (kind == WalkKind::king) attack_leaps<checks>(w, attack_sets.king[square], attack_sets.king_difference);
    else if constexpr (kind == WalkKind::rook) attack_lines<checks, -1, 10, 1, -10>(w);
    else if constexpr (kind == WalkKind::bishop) attack_lines<checks, 9, 11, -9, -11>(w);
    else if constexpr (kind == WalkKind::queen) attack_lines<checks, -1, 9, 10, 11, 1, -9, -10, -11>(w);
}

template <int c, bool marks, WalkKind kind>
__attribute__((always_inline)) inline void move_piece(SetWalk& w) {
    const auto square = static_cast<std::size_t>(w.from);
    if constexpr (kind == WalkKind::knight) move_leaps<c, marks, false>(w, attack_sets.knight[square]);
    else if constexpr (kind == WalkKind::king) move_leaps<c, marks, false>(w, attack_sets.king[square]);
    else if constexpr (kind == WalkKind::rook) move_lines<c, marks>(w, rook_lines.data(), 4);
    else if constexpr (kind == WalkKind::bishop) move_lines<c, marks>(w, bishop_lines.data(), 4);
    else if constexpr (kind == WalkKind::queen) move_lines<c, marks>(w, queen_lines.data(), 8);
}

// One out-of-line copy of each single-piece walk keeps the generator's code small enough
// for the instruction cache; the callers only set the walk up.
__attribute__((noinline)) void attack_set_walk(WalkKind kind, SetWalk& walk) {
    const SetWalk w = walk;  // a local copy, which no mark written can change
    switch (kind) {
        case WalkKind::knight: attack_piece<WalkKind::knight>(w); break;
        case WalkKind::king: attack_piece<WalkKind::king>(w); break;
        case WalkKind::rook: attack_piece<WalkKind::rook>(w); break;
        case WalkKind::bishop: attack_piece<WalkKind::bishop>(w); break;
        case WalkKind::queen: attack_piece<WalkKind::queen>(w); break;
        case WalkKind::steps: break;
    }
}

template <int c, bool marks>
__attribute__((noinline)) void move_set_walk(WalkKind kind, SetWalk& w) {
    switch (kind) {
        case WalkKind::knight: move_piece<c, marks, WalkKind::knight>(w); break;
        case WalkKind::king: move_piece<c, marks, WalkKind::king>(w); break;
        case WalkKind::rook: move_piece<c, marks, WalkKind::rook>(w); break;
        case WalkKind::bishop: move_piece<c, marks, WalkKind::bishop>(w); break;
        case WalkKind::queen: move_piece<c, marks, WalkKind::queen>(w); break;
        case WalkKind::steps: break;
    }
}

template <int c, bool marks>
__attribute__((noinline)) void royal_set_walk(WalkKind kind, SetWalk& w) {
    const auto square = static_cast<std::size_t>(w.from);
    if (kind == WalkKind::king) move_leaps<c, marks, true>(w, attack_sets.king[square]);
    else move_leaps<c, marks, true>(w, attack_sets.knight[square]);
}

template <int c>
void set_walk(WalkKind kind, int from, bool royal) {
    SetWalk w = pass_walk();
    w.from = from;
    w.piece = w.board[from];
    if (generator.generation_mode != MOVE_PASS) {
        attack_set_walk(kind, w);
        return;
    }
    std::int16_t& count = move_lists.move_count[pass.ply];
    w.from_list = move_lists.move_from[pass.ply].data();
    w.to_list = move_lists.move_to[pass.ply].data();
    w.count = count;
    w.filter = generator.filter_moves == 1;
    w.quiet_bits = w.filter ? quiet_check_bits(w.piece, c) : -1;
    if (pass.summary_kept) {
        if (royal) royal_set_walk<c, false>(kind, w);
        else move_set_walk<c, false>(kind, w);
    } else {
        if (royal) royal_set_walk<c, true>(kind, w);
        else move_set_walk<c, true>(kind, w);
    }
    count = static_cast<std::int16_t>(w.count);
}

// The attack pass of one piece list of one kind, each walk inlined in the loop. A walk
// of the attack pass finds no royal capture, so one found earlier, even by a past pass,
// ends the list's walks before the first piece as in walk_list.
template <WalkKind kind>
__attribute__((noinline)) void attack_list(const SetWalk& walk, const PieceList& list, bool freeze) {
    if (generator.king_capture_found == 1) return;
    SetWalk w = walk;  // a local copy, which no mark written can change
    const int n = list.count;
    for (int i = 0; i < n; ++i) {
        const int from = list.squares[static_cast<std::size_t>(i)];
        if (freeze && frozen_under_pawn_freeze(from)) continue;
        w.from = from;
        w.piece = w.board[from];
        attack_piece<kind>(w);
    }
}

// The move pass of one piece list, on a local copy of the walk, which no mark written can
// change, with the stops of walk_list: a royal capture found earlier, even by a past pass,
// and a first move when that is all the pass asks for.
template <int c, typename Piece>
__attribute__((always_inline)) inline void move_each(SetWalk& walk, const PieceList& list, bool freeze, Piece piece_walk) {
    SetWalk w = walk;
    const bool first_move_only = pass.first_move_only;
    for (int i = 0; i < list.count; ++i) {
        if (generator.king_capture_found == 1) break;
        if (first_move_only && w.count > 0) break;
        const int from = list.squares[static_cast<std::size_t>(i)];
        if (freeze && frozen_under_pawn_freeze(from)) continue;
        w.from = from;
        w.piece = w.board[from];
        w.quiet_bits = w.filter ? quiet_check_bits(w.piece, c) : -1;
        piece_walk(w);
    }
    walk.count = w.count;
}

// One out-of-line copy for the three sliders, their lines passed in, and one for each leaper.
template <int c, bool marks>
__attribute__((noinline)) void move_slider_list(SetWalk& w, const PieceList& list, bool freeze, const int* steps,
                                                int line_count) {
    move_each<c>(w, list, freeze, [&](SetWalk& p) __attribute__((always_inline)) { move_lines<c, marks>(p, steps, line_count); });
}

template <int c, bool marks, WalkKind kind>
__attribute__((noinline)) void move_leaper_list(SetWalk& w, const PieceList& list, bool freeze) {
    move_each<c>(w, list, freeze, [](SetWalk& p) __attribute__((always_inline)) { move_piece<c, marks, kind>(p); });
}

template <int c, bool marks>
void move_list_of_kind(WalkKind kind, SetWalk& w, const PieceList& list, bool freeze) {
    switch (kind) {
        case WalkKind::knight: move_leaper_list<c, marks, WalkKind::knight>(w, list, freeze); break;
        case WalkKind::king: move_leaper_list<c, marks, WalkKind::king>(w, list, freeze); break;
        case WalkKind::rook: move_slider_list<c, marks>(w, list, freeze, rook_lines.data(), 4); break;
        case WalkKind::bishop: move_slider_list<c, marks>(w, list, freeze, bishop_lines.data(), 4); break;
        case WalkKind::queen: move_slider_list<c, marks>(w, list, freeze, queen_lines.data(), 8); break;
        case WalkKind::steps: break;
    }
}

// The walks of one piece list by the sets, their context set up once for the list.
template <int c, bool move_pass, bool marks>
void set_walk_list(WalkKind kind, const PieceList& list) {
    SetWalk w = pass_walk();
    const bool freeze = pawn_freeze_game();
    if constexpr (move_pass) {
        std::int16_t& count = move_lists.move_count[pass.ply];
        w.from_list = move_lists.move_from[pass.ply].data();
        w.to_list = move_lists.move_to[pass.ply].data();
        w.count = count;
        w.filter = generator.filter_moves == 1;
        move_list_of_kind<c, marks>(kind, w, list, freeze);
        count = static_cast<std::int16_t>(w.count);
    } else {
        switch (kind) {
            case WalkKind::knight: attack_list<WalkKind::knight>(w, list, freeze); break;
            case WalkKind::king: attack_list<WalkKind::king>(w, list, freeze); break;
            case WalkKind::rook: attack_list<WalkKind::rook>(w, list, freeze); break;
            case WalkKind::bishop: attack_list<WalkKind::bishop>(w, list, freeze); break;
            case WalkKind::queen: attack_list<WalkKind::queen>(w, list, freeze); break;
            case WalkKind::steps: break;
        }
    }
}
// A royal piece's walk goes by the sets only when it leaps.
bool set_walk_fits(WalkKind kind, bool royal) {
    return kind != WalkKind::steps && (!royal || kind == WalkKind::king || kind == WalkKind::knight);
}

void walk(const MoveDescriptor& descriptor, WalkKind kind, int from, bool royal) {
    if (frozen_piece(from)) return;
    if (set_walk_fits(kind, royal)) {
        if (pass.side == WHITE) set_walk<WHITE>(kind, from, royal);
        else set_walk<BLACK>(kind, from, royal);
        return;
    }
    if (generator.generation_mode == MOVE_PASS) {
        if (royal) move_walk<true>(descriptor, from);
        else move_walk<false>(descriptor, from);
    } else {
        attack_walk(descriptor, from);
    }
}

// The walk kind of a descriptor slot in this pass: the sets' unless the grid game or the
// tests ask for the steps.
WalkKind pass_walk_kind(int descriptor_slot) { return pass.kind[static_cast<std::size_t>(descriptor_slot)]; }

// The walk kinds of the five descriptors, made again whenever their bytes differ from
// those they were made from (as the step digests are): checked once a pass, and once
// for the check squares.
constexpr std::array<WalkKind, 5> orthodox_walk_kinds = {WalkKind::king, WalkKind::queen, WalkKind::rook,
                                                         WalkKind::bishop, WalkKind::knight};

struct WalkKinds {
    bool made = false;
    std::array<MoveDescriptor, 5> source{};
    std::array<WalkKind, 5> kind{};
    bool orthodox = false;  // kind == orthodox_walk_kinds
    std::uint32_t descriptor_serial = 0;  // rules.descriptor_serial when they were made
    std::uint32_t serial = 0;  // counts the times the kinds were made
};
WalkKinds walk_kinds;

// Out of line, as it runs only after the descriptors change: its calls would otherwise
// give the passes that inline the test below a frame of their own.
__attribute__((noinline, cold)) void remake_walk_kinds() {
    WalkKinds& kinds = walk_kinds;
    kinds.source = rules.descriptor;
    kinds.descriptor_serial = rules.descriptor_serial;
    for (std::size_t slot = 0; slot < kinds.kind.size(); ++slot) kinds.kind[slot] = walk_kind_of(kinds.source[slot]);
    kinds.orthodox = kinds.kind == orthodox_walk_kinds;
    kinds.made = true;
    ++kinds.serial;
}

inline const WalkKinds& descriptor_walk_kinds() {
    WalkKinds& kinds = walk_kinds;
    if (!kinds.made || kinds.descriptor_serial != rules.descriptor_serial) [[unlikely]] remake_walk_kinds();
#ifdef VELMORA_SELF_CHECK
    if (kinds.source != rules.descriptor) {
        std::fprintf(stderr, "descriptors written without note_new_descriptors()\n");
        std::abort();
    }
#endif
    return kinds;
}

void settle_pass_walk_kinds() {
    if (pass.grid || generator.plain_walks != 0) {
        pass.kind.fill(WalkKind::steps);
        pass.orthodox_kinds = false;
        return;
    }
    const WalkKinds& kinds = descriptor_walk_kinds();
    pass.kind = kinds.kind;
    pass.orthodox_kinds = kinds.orthodox;
}

void try_castling(int right, std::int8_t granted) {
    if (granted == 0) return;
    const CastlingPath path = castling_path(right);
    if (path.king_from == 0 || path.rook_from == 0) return;
    const int c = pass.side;
    const std::int8_t* board = position.board.data();
    // The rights stand for the pieces, but a set-up may grant rights whatever the
    // placement, so the pieces are looked at too.
    if (board[path.king_from] != KING * c || board[path.rook_from] != ROOK * c) return;
    const int low = std::min({path.king_from, path.king_to, path.rook_from, path.rook_to});
    const int high = std::max({path.king_from, path.king_to, path.rook_from, path.rook_to});
    for (int square = low; square <= high; ++square)
        if (square != path.king_from && square != path.rook_from && board[square] != EMPTY) return;
    const int step = path.king_to >= path.king_from ? 1 : -1;
    for (int square = path.king_from;; square += step) {
        if (pass.opponent[square] != -8 * c) return;  // the royal piece never crosses an attacked square
        if (square == path.king_to) break;
    }
    append_scored_move(path.king_from, castling_list_entry(right));
}

void generate_castling() {
    const PlyState& state = position.ply_state(pass.ply);
    if (pass.side == WHITE) {
        try_castling(white_short_right, state.castle_white_short);
        try_castling(white_long_right, state.castle_white_long);
    } else {
        try_castling(black_short_right, state.castle_black_short);
        try_castling(black_long_right, state.castle_black_long);
    }
}

void walk_list(int code, int descriptor_index) {
    const PieceList& list = position.list_of(code);
    if (list.count == 0) return;
    const MoveDescriptor& descriptor = rules.descriptor[descriptor_index];
    const WalkKind kind = pass_walk_kind(descriptor_index);
    if (kind != WalkKind::steps) {
        const bool move_pass = generator.generation_mode == MOVE_PASS;
        const bool marks = !pass.summary_kept;
        if (pass.side == WHITE) {
            if (!move_pass) set_walk_list<WHITE, false, true>(kind, list);
            else if (marks) set_walk_list<WHITE, true, true>(kind, list);
            else set_walk_list<WHITE, true, false>(kind, list);
        } else {
            if (!move_pass) set_walk_list<BLACK, false, true>(kind, list);
            else if (marks) set_walk_list<BLACK, true, true>(kind, list);
            else set_walk_list<BLACK, true, false>(kind, list);
        }
        return;
    }
    for (int i = 0; i < list.count; ++i) {
        if (generator.king_capture_found == 1 || pass_may_end()) return;
        walk(descriptor, kind, list.squares[i], false);
    }
}

}  // namespace

const std::array<std::int8_t, 120> grid_cell = make_grid_cells();

namespace {

// For every difference of two board squares the king, rook or bishop step along which
// the first square sees the second (0 when none does). On the 10x12 board no difference
// up to 77 is a multiple of two of these steps within seven of them.
constexpr int max_line_offset = max_square_difference;
constexpr std::array<std::int8_t, 2 * max_line_offset + 1> make_line_towards() {
    std::array<std::int8_t, 2 * max_line_offset + 1> table{};
    for (const int step : {1, 9, 10, 11, -1, -9, -10, -11}) {
        for (int from = A1; from <= H8; ++from) {
            if (!on_board(from)) continue;
            for (int to = from + step; on_board(to); to += step) {
                std::int8_t& entry = table[static_cast<std::size_t>(to - from + max_line_offset)];
                if (entry != 0 && entry != step) throw "two lines share a difference";
                entry = static_cast<std::int8_t>(step);
            }
        }
    }
    return table;
}
constexpr auto line_towards = make_line_towards();
static_assert(line_towards[max_line_offset + 7] == 1 && line_towards[max_line_offset + 70] == 10);
static_assert(line_towards[max_line_offset - 63] == -9 && line_towards[max_line_offset + 77] == 11);
static_assert(line_towards[max_line_offset + 8] == 0 && line_towards[max_line_offset] == 0);

void make_digest(StepDigest& digest, const MoveDescriptor& descriptor) {
    digest = StepDigest{};
    digest.source = descriptor;
    digest.serial = rules.descriptor_serial;
    digest.made = true;
    digest.slides = descriptor.bytes[0] == slide_range;
    digest.only_line_steps = true;
    for (std::size_t i = 1; i < descriptor.bytes.size() && descriptor.bytes[i] != end_of_moves; ++i) {
        const int step = descriptor.bytes[i];
        digest.steps[static_cast<std::size_t>(digest.step_count++)] = static_cast<std::int8_t>(step);
        const std::uint8_t bit = line_bit(step);
        if (bit == 0) digest.only_line_steps = false;
        digest.line_steps |= bit;
        if (step >= -max_square_difference && step <= max_square_difference)
            digest.leaps[static_cast<std::size_t>(step + max_square_difference)] = true;
    }
    digest.walk_kind = walk_kind_of(descriptor);
}

}  // namespace

std::array<StepDigest, 5> step_digests;

const StepDigest& remake_step_digest(int descriptor_slot) {
    StepDigest& digest = step_digests[static_cast<std::size_t>(descriptor_slot)];
    make_digest(digest, rules.descriptor[static_cast<std::size_t>(descriptor_slot)]);
    return digest;
}

#ifdef VELMORA_SELF_CHECK
void check_digest_source(const StepDigest& digest, int descriptor_slot) {
    if (digest.source.bytes == rules.descriptor[static_cast<std::size_t>(descriptor_slot)].bytes) return;
    std::fprintf(stderr, "descriptor %d written without note_new_descriptors()\n", descriptor_slot);
    std::abort();
}
#endif

bool frozen_under_pawn_freeze(int square) {
    const int piece = position.board[square];
    const int c = piece > 0 ? WHITE : BLACK;
    if (piece * c == KING) return true;
    return position.board[square - 9 * c] == PAWN * c || position.board[square - 11 * c] == PAWN * c;
}

void clear_check_record() { generator.check = CheckRecord{}; }

CastlingPath castling_path(int right) {
    const bool white = white_right(right);
    const bool short_side = short_right(right);
    const CastlingHomes& homes = position.castling_homes;
    CastlingPath path;
    path.king_from = homes.king_home[white ? 0 : 1];
    path.rook_from = homes.rook_home[static_cast<std::size_t>(right)];
    if (path.king_from == 0 || path.rook_from == 0) return CastlingPath{};
    if (fischer_castling()) {
        const int base = white ? 20 : 90;
        path.king_to = base + (short_side ? 7 : 3);
        path.rook_to = base + (short_side ? 6 : 4);
    } else {
        const int step = path.rook_from > path.king_from ? 1 : -1;
        path.king_to = path.king_from + 2 * step;
        path.rook_to = path.king_from + step;
    }
    return path;
}

int castling_list_entry(int right) {
    const CastlingPath path = castling_path(right);
    return fischer_castling() ? path.rook_from : path.king_to;
}

int castling_right_of_king_move(int from, int to, int side) {
    const int rights[2] = {castle_right(side, true), castle_right(side, false)};
    for (const int right : rights) {
        const CastlingPath path = castling_path(right);
        if (path.king_from == from && from != 0 && path.king_to == to) return right;
    }
    return -1;
}

int castling_right_of(int from, int to, int side) {
    const bool fischer = fischer_castling();
    const int rights[2] = {castle_right(side, true), castle_right(side, false)};
    for (const int right : rights) {
        const CastlingPath path = castling_path(right);
        if (path.king_from != from || from == 0) continue;
        // In Fischer random only onto its own rook: the royal piece may also step onto the
        // empty corner.
        if (fischer ? path.rook_from == to && position.board[to] == ROOK * side : path.king_to == to) return right;
    }
    return -1;
}

void generate_piece_moves(const MoveDescriptor& descriptor, int from) {
    const int piece = position.board[from];
    walk(descriptor, WalkKind::steps, from, piece == KING || piece == -KING);
}

namespace {

// The attack pass when every piece is orthodox, outside the grid and pawn-freeze games:
// the walks of attack_pieces below, in its order, all by the sets in one local context.
template <WalkKind kind>
__attribute__((always_inline)) inline void attack_each(SetWalk& w, const PieceList& list) {
    const int n = list.count;
    for (int i = 0; i < n; ++i) {
        const int from = list.squares[static_cast<std::size_t>(i)];
        w.from = from;
        w.piece = w.board[from];
        attack_piece<kind, false>(w);
    }
}

// The checks of the orthodox pieces but the pawns on the enemy royal square, looked for
// from that square once their walks have marked it attacked, as the walks would note
// them: a slider first on one of its lines from the square, the royal piece next to it, a
// knight a leap away. Each piece reaches the square along one step at most, and the held
// checks are put in the move pass's order afterwards, so the order looked in is free.
__attribute__((noinline)) void note_officer_checks(int royal, int c) {
    const std::int8_t* const board = position.board.data();
    for (const int d : queen_lines) {
        int square = royal + d;
        while (board[square] == EMPTY) square += d;
        const int slot = board[square] * c;
        if (slot <= 1) continue;  // the border or an enemy piece
        const bool rook_line = d == 1 || d == -1 || d == 10 || d == -10;
        if (slot == QUEEN || slot == (rook_line ? ROOK : BISHOP)) note_check(-d, square, royal, true);
        else if (slot == KING && square == royal + d) note_check(-d, square, royal, false);
    }
    const LeapSet& knights = attack_sets.knight[static_cast<std::size_t>(royal)];
    for (int k = 0; k < knights.count; ++k) {
        const int square = knights.to[static_cast<std::size_t>(k)];
        if (board[square] == KNIGHT * c) note_check(royal - square, square, royal, false);
    }
}

// The pieces but the pawns, in one copy for both sides: their marks are their codes
// whatever their colour. `lists` are the side's, in list_index order (Q R B N P).
__attribute__((noinline)) void attack_orthodox_pieces(const PieceList* lists, int royal, int c) {
    SetWalk w;
    w.board = position.board.data();
    w.own = pass.own;
    w.enemy_royal = pass.enemy_royal;
    w.royal_on_board = on_board(pass.enemy_royal);
    w.from = royal;
    w.piece = w.board[royal];
    attack_piece<WalkKind::king, false>(w);
    attack_each<WalkKind::queen>(w, lists[0]);
    attack_each<WalkKind::rook>(w, lists[1]);
    attack_each<WalkKind::bishop>(w, lists[2]);
    attack_each<WalkKind::knight>(w, lists[3]);
    // Unmarked, the royal square is attacked by none of them: no check to look for.
    if (w.royal_on_board && w.own[w.enemy_royal] != 8 * c) note_officer_checks(w.enemy_royal, c);
}

template <int c>
void attack_orthodox_side() {
    static_assert(list_index(QUEEN * c) + 1 == list_index(ROOK * c) && list_index(ROOK * c) + 3 == list_index(PAWN * c));
    if (generator.king_capture_found != 1)
        attack_orthodox_pieces(&position.list_of(QUEEN * c),
                               c == WHITE ? position.king_square_white : position.king_square_black, c);
    pawn_attacks<c>(position.list_of(PAWN * c));
    record_held_checks();
}

static_assert(royal_descriptor == 0 && queen_descriptor == 1 && rook_descriptor == 2 && bishop_descriptor == 3 &&
              knight_descriptor == 4);

void attack_pieces_by_descriptors(int c);

void attack_pieces() {
    const int c = pass.side;
    check_holding.on = true;
    check_holding.count = 0;
    if (pass.orthodox_kinds && !pass.grid && !pawn_freeze_game() && !queen_leaps_like_knight()) {
        if (c == WHITE) attack_orthodox_side<WHITE>();
        else attack_orthodox_side<BLACK>();
        return;
    }
    attack_pieces_by_descriptors(c);
}

// The attack pass of the fairy pieces, the grid and pawn-freeze games, out of line as
// walk_pieces_by_descriptors is.
__attribute__((noinline)) void attack_pieces_by_descriptors(int c) {
    const int royal = c == WHITE ? position.king_square_white : position.king_square_black;
    // A royal capture found by an earlier move pass leaves the pawns alone to walk, as in
    // the move pass's order.
    if (generator.king_capture_found != 1) {
        walk(rules.descriptor[royal_descriptor], pass_walk_kind(royal_descriptor), royal, true);
        const PieceList& queens = position.list_of(QUEEN * c);
        if (queens.count > 0 && !queen_leaps_like_knight()) {
            walk_list(QUEEN * c, queen_descriptor);
        } else if (queens.count > 0) {
            const bool queen_leaps = queen_leaps_like_knight();
            const WalkKind queen_kind = pass_walk_kind(queen_descriptor);
            const WalkKind knight_kind = queen_leaps ? pass_walk_kind(knight_descriptor) : WalkKind::steps;
            for (int i = 0; i < queens.count; ++i) {
                walk(rules.descriptor[queen_descriptor], queen_kind, queens.squares[i], false);
                if (queen_leaps) walk(rules.descriptor[knight_descriptor], knight_kind, queens.squares[i], false);
            }
        }
        walk_list(ROOK * c, rook_descriptor);
        walk_list(BISHOP * c, bishop_descriptor);
        walk_list(KNIGHT * c, knight_descriptor);
    }
    const PieceList& pawns = position.list_of(PAWN * c);
    if (pass.grid || pawn_freeze_game()) {
        for (int i = 0; i < pawns.count; ++i) {
            if (c == WHITE) generate_pawn_moves<WHITE, false>(pawns.squares[i]);
            else generate_pawn_moves<BLACK, false>(pawns.squares[i]);
        }
    } else if (c == WHITE) {
        pawn_attacks<WHITE>(pawns);
    } else {
        pawn_attacks<BLACK>(pawns);
    }
    record_held_checks();
}

// The move pass when every piece is orthodox, outside the grid and pawn-freeze games:
// the walks of walk_pieces below, in its order and with its stops, all by the sets.
template <int c, bool marks>
__attribute__((noinline)) void move_orthodox_pieces() {
    pawn_moves<c, marks>(position.list_of(PAWN * c));
    if (pass_may_end()) return;
    SetWalk w = pass_walk();
    std::int16_t& count = move_lists.move_count[pass.ply];
    w.from_list = move_lists.move_from[pass.ply].data();
    w.to_list = move_lists.move_to[pass.ply].data();
    w.count = count;
    w.filter = generator.filter_moves == 1;
    const bool first_move_only = pass.first_move_only;
    const auto stops = [&] { return generator.king_capture_found == 1 || (first_move_only && w.count > 0); };
    // The sliders in one loop, for one copy of their walk: rooks, bishops, then the
    // queens, before which come the knights and the royal piece.
    const PieceList* const slider_lists[3] = {&position.list_of(ROOK * c), &position.list_of(BISHOP * c),
                                              &position.list_of(QUEEN * c)};
    const int* const slider_steps[3] = {rook_lines.data(), bishop_lines.data(), queen_lines.data()};
    for (int g = 0; g < 3; ++g) {
        if (g == 2) {
            const PieceList& knights = position.list_of(KNIGHT * c);
            for (int i = 0; i < knights.count; ++i) {
                if (stops()) break;
                w.from = knights.squares[static_cast<std::size_t>(i)];
                w.piece = w.board[w.from];
                w.quiet_bits = w.filter ? quiet_check_bits(w.piece, c) : -1;
                move_leaps<c, marks, false>(w, attack_sets.knight[static_cast<std::size_t>(w.from)]);
            }
            if (stops()) {
                count = static_cast<std::int16_t>(w.count);
                return;
            }
            const int royal = c == WHITE ? position.king_square_white : position.king_square_black;
            w.from = royal;
            w.piece = w.board[royal];
            w.quiet_bits = w.filter ? quiet_check_bits(w.piece, c) : -1;
            move_leaps<c, marks, true>(w, attack_sets.king[static_cast<std::size_t>(royal)]);
        }
        const PieceList& list = *slider_lists[g];
        const int* const steps = slider_steps[g];
        const int line_count = g == 2 ? 8 : 4;
        for (int i = 0; i < list.count; ++i) {
            if (stops()) break;
            w.from = list.squares[static_cast<std::size_t>(i)];
            w.piece = w.board[w.from];
            w.quiet_bits = w.filter ? quiet_check_bits(w.piece, c) : -1;
            move_lines<c, marks>(w, steps, line_count);
        }
    }
    count = static_cast<std::int16_t>(w.count);
    if (generator.king_capture_found == 0 && !pass_may_end()) generate_castling();
}

void walk_pieces_by_descriptors(int c, int royal);

void walk_pieces() {
    const int c = pass.side;
    const int royal = c == WHITE ? position.king_square_white : position.king_square_black;
    // The plain walks keep the move pass's order, for the equivalence tests to compare.
    if (generator.generation_mode != MOVE_PASS && generator.plain_walks == 0) {
        attack_pieces();
        return;
    }
    if (generator.check.second_check_step != 0 && generator.generation_mode == MOVE_PASS) {
        walk(rules.descriptor[royal_descriptor], pass_walk_kind(royal_descriptor), royal, true);
        return;
    }
    if (generator.generation_mode == MOVE_PASS && pass.orthodox_kinds && !pass.grid &&
        !pawn_freeze_game() && !queen_leaps_like_knight()) {
        const bool marks = !pass.summary_kept;
        if (c == WHITE) {
            if (marks) move_orthodox_pieces<WHITE, true>();
            else move_orthodox_pieces<WHITE, false>();
        } else {
            if (marks) move_orthodox_pieces<BLACK, true>();
            else move_orthodox_pieces<BLACK, false>();
        }
        return;
    }
    walk_pieces_by_descriptors(c, royal);
}

// The passes of the fairy pieces, the grid and the plain walks: the pieces' descriptors
// walked step by step, the orthodox ones by their sets where the pass allows it. Out of
// line, so that the orthodox passes above keep their few registers.
__attribute__((noinline)) void walk_pieces_by_descriptors(int c, int royal) {
    const PieceList& pawns = position.list_of(PAWN * c);
    if (generator.generation_mode == MOVE_PASS && !pass.grid && generator.plain_walks == 0) {
        if (pass.summary_kept) {
            if (c == WHITE) pawn_moves<WHITE, false>(pawns);
            else pawn_moves<BLACK, false>(pawns);
        } else {
            if (c == WHITE) pawn_moves<WHITE, true>(pawns);
            else pawn_moves<BLACK, true>(pawns);
        }
        if (pass_may_end()) return;
    } else if (generator.generation_mode == MOVE_PASS) {
        for (int i = 0; i < pawns.count; ++i) {
            if (c == WHITE) generate_pawn_moves<WHITE, true>(pawns.squares[i]);
            else generate_pawn_moves<BLACK, true>(pawns.squares[i]);
            if (pass_may_end()) return;
        }
    } else if (pass.grid || pawn_freeze_game() || generator.plain_walks != 0) {
        for (int i = 0; i < pawns.count; ++i) {
            if (c == WHITE) generate_pawn_moves<WHITE, false>(pawns.squares[i]);
            else generate_pawn_moves<BLACK, false>(pawns.squares[i]);
        }
    } else if (c == WHITE) {
        pawn_attacks<WHITE>(pawns);
    } else {
        pawn_attacks<BLACK>(pawns);
    }
    walk_list(ROOK * c, rook_descriptor);
    walk_list(BISHOP * c, bishop_descriptor);
    walk_list(KNIGHT * c, knight_descriptor);
    if (generator.king_capture_found == 1 || pass_may_end()) return;
    walk(rules.descriptor[royal_descriptor], pass_walk_kind(royal_descriptor), royal, true);
    const PieceList& queens = position.list_of(QUEEN * c);
    if (queens.count > 0 && !queen_leaps_like_knight()) {
        // The list walk stops before a queen as the loop below does.
        walk_list(QUEEN * c, queen_descriptor);
    } else if (queens.count > 0) {
        const bool queen_leaps = queen_leaps_like_knight();
        const WalkKind queen_kind = pass_walk_kind(queen_descriptor);
        const WalkKind knight_kind = queen_leaps ? pass_walk_kind(knight_descriptor) : WalkKind::steps;
        for (int i = 0; i < queens.count; ++i) {
            if (generator.king_capture_found == 1 || pass_may_end()) return;
            walk(rules.descriptor[queen_descriptor], queen_kind, queens.squares[i], false);
            if (queen_leaps) walk(rules.descriptor[knight_descriptor], knight_kind, queens.squares[i], false);
        }
    }
    if (generator.generation_mode == MOVE_PASS && generator.king_capture_found == 0 && !pass_may_end())
        generate_castling();
}

__attribute__((noinline)) void generate_pass() {
    const int c = position.side_to_move;
    const bool white = c == WHITE;
    const bool move_pass = generator.generation_mode == MOVE_PASS;
    pass.side = c;
    pass.ply = position.ply;
    pass.own = white ? attack_summary.least_attacker_white.data() : attack_summary.least_attacker_black.data();
    pass.opponent = white ? attack_summary.least_attacker_black.data() : attack_summary.least_attacker_white.data();
    pass.enemy_royal = white ? position.king_square_black : position.king_square_white;
    pass.ep_square = position.ply_state(pass.ply).ep_square;
    pass.in_check = move_pass && generator.check.check_step != 0;
    pass.grid = grid_game();
    settle_pass_walk_kinds();
    // In double check the move pass walks the royal piece alone, and its summary then
    // holds that piece's marks only, as the readers of the summary have always seen it.
    const bool unread = generator.own_summary_unread != 0;
    pass.summary_kept = move_pass && ((generator.summary_current & summary_bit(c)) != 0 || unread) &&
                        generator.check.second_check_step == 0 && generator.plain_walks == 0;
    pass.first_move_only = pass.summary_kept && generator.first_move_only != 0;
    move_lists.move_count[pass.ply] = 0;
    if (!pass.summary_kept) {
        generator.summary_current = static_cast<std::int8_t>(generator.summary_current & ~summary_bit(c));
        std::fill(pass.own + A1, pass.own + H8 + 1, static_cast<std::int8_t>(8 * c));
    }
    // The summary's bit is settled before the walk, which never reads it, so that the walk
    // is the pass's last call and needs no frame of its own to return through.
    if (!move_pass) generator.summary_current = static_cast<std::int8_t>(generator.summary_current | summary_bit(c));
    else if (unread) generator.summary_current = static_cast<std::int8_t>(generator.summary_current & ~summary_bit(c));
    walk_pieces();
}

constexpr std::uint8_t rook_line_check = 1;
constexpr std::uint8_t bishop_line_check = 2;
constexpr std::uint8_t knight_leap_check = 4;
constexpr std::uint8_t king_step_check = 8;

// Which bits of a square tell whether the slot's piece gives check from there, as
// gives_check decides it: a line piece follows the line pointing at the royal square
// over empty squares, the knight slot leaps when its descriptor does not slide (a man
// of king steps included), and a queen that also leaps adds the knight slot's leaps.
int check_bits_of(int slot, const std::array<WalkKind, 5>& kinds) {
    const WalkKind kind = kinds[static_cast<std::size_t>(descriptor_slot_of(slot))];
    const auto leap_bits = [](WalkKind leaper) {
        return leaper == WalkKind::knight ? knight_leap_check : leaper == WalkKind::king ? king_step_check : -1;
    };
    int bits = -1;
    switch (kind) {
        case WalkKind::rook: bits = rook_line_check; break;
        case WalkKind::bishop: bits = bishop_line_check; break;
        case WalkKind::queen: bits = rook_line_check | bishop_line_check; break;
        case WalkKind::king: bits = slot == KNIGHT ? king_step_check : rook_line_check | bishop_line_check; break;
        case WalkKind::knight: bits = slot == KNIGHT ? knight_leap_check : -1; break;
        case WalkKind::steps: return -1;
    }
    if (slot == QUEEN && queen_leaps_like_knight()) {
        const int leaps = leap_bits(kinds[knight_descriptor]);
        if (leaps < 0) return -1;
        bits |= leaps;
    }
    return bits;
}

// The slots' check bits, made again only when the walk kinds or the leaping queen change.
struct SlotCheckBits {
    std::uint32_t kinds_serial = 0;  // of the walk kinds they were made from; 0 before any
    bool queen_leaps = false;
    std::array<int, 8> slot_bits{};
    int used = 0;  // every bit some slot reads
};
SlotCheckBits slot_check_bits;

const SlotCheckBits& current_slot_check_bits() {
    const WalkKinds& kinds = descriptor_walk_kinds();
    const bool queen_leaps = queen_leaps_like_knight();
    SlotCheckBits& made = slot_check_bits;
    if (made.kinds_serial != kinds.serial || made.queen_leaps != queen_leaps) [[unlikely]] {
        made.kinds_serial = kinds.serial;
        made.queen_leaps = queen_leaps;
        made.used = 0;
        for (int slot = KNIGHT; slot <= QUEEN; ++slot) {
            const int bits = check_bits_of(slot, kinds.kind);
            made.slot_bits[static_cast<std::size_t>(slot)] = bits;
            if (bits > 0) made.used |= bits;
        }
    }
    return made;
}

// The squares of one line from the royal square up to its first piece, that piece's
// included; the border, whose cells all hold OFF_BOARD, ends the line unmarked.
template <int step, std::uint8_t bit>
__attribute__((always_inline)) inline void check_line(std::uint8_t* bits, const std::int8_t* board, int royal) {
    std::ptrdiff_t square = royal + step;  // pointer-wide, as in attack_line
    int cell;
    while ((cell = board[square]) == EMPTY) {
        bits[square] |= bit;
        square += step;
    }
    if (cell != OFF_BOARD) bits[square] |= bit;
}

void build_check_squares(int royal) {
    CheckSquares& squares = check_squares;
    generator.summary_current = static_cast<std::int8_t>(generator.summary_current & ~check_squares_bit);
    if (!on_board(royal) || generator.plain_walks != 0) return;
    squares.side = position.side_to_move;
    const SlotCheckBits& slot_bits = current_slot_check_bits();
    squares.slot_bits = slot_bits.slot_bits;
    const int used = slot_bits.used;
    // Locals throughout: every byte written could otherwise be taken to change them.
    std::uint8_t* const bits = squares.bits.data();
    // No mark ever lands on a border cell, so only the board's rows need clearing: a few
    // stores instead of a string store over the whole array.
    std::fill(bits + A1, bits + H8 + 1, std::uint8_t{0});
    const std::int8_t* const board = position.board.data();
    const auto from_royal = static_cast<std::size_t>(royal);
    check_line<-1, rook_line_check>(bits, board, royal);
    check_line<10, rook_line_check>(bits, board, royal);
    check_line<1, rook_line_check>(bits, board, royal);
    check_line<-10, rook_line_check>(bits, board, royal);
    check_line<9, bishop_line_check>(bits, board, royal);
    check_line<11, bishop_line_check>(bits, board, royal);
    check_line<-9, bishop_line_check>(bits, board, royal);
    check_line<-11, bishop_line_check>(bits, board, royal);
    // Both leapers' steps come in opposite pairs, so the squares they leap to the royal
    // square from are those they reach from it.
    if ((used & knight_leap_check) != 0) {
        const LeapSet& knight = attack_sets.knight[from_royal];
        for (int k = 0; k < knight.count; ++k) bits[knight.to[static_cast<std::size_t>(k)]] |= knight_leap_check;
    }
    if ((used & king_step_check) != 0) {
        const LeapSet& king = attack_sets.king[from_royal];
        for (int k = 0; k < king.count; ++k) bits[king.to[static_cast<std::size_t>(k)]] |= king_step_check;
    }
    generator.summary_current = static_cast<std::int8_t>(generator.summary_current | check_squares_bit);
}

}  // namespace

void generate_moves() {
    // The pre-scores of filter mode ask for a check at nearly every move.
    if (generator.generation_mode == MOVE_PASS && generator.filter_moves == 1)
        build_check_squares(position.side_to_move == WHITE ? position.king_square_black : position.king_square_white);
    generate_pass();
}

int prescore_move(int from, int to) {
    return position.side_to_move == WHITE ? prescore_for<WHITE, false>(from, to) : prescore_for<BLACK, false>(from, to);
}

bool gives_check_unsettled(int from, int to) {
    const int c = position.side_to_move;
    const int slot = position.board[from] * c;
    if (slot == PAWN) {
        const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
        return royal == to + 9 * c || royal == to + 11 * c;
    }
    if (slot == KING) return false;
    // The check squares, built at the first question about the board as it stands: the
    // node's list is usually asked about move after move.
    if (slot >= KNIGHT && slot <= QUEEN && to >= 0 && to < 120) {
        if ((generator.summary_current & check_squares_bit) == 0 || check_squares.side != c)
            build_check_squares(c == WHITE ? position.king_square_black : position.king_square_white);
        if ((generator.summary_current & check_squares_bit) != 0) {
            const int bits = check_squares.slot_bits[static_cast<std::size_t>(slot)];
            if (bits >= 0) return (check_squares.bits[static_cast<std::size_t>(to)] & bits) != 0;
        }
    }
    return gives_check_by_digests(from, to);
}

bool gives_check_by_digests(int from, int to) {
    const std::int8_t* board = position.board.data();
    const int c = position.side_to_move;
    const int slot = board[from] * c;
    const int royal = c == WHITE ? position.king_square_black : position.king_square_white;
    if (slot == PAWN) return royal == to + 9 * c || royal == to + 11 * c;
    if (slot == KING) return false;
    const int towards = royal - to;
    // A royal square off the board (a game without one) is looked for step by step.
    const bool near = towards >= -max_square_difference && towards <= max_square_difference;
    const auto leaps_onto_royal = [&](const StepDigest& leaper) {
        if (near) return leaper.leaps[static_cast<std::size_t>(towards + max_square_difference)];
        for (int i = 0; i < leaper.step_count; ++i)
            if (to + leaper.steps[static_cast<std::size_t>(i)] == royal) return true;
        return false;
    };
    const StepDigest& digest = step_digest(descriptor_slot_of(slot));
    if (slot == KNIGHT && !digest.slides) return leaps_onto_royal(digest);
    const auto line_reaches_royal = [&](int step) {
        int square = to + step;
        while (board[square] == EMPTY) square += step;
        return square == royal;
    };
    const int line = near ? line_towards[static_cast<std::size_t>(towards + max_square_difference)] : 0;
    if (digest.only_line_steps) {
        // Only the one step that points at the royal square can reach it.
        if (line != 0 && (digest.line_steps & line_bit(line)) != 0 && line_reaches_royal(line)) return true;
    } else {
        for (int i = 0; i < digest.step_count; ++i) {
            const int step = digest.steps[static_cast<std::size_t>(i)];
            if ((step > 0) != (towards > 0)) continue;
            // A king, rook or bishop step that does not point at the royal square cannot reach it.
            if (step != line && line_bit(step) != 0) continue;
            if (line_reaches_royal(step)) return true;
        }
    }
    const bool queen_leaps = queen_leaps_like_knight();
    return slot == QUEEN && queen_leaps && leaps_onto_royal(step_digest(knight_descriptor));
}
