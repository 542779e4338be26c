#pragma once

// The referee of the pipe games: a UCI engine asked, for every position of the game, for
// its legal moves ("go perft 1") and its FEN and checkers ("d"). From those the game's
// end by rule is judged here.

#include "child_process.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The referee program: $VELMORA_REFEREE, else stockfish on PATH, else in /usr/games.
std::optional<std::filesystem::path> find_referee();

struct RefereeView {
    std::vector<std::string> legal_moves;  // coordinate moves, promotions in lower case
    std::string fen;
    bool in_check = false;

    bool white_to_move() const;
    int halfmove_clock() const;
    // Placement, side to move, castling and en passant: what makes two positions the same
    // for the repetition rule. The referee names an en passant square only when the
    // capture is legal, so a double step that allows none counts as no square.
    std::string repetition_key() const;
    bool is_legal(const std::string& move) const;
};

class Referee {
public:
    Referee(const std::filesystem::path& program, const std::filesystem::path& directory);
    // Empty when the referee answered the handshake; otherwise what went wrong.
    std::string start();
    void new_game();
    // The position after `moves` from the start position; empty with `error` set when the
    // referee fails to answer.
    std::optional<RefereeView> look(const std::vector<std::string>& moves, std::string& error);
    // The same from the position `fen` (the start position when it is empty).
    std::optional<RefereeView> look(const std::string& fen, const std::vector<std::string>& moves, std::string& error);
    void stop();

private:
    bool wait_for(const std::string& prefix, std::vector<std::string>* lines, std::string& error);
    std::unique_ptr<ChildProcess> process_;
};

// A program's referee, found (as find_referee does) and started in a fresh temporary
// directory named after the program; on failure `referee` is empty and `failure` holds
// the line to print.
struct RefereeStart {
    std::unique_ptr<Referee> referee;
    std::filesystem::path root;  // the temporary directory, for the engines' own as well
    std::string failure;
};
RefereeStart start_referee(const std::string& program_name);

// The result lines that may end the game in `view`, the one to expect first; empty while
// the game goes on. `occurrences` is how often the position has stood on the board, this
// time included.
std::vector<std::string> endings_by_rule(const RefereeView& view, int occurrences);

// No mate is possible: king against king, king and one minor piece against king, or king
// and bishops all on squares of one colour against king.
bool insufficient_material(const std::string& placement);
