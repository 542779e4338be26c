// velmora-protocol-check: drives velmora through pipes as a strict xboard client does and
// reads every line it prints after its first feature line as such a client would. A line
// that is none of the kinds an interface understands, a main line that is not a legal
// sequence from the position thought about (a UCI referee judges), a mate score outside
// the protocol's form, a thinking line after the think's move, an illegal move or an
// error answered to a sound command is a failure.
//
//   velmora-protocol-check VELMORA [--option NAME=VALUE]... [SCENARIO...]
//
// Scenarios: games (short games against a seeded random mover), resign (a bare king
// against queen and rook until velmora resigns), analysis (a mate in two under analyze),
// answers (a fractional st, a bad number, an unknown word, an illegal move). Without
// one, all of them run. An option feature must have the form an interface builds its
// menu from; --option sends `option NAME=VALUE` after every hand shake, as xboard sends
// the options of its command line (`--option Style=modern` runs the scenarios under the
// modern search), and the answers scenario picks every choice of every combo once. The
// exit status is 0 only when every line passed.

#include "child_process.hpp"
#include "referee.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto start_up_time = std::chrono::seconds(60);  // the speed test runs first; slower under sanitizers
constexpr auto answer_time = std::chrono::seconds(10);    // for a pong, a result, a refusal
constexpr auto flag_grace = std::chrono::seconds(5);      // how long a move is awaited once the flag has fallen
constexpr auto quit_time = std::chrono::seconds(5);

// Scores from here up to the protocol's mate base are the engine's internal mate form.
constexpr long long internal_mate_floor = 29000;
constexpr long long protocol_mate = 100000;
constexpr long long longest_mate = 200;  // in moves: anything longer is no mate the engine can see

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string lower_case(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::vector<std::string> split_on_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        words.emplace_back(text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) return words;
        start = blank + 1;
    }
}

// A move as the engine writes it after "move": e2e4, e1g1, e7e8q or e7e8Q.
bool coordinate_move(std::string_view word) {
    const auto file = [](char ch) { return ch >= 'a' && ch <= 'h'; };
    const auto rank = [](char ch) { return ch >= '1' && ch <= '8'; };
    if (word.size() != 4 && word.size() != 5) return false;
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3])) return false;
    return word.size() == 4 || std::string_view("QRBNqrbn").find(word[4]) != std::string_view::npos;
}

std::optional<long long> integer(std::string_view word, bool may_be_negative) {
    if (may_be_negative && starts_with(word, "-")) {
        const std::optional<long long> magnitude = integer(word.substr(1), false);
        return magnitude ? std::optional<long long>(-*magnitude) : std::nullopt;
    }
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------- the kinds of line

enum class Kind {
    feature, move, thinking, pong, result, resign, offer_draw, illegal_move, error, tellusererror, comment, none
};

constexpr std::string_view kind_name(Kind k) {
    constexpr std::string_view names[] = {"feature", "move",          "thinking", "pong",          "result",  "resign",
                                          "offer draw", "Illegal move", "Error",  "tellusererror", "comment", "none"};
    return names[static_cast<int>(k)];
}

struct Thinking {
    long long depth = 0, score = 0, time_cs = 0, nodes = 0;
    std::vector<std::string> moves;
};

struct Classified {
    Kind kind = Kind::none;
    std::string text;
    std::string why;  // for Kind::none: what is wrong with the line
    Thinking thinking;
};

// "depth score time nodes" and the main line's moves, one blank between words and
// nothing else; what goes wrong is said in `why`.
bool read_thinking(const std::string& text, Thinking& t, std::string& why) {
    const std::vector<std::string> words = split_on_blanks(text);
    if (std::find(words.begin(), words.end(), "") != words.end()) {
        why = "a thinking line's words must part at single blanks, with none at either end";
        return false;
    }
    if (words.size() < 4) {
        why = "a thinking line needs depth, score, time and nodes";
        return false;
    }
    const std::optional<long long> depth = integer(words[0], false), score = integer(words[1], true),
                                   time_cs = integer(words[2], false), nodes = integer(words[3], false);
    if (!depth || !score || !time_cs || !nodes) {
        why = "depth, time and nodes must be numbers of zero or more, the score a whole number";
        return false;
    }
    t = {*depth, *score, *time_cs, *nodes, {}};
    for (std::size_t i = 4; i < words.size(); ++i) {
        if (!coordinate_move(words[i])) {
            why = "the main line holds \"" + words[i] + "\", which is no move";
            return false;
        }
        t.moves.push_back(words[i]);
    }
    return true;
}

Classified classify(const std::string& text) {
    Classified c;
    c.text = text;
    const auto is = [&](Kind k) {
        c.kind = k;
        return c;
    };
    if (text.empty()) {
        c.why = "an empty line";
        return c;
    }
    if (text[0] == '#') return is(Kind::comment);
    if (starts_with(text, "feature ")) return is(Kind::feature);
    if (starts_with(text, "move ")) {
        if (coordinate_move(text.substr(5))) return is(Kind::move);
        c.why = "\"move\" must be followed by one coordinate move and nothing else";
        return c;
    }
    if (starts_with(text, "pong ")) {
        if (integer(text.substr(5), false)) return is(Kind::pong);
        c.why = "\"pong\" must be followed by the number of the ping and nothing else";
        return c;
    }
    for (std::string_view r : {"1-0 {", "0-1 {", "1/2-1/2 {"})
        if (starts_with(text, r) && text.back() == '}') return is(Kind::result);
    if (text == "resign") return is(Kind::resign);
    if (text == "offer draw") return is(Kind::offer_draw);
    if (starts_with(text, "Illegal move: ")) return is(Kind::illegal_move);
    if (starts_with(text, "Error (") && text.find("): ") != std::string::npos) return is(Kind::error);
    if (starts_with(text, "tellusererror ")) return is(Kind::tellusererror);
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (read_thinking(text, c.thinking, c.why)) return is(Kind::thinking);
        return c;
    }
    c.why = "no interface reads this line";
    return c;
}

