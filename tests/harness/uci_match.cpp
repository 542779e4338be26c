// velmora-uci-match: plays whole games through pipes under UCI, as an interface or a
// match manager would: velmora against velmora, or against another UCI engine, with a
// UCI referee checking every move and the harness keeping both clocks on the wall clock.
//
//   velmora-uci-match [--setoption NAME=VALUE]... VELMORA GAMES BASE+INC [OPPONENT [PLY_CAP]]
//
// Each --setoption is sent to every velmora after uciok, as an interface sends the
// options a user chose (--setoption Style=modern plays the modern search).
// BASE and INC are seconds (decimals allowed: 1+0.01). OPPONENT is a UCI engine's path,
// "velmora" (the default) for a second velmora, or "stockfish" for the referee's program.
// Every line velmora prints must be a UCI line, every go must get exactly one bestmove,
// with a legal move, within the clock. The harness ends a game by rule (the referee's
// view), at the ply cap, or when a side has no move. One line per game, then a summary;
// the exit status is 0 only when every check held.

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
#include <string_view>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr auto start_up_time = std::chrono::seconds(60);  // the speed test runs first; slower under sanitizers
// Added to the mover's clock to form the deadline in await_bestmove: with 1 s left, a move is
// awaited for 6 s after the go. An answer within the grace still arrives, so play_game can say by
// how much the clock was overrun.
constexpr auto flag_grace = std::chrono::seconds(5);      // how long a move is awaited once the flag has fallen
constexpr auto answer_time = std::chrono::seconds(10);    // readyok, uciok after the start
constexpr auto quit_time = std::chrono::seconds(5);

// The defaults stand for the arguments that may be left out: no OPPONENT means a second velmora,
// no PLY_CAP means 200 plies, which is 100 moves for each side.
struct Options {
    fs::path velmora;
    fs::path opponent;
    bool opponent_is_velmora = true;
    std::string opponent_name = "velmora";
    int games = 0;
    double base_seconds = 0;
    double increment_seconds = 0;
    int ply_cap = 200;
};

// Thrown by the checks below and caught in main once per game, so a broken rule fails its own game
// and the next game still runs.
struct GameFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Searching backwards from position 0 can match only at position 0, so a long info line is not
// scanned.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string seconds_text(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

// play_game initialises this as an aggregate, in the order label, is_velmora, process, clock; a
// reordered or inserted field changes what those initialisers mean.
struct Engine {
    std::string label;
    bool is_velmora = true;
    std::unique_ptr<ChildProcess> process;
    double clock = 0;  // seconds left

    // Needs a process, so it may be called only once play_game has set one.
    std::string context() const { return "\n  " + label + " printed last:\n" + process->recent_output(); }
};

// What velmora may print under UCI: nothing but the protocol's own lines.
bool uci_line(const std::string& line) {
    // The prefixes end in a space, so a bare "bestmove" or "info" does not pass, while "uciok" and
    // "readyok" must be the whole line.
    for (std::string_view prefix : {"id name ", "id author ", "option name ", "info ", "bestmove "})
        if (starts_with(line, prefix)) return true;
    return line == "uciok" || line == "readyok";
}

// The next line of an engine, held to the UCI rules when it is velmora.
Line next_line_or_fail(Engine& e, Clock::time_point deadline, const std::string& awaited) {
    std::optional<Line> line = e.process->next_line(deadline);
    // No line can mean two things, the end of the output or a deadline gone by; they are told
    // apart here so that the message for an engine that ended carries its exit text.
    if (!line && e.process->output_ended())
        throw GameFailure(e.label + " ended (" + e.process->exit_text() + ") while " + awaited + e.context());
    if (!line) throw GameFailure(e.label + " printed nothing more while " + awaited + e.context());
    if (e.is_velmora && !uci_line(line->text))
        throw GameFailure(e.label + " printed a line that is no UCI line: \"" + line->text + "\"" + e.context());
    // A refusal is a well-formed info line and passes uci_line, so it needs this test of its own;
    // otherwise a refused option or position would go unnoticed.
    if (e.is_velmora && starts_with(line->text, "info string") && line->text.find("refused") != std::string::npos)
        throw GameFailure(e.label + " refused what it was sent: \"" + line->text + "\"" + e.context());
    return *line;
}

