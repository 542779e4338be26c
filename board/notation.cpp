/*
 * Turns text into the live position and back, and does the same for moves and squares. Loading
 * runs in stages: the text is parsed into a local Setup, its piece counts are checked, castling
 * homes and rights are worked out, the side that has just moved is tested for check, and only then
 * is the result copied into the global position. A refused text therefore never replaces the game,
 * and each refusal is a returned message, with nullptr meaning success. Moves are read and written
 * against the live board, side to move and variant rules, so their texts fit only the position
 * standing at that moment.
 */
#include "board/notation.hpp"

#include "base/trace.hpp"
#include "board/attacks.hpp"
#include "board/movegen.hpp"
#include "board/position.hpp"
#include "board/variants.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

PositionText position_text;

namespace {

// A line end does not count as a blank, so one in the middle of the board field is refused there
// as an unknown character.
constexpr bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// Piece letters read from a position text: a slot, 0 for no piece letter.
int slot_of_letter(char letter) {
    // Folding the case drops the colour, which the caller takes from the original letter. S also
    // becomes a plain rook here; its castling ban is noted separately by the board reader.
    switch (letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter) {
        case 'K': case 'U': return KING;
        case 'Q': return QUEEN;
        case 'R': case 'S': return ROOK;
        case 'B': return BISHOP;
        case 'N': case 'H': case 'M': return KNIGHT;
        case 'P': return PAWN;
        default: return 0;
    }
}

// What a text describes, gathered before anything of the live position is touched.
struct Setup {
    // Has no initial value: read_board_field writes all 120 cells before anything reads them.
    Board board;
    std::int8_t side = WHITE;
    PlyState state{};
    CastlingHomes castling_homes{};
    std::string_view castling_field;   // empty when the text has none
    // 0 stands for a solution square that was not given or could not be read.
    std::int8_t solution_from = 0, solution_to = 0;
    char solution_mark = '!';
};

// Board field: ranks from 8 down to 1 separated by "/", ending at a blank or the text's end.
// Returns the index of the side letter (text.size() when there is none) or a refusal.
const char* read_board_field(std::string_view text, Setup& setup, std::size_t& side_index,
                             std::array<bool, 4>& no_castle_rook) {
    // The border cells get their own mark because later loops run straight from A1 to H8 and cross
    // the border columns between ranks.
    for (int cell = 0; cell < 120; ++cell) setup.board[cell] = on_board(cell) ? EMPTY : OFF_BOARD;
    std::size_t t = 0;
    // The file is the next square to fill, from 1 to 9, where 9 means that the rank is full.
    int rank = 8, file = 1;
    while (t < text.size() && !is_blank(text[t])) {
        const char ch = text[t];
        if (ch == '/') {
            if (t == 0) { ++t; continue; }  // a leading "/" opens rank 8
            if (rank == 1) {
                // The engine's own texts close rank 1 with "/" and put the side letter next.
                side_index = t + 1;
                // After the closing "/" only a single character, a blank or the end may follow.
                // "/w KQkq" passes, while "/8/8" shows two characters in a row and is taken as a
                // ninth rank.
                if (side_index < text.size() && !is_blank(text[side_index]) &&
                    side_index + 1 < text.size() && !is_blank(text[side_index + 1]))
                    return "more than eight ranks";
                return nullptr;
            }
            // A rank may stop short: its remaining squares keep the EMPTY they were given at the
            // start.
            --rank;
            file = 1;
            ++t;
            continue;
        }
        if (ch == '0') { ++t; continue; }
        if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            // A count may end exactly behind the h-file: "8" on a fresh rank gives 1 + 8 = 9 and
            // passes, but "p8" gives 2 + 8 = 10 and is refused.
            if (file > 9) return "more than eight squares in a rank";
            ++t;
            continue;
        }
        const int slot = slot_of_letter(ch);
        if (slot == 0) return "unknown character in the board";
        if (file > 8) return "more than eight squares in a rank";
        const int square = make_square(file, rank);
        const bool white = ch >= 'A' && ch <= 'Z';
        setup.board[square] = static_cast<std::int8_t>(white ? slot : -slot);
        // The corner order a1, h1, a8, h8 is the one set_castling indexes by. Elsewhere on the
        // board an S is simply a rook.
        if (ch == 'S' || ch == 's') {
            // A rook that may not castle, told by its corner.
            if (square == A1) no_castle_rook[0] = true;
            if (square == H1) no_castle_rook[1] = true;
            if (square == A8) no_castle_rook[2] = true;
            if (square == H8) no_castle_rook[3] = true;
        }
        ++file;
        ++t;
    }
    // A short board leaves its missing ranks empty; the side letter follows the blanks.
    while (t < text.size() && is_blank(text[t])) ++t;
    side_index = t;
    return nullptr;
}