// The mate form: 100000 + N for a mate in N moves, -100000 - N when mated in N.
std::string mate_score_fault(long long score) {
    const long long size = score < 0 ? -score : score;
    if (size >= internal_mate_floor && size < protocol_mate)
        return "a mate score in the engine's own form, not 100000 + N";
    if (size == protocol_mate || size > protocol_mate + longest_mate)
        return "a score outside the protocol's mate form (100000 + N, N >= 1)";
    return {};
}

bool is_mate_score(long long score) { return score > protocol_mate || score < -protocol_mate; }

// The piece on `square` ("e4") of a FEN's placement, '.' for none.
char piece_on(const std::string& fen, const std::string& square) {
    const int file = square[0] - 'a', rank = square[1] - '1';
    int r = 7, f = 0;
    for (const char ch : fen) {
        if (ch == ' ') break;
        if (ch == '/') {
            --r;
            f = 0;
        } else if (ch >= '1' && ch <= '8') {
            f += ch - '0';
        } else {
            if (r == rank && f == file) return ch;
            ++f;
        }
    }
    return '.';
}

// ---------------------------------------------------------------- the record

// Counts every line by kind and every failure by scenario and fault, with the first few
// distinct lines of each fault, for the summary.
struct Record {
    struct Fault {
        int count = 0;
        std::vector<std::string> lines;
    };
    std::map<std::string, int> lines_by_kind;
    std::map<std::pair<std::string, std::string>, Fault> faults;
    int failures = 0;
    int banner_lines = 0;

    // `line` is the offending line, if there is one; `note` what it is measured against.
    void fail(const std::string& scenario, const std::string& why, const std::optional<std::string>& line,
              const std::string& note) {
        constexpr std::size_t examples = 3;
        Fault& f = faults[{scenario, why}];
        ++f.count;
        ++failures;
        if (f.lines.size() >= examples || (!line && note.empty())) return;
        std::string example = line ? "\"" + *line + "\"" + (note.empty() ? "" : "  " + note) : note;
        if (std::find(f.lines.begin(), f.lines.end(), example) == f.lines.end()) f.lines.push_back(std::move(example));
    }
};

// A failure after which the scenario cannot go on (the engine died or made no move).
struct Abort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A position as the referee is asked for it: a FEN (empty: the start position) and the
// moves played from there.
struct Spot {
    std::string fen;
    std::vector<std::string> moves;

    Spot after(const std::string& move) const {
        Spot s = *this;
        s.moves.push_back(lower_case(move));
        return s;
    }
    std::string key() const {
        std::string k = fen.empty() ? "startpos" : fen;
        for (const std::string& m : moves) k += " " + m;
        return k;
    }
};

// The referee's answers, kept: the main lines of one think share their first moves.
class Judge {
public:
    explicit Judge(Referee& referee) : referee_(referee) {}

