// velmora-match: plays whole games between two velmora processes through pipes, as a
// graphical interface would, with a UCI referee checking every move and the harness
// keeping both clocks on the wall clock.
//
//   velmora-match VELMORA GAMES BASE+INC [PLY_CAP]
//
// BASE is minutes or m:ss as the level command takes it, INC seconds, with decimals if
// need be (0:10+0.1). One line per game, then a summary with the clock figures: the least
// clock an engine had when asked to move, and how many moves after move 10 came from a
// think whose last thinking line was at depth 2 or less. The exit status is 0 only when
// every check held.

#include "child_process.hpp"
#include "referee.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto start_up_time = std::chrono::seconds(60);  // the speed test runs first; slower under sanitizers
constexpr auto result_time = std::chrono::seconds(5);     // for a result line after the game's last move
constexpr auto flag_grace = std::chrono::seconds(5);      // how long a move is awaited once the flag has fallen
constexpr auto quit_time = std::chrono::seconds(5);

struct TimeControl {
    std::string base_text;  // as sent in the level command
    double base_seconds = 0;
    std::string increment_text;
    double increment_seconds = 0;
};

struct Options {
    fs::path velmora;
    int games = 0;
    TimeControl control;
    int ply_cap = 160;
};

// A failed check: the game stops and the message says what was seen.
struct GameFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Kind { move, result, resignation, draw_offer, refusal, error, other };

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string trimmed(std::string text);

Kind kind_of(const std::string& line) {
    if (starts_with(line, "move ")) return Kind::move;
    for (std::string_view r : {"1-0", "0-1", "1/2-1/2"})
        if (starts_with(line, r) && (line.size() == r.size() || line[r.size()] == ' ')) return Kind::result;
    if (trimmed(line) == "resign") return Kind::resignation;
    if (starts_with(line, "offer draw")) return Kind::draw_offer;
    if (starts_with(line, "Illegal move")) return Kind::refusal;
    if (starts_with(line, "Error")) return Kind::error;
    return Kind::other;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The word after "move ": four coordinate characters and, for a promotion, the piece.
bool coordinate_move(const std::string& word) {
    const auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 || std::string_view("QRBNqrbn").find(word[4]) != std::string_view::npos;
}

std::string lower_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

struct Engine {
    std::string label;  // "White (engine 1)"
    std::unique_ptr<ChildProcess> process;
    double clock = 0;   // seconds left
    std::string result; // the result line it printed, if any

    std::string context() const {
        return "\n  " + label + " printed last:\n" + process->recent_output();
    }
};

std::string moves_text(const std::vector<std::string>& moves) {
    std::string text;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ".";
        text += moves[i] + " ";
    }
    return text.empty() ? "(none)" : trimmed(text);
}

// The next line of an engine, or a failure that says why none came.
Line next_line_or_fail(Engine& e, Clock::time_point deadline, const std::string& awaited) {
    std::optional<Line> line = e.process->next_line(deadline);
    if (line) return *line;
    if (e.process->output_ended())
        throw GameFailure(e.label + " ended (" + e.process->exit_text() + ") while " + awaited + e.context());
    throw GameFailure(e.label + " printed nothing more while " + awaited + e.context());
}

void fail_on_protocol_error(const Engine& e, const Line& line) {
    const Kind k = kind_of(line.text);
    if (k == Kind::refusal) throw GameFailure(e.label + " refused a move it was sent: \"" + line.text + "\"" + e.context());
    if (k == Kind::error) throw GameFailure(e.label + " reported an error: \"" + line.text + "\"" + e.context());
}

void hand_shake(Engine& e, const TimeControl& control) {
    e.process->send("xboard");
    e.process->send("protover 2");
    const Clock::time_point deadline = Clock::now() + start_up_time;
    for (;;) {
        const Line line = next_line_or_fail(e, deadline, "waiting for \"feature done=1\"");
        fail_on_protocol_error(e, line);
        if (line.text == "feature done=1") break;
    }
    e.process->send("new");
    e.process->send("level 0 " + control.base_text + " " + control.increment_text);
    e.process->send("post");
}