// Guards what the later stages take for granted: one king per side, which the check test looks up,
// and piece counts that fit the fixed-size lists commit fills. Kings are counted apart since they
// never enter those lists.
const char* check_placement(const Setup& setup) {
    int white_kings = 0, black_kings = 0;
    std::array<int, 10> counts{};
    for (int square = A1; square <= H8; ++square) {
        const int piece = setup.board[square];
        if (piece == EMPTY || piece == OFF_BOARD) continue;
        if (piece == KING) { ++white_kings; continue; }
        if (piece == -KING) { ++black_kings; continue; }
        if ((piece == PAWN || piece == -PAWN) && (rank_index(square) == 1 || rank_index(square) == 8))
            return "pawn on the first or last rank";
        // The count is raised before the comparison, so exactly list_capacity pieces of one kind
        // still pass.
        if (++counts[list_index(piece)] > list_capacity) return "too many pieces of one kind";
    }
    if (white_kings != 1 || black_kings != 1) return "each side needs exactly one king";
    // Every pawn may promote to any piece: a kind's list must have room for them all.
    for (const int colour : {WHITE, BLACK}) {
        // The test is made for each kind as if all pawns chose it. With room for ten, three
        // knights and eight pawns would make eleven and be refused.
        const int pawns = counts[list_index(PAWN * colour)];
        for (int slot = KNIGHT; slot <= QUEEN; ++slot)
            if (counts[list_index(slot * colour)] + pawns > list_capacity) return "too many pieces to promote into";
    }
    return nullptr;
}

// Moves t past the word it returns, so repeated calls walk through the fields. At the end of the
// text the result is empty, which callers read as a missing field.
std::string_view next_word(std::string_view text, std::size_t& t) {
    while (t < text.size() && is_blank(text[t])) ++t;
    const std::size_t start = t;
    while (t < text.size() && !is_blank(text[t])) ++t;
    return text.substr(start, t - start);
}

std::optional<int> parse_small_number(std::string_view word) {
    // Six digits keep the value below one million, so the sum cannot overflow an int. A sign is
    // refused as a non-digit.
    if (word.empty() || word.size() > 6) return std::nullopt;
    int value = 0;
    for (const char digit : word) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = 10 * value + (digit - '0');
    }
    return value;
}

// Castling, en-passant and clock fields after the side letter.
const char* read_fen_fields(std::string_view castling, std::string_view text, std::size_t t, Setup& setup) {
    // Only stored here; set_castling weighs it later against the board and the variant.
    setup.castling_field = castling;
    const std::string_view ep = next_word(text, t);
    if (ep.empty()) return nullptr;
    if (ep != "-") {
        const std::optional<int> square = ep.size() == 2 ? parse_square(ep[0], ep[1]) : std::nullopt;
        if (!square) return "bad en-passant field";
        // Kept only where a pawn of the side that moved has just passed over it.
        const int pawn_square = *square - 10 * setup.side;
        // With White to move and e6 (75) given, the pawn must stand on e5 (75 - 10 = 65), be
        // black, and e6 must be empty. A well-formed square that fails this is dropped without
        // refusing the text.
        const bool plausible = rank_index(*square) == (setup.side == WHITE ? 6 : 3) &&
                               setup.board[pawn_square] == -setup.side * PAWN &&
                               setup.board[*square] == EMPTY;
        if (plausible) setup.state.ep_square = static_cast<std::int8_t>(*square);
    }
    // The clocks are optional; an EPD line carries operations here instead.
    if (const std::optional<int> clock = parse_small_number(next_word(text, t)))
        setup.state.halfmove_clock = static_cast<std::int16_t>(std::min(*clock, 100));
    // Whatever follows the half-move clock, such as the full-move number, stays unread; commit
    // starts the move counter at 0.
    return nullptr;
}