    const RefereeView& view(const Spot& spot) {
        const std::string key = spot.key();
        if (const auto found = views_.find(key); found != views_.end()) return found->second;
        std::string error;
        std::optional<RefereeView> v = referee_.look(spot.fen, spot.moves, error);
        if (!v) throw Abort("the referee failed: " + error);
        return views_.emplace(key, std::move(*v)).first->second;
    }

private:
    Referee& referee_;
    std::map<std::string, RefereeView> views_;
};

// What the client knows of the think it asked for.
struct Think {
    bool open = false;
    bool analysis = false;
    Spot root;
    Clock::time_point started;
    std::optional<Thinking> last;
};

// ---------------------------------------------------------------- the client

// The options the command line chose (--option NAME=VALUE), sent at every hand shake.
std::vector<std::pair<std::string, std::string>> chosen_options;

class Client {
public:
    Client(std::string scenario, const fs::path& velmora, const fs::path& directory, Judge& judge, Record& record)
        : scenario_(std::move(scenario)), judge_(judge), record_(record) {
        engine_ = std::make_unique<ChildProcess>("velmora", velmora, std::vector<std::string>{}, directory);
        if (!engine_->started()) throw Abort("cannot start " + velmora.string());
    }

    // xboard, protover 2, and each feature accepted as xboard accepts them; ping, debug
    // and done are required.
    void hand_shake() {
        send("xboard");
        send("protover 2");
        const Clock::time_point deadline = Clock::now() + start_up_time;
        read_until([](const Classified& c) { return c.text == "feature done=1"; }, deadline,
                   "waiting for \"feature done=1\"");
        for (std::string_view wanted : {"ping", "debug"})
            if (features_[std::string(wanted)] != "1")
                fail("the features lack " + std::string(wanted) + "=1", {});
        // As xboard sends the options its command line gives, right after the features.
        for (const auto& [name, value] : chosen_options) set_option(name, value);
    }

    void send(const std::string& line) {
        if (!engine_->send(line)) throw Abort("velmora no longer reads its input (" + engine_->exit_text() + ")" + context());
    }

    // Called before the command that makes the engine think about `root`.
    void begin_think(const Spot& root, bool analysis) {
        think_ = {true, analysis, root, Clock::now(), std::nullopt};
        after_move_ = false;
    }

    // The client sends a command that deserves an error or a refusal: one such answer
    // is no failure, until forget_refusal.
    void expect_refusal() { expected_refusals_ = 1; }
    void forget_refusal() { expected_refusals_ = 0; }

    // `option NAME=VALUE` as the interface sends a user's choice: only for an option the
    // features declared, and for a combo only one of its choices.
    void set_option(const std::string& name, const std::string& value) {
        const auto combo = combos_.find(name);
        if (combo == combos_.end() ||
            std::find(combo->second.choices.begin(), combo->second.choices.end(), value) == combo->second.choices.end()) {
            fail("no combo option " + name + " with the choice " + value, {});
            return;
        }
        send("option " + name + "=" + value);
    }

    struct Combo {
        std::vector<std::string> choices;
        std::string in_force;
    };
    const std::map<std::string, Combo>& combos() const { return combos_; }

    // Reads and checks lines until one that `wanted` accepts, which is returned.
    Classified read_until(const std::function<bool(const Classified&)>& wanted, Clock::time_point deadline,
                          const std::string& awaited) {
        for (;;) {
            std::optional<Classified> c = next(deadline);
            if (!c) {
                if (engine_->output_ended())
                    throw Abort("velmora ended (" + engine_->exit_text() + ") while " + awaited + context());
                throw Abort("velmora printed nothing more while " + awaited + context());
            }
            if (wanted(*c)) return *c;
        }
    }

    // The next checked line, or nothing when the deadline passes first.
    std::optional<Classified> next(Clock::time_point deadline) {
        const std::optional<Line> line = engine_->next_line(deadline);
        if (!line) return std::nullopt;
        return check(line->text);
    }

    // ping N and everything up to its pong: the engine has done all it was told. Each
    // line before the pong goes to `seen` as well.
    void sync(const std::function<void(const Classified&)>& seen = {}) {
        const int n = next_ping_++;
        send("ping " + std::to_string(n));
        const std::string pong = "pong " + std::to_string(n);
        read_until(
            [&](const Classified& c) {
                if (c.text == pong) return true;
                if (seen) seen(c);
                return false;
            },
            Clock::now() + answer_time, "waiting for \"" + pong + "\"");
    }