void await_line(Engine& e, const std::string& wanted, std::chrono::seconds time) {
    // One deadline for the whole wait, set before the loop: an engine that keeps printing other
    // lines does not extend it.
    const Clock::time_point deadline = Clock::now() + time;
    for (;;) {
        const Line line = next_line_or_fail(e, deadline, "waiting for \"" + wanted + "\"");
        // No go is pending whenever this is called, so a bestmove here answers nothing. The prefix
        // has no trailing space, so a bare "bestmove" from the opponent is caught too.
        if (starts_with(line.text, "bestmove"))
            throw GameFailure(e.label + " printed \"" + line.text + "\" with no go to answer" + e.context());
        if (line.text == wanted) return;
    }
}

// The --setoption choices for velmora, as NAME=VALUE.
std::vector<std::string> velmora_options;

// The rest of the hand shake, once `uci` went to the engine as soon as it started.
void hand_shake(Engine& e) {
    const Clock::time_point deadline = Clock::now() + start_up_time;
    for (;;) {
        const Line line = next_line_or_fail(e, deadline, "waiting for \"uciok\"");
        if (line.text == "uciok") break;
    }
    if (!e.is_velmora) {
        // One thread and a 16 MB hash table keep another engine's use of the machine small and the
        // same in every game.
        e.process->send("setoption name Threads value 1");
        e.process->send("setoption name Hash value 16");
    } else {
        for (const std::string& choice : velmora_options) {
            // The first '=' divides the choice, so the value may itself contain one: Style=modern
            // is sent as "setoption name Style value modern". main lets in only choices that have
            // an '='.
            const std::size_t equals = choice.find('=');
            e.process->send("setoption name " + choice.substr(0, equals) + " value " + choice.substr(equals + 1));
        }
    }
    // Waiting for readyok gives a refusal of the options a place to show up, since
    // next_line_or_fail reads each line on the way.
    e.process->send("isready");
    await_line(e, "readyok", answer_time);
    e.process->send("ucinewgame");
    // The second isready lets the engine finish its work for ucinewgame before play starts, so
    // that work is not charged to the clock of its first move.
    e.process->send("isready");
    await_line(e, "readyok", answer_time);
}

// The time comes from the bestmove line itself, so what the harness does after receiving the line
// is not counted as thinking.
struct MoveAnswer {
    std::string word;
    Clock::time_point seen;
};

// The engine's one bestmove, with nothing that breaks the rules before it.
MoveAnswer await_bestmove(Engine& e, Clock::time_point asked, const std::string& fen, const RefereeView* legal) {
    const auto clock_left = std::chrono::duration<double>(std::max(e.clock, 0.0));
    // The clock is a double in seconds and must be cast to the ticks of Clock before it can be
    // added to a time point.
    const Clock::time_point deadline = asked + std::chrono::duration_cast<Clock::duration>(clock_left) + flag_grace;
    for (;;) {
        const Line line = next_line_or_fail(e, deadline, "thinking on " + fen + " with a clock of " + seconds_text(e.clock));
        // The main line starts with a legal move of the position thought on.
        if (const std::size_t pv = line.text.find(" pv "); e.is_velmora && starts_with(line.text, "info ") &&
                                                            pv != std::string::npos && legal != nullptr) {
            // The search for " pv " needs the space in front, so "multipv" does not match. In
            // "info depth 3 pv e2e4 e7e5" it is found at 12, the move starts at 16 and the next
            // space is at 20, which gives 20 - 12 - 4 = 4 characters. If the move ends the line,
            // the count is huge and substr stops at the end of the text.
            const std::string first = line.text.substr(pv + 4, line.text.find(' ', pv + 4) - pv - 4);
            if (!legal->is_legal(first))
                throw GameFailure(e.label + " gave a main line that starts with the illegal move " + first + " in " +
                                  fen + ": \"" + line.text + "\"" + e.context());
        }
        if (!starts_with(line.text, "bestmove ")) continue;
        // Nine is the length of "bestmove ". The cut at the next space drops a ponder move:
        // "bestmove e2e4 ponder e7e5" gives "e2e4".
        std::string word = line.text.substr(9);
        word = word.substr(0, word.find(' '));
        return {word, line.seen};
    }
}

