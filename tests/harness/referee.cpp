/*
 * Drives a separate UCI chess engine as an independent judge of positions and turns its answers
 * into the game endings the rules allow. start_referee finds the program, makes a temporary
 * directory, launches the process there and completes the handshake before handing the Referee
 * over. After that, look sends a position, reads the legal moves and then the board dump, and
 * returns both as a RefereeView. endings_by_rule needs only that view and a repetition count, so
 * it never talks to the process. Commands and answers share one text stream, so each answer must
 * be read to its last line before the next question.
 */
#include "referee.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Limits one whole wait_for call, not each line. A look makes two such calls, so it can wait about
// 40 seconds before it fails.
constexpr auto answer_time = std::chrono::seconds(20);

std::vector<std::string> fields_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// Directories are excluded because execute permission on a directory means it can be entered, so
// access alone would accept one.
bool executable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path); }

}  // namespace

std::optional<fs::path> find_referee() {
    // A non-empty VELMORA_REFEREE is final: if it can't be executed the search ends instead of
    // falling back to another engine.
    if (const char* chosen = std::getenv("VELMORA_REFEREE"); chosen && *chosen) {
        if (executable(chosen)) return fs::path(chosen);
        return std::nullopt;
    }
    if (const char* path = std::getenv("PATH")) {
        std::istringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (!dir.empty() && executable(fs::path(dir) / "stockfish")) return fs::path(dir) / "stockfish";
    }
    // Debian installs its games outside the usual PATH.
    if (executable("/usr/games/stockfish")) return fs::path("/usr/games/stockfish");
    return std::nullopt;
}

bool RefereeView::white_to_move() const {
    const std::vector<std::string> f = fields_of(fen);
    return f.size() > 1 && f[1] == "w";
}

// Counts half moves since the last capture or pawn move, from the fifth FEN field; a FEN without
// that field counts as 0.
int RefereeView::halfmove_clock() const {
    const std::vector<std::string> f = fields_of(fen);
    return f.size() > 4 ? std::atoi(f[4].c_str()) : 0;
}

// Joins placement, side to move, castling rights and en passant square. The two move counters are
// left out, since they differ each time a position recurs and would keep equal positions from
// matching.
std::string RefereeView::repetition_key() const {
    const std::vector<std::string> f = fields_of(fen);
    std::string key;
    for (std::size_t i = 0; i < 4 && i < f.size(); ++i) key += f[i] + " ";
    return key;
}

bool RefereeView::is_legal(const std::string& move) const {
    return std::find(legal_moves.begin(), legal_moves.end(), move) != legal_moves.end();
}

Referee::Referee(const fs::path& program, const fs::path& directory)
    : process_(std::make_unique<ChildProcess>("referee", program, std::vector<std::string>{}, directory)) {}

// Reads until a line begins with prefix. That line is stored last in lines, which look relies on
// when it takes lines.back().
bool Referee::wait_for(const std::string& prefix, std::vector<std::string>* lines, std::string& error) {
    const Clock::time_point deadline = Clock::now() + answer_time;
    for (;;) {
        const std::optional<Line> line = process_->next_line(deadline);
        if (!line) {
            error = process_->output_ended() ? "the referee ended (" + process_->exit_text() + ")"
                                             : "the referee did not answer with " + prefix;
            error += "; it printed last:\n" + process_->recent_output();
            return false;
        }
        if (line->text.rfind(prefix, 0) == 0) {
            if (lines) lines->push_back(line->text);
            return true;
        }
        if (lines) lines->push_back(line->text);
    }
}

// Returns an empty string once the engine has answered both handshake commands, otherwise the
// reason it failed.
std::string Referee::start() {
    if (!process_->started()) return "the referee could not be started";
    std::string error;
    process_->send("uci");
    if (!wait_for("uciok", nullptr, error)) return error;
    process_->send("isready");
    if (!wait_for("readyok", nullptr, error)) return error;
    return {};
}

void Referee::new_game() { process_->send("ucinewgame"); }

std::optional<RefereeView> Referee::look(const std::vector<std::string>& moves, std::string& error) {
    return look(std::string(), moves, error);
}