// A test position's solution: squares are letter-digit pairs, "?" marks a move to avoid.
void read_solution_field(std::string_view text, std::size_t side_index, Setup& setup) {
    // An index into the whole text, not a distance from the side letter.
    constexpr std::size_t scan_end = 80;
    char before = 0;
    bool first = false, second = false;
    for (std::size_t i = side_index; i < text.size() && i <= scan_end; ++i) {
        const char ch = text[i];
        if (ch == '?') setup.solution_mark = '?';
        // The blank ends the scan only after the second square, so a "?" written directly behind
        // the move, as in "g1f3?", is still seen.
        if (ch == ' ' && second) break;
        if (ch == '\n' || ch == '\0') break;
        if (ch >= '1' && ch <= '8') {
            // Each digit is paired with the character before it, so a leading piece letter does no
            // harm: "Ng1f3" gives g1 and then f3.
            const std::optional<int> square = parse_square(before, ch);
            const std::int8_t value = square ? static_cast<std::int8_t>(*square) : 0;
            if (!first) { setup.solution_from = value; first = true; }
            else { setup.solution_to = value; second = true; }
        }
        before = ch;
    }
}

// Castling homes and rights, set afresh at every load: a right needs the variant's grant,
// the royal piece and its rook in place, and the FEN field's letter when there is a field.
// In Fischer random the royal piece may stand anywhere on its first rank and each right
// remembers its rook: "K"/"Q" name the outermost rook on that side, a file letter the rook
// on that file, and without a field both outermost rooks may castle.
void set_castling(Setup& setup, const std::array<bool, 4>& no_castle_rook) {
    const bool grant = variant_grants_castling();
    const bool fischer = fischer_castling();
    const Board& b = setup.board;
    CastlingHomes& homes = setup.castling_homes;
    std::array<bool, 4> allowed{};  // by CastleRight
    for (const int c : {WHITE, BLACK}) {
        const bool white = c == WHITE;
        const int base = white ? 20 : 90;  // the first-rank square of file f is base + f
        const int short_side = castle_right(c, true);
        const int long_side = castle_right(c, false);
        const std::size_t colour = white ? 0 : 1;
        // Stays 0 when the royal piece is not on its first rank, and then neither right of this
        // side can be granted.
        int king_file = 0;
        for (int file = 1; file <= 8; ++file)
            if (b[base + file] == KING * c) king_file = file;
        const auto rook_on = [&](int file) { return file >= 1 && file <= 8 && b[base + file] == ROOK * c; };
        int short_file = 0, long_file = 0;
        if (!fischer) {
            // In wildcastle the royal piece may also start on the d-file.
            const int home_file = rules.variant_code == variant_codes::wildcastle && king_file == 4 ? 4 : 5;
            // These homes are recorded even if the royal piece or a rook stands elsewhere; whether
            // castling is allowed depends on short_file and long_file alone.
            homes.king_home[colour] = static_cast<std::int8_t>(base + home_file);
            if (king_file == home_file) {
                short_file = rook_on(8) && !no_castle_rook[white ? 1 : 3] ? 8 : 0;
                long_file = rook_on(1) && !no_castle_rook[white ? 0 : 2] ? 1 : 0;
            }
            homes.rook_home[short_side] = static_cast<std::int8_t>(base + 8);
            homes.rook_home[long_side] = static_cast<std::int8_t>(base + 1);
        } else if (king_file != 0) {
            homes.king_home[colour] = static_cast<std::int8_t>(base + king_file);
            // Both scans run from the board's edge towards the royal piece and stop at the first
            // rook, which is the outermost. With the king on e1 and rooks on f1 and h1, the short
            // side gets file 8.
            for (int file = 8; file > king_file && short_file == 0; --file) short_file = rook_on(file) ? file : 0;
            for (int file = 1; file < king_file && long_file == 0; ++file) long_file = rook_on(file) ? file : 0;
            if (!setup.castling_field.empty()) {
                // A file letter chooses the rook; K and Q keep the outermost one.
                int named_short = 0, named_long = 0;
                bool outer_short = false, outer_long = false;
                for (const char letter : setup.castling_field) {
                    // Upper-case letters speak for White and lower-case ones for Black, so one
                    // field serves both passes of the colour loop.
                    const bool own = white ? (letter >= 'A' && letter <= 'Z') : (letter >= 'a' && letter <= 'z');
                    if (!own) continue;
                    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
                    if (lower == 'k') outer_short = true;
                    else if (lower == 'q') outer_long = true;
                    else if (lower - 'a' + 1 > king_file) named_short = lower - 'a' + 1;
                    else named_long = lower - 'a' + 1;
                }
                // A side the field does not mention keeps the number 0, which rook_on rejects, so
                // its right is lost. With the king on e1, "H" gives file 8 > 5, the short side,
                // and leaves the long side without a rook.
                short_file = outer_short ? short_file : (rook_on(named_short) ? named_short : 0);
                long_file = outer_long ? long_file : (rook_on(named_long) ? named_long : 0);
            }
            // The 0 must not become base + 0: castling_path treats a home of 0 as no home at all.
            homes.rook_home[short_side] = static_cast<std::int8_t>(short_file ? base + short_file : 0);
            homes.rook_home[long_side] = static_cast<std::int8_t>(long_file ? base + long_file : 0);
        }
        allowed[short_side] = grant && short_file != 0;
        allowed[long_side] = grant && long_file != 0;
    }
    // Outside Fischer random the field can only take rights away. "Kq" with all pieces at home
    // leaves White short and Black long, while "KQkq" cannot restore a right whose rook is
    // missing.
    if (!setup.castling_field.empty() && !fischer) {
        const std::string_view field = setup.castling_field;
        const auto named = [&](char letter) { return field.find(letter) != std::string_view::npos; };
        allowed[white_short_right] = allowed[white_short_right] && named('K');
        allowed[white_long_right] = allowed[white_long_right] && named('Q');
        allowed[black_short_right] = allowed[black_short_right] && named('k');
        allowed[black_long_right] = allowed[black_long_right] && named('q');
    }
    if (setup.castling_field == "-") allowed = {};
    setup.state.castle_white_short = allowed[white_short_right];
    setup.state.castle_black_short = allowed[black_short_right];
    setup.state.castle_white_long = allowed[white_long_right];
    setup.state.castle_black_long = allowed[black_long_right];
}

