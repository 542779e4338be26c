#include "board/draws.hpp"

#include "base/score.hpp"
#include "base/search_line.hpp"
#include "base/settings.hpp"
#include "base/switches.hpp"
#include "board/attacks.hpp"
#include "board/legal_moves.hpp"
#include "board/movegen.hpp"

namespace {

// Half-moves without a capture or pawn move that draw by the 50-move rule.
constexpr int fifty_move_plies = 100;
// The known draws of the theory are claimed only deeper than this ply, so that the search
// near the root still plays these endings out.
constexpr int theory_draw_ply = 3;

bool fairy_game() { return rules.fairy_rules != 0; }

// a1 is dark: a square is dark when its file and rank have the same parity.
bool dark_square(int square) { return (position.file_of[square] + position.rank_of[square]) % 2 == 0; }

int count_of(int code) { return position.list_of(code).count; }

// Material at or below the royal value: the royal piece stands alone.
bool bare_royal(int colour, int ply) {
    const std::int32_t material = colour == WHITE ? position.material_white[ply] : position.material_black[ply];
    return material <= royal_value;
}

bool has_queen_or_rook(int colour) { return count_of(QUEEN * colour) > 0 || count_of(ROOK * colour) > 0; }

bool only_one_pawn(int colour) {
    return count_of(PAWN * colour) == 1 && count_of(KNIGHT * colour) == 0 && count_of(BISHOP * colour) == 0 &&
           !has_queen_or_rook(colour);
}

bool cannot_mate(int colour) {
    if (fairy_game()) return false;
    if (count_of(PAWN * colour) > 0 || has_queen_or_rook(colour)) return false;
    const int bishops = count_of(BISHOP * colour);
    const int knights = count_of(KNIGHT * colour);
    if (bishops == 0) return knights <= 1;
    return knights == 0 && !bishops_on_both_colours(position.list_of(BISHOP * colour));
}

bool wrong_bishop_draw(int colour) {
    if (fairy_game() || has_queen_or_rook(colour)) return false;
    const PieceList& pawns = position.list_of(PAWN * colour);
    const PieceList& bishops = position.list_of(BISHOP * colour);
    const int knights = count_of(KNIGHT * colour);
    if (pawns.count == 0) return knights == 2 && bishops.count == 0;
    // A knight can drive the royal piece out of the corner, or cover the promotion square.
    if (knights > 0 || bishops.count == 0) return false;
    const int enemy_royal = colour == WHITE ? position.king_square_black : position.king_square_white;
    const CornerZone zone = colour == WHITE ? corner_of_zone_high(enemy_royal) : corner_of_zone_low(enemy_royal);
    if (!zone.in_zone || bishops_on_both_colours(bishops)) return false;
    if (dark_square(bishops.squares[0]) == dark_square(zone.corner)) return false;
    return all_on_file(pawns, position.file_of[zone.corner]);
}

// The corner whose 2x2 zone holds the square, looking only at the given back rank's side.
CornerZone corner_near(int square, bool high) {
    if (fairy_game()) return {true, 0};
    if (!on_board(square)) return {};
    const int file = position.file_of[square];
    const int rank = position.rank_of[square];
    const bool near_rank = high ? rank >= 7 : rank <= 2;
    if (!near_rank) return {};
    const int corner_rank = high ? 8 : 1;
    if (file <= 2) return {true, make_square(1, corner_rank)};
    if (file >= 7) return {true, make_square(8, corner_rank)};
    return {};
}

// Whether the side that did not make the move is checkmated. Its replies are generated
// and tried at the current ply, so the ply's move list and the records of the moves made
// from it are overwritten; the summaries, the generator's state and the record of the
// ply above are put back, so the node looks to the search as it did before.
bool opponent_is_mated() {
    Position& p = position;
    const int ply = p.ply;
    if (ply >= max_ply) return false;  // no ply above to try a reply on
    const std::int8_t mover = p.side_to_move;
    const int royal = mover == WHITE ? p.king_square_black : p.king_square_white;
    if (!square_attacked_by(royal, mover)) return false;

    const int child = ply + 1;
    const AttackSummary summaries = attack_summary;
    const Generator generator_state = generator;
    const PlyState child_state = p.ply_state(child);
    const std::int32_t child_white = p.material_white[child];
    const std::int32_t child_black = p.material_black[child];

    p.side_to_move = static_cast<std::int8_t>(-mover);
    generator.filter_moves = 0;  // every reply, not only the forcing ones
    generate_node_moves();
    bool has_reply = false;
    for (int i = 0; i < move_lists.move_count[ply] && !has_reply; ++i) has_reply = move_is_legal(i);
    p.side_to_move = mover;

    attack_summary = summaries;
    generator = generator_state;
    p.ply_state(child) = child_state;
    p.material_white[child] = child_white;
    p.material_black[child] = child_black;
    return !has_reply;
}

// The same position with the same side to move, 4, 6, ... plies back, as far as the
// half-move clock says no capture or pawn move came between. Plies below the root are
// the game's positions; what lies before the game's first kept position is not compared.
bool repeated(int ply) {
    const Position& p = position;
    const PlyState& now = p.ply_state(ply);
    const int oldest = ply - now.halfmove_clock;
    for (int i = ply - 4; i >= oldest; i -= 2) {
        if (i >= 0) {
            const PlyState& then = p.ply_state(i);
            if (then.key1 == now.key1 && then.key2 == now.key2) return true;
            continue;
        }
        const int entry = p.game_key_count + i;
        if (entry < 0) break;
        if (p.game_key1[entry] == now.key1 && p.game_key2[entry] == now.key2) return true;
    }
    return false;
}

}  // namespace