// Both clocks in centiseconds, before every line that gives the engine a move.
void send_clocks(Engine& to, const Engine& opponent) {
    to.process->send("time " + std::to_string(static_cast<long>(to.clock * 100)));
    to.process->send("otim " + std::to_string(static_cast<long>(opponent.clock * 100)));
}

struct MoveAnswer {
    bool resigned = false;
    std::string word;
    Clock::time_point seen;
    int depth = -1;  // of the last thinking line before the move; -1 when none came
};

// The depth of a thinking line "DEPTH SCORE TIME NODES MOVES...", or -1 for another line.
int thinking_depth(const std::string& line) {
    int depth = 0, score = 0;
    long long time = 0, nodes = 0;
    char move[8] = {};
    if (std::sscanf(line.c_str(), "%d %d %lld %lld %7s", &depth, &score, &time, &nodes, move) != 5) return -1;
    return depth;
}

// Reads the engine's lines until its move or resignation; anything else that matters here
// is a failure: a result claimed while the referee sees the game going on, a refusal, an
// error, a move printed before it was asked for.
MoveAnswer await_move(Engine& e, Clock::time_point asked, const std::string& fen) {
    const auto clock_left = std::chrono::duration<double>(std::max(e.clock, 0.0));
    const Clock::time_point deadline =
        asked + std::chrono::duration_cast<Clock::duration>(clock_left) + flag_grace;
    int depth = -1;
    for (;;) {
        const std::optional<Line> next = e.process->next_line(deadline);
        if (!next && e.process->output_ended())
            throw GameFailure(e.label + " ended (" + e.process->exit_text() + ") while thinking on " + fen + e.context());
        if (!next)
            throw GameFailure(e.label + " made no move in " + fen + " within its clock of " + seconds_text(e.clock) +
                              " and " + std::to_string(flag_grace.count()) + " s more" + e.context());
        const Line& line = *next;
        fail_on_protocol_error(e, line);
        switch (kind_of(line.text)) {
        case Kind::move:
            if (line.seen < asked)
                throw GameFailure(e.label + " printed \"" + line.text + "\" before it was asked to move" + e.context());
            return {false, line.text.substr(5, line.text.find(' ', 5) - 5), line.seen, depth};
        case Kind::result:
            throw GameFailure(e.label + " claimed \"" + line.text + "\", but the referee sees the game go on in " + fen +
                              e.context());
        case Kind::resignation: return {true, {}, line.seen, depth};
        default:
            if (line.seen >= asked && thinking_depth(line.text) >= 0) depth = thinking_depth(line.text);
            break;
        }
    }
}

// The engine must print one of the accepted result lines soon; a move, a resignation or
// another result meanwhile contradicts the referee.
void await_result(Engine& e, const std::vector<std::string>& accepted, const std::string& fen) {
    const Clock::time_point deadline = Clock::now() + result_time;
    const std::string expected = "\"" + accepted.front() + "\"";
    for (;;) {
        const std::optional<Line> next = e.process->next_line(deadline);
        if (!next)
            throw GameFailure(e.label + " printed no result line within " + std::to_string(result_time.count()) +
                              " s of the game's end in " + fen + "; expected " + expected +
                              (e.process->output_ended() ? " (it ended: " + e.process->exit_text() + ")" : "") +
                              e.context());
        const Line& line = *next;
        fail_on_protocol_error(e, line);
        const Kind k = kind_of(line.text);
        if (k == Kind::result) {
            const std::string claim = trimmed(line.text);
            if (std::find(accepted.begin(), accepted.end(), claim) == accepted.end())
                throw GameFailure(e.label + " printed \"" + line.text + "\" where the referee expects " + expected +
                                  " (" + fen + ")" + e.context());
            e.result = claim;
            return;
        }
        if (k == Kind::move || k == Kind::resignation)
            throw GameFailure(e.label + " printed \"" + line.text + "\" after the game ended (" + fen + "); expected " +
                              expected + e.context());
    }
}