// Between two moves nothing may come from the engine that is not thinking but info lines.
void check_idle(Engine& e) {
    // The deadline is now, so this takes the lines that are already there and does not wait for
    // more. A second bestmove of the side that just moved is found here on the next ply, when that
    // side has become the waiting one.
    while (const std::optional<Line> line = e.process->next_line(Clock::now())) {
        if (e.is_velmora && !uci_line(line->text))
            throw GameFailure(e.label + " printed a line that is no UCI line: \"" + line->text + "\"" + e.context());
        if (starts_with(line->text, "bestmove"))
            throw GameFailure(e.label + " printed a second bestmove: \"" + line->text + "\"" + e.context());
    }
}

void quit_cleanly(Engine& e) {
    e.process->stop("quit", quit_time);
    // Run after the stop, so that the last lines printed before the exit are held to the same
    // rules.
    check_idle(e);
    const std::string how = e.process->exit_text();
    // Another engine's exit status is not judged, only velmora's.
    if (e.is_velmora && how != "exit status 0")
        throw GameFailure(e.label + " did not leave cleanly on quit: " + how + e.context());
}

// The moves e2e4, e7e5, g1f3 become "1.e2e4 e7e5 2.g1f3 ": an even index starts a new move number,
// i / 2 + 1.
std::string moves_text(const std::vector<std::string>& moves) {
    std::string text;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ".";
        text += moves[i] + " ";
    }
    return text.empty() ? "(none)" : text;
}

// play_game fills this through a reference as the game goes, so after a GameFailure main can still
// print the moves and thinks up to that point. The thinks are those of both sides, in the order of
// the moves.
struct GameReport {
    std::vector<std::string> moves;
    std::vector<double> thinks;
    std::string result = "*";
    std::string reason;
    std::string velmora_result;  // win, loss or draw from velmora's side (engine 1)
    double longest_think = 0;
    // Starts above any real clock so that the first std::min replaces it.
    double least_clock = 1e9;    // of velmora (engine 1)
};

std::string make_directory(const fs::path& parent, const std::string& name) {
    // mkdtemp needs a writable string that ends in six X and overwrites them in place, so
    // afterwards the pattern is the path of the new directory.
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw GameFailure("cannot create a directory in " + parent.string());
    return pattern;
}

std::string go_line(const Engine& white, const Engine& black, const Options& o) {
    // UCI wants whole milliseconds. The cast rounds down, so an engine is not told of more time
    // than it has: 1.2345 s is sent as 1234. At the start of a 1+0.01 game the line is "go wtime
    // 1000 btime 1000 winc 10 binc 10".
    const auto ms = [](double s) { return std::to_string(std::max(0L, static_cast<long>(s * 1000))); };
    const std::string inc = ms(o.increment_seconds);
    return "go wtime " + ms(white.clock) + " btime " + ms(black.clock) + " winc " + inc + " binc " + inc;
}