// A position in which the side that has just moved could lose its royal piece.
bool side_not_to_move_in_check(Setup& setup) {
    // Relies on check_placement having run: exactly one such king exists, so the loop always finds
    // it.
    int royal = 0;
    for (int square = A1; square <= H8; ++square)
        if (setup.board[square] == -KING * setup.side) royal = square;
    std::swap(position.board, setup.board);  // the attack test reads the position's board
    // The attacker is the side to move. Only the board has been swapped in; piece lists and king
    // squares still describe the old position, and the second swap must follow whatever the answer
    // is.
    const bool attacked = square_attacked_on_board(royal, setup.side);
    std::swap(position.board, setup.board);
    return attacked;
}

// Nothing in here can refuse, so every check has to come before the call. It resets the lists, ply
// states, key history and move counter along with the board, so nothing of the previous game
// lingers in them.
void commit(const Setup& setup, std::string_view text) {
    Position& p = position;
    p.board = setup.board;
    p.castling_homes = setup.castling_homes;
    p.piece_lists = {};
    p.ply = 0;
    p.parent_ply = -1;
    p.side_to_move = setup.side;
    p.engine_side = setup.side;
    p.ply_states = {};
    p.ply_state(0) = setup.state;
    p.game_move_counter = 0;
    std::int32_t white = 0, black = 0;
    // The side summaries and check squares were built for the old board and must not be taken as
    // current for the new one.
    generator.summary_current = 0;
    for (int square = A1; square <= H8; ++square) {
        if (!on_board(square)) continue;
        p.rank_of[square] = static_cast<std::int8_t>(rank_index(square));
        p.file_of[square] = static_cast<std::int8_t>(file_index(square));
        attack_summary.evasion_target[square] = 0;
        // 8 lies above the highest slot, KING with 7, and -8 mirrors it for Black, so the slot of
        // a real attacker is always the cheaper one.
        attack_summary.least_attacker_white[square] = 8;
        attack_summary.least_attacker_black[square] = -8;
        const int piece = p.board[square];
        if (piece == EMPTY) continue;
        (piece > 0 ? white : black) += rules.piece_value[piece > 0 ? piece : -piece];
        // Kings are kept as squares rather than in the piece lists, though their value has already
        // gone into the material sum above.
        if (piece == KING) p.king_square_white = static_cast<std::int8_t>(square);
        else if (piece == -KING) p.king_square_black = static_cast<std::int8_t>(square);
        else add_to_list(piece, square);
    }
    p.material_white[0] = white;
    p.material_black[0] = black;
    // Takes no arguments, so the board, side to move and ply state have to be in place before the
    // keys are computed.
    const KeyPair keys = compute_keys();
    p.ply_state(0).key1 = keys.key1;
    p.ply_state(0).key2 = keys.key2;
    p.game_key1 = {};
    p.game_key2 = {};
    p.game_key1[0] = keys.key1;
    p.game_key2[0] = keys.key2;
    // The starting position already fills entry 0 of the key history although the count is 0.
    p.game_key_count = 0;

    // Cleared first so that a shorter text leaves no tail of a longer one. The copy has no bound
    // of its own and depends on the max_position_text test made before parsing.
    position_text.saved_text = {};
    std::copy(text.begin(), text.end(), position_text.saved_text.begin());
    // When solutions are wanted, a text without one also overwrites the old solution, with squares
    // 0 and the mark "!".
    if (position_text.read_solution) {
        position_text.solution_from = setup.solution_from;
        position_text.solution_to = setup.solution_to;
        position_text.solution_mark = setup.solution_mark;
    }
}

}  // namespace