// After the end, a ping flushes what the engine still had to say: nothing in it may
// contradict the end (another result, a move, a resignation, a refusal).
void check_quiet_after_end(Engine& e, int token) {
    const std::string pong = "pong " + std::to_string(token);
    e.process->send("ping " + std::to_string(token));
    const Clock::time_point deadline = Clock::now() + result_time;
    for (;;) {
        const Line line = next_line_or_fail(e, deadline, "waiting for \"" + pong + "\" after the game");
        fail_on_protocol_error(e, line);
        if (trimmed(line.text) == pong) return;
        const Kind k = kind_of(line.text);
        if (k == Kind::result || k == Kind::move || k == Kind::resignation)
            throw GameFailure(e.label + " printed \"" + line.text + "\" after the game had ended" +
                              (e.result.empty() ? "" : " with \"" + e.result + "\"") + e.context());
    }
}

// What an engine prints on its way out is held to the same rules as the rest.
void quit_cleanly(Engine& e) {
    e.process->stop("quit", quit_time);
    while (const std::optional<Line> line = e.process->next_line(Clock::now())) {
        fail_on_protocol_error(e, *line);
        const Kind k = kind_of(line->text);
        if (k == Kind::result || k == Kind::move || k == Kind::resignation)
            throw GameFailure(e.label + " printed \"" + line->text + "\" after the game had ended" + e.context());
    }
    const std::string how = e.process->exit_text();
    if (how != "exit status 0") throw GameFailure(e.label + " did not leave cleanly on quit: " + how + e.context());
}

// "Draw by repetition" from "1/2-1/2 {Draw by repetition}".
std::string reason_of(const std::string& result_line) {
    const std::size_t open = result_line.find('{'), close = result_line.rfind('}');
    return open != std::string::npos && close > open ? result_line.substr(open + 1, close - open - 1) : result_line;
}

struct GameReport {
    std::vector<std::string> moves;  // in the referee's notation
    std::vector<double> thinks;      // seconds, one per move
    int plies = 0;
    std::string result = "*";
    std::string reason;
    double longest_think = 0;
    double least_clock = 1e9;
    std::string least_clock_side;
    double least_clock_asked = 1e9;  // the clock an engine had when it was asked to move
    int late_moves = 0;              // moves after move 10
    int shallow_late_moves = 0;      // of them, from a think at depth 2 or less
};

std::string make_directory(const fs::path& parent, const std::string& name) {
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw GameFailure("cannot create a directory in " + parent.string());
    return pattern;
}