    // quit, and what the engine still prints held to the same rules.
    void quit() {
        engine_->stop("quit", quit_time);
        while (const std::optional<Line> line = engine_->next_line(Clock::now())) check(line->text);
        if (const std::string how = engine_->exit_text(); how != "exit status 0")
            fail("velmora did not leave cleanly on quit: " + how, {});
    }

    void fail(const std::string& why, const std::optional<std::string>& line, const std::string& note = {}) {
        record_.fail(scenario_, why, line, note);
    }
    std::string context() const { return "\n  velmora printed last:\n" + engine_->recent_output(); }

private:
    Classified check(const std::string& text) {
        Classified c = classify(text);
        if (!protocol_started_) {
            // The banner comes before the engine can know that an interface is there.
            if (c.kind != Kind::feature) {
                ++record_.banner_lines;
                return c;
            }
            protocol_started_ = true;
        }
        ++record_.lines_by_kind[std::string(kind_name(c.kind))];
        switch (c.kind) {
        case Kind::none: fail(c.why, text); break;
        case Kind::feature: read_features(text); break;
        case Kind::thinking: check_thinking(c); break;
        case Kind::move: check_move(c); break;
        case Kind::resign:
            if (!think_.open || think_.analysis) fail("a resignation where no game think runs", text);
            end_think();
            break;
        case Kind::result:
            if (think_.open && !think_.analysis) end_think();
            break;
        case Kind::illegal_move:
        case Kind::error:
            if (expected_refusals_ > 0)
                --expected_refusals_;
            else
                fail("velmora refuses a command a client may send", text);
            break;
        default: break;
        }
        return c;
    }

    void end_think() {
        think_.open = false;
        after_move_ = true;
    }

    void read_features(const std::string& text) {
        // feature key=value key="quoted value" ...
        std::size_t i = std::string_view("feature ").size();
        while (i < text.size()) {
            const std::size_t equals = text.find('=', i);
            if (equals == std::string::npos) {
                fail("a feature without a value", text);
                return;
            }
            const std::string key = text.substr(i, equals - i);
            std::size_t end;
            std::string value;
            if (equals + 1 < text.size() && text[equals + 1] == '"') {
                end = text.find('"', equals + 2);
                if (end == std::string::npos) {
                    fail("a quoted feature value without its closing quote", text);
                    return;
                }
                value = text.substr(equals + 2, end - equals - 2);
                ++end;
            } else {
                end = std::min(text.find(' ', equals), text.size());
                value = text.substr(equals + 1, end - equals - 1);
            }
            features_[key] = value;
            if (key == "option") read_option(value, text);
            send("accepted " + key);  // as xboard does, done=0 included
            i = end + 1;
        }
    }

    // NAME -TYPE ..., as the interface builds its menu from it; a combo lists its
    // choices between " /// " and marks the one in force with an asterisk.
    void read_option(const std::string& value, const std::string& text) {
        const std::size_t dash = value.find(" -");
        const std::size_t type_end = std::min(value.find(' ', dash + 1), value.size());
        const std::string type = dash == std::string::npos ? "" : value.substr(dash + 2, type_end - dash - 2);
        constexpr std::string_view types[] = {"button", "save", "reset", "check",  "string",
                                              "spin",   "combo", "slider", "file", "path"};
        if (dash == 0 || dash == std::string::npos ||
            std::find(std::begin(types), std::end(types), type) == std::end(types)) {
            fail("an option feature that is not NAME -TYPE ...", text);
            return;
        }
        const std::string name = value.substr(0, dash);
        if (type != "combo") return;
        std::vector<std::string> choices;
        std::string in_force;
        int marked = 0;
        std::string rest = type_end < value.size() ? value.substr(type_end + 1) : "";
        for (;;) {
            const std::size_t bar = rest.find(" /// ");
            std::string choice = rest.substr(0, bar);
            if (!choice.empty() && choice[0] == '*') {
                ++marked;
                choice.erase(0, 1);
                in_force = choice;
            }
            if (choice.empty() || choice.find(' ') != std::string::npos) fail("a combo choice that is empty or holds a blank", text);
            choices.push_back(choice);
            if (bar == std::string::npos) break;
            rest = rest.substr(bar + 5);
        }
        if (marked != 1) fail("a combo option without exactly one choice marked as in force", text);
        combos_[name] = {choices, in_force};
    }

