/*
 * Runs the positions of a test file through the search and counts right, wrong and unjudged
 * answers. suite_runner asks for the file and the options, run_suite_file reads the lines,
 * load_suite_line sets up each position with its solution, and search_position thinks and marks
 * the result. The verdict travels through suite_run.last_verdict: search_position clears it before
 * the think and reads it afterwards, so report_verdict has to be called in between. The
 * random-move weight and the screen information are changed for the run, and suite_runner puts
 * both back.
 */
#include "console/suite_runner.hpp"

#include "base/switches.hpp"
#include "base/trace.hpp"
#include "board/attacks.hpp"
#include "board/notation.hpp"
#include "board/position.hpp"
#include "console/console_input.hpp"
#include "console/reports.hpp"
#include "search/search.hpp"
#include "search/think.hpp"
#include "search/tt.hpp"
#include "shell/command_loop.hpp"
#include "shell/move_report.hpp"
#include "shell/settings.hpp"
#include "shell/time_control.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

SuiteRun suite_run;

namespace {

// The carriage return counts as blank, so a line ended the DOS way splits into the same words as
// any other.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// True for an empty line as well, since all_of holds for an empty range. run_suite_file relies on
// that when it reads line[0] after this test.
bool blank_line(std::string_view line) { return std::all_of(line.begin(), line.end(), is_blank); }

double seconds_since(std::int64_t start) { return static_cast<double>(now_centiseconds() - start) / 100; }

// The words of a line, up to `words.size()` of them, and where each one ends.
struct Words {
    // Views into the line handed to first_words, valid only as long as its characters are.
    std::array<std::string_view, 4> word{};
    // Offsets just past each word: "8/8 w - -" gives 3, 5, 7 and 9. load_suite_line uses the
    // fourth to find where the operations begin.
    std::array<std::size_t, 4> end{};
    std::size_t count = 0;
};
Words first_words(std::string_view line) {
    Words w;
    std::size_t t = 0;
    while (w.count < w.word.size()) {
        while (t < line.size() && is_blank(line[t])) ++t;
        if (t == line.size()) break;
        const std::size_t start = t;
        while (t < line.size() && !is_blank(line[t])) ++t;
        w.word[w.count] = line.substr(start, t - start);
        w.end[w.count++] = t;
    }
    return w;
}

// Judges the form only, because load_suite_line needs it just to tell an EPD line from other
// position text.
bool en_passant_like(std::string_view word) {
    return word == "-" || (word.size() == 2 && parse_square(word[0], word[1]).has_value());
}

// The empty word is ruled out first, as all_of would accept it.
bool is_number(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Static, because read_operations returns a pointer into it; the next refusal overwrites the text,
// so it has to be printed before another line is loaded.
std::array<char, 128> refusal_text{};

// The `bm` and `am` operations of an EPD line; the others (id, c0, ...) are not read.
const char* read_operations(std::string_view ops, SuiteSolution& solution) {
    std::size_t t = 0;
    // Some files keep the move clocks before the operations.
    for (int clocks = 0; clocks < 2; ++clocks) {
        std::size_t at = t;
        while (at < ops.size() && is_blank(ops[at])) ++at;
        std::size_t end = at;
        while (end < ops.size() && !is_blank(ops[end])) ++end;
        // A word that is not a number stops the skipping without moving t. "0 1 bm e4;" loses both
        // numbers, while "bm e4;" is read from its start.
        if (!is_number(ops.substr(at, end - at))) break;
        t = end;
    }
    while (t < ops.size()) {
        // One operation runs to the next ";" outside quotes.
        std::size_t end = t;
        bool quoted = false;
        // In c0 "a; b"; the first semicolon lies inside quotes and does not end the operation. A
        // quote left open runs on to the end of the line.
        while (end < ops.size() && (quoted || ops[end] != ';')) {
            if (ops[end] == '"') quoted = !quoted;
            ++end;
        }
        const std::string_view op = ops.substr(t, end - t);
        // Steps over the semicolon. Without one, t ends up one past the size, which finishes the
        // loop before substr could be called with it.
        t = end + 1;
        std::size_t at = 0;
        while (at < op.size() && is_blank(op[at])) ++at;
        std::size_t code_end = at;
        while (code_end < op.size() && !is_blank(op[code_end])) ++code_end;
        const std::string_view code = op.substr(at, code_end - at);
        const bool find = code == "bm";
        if (!find && code != "am") continue;
        for (std::size_t m = code_end; m < op.size();) {
            while (m < op.size() && is_blank(op[m])) ++m;
            std::size_t m_end = m;
            while (m_end < op.size() && !is_blank(op[m_end])) ++m_end;
            // An empty word means that only blanks were left, so the operation has no more moves.
            if (m_end == m) break;
            const std::string_view san = op.substr(m, m_end - m);
            m = m_end;
            SanMove move;
            // resolve_san is given no position and reads the move against the one on the board, so
            // the position has to be set before the operations are read. One move it cannot
            // resolve refuses the whole line.
            if (const char* why = resolve_san(san, move)) {
                // The word is a view without a closing zero, so the precision bounds the read as
                // well as the length shown: a word of 30 characters appears as its first 20.
                std::snprintf(refusal_text.data(), refusal_text.size(), "%s %.*s: %s", find ? "bm" : "am",
                              static_cast<int>(std::min<std::size_t>(san.size(), 20)), san.data(), why);
                return refusal_text.data();
            }
            std::int32_t& count = find ? solution.find_count : solution.avoid_count;
            // Tested before the write, so exactly capacity moves fit in each list and one more
            // refuses the line.
            if (count == SuiteSolution::capacity) return "too many moves in one operation";
            (find ? solution.find : solution.avoid)[static_cast<std::size_t>(count++)] = move;
        }
    }
    return nullptr;
}

// The solution move the position reader took from the text behind the side letter.
SuiteSolution solution_of_position_text() {
    SuiteSolution solution;
    const PositionText& t = position_text;
    // Squares off the board mean that the text named no move. The solution returned is then empty,
    // which judge_best_move turns into no verdict.
    if (!on_board(t.solution_from) || !on_board(t.solution_to)) return solution;
    const SanMove move{t.solution_from, t.solution_to};
    // A question mark makes it a move to avoid; with any other mark it is the move to find.
    if (t.solution_mark == '?') solution.avoid[static_cast<std::size_t>(solution.avoid_count++)] = move;
    else solution.find[static_cast<std::size_t>(solution.find_count++)] = move;
    return solution;
}

// The solution of the position at the root: the suite line's when it was loaded for this
// position, otherwise the one the reader found in the last text.
SuiteSolution current_solution() {
    const SuiteSolution& s = suite_run.solution;
    const PlyState& root = position.ply_state(0);
    // Both keys have to match, so a solution left over from a suite line is not applied to a
    // position entered later.
    if (s.valid && s.key1 == root.key1 && s.key2 == root.key2) return s;
    return solution_of_position_text();
}

// A solution's square pair names the move when the from-squares agree and either the
// list entries are equal or the solution's square is where the promotion code leads.
bool same_move(const SanMove& m, int from, int to, int side) {
    if (m.from != from) return false;
    // A solution given as a plain square accepts every promotion that lands there. One given as a
    // promotion code needs the same code, so promoting to another piece on that square does not
    // count.
    return m.to == to || (!is_promotion_code(m.to) && destination(from, to, side) == m.to);
}

bool names(const std::array<SanMove, SuiteSolution::capacity>& moves, int count, int from, int to, int side) {
    // A from-square off the board means that the search has no best move, which names nothing.
    if (!on_board(from)) return false;
    for (int k = 0; k < count; ++k)
        if (same_move(moves[static_cast<std::size_t>(k)], from, to, side)) return true;
    return false;
}

void print_moves(const std::array<SanMove, SuiteSolution::capacity>& moves, int count) {
    for (int k = 0; k < count; ++k) {
        const SanMove& m = moves[static_cast<std::size_t>(k)];
        // The blank before "or" depends on the move just printed, not on the one that follows.
        if (k > 0) std::fputs(is_promotion_code(moves[static_cast<std::size_t>(k - 1)].to) ? " or " : "or ", stdout);
        print_move(m.from, m.to, position.side_to_move, 0);
    }
}

enum class LineRead { line, too_long, end };

// One line of at most `suite_line_capacity` characters; a longer one is read to its end
// and reported, with its first characters kept.
LineRead read_suite_line(std::FILE* file, std::array<char, suite_line_capacity + 1>& text, std::size_t& length) {
    length = 0;
    std::size_t total = 0;
    int c = 0, last = 0;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        // Only the first characters are stored, which leaves one place for the closing zero, while
        // total counts them all so that the excess can be reported.
        if (length < suite_line_capacity) text[length++] = static_cast<char>(c);
        ++total;
        last = c;
    }
    // The end is reported only when nothing was read, so a last line without a newline is still
    // delivered.
    if (c == EOF && total == 0) return LineRead::end;
    // The carriage return is not part of the text: a line of exactly suite_line_capacity
    // characters plus '\r' still fits.
    if (last == '\r') --total;  // a line ended the DOS way
    if (length > 0 && text[length - 1] == '\r') --length;
    text[length] = '\0';
    return total > suite_line_capacity ? LineRead::too_long : LineRead::line;
}

// Searches the loaded line's position; false when the think was stopped from the keyboard
// or abandoned, which ends the run.
bool search_position() {
    SuiteRun& r = suite_run;
    if (settings.magic_number == magic_exchange_trace) exchange_test();
    std::printf("\n%s", r.result.data());
    if (r.pause == 1) {
        wait_key();
        std::fputs("\nComputing a move now.....\n", stdout);
    }
    // Emptied for every position, so that entries from earlier ones cannot influence the answer or
    // the time it takes.
    clear_hashtables();
    // The engine takes the side to move, which makes engine_view_score report from that side's
    // view.
    position.engine_side = position.side_to_move;
    clocks.clock_reference_cs = now_centiseconds();
    // Without this, a think that ends with no verdict would be marked with the one from the
    // position before.
    r.last_verdict = Verdict::none;
    think();
    // An abandoned think played nothing and gave no verdict: the input asked to stop.
    if (think_result.end == ThinkEnd::abandoned) return false;
    r.score_sum += search_state.ply_score[0];
    // positions_read counts from 1 and run_suite_file has already raised it for this line, so the
    // first position writes to index 0.
    char& mark = r.result[static_cast<std::size_t>(r.positions_read - 1)];
    switch (r.last_verdict) {
    case Verdict::right:
        mark = '+';
        ++r.solved;
        break;
    case Verdict::wrong:
        mark = '-';
        ++r.wrong;
        break;
    case Verdict::none:
        mark = '?';
        ++r.without_solution;
        break;
    }
    if (r.pause == 1) wait_key();
    // A think stopped from the keyboard has been marked and counted by now; it only keeps the next
    // position from starting.
    return think_flags.stop_flag == 0;
}

void print_summary() {
    const SuiteRun& r = suite_run;
    std::fputs("\n [+ :solved]  [- :wrong]  [? :no solution in the input-position]\n", stdout);
    print_ruler();
    std::printf("\n%s\n", r.result.data());
    std::printf("\n The test lasted for %8.2f sec.     %d positions solved", seconds_since(r.start_time_cs), r.solved);
    // The second figure includes the first: 3 wrong and 2 without a solution print as 3 and 5.
    std::printf("\n %d positions wrong solution  |  %d positions unsolved/without a solution\n", r.wrong,
                r.wrong + r.without_solution);
    std::printf(" Sumscore = %10.0f\n", r.score_sum);
    // The table's error counter is not cleared for a run, so the run's own errors are the
    // difference from the value noted in reset_suite_run.
    const double errors = hash_counters.error - r.errors_at_start;
    if (errors > 0) std::printf("\n*** %8.0f errors found ***", errors);
}

// The typed word must equal the short name in full, so "b" and "bt" do not get in each other's
// way; any other word is taken as a file name.
struct ShortName { std::string_view word; const char* file; };
constexpr std::array<ShortName, 10> short_names = {{
    {"b", "badmoves.epd"}, {"bt", "bt2630.epd"}, {"c", "Colditz.epd"}, {"e", "endgmate.epd"},
    {"i", "insufmat.epd"}, {"rb", "rookbish.epd"}, {"l", "Brannik1.epd"}, {"m", "matesrch.epd"},
    {"h", "hash.epd"}, {"t", "timetest.epd"},
}};

// The end of every run, opened or not: the random weight back, the trace closed off.
void finish_run(int saved_random_weight, double seconds) {
    settings.open_random_moves_weight = saved_random_weight;
    // Reached with a depth above 0 only while tracing is on. Setting it to 0 ends the tracing but
    // leaves the file open, and the next open_search_trace closes it.
    if (search_trace.depth > 0) {
        if (std::FILE* trace = search_trace_file()) std::fprintf(trace, "\n%8.2f sec.   End of Disc-ztrace\n", seconds);
        search_trace.depth = 0;
    }
}

}  // namespace

