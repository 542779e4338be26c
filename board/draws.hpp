#pragma once
// Draws by rule and by known theory, and the fairy games' wins, for a node the search
// has just entered.

#include "board/position.hpp"

#include <cstdint>
#include <optional>

// What the recogniser decides about a new node: nothing, so the search goes on, or the
// score that closes the node, from White's side: the search's draw score for a draw, a
// win of one side otherwise.
using NodeDecision = std::optional<std::int32_t>;

// Asked once for the new ply Q = `position.ply` right after its move was made, while
// `side_to_move` is still the mover's and before the node's moves are generated.
//
// In the fairy games a rook-square win scores +-(mate_score - Q) and an extinction win
// +-(extinction_win_score - Q); the material rules are not applied there. The 50-move
// rule gives way to a checkmate delivered on its last half-move: to tell, the mated
// side's replies are generated and tried at ply Q, which overwrites ply Q's move list (the
// search generates it afresh) but leaves the board, the lists, the summaries and
// `side_to_move` alone.
NodeDecision recognise_draw_or_win();

// The colour that has won a fairy game by its own rule (a piece on an enemy corner square
// in rooksquare, a kind of piece gone extinct in extinct) after `mover` moved; 0 when none.
int variant_winner(int mover);

// Material predicates. In the fairy games the pieces are not what the theory knows:
// the square tests answer true, and no predicate claims a draw.

// Whether two bishops next to each other in the list stand on squares of different colours.
bool bishops_on_both_colours(const PieceList& bishops);
// Whether every square of the list lies on the file (1..8); true for an empty list.
bool all_on_file(const PieceList& list, int file);

// The corner of the 2x2 zone a square lies in: a1 or h1 (low), a8 or h8 (high).
struct CornerZone {
    bool in_zone = false;
    int corner = 0;   // 0 when outside, and in the fairy games, where every square is in a zone
};
CornerZone corner_of_zone_low(int square);
CornerZone corner_of_zone_high(int square);

// Whether the side cannot force mate with what it has: no pawn, queen or rook, and either
// at most one minor piece, one knight, or only bishops that all stand on one colour.
bool white_cannot_mate();
bool black_cannot_mate();

// Against a bare enemy royal piece, whether the side's extra material is a known draw:
// bishops of the colour the corner is not, with every pawn on the corner's file and the
// enemy royal piece in the corner's zone, no knight; or, without pawns, two knights alone.
bool wrong_bishop_draw_for_white();
bool wrong_bishop_draw_for_black();