void play_game(const Options& options, Referee& referee, int game_number, const fs::path& root, GameReport& report) {
    // Engine 1 has White in the odd games and Black in the even ones.
    const bool engine1_white = game_number % 2 == 1;
    const std::string tag = "game" + std::to_string(game_number);
    Engine engine1{"velmora (engine 1, " + std::string(engine1_white ? "White" : "Black") + ")", true, {},
                   options.base_seconds};
    Engine engine2{options.opponent_name + " (engine 2, " + (engine1_white ? "Black" : "White") + ")",
                   options.opponent_is_velmora, {}, options.base_seconds};
    engine1.process = std::make_unique<ChildProcess>(engine1.label, options.velmora, std::vector<std::string>{},
                                                     make_directory(root, tag + "-1"));
    engine2.process = std::make_unique<ChildProcess>(engine2.label, options.opponent, std::vector<std::string>{},
                                                     make_directory(root, tag + "-2"));
    if (!engine1.process->started() || !engine2.process->started()) throw GameFailure("cannot start the engines");
    // An interface sends `uci` at once, to every engine it starts: one that waits for
    // another engine's hand shake first may find velmora already in its xboard loop.
    engine1.process->send("uci");
    engine2.process->send("uci");
    hand_shake(engine1);
    hand_shake(engine2);
    referee.new_game();
    // The same two engines under their colours: turns and the go line go by colour, velmora's
    // statistics and result by engine 1.
    Engine& white = engine1_white ? engine1 : engine2;
    Engine& black = engine1_white ? engine2 : engine1;

    std::vector<std::string>& moves = report.moves;
    std::map<std::string, int> seen_positions;
    std::string error;
    std::optional<RefereeView> view = referee.look(moves, error);
    if (!view) throw GameFailure(error);
    // The start position counts as its first occurrence, so a return to it is its second.
    ++seen_positions[view->repetition_key()];
    for (;;) {
        Engine& mover = view->white_to_move() ? white : black;
        Engine& other = view->white_to_move() ? black : white;
        if (view->legal_moves.empty()) {
            // Mate or stalemate: a UCI engine asked anyway owes bestmove 0000.
            const bool mated = view->in_check;
            // The side to move is the one mated, so White to move and in check means "0-1".
            report.result = !mated ? "1/2-1/2" : view->white_to_move() ? "0-1" : "1-0";
            report.reason = mated ? "mate" : "stalemate";
            if (mover.is_velmora) {
                // The start position has legal moves, so the move list cannot be empty here and
                // "moves" needs no condition.
                std::string position = "position startpos moves";
                for (const std::string& m : moves) position += " " + m;
                mover.process->send(position);
                mover.process->send(go_line(white, black, options));
                // There is no legal first move to hold a main line to, hence the null pointer. The
                // answer must still come within the clock and the grace, but its time is not taken
                // off the clock.
                const MoveAnswer answer = await_bestmove(mover, Clock::now(), view->fen, nullptr);
                if (answer.word != "0000")
                    throw GameFailure(mover.label + " answered \"bestmove " + answer.word +
                                      "\" where no move is legal" + mover.context());
            }
            break;
        }
        std::string position = "position startpos";
        if (!moves.empty()) position += " moves";
        for (const std::string& m : moves) position += " " + m;
        check_idle(other);
        mover.process->send(position);
        // Taken after the position is sent and before the go, so writing the go already counts as
        // the mover's time.
        const Clock::time_point asked = Clock::now();
        // main ignores SIGPIPE, so an engine that has closed its input shows up as a failed send
        // instead of ending the harness.
        if (!mover.process->send(go_line(white, black, options)))
            throw GameFailure(mover.label + " no longer reads its input (" + mover.process->exit_text() + ")" +
                              mover.context());
        // The pointer is into `view`, which is replaced only after the move has been checked.
        const MoveAnswer answer = await_bestmove(mover, asked, view->fen, &*view);
        const double think = seconds_between(asked, answer.seen);
        mover.clock -= think;
        report.thinks.push_back(think);
        if (&mover == &engine1) {
            report.longest_think = std::max(report.longest_think, think);
            report.least_clock = std::min(report.least_clock, mover.clock);
        }
        // Tested before the increment is added, as the flag falls during the think: 0.5 s left and
        // a think of 0.6 s lose, even if an increment of 0.2 s would bring the clock back above
        // zero. The least clock above is also taken before the increment.
        if (mover.clock < 0)
            throw GameFailure(mover.label + " lost on time: its think took " + seconds_text(think) + ", " +
                              seconds_text(-mover.clock) + " more than its clock held, in " + view->fen + mover.context());
        mover.clock += options.increment_seconds;
        // Checked before the move is stored: an illegal move never reaches the referee, and it
        // appears in the failure text but not in the list of moves.
        if (!view->is_legal(answer.word))
            throw GameFailure(mover.label + " played the illegal move " + answer.word + " in " + view->fen +
                              mover.context());
        moves.push_back(answer.word);
        view = referee.look(moves, error);
        if (!view) throw GameFailure(error);
        // The count is raised before it is passed on, so it includes the position now on the
        // board, as endings_by_rule expects.
        const std::vector<std::string> endings = endings_by_rule(*view, ++seen_positions[view->repetition_key()]);
        if (!endings.empty()) {
            const std::string& ending = endings.front();
            report.result = ending.substr(0, ending.find(' '));
            // A line such as "1/2-1/2 {some reason}" gives the result "1/2-1/2" and the reason
            // "some reason"; without a brace the whole line is the reason.
            const std::size_t open = ending.find('{'), close = ending.rfind('}');
            report.reason = open != std::string::npos ? ending.substr(open + 1, close - open - 1) : ending;
            break;
        }
        // Comes after the endings by rule, so a game that ends by rule on its last allowed ply
        // keeps that result.
        if (static_cast<int>(moves.size()) >= options.ply_cap) {
            report.result = "1/2-1/2";
            report.reason = "adjudicated at the ply cap";
            break;
        }
    }
    const bool draw = report.result == "1/2-1/2";
    const bool white_won = report.result == "1-0";
    // Engine 1 won when White's win and its having White agree: "0-1" with engine 1 as Black
    // compares false with false and is a win.
    report.velmora_result = draw ? "draw" : white_won == engine1_white ? "win" : "loss";
    // A bad exit throws here, so a game played to its end can still be counted as failed.
    quit_cleanly(engine1);
    quit_cleanly(engine2);
}