Verdict judge_best_move() {
    if (shell.protocol_flag != 0 || position.game_key_count != 0) return Verdict::none;
    const SuiteSolution solution = current_solution();
    if (solution.find_count + solution.avoid_count == 0) return Verdict::none;
    const int from = search_state.best_from[0], to = search_state.best_to[0], side = position.side_to_move;
    // A move in both lists counts as wrong, because the avoid list is checked even when the move
    // to find was played. With only moves to avoid, a best move outside that list is right.
    const bool avoided = names(solution.avoid, solution.avoid_count, from, to, side);
    if (solution.find_count > 0)
        return names(solution.find, solution.find_count, from, to, side) && !avoided ? Verdict::right : Verdict::wrong;
    return avoided ? Verdict::wrong : Verdict::right;
}

void report_verdict() {
    const Verdict verdict = judge_best_move();
    // Stored before the early return, so that search_position also learns of a position without a
    // verdict.
    suite_run.last_verdict = verdict;
    if (verdict == Verdict::none) return;
    std::FILE* trace = active_search_trace();
    if (verdict == Verdict::right) {
        std::fputs("\nRight move, VELMORA!\n", stdout);
        if (trace) std::fputs("\nCorrect solution!\n\n", trace);
        return;
    }
    const SuiteSolution solution = current_solution();
    if (solution.find_count > 0) {
        std::fputs("\nWrong, VELMORA...  The right move is ", stdout);
        print_moves(solution.find, solution.find_count);
    } else {
        std::fputs("\nWrong, VELMORA...  The move to avoid is ", stdout);
        print_moves(solution.avoid, solution.avoid_count);
    }
    std::fputs("\n", stdout);
    if (trace) std::fputs("\nIncorrect solution!\n\n", trace);
}