    void check_thinking(const Classified& c) {
        const Thinking& t = c.thinking;
        if (!think_.open) {
            fail(after_move_ ? "a thinking line after the think's move: the interface files the move with the line before"
                             : "a thinking line while no think runs",
                 c.text);
            return;
        }
        if (const std::string fault = mate_score_fault(t.score); !fault.empty()) fail(fault, c.text);
        const double wall_cs = seconds_between(think_.started, Clock::now()) * 100;
        if (static_cast<double>(t.time_cs) > wall_cs + 100)
            fail("a time longer than the think has run", c.text,
                 "(" + std::to_string(static_cast<long>(wall_cs)) + " cs on the wall clock)");
        if (think_.last && (t.nodes < think_.last->nodes || t.time_cs < think_.last->time_cs))
            fail("nodes or time went down within one think", c.text,
                 "(the line before: " + std::to_string(think_.last->time_cs) + " cs, " +
                     std::to_string(think_.last->nodes) + " nodes)");
        Spot spot = think_.root;
        for (const std::string& m : t.moves) {
            const RefereeView& v = judge_.view(spot);
            if (!v.is_legal(lower_case(m))) {
                fail("an illegal move in the main line", c.text, "(" + m + " in " + v.fen + ")");
                break;
            }
            spot = spot.after(m);
        }
        think_.last = t;
    }

    void check_move(const Classified& c) {
        const std::string move = c.text.substr(5);
        if (!think_.open || think_.analysis) {
            fail(think_.analysis ? "a move line in analysis" : "a move where no think runs", c.text);
            return;
        }
        const RefereeView& v = judge_.view(think_.root);
        if (!v.is_legal(lower_case(move))) throw Abort("velmora played the illegal move " + move + " in " + v.fen + context());
        if (think_.last && !think_.last->moves.empty() && lower_case(think_.last->moves[0]) != lower_case(move))
            fail("a move other than the one the think's last thinking line begins with", c.text,
                 "(the line began " + think_.last->moves[0] + ")");
        end_think();
    }

    std::string scenario_;
    Judge& judge_;
    Record& record_;
    std::unique_ptr<ChildProcess> engine_;
    std::map<std::string, std::string> features_;
    std::map<std::string, Combo> combos_;
    bool protocol_started_ = false;
    Think think_;
    bool after_move_ = false;  // a think ended with its move, and no other began since
    int expected_refusals_ = 0;
    int next_ping_ = 1;
};

// ---------------------------------------------------------------- games

// Both sides' time left, on the client's wall clock; the random mover spends none.
struct Clocks {
    double engine = 0, opponent = 0;  // seconds
    Clock::time_point asked;

    void send_to(Client& client) const {
        client.send("time " + std::to_string(static_cast<long>(engine * 100)));
        client.send("otim " + std::to_string(static_cast<long>(opponent * 100)));
    }
    // Before the command that starts the engine's think: until when its move is awaited.
    Clock::time_point start() {
        asked = Clock::now();
        const auto left = std::chrono::duration<double>(std::max(engine, 0.0));
        return asked + std::chrono::duration_cast<Clock::duration>(left) + flag_grace;
    }
    // After its move or resignation.
    void charge(Client& client, const std::string& fen) {
        engine -= seconds_between(asked, Clock::now());
        if (engine < 0) client.fail("velmora lost on time", std::nullopt, fen);
    }
};

struct Ending {
    bool over = false;
    std::vector<std::string> results;  // the result lines the referee accepts
};

// The game played so far, with the rules of its end.
class Game {
public:
    Game(Judge& judge, Spot start) : judge_(judge), spot_(std::move(start)) { note_position(); }
    const Spot& spot() const { return spot_; }
    const RefereeView& view() { return judge_.view(spot_); }
    const Ending& ending() const { return ending_; }
    int plies() const { return static_cast<int>(spot_.moves.size()); }
    void play(const std::string& move) {
        spot_ = spot_.after(move);
        note_position();
    }

private:
    void note_position() {
        const RefereeView& v = judge_.view(spot_);
        const std::vector<std::string> endings = endings_by_rule(v, ++seen_[v.repetition_key()]);
        ending_ = {!endings.empty(), endings};
    }
    Judge& judge_;
    Spot spot_;
    std::map<std::string, int> seen_;
    Ending ending_;
};

enum class Answer { moved, resigned, claimed };

// Reads the engine's answer to a move or a go: its move (played on `game`), its
// resignation, or a result claimed while the game goes on (a failure).
Answer await_engine_move(Client& client, Game& game, Clock::time_point deadline) {
    const Classified answer = client.read_until(
        [](const Classified& c) { return c.kind == Kind::move || c.kind == Kind::resign || c.kind == Kind::result; },
        deadline, "thinking on " + game.view().fen);
    if (answer.kind == Kind::result) {
        client.fail("a result while the referee sees the game go on", answer.text, "(in " + game.view().fen + ")");
        return Answer::claimed;
    }
    if (answer.kind == Kind::resign) return Answer::resigned;
    game.play(answer.text.substr(5));
    return Answer::moved;
}