// Plays one game, filling `report` as it goes, so that a failure can say how far it got.
void play_game(const Options& options, Referee& referee, int game_number, const fs::path& root, GameReport& report) {
    const bool engine1_white = game_number % 2 == 1;
    const TimeControl& control = options.control;
    const std::string tag = "game" + std::to_string(game_number);
    Engine white{std::string("White (engine ") + (engine1_white ? "1" : "2") + ")", {}, control.base_seconds, {}};
    Engine black{std::string("Black (engine ") + (engine1_white ? "2" : "1") + ")", {}, control.base_seconds, {}};
    white.process = std::make_unique<ChildProcess>(white.label, options.velmora, std::vector<std::string>{},
                                                   make_directory(root, tag + "-white"));
    black.process = std::make_unique<ChildProcess>(black.label, options.velmora, std::vector<std::string>{},
                                                   make_directory(root, tag + "-black"));
    if (!white.process->started() || !black.process->started()) throw GameFailure("cannot start " + options.velmora.string());
    hand_shake(white, control);
    hand_shake(black, control);
    referee.new_game();

    std::vector<std::string>& moves = report.moves;
    std::map<std::string, int> seen_positions;
    std::string error;
    std::optional<RefereeView> view = referee.look(moves, error);
    if (!view) throw GameFailure(error);
    ++seen_positions[view->repetition_key()];

    Engine* mover = &white;
    Engine* waiting = &black;
    std::string request = "go";
    std::vector<std::string> endings;
    for (;;) {
        send_clocks(*mover, *waiting);
        report.least_clock_asked = std::min(report.least_clock_asked, mover->clock);
        const Clock::time_point asked = Clock::now();
        if (!mover->process->send(request))
            throw GameFailure(mover->label + " no longer reads its input (" + mover->process->exit_text() + ")" +
                              mover->context());
        const MoveAnswer answer = await_move(*mover, asked, view->fen);
        const double think = seconds_between(asked, answer.seen);
        mover->clock -= think;
        report.thinks.push_back(think);
        report.longest_think = std::max(report.longest_think, think);
        if (mover->clock < report.least_clock) {
            report.least_clock = mover->clock;
            report.least_clock_side = mover == &white ? "White" : "Black";
        }
        if (mover->clock < 0)
            throw GameFailure(mover->label + " lost on time: its think took " + seconds_text(think) + ", " +
                              seconds_text(-mover->clock) + " more than its clock held, in " + view->fen + mover->context());
        mover->clock += control.increment_seconds;
        if (!answer.resigned && moves.size() >= 20) {
            ++report.late_moves;
            if (answer.depth <= 2) ++report.shallow_late_moves;
        }

        if (answer.resigned) {  // the game goes to the other side
            report.result = mover == &white ? "0-1" : "1-0";
            report.reason = std::string(mover == &white ? "White" : "Black") + " resigns";
            break;
        }
        if (!coordinate_move(answer.word))
            throw GameFailure(mover->label + " printed a move that is no coordinate move: \"move " + answer.word +
                              "\" in " + view->fen + mover->context());
        const std::string move = lower_case(answer.word);
        if (!view->is_legal(move))
            throw GameFailure(mover->label + " played the illegal move " + answer.word + " in " + view->fen +
                              mover->context());
        moves.push_back(move);
        view = referee.look(moves, error);
        if (!view) throw GameFailure(error);
        endings = endings_by_rule(*view, ++seen_positions[view->repetition_key()]);
        report.plies = static_cast<int>(moves.size());
        if (!endings.empty()) {
            // The mover sees the end after its own move; the other when the move reaches it.
            await_result(*mover, endings, view->fen);
            send_clocks(*waiting, *mover);
            waiting->process->send(answer.word);
            await_result(*waiting, endings, view->fen);
            report.result = white.result.substr(0, white.result.find(' '));
            report.reason = reason_of(white.result);
            if (black.result != white.result) report.reason += " / " + reason_of(black.result);
            break;
        }
        if (report.plies >= options.ply_cap) {
            report.result = "1/2-1/2";
            report.reason = "adjudicated";
            break;
        }
        request = answer.word;  // the engine's own word goes to its opponent
        std::swap(mover, waiting);
    }

    // As an interface does, the engines are told the result, whoever ended the game.
    const std::string result_line = endings.empty() ? report.result + " {" + report.reason + "}" : white.result;
    for (Engine* e : {&white, &black}) e->process->send("result " + result_line);
    check_quiet_after_end(white, game_number);
    check_quiet_after_end(black, game_number);
    quit_cleanly(white);
    quit_cleanly(black);
}

std::optional<TimeControl> parse_control(const std::string& text) {
    const std::size_t plus = text.find('+');
    if (plus == std::string::npos) return std::nullopt;
    TimeControl control;
    control.base_text = text.substr(0, plus);
    const std::string inc = text.substr(plus + 1);
    char* end = nullptr;
    const long minutes = std::strtol(control.base_text.c_str(), &end, 10);
    if (end == control.base_text.c_str() || minutes < 0) return std::nullopt;
    long seconds = 0;
    if (*end == ':') {
        const char* s = end + 1;
        seconds = std::strtol(s, &end, 10);
        if (end == s || seconds < 0 || seconds > 59) return std::nullopt;
    }
    if (*end != '\0') return std::nullopt;
    control.base_seconds = static_cast<double>(minutes * 60 + seconds);
    const double increment = std::strtod(inc.c_str(), &end);
    if (inc.empty() || *end != '\0' || !(increment >= 0) || increment > 3600) return std::nullopt;
    control.increment_text = inc;
    control.increment_seconds = increment;
    if (control.base_seconds <= 0) return std::nullopt;  // the increment comes only after a move
    return control;
}