bool solution_reached() {
    if (report_state.suite_mode != 1 || suite_run.exit_on_solution == 0) return false;
    // The find list must not be empty: with only moves to avoid, nearly any first best move would
    // already be right and would end the search at once.
    return current_solution().find_count > 0 && judge_best_move() == Verdict::right;
}

const char* load_suite_line(std::string_view line) {
    SuiteSolution& solution = suite_run.solution;
    // Cleared before anything can fail, so a refused line does not leave the previous line's
    // solution behind.
    solution = SuiteSolution{};
    const Words w = first_words(line);
    // Four words with a castling field third and an en passant field fourth make an EPD line,
    // whose moves come from its operations. For other text the solution is the move that the
    // position reader found.
    const bool epd = w.count == 4 && is_castling_field(w.word[2]) && en_passant_like(w.word[3]);
    // The position comes first, because the moves in the operations are resolved against it.
    if (const char* refusal = set_position_from_text(line)) return refusal;
    SuiteSolution found;
    if (epd) {
        if (const char* refusal = read_operations(line.substr(w.end[3]), found)) return refusal;
    } else {
        found = solution_of_position_text();
    }
    const PlyState& root = position.ply_state(0);
    // The keys tie the solution to this root position; current_solution compares them before it
    // uses the moves.
    found.key1 = root.key1;
    found.key2 = root.key2;
    found.valid = true;
    solution = found;
    return nullptr;
}