// After the last move: the result velmora claims must be one the referee accepts, and
// the ping that follows flushes whatever it still had to say.
void finish_game(Client& client, Game& game, const std::string& result_for_interface) {
    if (game.ending().over) {
        const std::vector<std::string>& accepted = game.ending().results;
        const Classified claim = client.read_until([](const Classified& c) { return c.kind == Kind::result; },
                                                   Clock::now() + answer_time,
                                                   "waiting for the result \"" + accepted.front() + "\"");
        if (std::find(accepted.begin(), accepted.end(), claim.text) == accepted.end())
            client.fail("a result the referee does not accept", claim.text, "(expected \"" + accepted.front() + "\")");
    }
    client.send("result " + result_for_interface);
    client.sync();
}

// The opponent's move: random among the legal ones, or the first that `acceptable` takes.
std::string pick_move(Game& game, std::mt19937& random, const std::function<bool(const std::string&)>& acceptable) {
    std::vector<std::string> moves = game.view().legal_moves;
    std::shuffle(moves.begin(), moves.end(), random);
    for (const std::string& m : moves)
        if (acceptable(m)) return m;
    return moves.front();
}

// Short games against a seeded random mover, velmora with either colour.
void scenario_games(Client& client, Judge& judge) {
    constexpr int ply_cap = 40;
    constexpr double base_seconds = 10;
    client.hand_shake();
    for (int g = 0; g < 3; ++g) {
        const bool engine_white = g % 2 == 0;
        std::mt19937 random(static_cast<std::mt19937::result_type>(1000 + g));
        Game game(judge, Spot{});
        Clocks clocks{base_seconds, base_seconds, {}};
        // A game's start as xboard sends it; each of these is a command the engine takes.
        for (const char* command : {"new", "random", "ics -", "level 0 0:10 0", "post", "hard", "easy", "computer",
                                    "name strict-client"})
            client.send(command);
        client.sync();
        bool engine_to_move = engine_white;
        std::string request = "go";  // what the engine is sent when its turn comes
        Answer answer = Answer::moved;
        while (!game.ending().over && game.plies() < ply_cap) {
            if (!engine_to_move) {
                request = pick_move(game, random, [](const std::string&) { return true; });
                game.play(request);
                engine_to_move = true;
                continue;
            }
            clocks.send_to(client);
            client.begin_think(game.spot(), false);
            const Clock::time_point deadline = clocks.start();
            client.send(request);
            const std::string fen = game.view().fen;
            answer = await_engine_move(client, game, deadline);
            clocks.charge(client, fen);
            if (answer != Answer::moved) break;
            engine_to_move = false;
            if (!game.ending().over) client.sync();  // a late thinking line shows before the pong
        }
        // A game the random mover ended: velmora must see the end as well.
        if (game.ending().over && engine_to_move && answer == Answer::moved) {
            clocks.send_to(client);
            client.send(request);
        }
        std::string outcome = "1/2-1/2 {adjudicated}";
        if (answer == Answer::resigned)
            outcome = engine_white ? "0-1 {White resigns}" : "1-0 {Black resigns}";
        else if (game.ending().over)
            outcome = game.ending().results.front();
        finish_game(client, game, outcome);
        std::printf("  game %d: velmora %s, %d plies, %s\n", g + 1, engine_white ? "White" : "Black", game.plies(),
                    outcome.c_str());
    }
    client.quit();
}