std::optional<Options> parse_options(int argc, char** argv) {
    if (argc < 4 || argc > 5) return std::nullopt;
    Options options;
    std::error_code ec;
    options.velmora = fs::absolute(argv[1], ec);  // the engines run in directories of their own
    options.games = std::atoi(argv[2]);
    const std::optional<TimeControl> control = parse_control(argv[3]);
    if (ec || options.games <= 0 || !control) return std::nullopt;
    options.control = *control;
    if (argc == 5) options.ply_cap = std::atoi(argv[4]);
    if (options.ply_cap <= 0) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);  // a dead engine shows as a failed write, not a dead harness
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: velmora-match VELMORA GAMES BASE+INC [PLY_CAP]\n"
                             "  BASE minutes or m:ss, INC seconds, e.g. velmora-match ./velmora 4 0:10+0.1\n");
        return 2;
    }
    if (::access(options->velmora.c_str(), X_OK) != 0) {
        std::printf("FAILED: %s is not an executable\n", options->velmora.c_str());
        return 1;
    }
    RefereeStart start = start_referee("velmora-match");
    if (!start.referee) {
        std::printf("FAILED: %s\n", start.failure.c_str());
        return 1;
    }
    Referee& referee = *start.referee;
    const fs::path root = start.root;
    std::error_code ec;

    const Clock::time_point started = Clock::now();
    int failures = 0, plies = 0, late_moves = 0, shallow_late_moves = 0;
    double longest_think = 0, least_clock = 1e9, least_clock_asked = 1e9;
    std::map<std::string, int> results;
    for (int g = 1; g <= options->games; ++g) {
        GameReport r;
        try {
            play_game(*options, referee, g, root, r);
            std::printf("game %d: %d plies, %s {%s}, longest think %s, least clock left %s (%s), least clock when "
                        "asked %s, moves at depth 2 or less after move 10: %d of %d\n",
                        g, r.plies, r.result.c_str(), r.reason.c_str(), seconds_text(r.longest_think).c_str(),
                        seconds_text(r.least_clock).c_str(), r.least_clock_side.c_str(),
                        seconds_text(r.least_clock_asked).c_str(), r.shallow_late_moves, r.late_moves);
            ++results[r.result];
        } catch (const GameFailure& failure) {
            ++failures;
            std::string thinks;
            for (const double t : r.thinks) thinks += " " + std::to_string(static_cast<int>(t * 1000));
            std::printf("game %d: FAILED after %d plies: %s\n  moves: %s\n  thinks (ms):%s\n", g,
                        static_cast<int>(r.moves.size()), failure.what(), moves_text(r.moves).c_str(), thinks.c_str());
        }
        plies += static_cast<int>(r.moves.size());
        longest_think = std::max(longest_think, r.longest_think);
        least_clock = std::min(least_clock, r.least_clock);
        least_clock_asked = std::min(least_clock_asked, r.least_clock_asked);
        late_moves += r.late_moves;
        shallow_late_moves += r.shallow_late_moves;
    }
    referee.stop();

    std::string tally;
    for (const auto& [result, count] : results) tally += " " + result + " x" + std::to_string(count);
    std::printf("%d games, %d plies, results:%s; longest think %s, least clock left %s, least clock when asked %s, "
                "moves at depth 2 or less after move 10: %d of %d, %.1f s in all\n",
                options->games, plies, tally.empty() ? " none" : tally.c_str(), seconds_text(longest_think).c_str(),
                plies == 0 ? "-" : seconds_text(least_clock).c_str(),
                plies == 0 ? "-" : seconds_text(least_clock_asked).c_str(), shallow_late_moves, late_moves,
                seconds_between(started, Clock::now()));
    if (failures > 0) {
        std::printf("FAILED: %d of %d games; the engines' directories are kept in %s\n", failures, options->games,
                    root.c_str());
        return 1;
    }
    fs::remove_all(root, ec);
    std::printf("all checks held\n");
    return 0;
}