// Tells FEN fields from a solution move: "KQkq" passes, while "e2e4" fails at its digit at the
// latest. Order and repetition are not checked, and an empty word is no field.
bool is_castling_field(std::string_view word) {
    if (word == "-") return true;
    for (const char ch : word) {
        const bool letter = ch == 'K' || ch == 'Q' || ch == 'k' || ch == 'q';
        const bool file_letter = (ch >= 'A' && ch <= 'H') || (ch >= 'a' && ch <= 'h');
        if (!letter && !(fischer_castling() && file_letter)) return false;
    }
    return !word.empty();
}

const char* set_position_from_text(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    // The search trace shows which position each of its searches starts from.
    if (std::FILE* trace = search_trace_file()) std::fprintf(trace, "%.*s ", static_cast<int>(text.size()), text.data());
    // Measured after trimming, so leading blanks and line ends do not count. The trace line comes
    // earlier and therefore shows refused texts too.
    if (text.size() > max_position_text) return "position text too long";

    Setup setup;
    std::size_t side_index = 0;
    std::array<bool, 4> no_castle_rook{};  // S on a1, h1, a8, h8
    if (const char* refusal = read_board_field(text, setup, side_index, no_castle_rook)) return refusal;
    if (const char* refusal = check_placement(setup)) return refusal;
    // Only "b" gives Black the move; any other character, or none, means White.
    setup.side = side_index < text.size() && text[side_index] == 'b' ? BLACK : WHITE;

    // Either FEN fields or a solution move follow the side letter.
    std::size_t t = std::min(side_index + 1, text.size());
    // An empty word at the end of the text is no castling field, so set_castling then grants
    // rights from the placement and the variant alone.
    const std::string_view word = next_word(text, t);
    if (is_castling_field(word)) {
        if (const char* refusal = read_fen_fields(word, text, t, setup)) return refusal;
    } else if (position_text.read_solution) {
        read_solution_field(text, side_index, setup);
    }

    // Has to follow the field parsing, which supplies the castling letters, and precede commit,
    // which copies the homes and rights.
    set_castling(setup, no_castle_rook);
    if (side_not_to_move_in_check(setup)) return "the side not to move is in check";
    commit(setup, text);
    return nullptr;
}