// A bare king against queen and rook: velmora must resign with a plain "resign". The
// other side's moves never hang a piece, mate or stalemate, so the score stays hopeless
// and the game goes on until velmora gives up.
void scenario_resign(Client& client, Judge& judge) {
    constexpr int engine_move_cap = 12;
    const std::string fen = "4k3/8/8/8/8/8/8/3QK2R b - - 0 1";
    client.hand_shake();
    client.send("new");
    client.send("force");
    client.send("setboard " + fen);
    client.send("post");
    client.send("level 0 0:10 0");
    client.sync();
    Game game(judge, Spot{fen, {}});
    Clocks clocks{10, 10, {}};
    std::mt19937 random(7);
    std::string request = "go";
    for (int moves = 0;; ++moves) {
        if (moves == engine_move_cap) {
            client.fail("no resignation in " + std::to_string(engine_move_cap) + " moves with a bare king against queen and rook",
                        {});
            break;
        }
        clocks.send_to(client);
        client.begin_think(game.spot(), false);
        const Clock::time_point deadline = clocks.start();
        client.send(request);
        const std::string before = game.view().fen;
        const Answer answer = await_engine_move(client, game, deadline);
        clocks.charge(client, before);
        if (answer == Answer::claimed) break;
        if (answer == Answer::resigned) {
            std::printf("  velmora resigned on its move %d\n", moves + 1);
            break;
        }
        client.sync();
        request = pick_move(game, random, [&](const std::string& m) {
            const RefereeView& reply = judge.view(game.spot().after(m));
            const auto takes_a_piece = [&](const std::string& r) { return piece_on(reply.fen, r.substr(2, 2)) != '.'; };
            return !reply.legal_moves.empty() &&
                   std::none_of(reply.legal_moves.begin(), reply.legal_moves.end(), takes_a_piece);
        });
        game.play(request);
    }
    client.send("result 1-0 {Black resigns}");
    client.sync();
    client.quit();
}

// A mate in two under analyze: the search runs until it finds the mate and then waits,
// its last thinking line standing: the mate in the protocol's form, a main line that
// begins with the mating move, and the nodes of a real search.
void scenario_analysis(Client& client, Judge&) {
    const std::string fen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
    const std::string key_move = "d5f6";
    constexpr long long mate_in_two = protocol_mate + 2;
    constexpr long long real_search_nodes = 50;
    constexpr auto silence = std::chrono::milliseconds(1500);
    client.hand_shake();
    client.send("new");
    client.send("force");
    client.send("setboard " + fen);
    client.send("post");
    client.sync();
    client.begin_think(Spot{fen, {}}, true);
    client.send("analyze");
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
    std::optional<Classified> last;
    bool mate_seen = false;
    for (;;) {
        const Clock::time_point deadline = mate_seen ? std::min(Clock::now() + silence, give_up) : give_up;
        const std::optional<Classified> c = client.next(deadline);
        if (!c) break;
        if (c->kind == Kind::thinking) {
            last = c;
            mate_seen = mate_seen || is_mate_score(c->thinking.score);
        }
    }
    if (!mate_seen) {
        client.fail("no mate score within 30 s of analysing a mate in two",
                    last ? std::optional<std::string>(last->text) : std::nullopt);
    } else {
        const Thinking& t = last->thinking;
        if (t.score != mate_in_two)
            client.fail("the last thinking line should score the mate in two as " + std::to_string(mate_in_two), last->text);
        if (t.moves.empty() || lower_case(t.moves.front()) != key_move)
            client.fail("the last thinking line's main line should begin with the mating move " + key_move, last->text);
        if (t.nodes <= real_search_nodes)
            client.fail("the last thinking line counts too few nodes for a search",
                        last->text);
        std::printf("  last thinking line: %s\n", last->text.c_str());
    }
    client.send("exit");
    client.sync();  // the analysis is over and the engine answers
    client.quit();
}

// A fractional st holds; a number that does not read is refused and changes nothing; an
// unknown word and an illegal move get the protocol's answers.
void scenario_answers(Client& client, Judge& judge) {
    constexpr auto answer_within = std::chrono::seconds(3);
    client.hand_shake();
    client.send("new");
    client.send("post");
    client.send("st 0.5");
    client.sync();
    const auto timed_move = [&](const std::string& label) {
        Game game(judge, Spot{});
        client.begin_think(game.spot(), false);
        const Clock::time_point asked = Clock::now();
        client.send("go");
        await_engine_move(client, game, asked + answer_within + flag_grace);
        const double took = seconds_between(asked, Clock::now());
        if (took > std::chrono::duration<double>(answer_within).count())
            client.fail(label + ": a move later than " + std::to_string(answer_within.count()) + " s", std::nullopt,
                        "(" + std::to_string(took) + " s)");
        std::printf("  %s: moved in %.2f s\n", label.c_str(), took);
        client.sync();
    };
    timed_move("st 0.5");

    // Each choice of each combo the features offered is taken without a word, as a
    // user's pick in the interface's menu; the one in force is put back.
    for (const auto& [name, combo] : client.combos()) {
        for (const std::string& choice : combo.choices) client.set_option(name, choice);
        client.set_option(name, combo.in_force);
        client.sync();
    }

    // Each of these deserves exactly one refusal, which must come before the pong.
    struct Probe {
        std::string command, answer_start;
    };
    const Probe probes[] = {
        {"st x", "Error (bad number): "},
        {"foo", "Error (unknown command): foo"},
        {"e2e5", "Illegal move: e2e5"},
        {"option Style=fast", "Error (Style takes classic or modern): option Style=fast"},
        {"option Nope=1", "Error (no such option): option Nope=1"},
    };
    for (const Probe& p : probes) {
        client.send("new");
        client.send("force");
        client.sync();
        client.expect_refusal();
        client.send(p.command);
        std::string refusal;
        client.sync([&](const Classified& c) {
            if (c.kind == Kind::error || c.kind == Kind::illegal_move) refusal = c.text;
        });
        client.forget_refusal();
        if (!starts_with(refusal, p.answer_start))
            client.fail("\"" + p.command + "\" should be answered \"" + p.answer_start + "...\"",
                        refusal.empty() ? std::nullopt : std::optional<std::string>(refusal),
                        refusal.empty() ? "(no answer before the pong)" : "");
    }
    // The bad number left st at half a second.
    client.send("new");
    client.sync();
    timed_move("st 0.5 after \"st x\"");
    client.quit();
}