// Has to run before run_suite_file, which refills the result string but continues with whatever
// counts and score sum it finds.
void reset_suite_run() {
    SuiteRun& r = suite_run;
    r.result.fill('.');
    r.result[suite_capacity] = '\0';
    r.positions_read = r.solved = r.wrong = r.without_solution = 0;
    r.score_sum = 0;
    r.errors_at_start = hash_counters.error;
    r.last_verdict = Verdict::none;
    r.solution = SuiteSolution{};
}

void run_suite_file(std::FILE* file, int position_number) {
    SuiteRun& r = suite_run;
    r.result.fill('.');
    r.result[suite_capacity] = '\0';
    report_state.suite_mode = 1;
    clear_hashtables();
    position.game_move_counter = 0;
    root_notes.score_previous_move = 0;

    // Zero takes every position, a positive number only that one, and a negative number passes
    // over that many lines first.
    int k = position_number;
    std::array<char, suite_line_capacity + 1> text{};
    std::size_t length = 0;
    int line_number = 0;
    r.start_time_cs = now_centiseconds();
    for (LineRead read = read_suite_line(file, text, length); read != LineRead::end;
         read = read_suite_line(file, text, length)) {
        ++line_number;
        // The result string has one place per position, so reading stops when all are used;
        // search_position would write past them otherwise.
        if (r.positions_read == suite_capacity) break;
        std::printf("\n%s", text.data());
        const std::string_view line(text.data(), length);
        if (blank_line(line)) continue;
        // With k at -2, the first two lines that are neither blank nor comments raise it to -1 and
        // then 0, and the third is searched as position 1. Comment lines do not count towards the
        // skip.
        if (line[0] == '#' || k < 0) {
            // A line starting with "#x" ends the suite early.
            if (line.size() > 1 && line[1] == 'x') break;
            if (k < 0 && line[0] != '#') ++k;
            continue;
        }
        // Counted before the choice below, so a single position keeps its own place: with k at 5,
        // four dots stay in front of its mark.
        ++r.positions_read;
        if (k != 0 && k != r.positions_read) continue;
        // A line that is too long or refused has been counted but not searched, so its place in
        // the result keeps the dot.
        if (read == LineRead::too_long) {
            std::printf("\nline %d skipped: longer than %d characters", line_number, suite_line_capacity);
        } else if (const char* refusal = load_suite_line(line)) {
            std::printf("\nline %d skipped: %s", line_number, refusal);
        } else if (!search_position()) {
            break;
        }
        // The one position asked for is done, whether it was searched or skipped.
        if (k > 0) break;
    }
    if (line_number == 0) std::fputs("\nThe file is empty: no position to test.", stdout);
    print_summary();
    // Reset only after the summary; while it is 1, solution_reached may end a search and
    // print_search_line adds the ruler and the result string.
    report_state.suite_mode = 0;
}