FenText position_to_text() {
    // Indexed by slot, with two blanks for the unused 0 and 1, then the pawn at 2 up to the king
    // at 7. These stay the orthodox letters even when the variant has its own.
    static constexpr char letters[] = "  PNBRQK";
    FenText fen;
    char* out = fen.text.data();
    for (int rank = 8; rank >= 1; --rank) {
        int empties = 0;
        for (int file = 1; file <= 8; ++file) {
            const int piece = position.board[make_square(file, rank)];
            if (piece == EMPTY) { ++empties; continue; }
            // A run of empty squares is written only when a piece or the rank's end closes it: a
            // lone white pawn on the e-file gives "4P" and then "3".
            if (empties) *out++ = static_cast<char>('0' + empties);
            empties = 0;
            const char letter = letters[piece > 0 ? piece : -piece];
            *out++ = piece > 0 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empties) *out++ = static_cast<char>('0' + empties);
        if (rank > 1) *out++ = '/';
    }
    const PlyState& state = position.ply_state(position.ply);
    *out++ = ' ';
    *out++ = position.side_to_move == WHITE ? 'w' : 'b';
    *out++ = ' ';
    // Remembered so that "-" can be written when none of the four rights added a letter.
    const char* rights_start = out;
    if (state.castle_white_short) *out++ = 'K';
    if (state.castle_white_long) *out++ = 'Q';
    if (state.castle_black_short) *out++ = 'k';
    if (state.castle_black_long) *out++ = 'q';
    if (out == rights_start) *out++ = '-';
    *out++ = ' ';
    const SquareText ep = square_text(state.ep_square);
    if (state.ep_square) { *out++ = ep.text[0]; *out++ = ep.text[1]; } else { *out++ = '-'; }
    // Adds the closing zero as well, within the room left in the buffer. The move number grows
    // every second half-move: counters 0 and 1 give 1, counter 2 gives 2.
    std::snprintf(out, static_cast<std::size_t>(fen.text.end() - out), " %d %d", state.halfmove_clock,
                  1 + position.game_move_counter / 2);
    return fen;
}

SquareText square_text(int square) {
    SquareText name;
    if (!on_board(square)) { name.text = {'?', '?', '\0'}; return name; }
    // The offsets sit just below "a" and "1" in ASCII: file 5 gives 101, "e", and rank 4 gives 52,
    // "4".
    name.text = {static_cast<char>(file_index(square) + 96), static_cast<char>(rank_index(square) + 48), '\0'};
    return name;
}

// Accepts the file in either case and gives no value for anything off the board, so callers can
// pass raw characters.
std::optional<int> parse_square(char file, char rank) {
    if (file >= 'A' && file <= 'H') file = static_cast<char>(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return std::nullopt;
    return make_square(file - 'a' + 1, rank - '0');
}

int promotion_slot(int code) {
    if (shatranj_game()) return QUEEN;
    // Codes come in blocks of five, and the offset within a block picks the piece: 0 the queen
    // (6), 1 the rook (5), 2 the bishop (4), 3 the knight (3).
    return 6 - (code - first_promotion_code) % 5;
}


// Must be called before the move is made, since it looks for the moving piece on its from-square.
MoveText move_text(int from, int to, int side) {
    MoveText m;
    // The entry may be a promotion code instead of a square, so on_board has to come first to keep
    // the board from being indexed with it.
    if (fischer_castling() && on_board(to) && position.board[from] == KING * side &&
        position.board[to] == ROOK * side) {
        const std::string_view castling = to > from ? "O-O" : "O-O-O";
        std::copy(castling.begin(), castling.end(), m.text.begin());
        return m;
    }
    // Turns a list entry such as a promotion code into the square the piece really lands on.
    const SquareText a = square_text(from), b = square_text(destination(from, to, side));
    m.text = {a.text[0], a.text[1], b.text[0], b.text[1], '\0', '\0'};
    if (is_promotion_code(to))
        m.text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(rules.piece_letter[promotion_slot(to)])));
    return m;
}

