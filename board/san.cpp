/*
 * Turns a move written in algebraic notation into a from/to pair by matching it against the
 * generated legal moves. resolve_san strips the trailing marks, generates the list for the current
 * ply and takes one of two paths: a castling word is decoded to its squares, other text is parsed
 * into a SanPattern. fits then tests the legal moves against that pattern, and the answer counts
 * only when exactly one passes. Refusals travel back as short texts, success as nullptr.
 */
#include "board/san.hpp"

#include "board/legal_moves.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"

#include <cctype>
#include <optional>

namespace {

// The piece a SAN letter names; the fairy letters read as the position reader reads them.
int slot_of_san_letter(char letter) {
    // Upper case only: "Bxc3" names a bishop, while "bxc3" gives 0 here and is read as a pawn move
    // from the b-file.
    switch (letter) {
        case 'K': case 'U': return KING;
        case 'Q': return QUEEN;
        case 'R': return ROOK;
        case 'B': return BISHOP;
        case 'N': case 'H': case 'M': return KNIGHT;
        default: return 0;
    }
}

int promotion_slot_of(char letter) {
    const int slot = slot_of_san_letter(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    // A king becomes 0, the same answer as an unknown letter, so callers need one test for both.
    // Lower case is accepted here, so "e8q" works.
    return slot == KING ? 0 : slot;
}

constexpr bool is_file(char ch) { return ch >= 'a' && ch <= 'h'; }
constexpr bool is_rank(char ch) { return ch >= '1' && ch <= '8'; }

struct SanPattern {
    int slot = PAWN;
    int destination = 0;
    int file = 0;       // 1..8 when the text names the from-file
    int rank = 0;       // 1..8 when it names the from-rank
    int promotion = 0;  // the slot asked for, 0 when none
};

// Eats the text from both ends: the piece letter in front, then promotion, target square and
// separator from the back. What remains may only be a from-file, a from-rank or both. "Qh4xe1"
// loses Q, e1 and x and leaves "h4": file 8, rank 4.
const char* parse_pattern(std::string_view text, SanPattern& p) {
    if (!text.empty() && slot_of_san_letter(text.front()) != 0) {
        p.slot = slot_of_san_letter(text.front());
        text.remove_prefix(1);
    }
    // "e8=Q", "e8Q", "e8(Q)": only a pawn promotes.
    if (!text.empty() && text.back() == ')' && text.size() >= 3 && text[text.size() - 3] == '(') {
        p.promotion = promotion_slot_of(text[text.size() - 2]);
        if (p.promotion == 0) return "not a promotion piece";
        text.remove_suffix(3);
    } else if ((text.size() >= 3 && !is_rank(text.back()) && is_rank(text[text.size() - 2])) ||
               (text.size() >= 4 && text[text.size() - 2] == '=')) {
        p.promotion = promotion_slot_of(text.back());
        if (p.promotion == 0) return "not a promotion piece";
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '=') text.remove_suffix(1);
    }
    if (p.promotion != 0 && p.slot != PAWN) return "only a pawn promotes";
    if (text.size() < 2 || !is_file(text[text.size() - 2]) || !is_rank(text.back())) return "no target square";
    p.destination = make_square(text[text.size() - 2] - 'a' + 1, text.back() - '0');
    text.remove_suffix(2);
    if (!text.empty() && (text.back() == 'x' || text.back() == ':' || text.back() == '-')) text.remove_suffix(1);
    if (text.size() > 2) return "not a move";
    for (const char ch : text) {
        // The file must come before the rank: "h4" passes, "4h" is refused.
        if (is_file(ch) && p.file == 0 && p.rank == 0) p.file = ch - 'a' + 1;
        else if (is_rank(ch) && p.rank == 0) p.rank = ch - '0';
        else return "not a move";
    }
    return nullptr;
}

bool fits(const SanPattern& p, int from, int to, int side) {
    // Multiplying by side gives the mover's own pieces the positive slot numbers that the pattern
    // holds.
    const int piece = position.board[from] * side;
    if (piece != p.slot) return false;
    // The list entry may be a promotion code, so it is turned into a real square before comparing.
    if (destination(from, to, side) != p.destination) return false;
    if (p.file != 0 && file_index(from) != p.file) return false;
    if (p.rank != 0 && rank_index(from) != p.rank) return false;
    // A pawn named without its file pushes straight on.
    if (p.slot == PAWN && p.file == 0 && file_index(from) != file_index(p.destination)) return false;
    // Promotions on one square differ only in their code, so "e8" without a piece is refused
    // rather than taken as a queen.
    if (is_promotion_code(to)) return p.promotion != 0 && promotion_slot(to) == p.promotion;
    return p.promotion == 0;
}

}  // namespace

const char* resolve_san(std::string_view san, SanMove& move) {
    // Must come before parsing, which reads the promotion piece and target square from the end of
    // the text.
    while (!san.empty() && (san.back() == '+' || san.back() == '#' || san.back() == '!' || san.back() == '?'))
        san.remove_suffix(1);
    if (san.empty()) return "empty move";
    const int side = position.side_to_move;
    const int ply = position.ply;
    const int count = generate_legal_moves();
    const auto& list_from = move_lists.move_from[ply];
    const auto& list_to = move_lists.move_to[ply];

    std::optional<SanMove> found;
    // Counting goes on after the first hit: "Nd2" with knights on b1 and f3 both able to go there
    // gives 2 and is refused.
    int matches = 0;
    const bool castling = san.front() == 'O' || san.front() == '0' || san.front() == 'o';
    if (castling) {
        const std::optional<MoveInput> entry = decode_castling_word(san);
        if (!entry) return "not a castling move";
        for (int k = 0; k < count; ++k)
            if (list_from[k] == entry->from && list_to[k] == entry->to) {
                found = SanMove{entry->from, entry->to};
                ++matches;
            }
    } else {
        SanPattern pattern;
        if (const char* refusal = parse_pattern(san, pattern)) return refusal;
        for (int k = 0; k < count; ++k)
            if (fits(pattern, list_from[k], list_to[k], side)) {
                found = SanMove{list_from[k], list_to[k]};
                ++matches;
            }
    }
    if (matches == 0) return "no such legal move";
    if (matches > 1) return "more than one legal move fits";
    move = *found;
    return nullptr;
}