std::optional<double> seconds_of(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must have read up to the terminator, so "3s" is refused. The empty text needs its own
    // test, because there the end pointer is at the terminator too.
    if (text.empty() || *end != '\0' || value < 0) return std::nullopt;
    return value;
}

std::optional<Options> parse_options(int argc, char** argv) {
    // argc includes the program name and main has already taken off the --setoption pairs: 4 means
    // the three required arguments, 6 also OPPONENT and PLY_CAP.
    if (argc < 4 || argc > 6) return std::nullopt;
    Options options;
    std::error_code ec;
    options.velmora = fs::absolute(argv[1], ec);
    // atoi gives 0 for text that is no number, which the test for games <= 0 turns into the usage
    // message; the ply cap is handled the same way.
    options.games = std::atoi(argv[2]);
    const std::string control = argv[3];
    const std::size_t plus = control.find('+');
    if (plus == std::string::npos) return std::nullopt;
    const std::optional<double> base = seconds_of(control.substr(0, plus));
    const std::optional<double> increment = seconds_of(control.substr(plus + 1));
    // The base must be above zero, while an increment of zero is allowed, as in 3+0.
    if (ec || options.games <= 0 || !base || !increment || *base <= 0) return std::nullopt;
    options.base_seconds = *base;
    options.increment_seconds = *increment;
    options.opponent = options.velmora;
    if (argc >= 5 && std::string(argv[4]) != "velmora") {
        options.opponent_is_velmora = false;
        if (std::string(argv[4]) == "stockfish") {
            const std::optional<fs::path> referee = find_referee();
            if (!referee) return std::nullopt;
            options.opponent = *referee;
        } else {
            options.opponent = fs::absolute(argv[4], ec);
        }
        options.opponent_name = options.opponent.filename().string();
    }
    if (argc == 6) options.ply_cap = std::atoi(argv[5]);
    if (options.ply_cap <= 0) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering shows each game's line as soon as it is finished, also when the output goes
    // to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    // Each round drops two arguments by moving argv on, so parse_options finds VELMORA at argv[1]:
    // "--setoption Style=modern ./velmora 4 1+0.01" goes from argc 6 to 4.
    while (argc > 2 && std::string_view(argv[1]) == "--setoption" && std::string_view(argv[2]).find('=') != std::string_view::npos) {
        velmora_options.emplace_back(argv[2]);
        argv += 2;
        argc -= 2;
    }
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: velmora-uci-match [--setoption NAME=VALUE]... VELMORA GAMES BASE+INC [OPPONENT [PLY_CAP]]\n"
                             "  BASE and INC in seconds, OPPONENT velmora, stockfish or a UCI engine's path,\n"
                             "  e.g. velmora-uci-match ./velmora 4 3+0.02 stockfish\n");
        return 2;
    }
    // Tested once up front, so a wrong path gives one clear line instead of a failure in every
    // game.
    for (const fs::path& program : {options->velmora, options->opponent})
        if (::access(program.c_str(), X_OK) != 0) {
            std::printf("FAILED: %s is not an executable\n", program.c_str());
            return 1;
        }
    RefereeStart start = start_referee("velmora-uci-match");
    if (!start.referee) {
        std::printf("FAILED: %s\n", start.failure.c_str());
        return 1;
    }
    Referee& referee = *start.referee;
    const fs::path root = start.root;
    std::error_code ec;

    const Clock::time_point started = Clock::now();
    int failures = 0, plies = 0;
    double longest_think = 0, least_clock = 1e9;
    std::map<std::string, int> results;
    for (int g = 1; g <= options->games; ++g) {
        // Declared outside the try block, because the handler prints what the game had recorded
        // before it failed.
        GameReport r;
        try {
            play_game(*options, referee, g, root, r);
            std::printf("game %d: %zu plies, %s {%s}, velmora %s; its longest think %s, least clock left %s\n", g,
                        r.moves.size(), r.result.c_str(), r.reason.c_str(), r.velmora_result.c_str(),
                        seconds_text(r.longest_think).c_str(), seconds_text(r.least_clock).c_str());
            ++results[r.velmora_result];
        } catch (const GameFailure& failure) {
            ++failures;
            std::string thinks;
            for (const double t : r.thinks) thinks += " " + std::to_string(static_cast<int>(t * 1000));
            std::printf("game %d: FAILED after %zu plies: %s\n  moves: %s\n  thinks (ms):%s\n", g, r.moves.size(),
                        failure.what(), moves_text(r.moves).c_str(), thinks.c_str());
        }
        // Failed games count too: their plies, thinks and clocks enter the totals, while their
        // results do not enter the tally.
        plies += static_cast<int>(r.moves.size());
        longest_think = std::max(longest_think, r.longest_think);
        least_clock = std::min(least_clock, r.least_clock);
    }
    // The referee is stopped before its temporary directory may be removed below.
    referee.stop();

    std::string tally;
    for (const auto& [result, count] : results) tally += " " + result + " x" + std::to_string(count);
    std::printf("%d games against %s, %d plies, velmora's results:%s; its longest think %s, least clock left %s, "
                "%.1f s in all\n",
                options->games, options->opponent_name.c_str(), plies, tally.empty() ? " none" : tally.c_str(),
                seconds_text(longest_think).c_str(), plies == 0 ? "-" : seconds_text(least_clock).c_str(),
                seconds_between(started, Clock::now()));
    if (failures > 0) {
        std::printf("FAILED: %d of %d games; the engines' directories are kept in %s\n", failures, options->games,
                    root.c_str());
        return 1;
    }
    // Reached only when no game failed. The error code keeps a failed removal from throwing, and
    // it does not change the exit status.
    fs::remove_all(root, ec);
    std::printf("all checks held\n");
    return 0;
}