// Accepts one style throughout, letter O, zero or small o, and no mixture. It asks only whether
// the right has a home, not whether castling is possible now.
std::optional<MoveInput> decode_castling_word(std::string_view word) {
    const bool castle_short = word == "O-O" || word == "0-0" || word == "o-o";
    const bool castle_long = word == "O-O-O" || word == "0-0-0" || word == "o-o-o";
    if (!castle_short && !castle_long) return std::nullopt;
    const int right = castle_right(position.side_to_move, castle_short);
    const CastlingPath path = castling_path(right);
    if (path.king_from == 0) return std::nullopt;
    MoveInput input;
    input.from = static_cast<std::int8_t>(path.king_from);
    // Takes the form used in the move lists, which in Fischer random is the rook's square and not
    // the one the king ends on.
    input.to = static_cast<std::int8_t>(castling_list_entry(right));
    std::copy(word.begin(), word.end(), input.logged_word.begin());
    return input;
}

namespace {

// The piece a promotion letter asks for: q, r, b, n or the variant's own letter, either case.
int promotion_slot_of_letter(char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    static constexpr char orthodox[] = "nbrq";
    for (int slot = KNIGHT; slot <= QUEEN; ++slot) {
        const char own = static_cast<char>(std::tolower(static_cast<unsigned char>(rules.piece_letter[slot])));
        // The orthodox letter works in every variant beside the variant's own. Slots are tried
        // from the knight upwards, so a letter that fits two pieces gives the lower slot.
        if (lower == orthodox[slot - KNIGHT] || lower == own) return slot;
    }
    return 0;
}

}  // namespace

// Only the form of the word is judged here, not whether the move is legal. A fifth letter on a
// move that is no promotion is accepted and has no effect on the squares.
std::optional<MoveInput> decode_move_word(std::string_view word) {
    if (word.size() < 4 || word.size() > 5) return std::nullopt;
    const std::optional<int> from = parse_square(word[0], word[1]);
    const std::optional<int> to = parse_square(word[2], word[3]);
    if (!from || !to) return std::nullopt;
    if (word.size() == 5 && !std::isalpha(static_cast<unsigned char>(word[4]))) return std::nullopt;

    MoveInput input;
    input.from = static_cast<std::int8_t>(*from);
    input.to = static_cast<std::int8_t>(*to);
    std::copy(word.begin(), word.end(), input.logged_word.begin());
    const int piece = position.board[*from];
    if ((piece == PAWN || piece == -PAWN) && (*to >= A8 || *to <= H1)) {
        // Multiplying by the side makes forward positive for both: e7e8 is 95 - 85 = 10, and
        // Black's e2e1 is (25 - 35) * -1 = 10. Captures give 9 or 11.
        const int direction = (*to - *from) * position.side_to_move;
        // A four-character word reaching the last rank means a queen.
        const int slot = word.size() == 5 ? promotion_slot_of_letter(word[4]) : QUEEN;
        if (slot == 0) return std::nullopt;
        // Any other distance is no pawn step, so the plain square stays in place of a promotion
        // code.
        if (direction >= 9 && direction <= 11)
            input.to = static_cast<std::int8_t>(promotion_code(direction, slot));
        // The logged word always ends in the variant's capital letter, so with orthodox letters
        // both "e7e8" and "e7e8q" are kept as "e7e8Q".
        input.logged_word[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(rules.piece_letter[slot])));
        input.logged_word[5] = '\0';
    }
    return input;
}