void suite_runner() {
    SuiteRun& r = suite_run;
    const std::int32_t saved_screen_info = report_state.screen_info;
    const std::int32_t saved_random_weight = settings.open_random_moves_weight;
    // Zero for the run, so that random opening choices do not sway the answers. finish_run
    // restores the value on both ways out of this function.
    settings.open_random_moves_weight = 0;
    reset_suite_run();

    std::fputs("Type in an epd filename [example: wac.epd]\n", stdout);
    std::fputs("(must be in engine folder)\n", stdout);
    std::fputs("or choose from below:\n\n", stdout);
    std::fputs("  (e=endgame, i=insufmat, rb=rookbish\n", stdout);
    std::fputs("  b=badmoves, bt=bt2630, c=Colditz, l=Brannik1,", stdout);
    std::fputs(" m=matesrch, t=timetest)\n\n? ", stdout);
    // The word names a file to read and nothing else.
    std::array<char, 256> name{};
    const std::string_view word = read_word();
    // Copies at most 255 characters into an array filled with zeros, so the name is closed even
    // when the word is cut.
    std::copy_n(word.begin(), std::min(word.size(), name.size() - 1), name.begin());
    // Stays 1 for a name typed in full and becomes 0 when a short name matches.
    r.builtin_suite = 1;
    for (const ShortName& s : short_names)
        if (s.word == word) {
            std::copy_n(s.file, std::char_traits<char>::length(s.file) + 1, name.begin());
            r.builtin_suite = 0;
        }
    std::FILE* file = name[0] != '\0' ? std::fopen(name.data(), "r") : nullptr;
    // A directory opens but cannot be read: no file either.
    if (file) {
        const int first = std::getc(file);
        // An empty file also returns EOF but sets no error. It stays open, and run_suite_file
        // reports that there is nothing to test.
        if (first == EOF && std::ferror(file)) {
            std::fclose(file);
            file = nullptr;
        } else if (first != EOF) {
            std::ungetc(first, file);
        }
    }
    if (!file) {
        std::fputs("Bad OPEN of file...", stdout);
        finish_run(saved_random_weight, 0);
        return;
    }

    int k = 0;
    // No answer leaves k at 0, which runs every position.
    if (const std::optional<int> n = ask_number("Which position number do you want (0=all)\n? ")) k = *n;
    if (k < 1) {
        if (const std::optional<int> n = ask_number("Pause at every position (1=yes)\n? ")) r.pause = *n;
    } else {
        // A single position always pauses before and after its search.
        r.pause = 1;
    }
    if (const std::optional<int> n = ask_number("Make a tracefile (velmora.trc) (depth/0=no)\n? "))
        search_trace.depth = std::clamp(*n, 0, max_ply);
    // Without the file the depth goes back to 0, which also skips the two trace questions below.
    if (search_trace.depth > 0 && !open_search_trace()) {
        std::fputs("\ncannot create velmora.trc - going on without it\n", stdout);
        search_trace.depth = 0;
    }
    if (search_trace.depth > 0) {
        if (const std::optional<int> n = ask_number("Print read and write hash (1=yes/0=no)\n? "))
            hash_trace.print_read_write_hash = *n;
        if (const std::optional<int> n = ask_number("Print prevalue of moves (1=yes/0=no)\n? ")) r.print_prevalues = *n;
    }
    if (const std::optional<int> n = ask_number("Exit position when right move is found (1=yes)\n? "))
        r.exit_on_solution = *n;
    if (const std::optional<int> n = ask_number("Show full info? (1=yes)\n? "))
        report_state.screen_info = report_state.node_prefix = *n != 0 ? 1 : 0;

    // Taken after the questions, so the time spent answering them is not part of the figure in the
    // trace.
    const std::int64_t start = now_centiseconds();
    run_suite_file(file, k);
    // With a single position, search_position has already waited for a key after the think,
    // provided the line could be searched.
    if (k < 1) wait_key();
    report_state.screen_info = saved_screen_info;
    std::fclose(file);
    finish_run(saved_random_weight, seconds_since(start));
}

void exchange_test() {
    std::fputs("\n", stdout);
    for (int square = A1; square <= H8; ++square) {
        // The square numbers from A1 to H8 include some that are not on the board, and these must
        // be skipped before the board is read.
        if (!on_board(square)) continue;
        const int piece = position.board[square];
        // The number of e5 in this board's square numbering.
        constexpr int e5 = 65;
        // e5 is the square the exchange trace follows: always shown.
        if (piece == EMPTY && square != e5) continue;
        const std::int32_t value = static_exchange(square);
        // Squares where the exchange comes out even are left out to keep the list short, except
        // e5, which is printed even when empty; its piece value is then given as 0.
        if (value == 0 && square != e5) continue;
        std::printf(" ** SEE %d ", piece == EMPTY ? 0 : rules.piece_value[static_cast<std::size_t>(std::abs(piece))]);
        const SquareText text = square_text(square);
        std::printf(" %1c%1c", text.text[0], text.text[1]);
        if (square == e5) std::printf("\ne5e5e5e5e5e5e5e5e5e5e5 e5 e5 e5 = %d \n", value);
        else std::printf(" %d ** \n", value);
    }
}