int variant_winner(int mover) {
    const auto& board = position.board;
    if (rules.variant_code == variant_codes::rooksquare) {
        if (is_white_piece(board[A8]) || is_white_piece(board[H8])) return WHITE;
        if (is_black_piece(board[A1]) || is_black_piece(board[H1])) return BLACK;
    }
    if (rules.variant_code == variant_codes::extinct && rules.extinct_rules != 0) {
        // A kind gone extinct loses, whoever's move emptied its list (a promotion can empty
        // the mover's own pawns). When a capture empties both, the capture decides.
        const auto extinct = [](int colour) {
            for (const int slot : {QUEEN, ROOK, BISHOP, KNIGHT, PAWN})
                if (position.list_of(slot * colour).count == 0) return true;
            return false;
        };
        if (extinct(-mover)) return mover;
        if (extinct(mover)) return -mover;
    }
    return 0;
}

namespace {

[[gnu::noinline]] NodeDecision variant_win(int ply) {
    const int winner = variant_winner(position.side_to_move);
    if (winner == 0) return std::nullopt;
    const std::int32_t base = rules.variant_code == variant_codes::rooksquare ? mate_score : extinction_win_score;
    return winner * (base - ply);
}

// The endings of material_draw, out of line: a search seldom meets a bare royal piece.
[[gnu::noinline]] bool bare_royal_draw(int ply, bool captured) {
    if (captured || ply == 1) {
        if (bare_royal(BLACK, ply) && count_of(PAWN) == 0 && white_cannot_mate()) return true;
        if (bare_royal(WHITE, ply) && black_cannot_mate()) return true;
    }
    // The defending royal piece right in front of a lone pawn holds, except on the last rank.
    if (settings.magic_number != magic_pawn_rule_off) {
        if (only_one_pawn(WHITE) && bare_royal(BLACK, ply)) {
            const int royal = position.king_square_black;
            if (position.list_of(PAWN).squares[0] == royal - 10 && royal <= 88) return true;
        }
        if (only_one_pawn(BLACK) && bare_royal(WHITE, ply)) {
            const int royal = position.king_square_white;
            if (position.list_of(-PAWN).squares[0] == royal + 10 && royal >= 31) return true;
        }
    }
    if (ply > theory_draw_ply) {
        if (bare_royal(BLACK, ply) && !has_queen_or_rook(WHITE) && wrong_bishop_draw_for_white()) return true;
        if (bare_royal(WHITE, ply) && wrong_bishop_draw_for_black()) return true;
    }
    return false;
}

bool material_draw(int ply, bool captured) {
    // Every drawn ending has a bare royal piece on one side.
    if (!bare_royal(WHITE, ply) && !bare_royal(BLACK, ply)) [[likely]] return false;
    return bare_royal_draw(ply, captured);
}

}  // namespace

[[gnu::hot]] NodeDecision recognise_draw_or_win() {
    const int ply = position.ply;
    if (ply < 1 || ply > max_ply) return std::nullopt;  // no move made into this ply
    const int parent = ply - 1;
    // En passant leaves the to-square empty but captures all the same.
    const bool captured = move_lists.captured_piece[parent] != EMPTY ||
                          move_lists.move_kind[parent] == MoveKind::en_passant;
    const std::int32_t draw = search_line.draw_score;

    if (fairy_game()) {
        if (const NodeDecision win = variant_win(ply)) return win;
    } else if (material_draw(ply, captured)) {
        return draw;
    }
    if (position.ply_state(ply).halfmove_clock >= fifty_move_plies) return opponent_is_mated() ? std::nullopt : NodeDecision{draw};
    if (repeated(ply)) return draw;
    return std::nullopt;
}

bool bishops_on_both_colours(const PieceList& bishops) {
    if (fairy_game()) return true;
    for (int i = 0; i + 1 < bishops.count; ++i)
        if (dark_square(bishops.squares[i]) != dark_square(bishops.squares[i + 1])) return true;
    return false;
}

bool all_on_file(const PieceList& list, int file) {
    if (fairy_game()) return true;
    for (int i = 0; i < list.count; ++i)
        if (position.file_of[list.squares[i]] != file) return false;
    return true;
}

CornerZone corner_of_zone_low(int square) { return corner_near(square, false); }
CornerZone corner_of_zone_high(int square) { return corner_near(square, true); }

bool white_cannot_mate() { return cannot_mate(WHITE); }
bool black_cannot_mate() { return cannot_mate(BLACK); }

bool wrong_bishop_draw_for_white() { return wrong_bishop_draw(WHITE); }
bool wrong_bishop_draw_for_black() { return wrong_bishop_draw(BLACK); }