std::optional<RefereeView> Referee::look(const std::string& fen, const std::vector<std::string>& moves,
                                         std::string& error) {
    // An empty fen selects the normal starting position. With moves e2e4 and e7e5 the command
    // becomes "position startpos moves e2e4 e7e5".
    std::string command = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) command += " moves";
    for (const std::string& m : moves) command += " " + m;
    // One question at a time: the perft runs on the referee's search thread, and a "d"
    // sent behind it could be answered first.
    process_->send(command);
    process_->send("go perft 1");
    std::vector<std::string> lines;
    if (!wait_for("Nodes searched:", &lines, error)) return std::nullopt;
    RefereeView view;
    for (const std::string& l : lines) {
        const std::size_t colon = l.find(": ");
        // Perft prints one line per move, such as "e2e4: 1" with the colon at index 4, or "e7e8q:
        // 1" at index 5 for a promotion. A line without a colon gives npos, which fails the upper
        // bound.
        if (colon >= 4 && colon <= 5 && l.rfind("Nodes", 0) != 0) view.legal_moves.push_back(l.substr(0, colon));
    }
    process_->send("d");
    lines.clear();
    if (!wait_for("Checkers:", &lines, error)) return std::nullopt;
    for (const std::string& l : lines)
        if (l.rfind("Fen: ", 0) == 0) view.fen = l.substr(5);
    // The last line is the "Checkers:" one; a second field on it is a square giving check.
    view.in_check = fields_of(lines.back()).size() > 1;
    if (view.fen.empty()) {
        error = "the referee printed no FEN";
        return std::nullopt;
    }
    return view;
}

void Referee::stop() { process_->stop("quit", std::chrono::seconds(2)); }

bool insufficient_material(const std::string& placement) {
    int white_minors = 0, black_minors = 0, knights = 0;
    int bishops_on[2] = {0, 0};  // by square colour
    // FEN placement starts at a8, so rank counts down from 7 while file counts up from 0.
    int rank = 7, file = 0;
    for (const char c : placement) {
        if (c == '/') {
            --rank;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
            continue;
        }
        switch (c) {
        case 'K': case 'k': break;
        case 'N': case 'n': ++knights; break;
        // The parity of rank plus file gives the square colour: c1 is 0 + 2, index 0, and f1 is 0
        // + 5, index 1.
        case 'B': case 'b': ++bishops_on[(rank + file) % 2]; break;
        default: return false;  // a pawn, rook or queen can still mate
        }
        if (c == 'N' || c == 'B') ++white_minors;
        if (c == 'n' || c == 'b') ++black_minors;
        ++file;
    }
    const int minors = white_minors + black_minors;
    if (minors <= 1) return true;
    const bool one_side_bare = white_minors == 0 || black_minors == 0;
    // With two or more minor pieces, this needs one bare king, no knights and bishops all on one
    // colour. Bishops on c1 and f1 fill both counters, so that pair is not a draw.
    return one_side_bare && knights == 0 && (bishops_on[0] == 0 || bishops_on[1] == 0);
}

// Returns every result text acceptable for this position, or an empty list while the game goes on.
// The caller counts occurrences, including the present one.
std::vector<std::string> endings_by_rule(const RefereeView& view, int occurrences) {
    // Mate returns alone, so it outranks a draw rule met by the same move, such as a clock
    // reaching 100.
    if (view.legal_moves.empty() && view.in_check)
        return {view.white_to_move() ? "0-1 {Black mates}" : "1-0 {White mates}"};
    // Several draw rules may meet on one move; any of them is a right answer.
    std::vector<std::string> draws;
    if (view.legal_moves.empty()) draws.push_back("1/2-1/2 {Stalemate}");
    if (occurrences >= 3) draws.push_back("1/2-1/2 {Draw by repetition}");
    // The clock counts single moves by either side, so 100 is fifty by each.
    if (view.halfmove_clock() >= 100) draws.push_back("1/2-1/2 {Draw by fifty moves rule}");
    if (insufficient_material(fields_of(view.fen).front())) draws.push_back("1/2-1/2 {Draw by insufficient material}");
    return draws;
}

RefereeStart start_referee(const std::string& program_name) {
    RefereeStart start;
    const std::optional<fs::path> program = find_referee();
    if (!program) {
        // find_referee gives the same empty result for a bad override and a failed search, so the
        // variable is read again to tell them apart.
        if (const char* chosen = std::getenv("VELMORA_REFEREE"); chosen && *chosen)
            start.failure = std::string("no referee: VELMORA_REFEREE=") + chosen + " is not an executable";
        else
            start.failure = "no referee: stockfish is neither on PATH nor in /usr/games; "
                            "scripts/setup installs it (or name one in VELMORA_REFEREE)";
        return start;
    }
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / (program_name + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        start.failure = "cannot create a temporary directory";
        return start;
    }
    start.root = pattern;
    auto referee = std::make_unique<Referee>(*program, start.root);
    if (const std::string error = referee->start(); !error.empty()) {
        start.failure = error + " (" + program->string() + ")";
        return start;
    }
    // Set only after a successful handshake; on each earlier return it stays unset and failure
    // holds the reason.
    start.referee = std::move(referee);
    return start;
}
