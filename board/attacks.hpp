#pragma once
// What the rest of the engine reads off the generator's attack summaries: check, the
// squares that answer a check, and a direct attack test for a single square.

// Whether the colour's royal piece stands on a square the opponent's summary attacks.
bool royal_attacked(int colour);

// Marks (clears) the checker's square and the squares between it and the royal piece
// from the check record, as targets for the non-royal moves out of check.
void mark_evasions();
void clear_evasions();

// Whether a piece of the colour attacks the square on the current board, walking back
// from the square along every step of the pieces' descriptors. It agrees with the
// attack pass and needs no summary, so a made move can be tested on its own.
bool square_attacked_by(int square, int colour);