struct Scenario {
    std::string_view name;
    void (*run)(Client&, Judge&);
};
constexpr Scenario scenarios[] = {
    {"games", scenario_games},
    {"resign", scenario_resign},
    {"analysis", scenario_analysis},
    {"answers", scenario_answers},
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);  // a dead engine shows as a failed write, not a dead client
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-protocol-check VELMORA [--option NAME=VALUE]... [games|resign|analysis|answers]...\n");
        return 2;
    }
    std::error_code ec;
    const fs::path velmora = fs::absolute(argv[1], ec);  // the engine runs in a directory of its own
    std::vector<const Scenario*> chosen;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--option" && i + 1 < argc) {
            const std::string choice = argv[++i];
            const std::size_t equals = choice.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::fprintf(stderr, "velmora-protocol-check: --option takes NAME=VALUE, not \"%s\"\n", choice.c_str());
                return 2;
            }
            chosen_options.emplace_back(choice.substr(0, equals), choice.substr(equals + 1));
            continue;
        }
        const auto found = std::find_if(std::begin(scenarios), std::end(scenarios),
                                        [&](const Scenario& s) { return s.name == argv[i]; });
        if (found == std::end(scenarios)) {
            std::fprintf(stderr, "velmora-protocol-check: no scenario \"%s\"\n", argv[i]);
            return 2;
        }
        chosen.push_back(found);
    }
    if (chosen.empty())
        for (const Scenario& s : scenarios) chosen.push_back(&s);
    if (ec || ::access(velmora.c_str(), X_OK) != 0) {
        std::printf("FAILED: %s is not an executable\n", argv[1]);
        return 1;
    }
    RefereeStart start = start_referee("velmora-protocol");
    if (!start.referee) {
        std::printf("FAILED: %s\n", start.failure.c_str());
        return 1;
    }
    Referee& referee = *start.referee;
    const fs::path root = start.root;
    Judge judge(referee);
    Record record;
    for (const Scenario* s : chosen) {
        std::printf("%s:\n", std::string(s->name).c_str());
        const fs::path directory = root / s->name;
        fs::create_directories(directory, ec);
        try {
            Client client(std::string(s->name), velmora, directory, judge, record);
            s->run(client, judge);
        } catch (const Abort& abort) {
            record.fail(std::string(s->name), std::string("stopped: ") + abort.what(), std::nullopt, {});
        }
    }
    referee.stop();

    std::string kinds;
    for (const auto& [kind, count] : record.lines_by_kind) kinds += " " + kind + " " + std::to_string(count) + ",";
    if (!kinds.empty()) kinds.pop_back();
    std::printf("lines by kind:%s (and %d banner lines before the first feature)\n", kinds.empty() ? " none" : kinds.c_str(),
                record.banner_lines);
    if (record.failures > 0) {
        for (const auto& [where, fault] : record.faults) {
            std::printf("FAILED: %s (%d): %s\n", where.first.c_str(), fault.count, where.second.c_str());
            for (const std::string& line : fault.lines) std::printf("    %s\n", line.c_str());
        }
        std::printf("FAILED: %d failures; the engine's directories are kept in %s\n", record.failures, root.c_str());
        return 1;
    }
    fs::remove_all(root, ec);
    std::printf("every line passed\n");
    return 0;
}
