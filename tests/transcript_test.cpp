// Runs the built engine through a pipe in a fresh directory and compares its bytes.

#include "engine_run.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace transcript;

TEST(Transcript, EndOfInputClosesTheLogAndExitsWithOne) {
    const EngineRun run = run_velmora("", nullptr, "an old game that must go\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, start_up + "> " + ready);
    // Created anew at start, a header per new-game pass, the last one at shutdown.
    EXPECT_EQ(run.file("games.txt"), game_header + game_end + game_end);
}

TEST(Transcript, SettingsAreEchoedBeforeEverythingElse) {
    const EngineRun run = run_velmora("quit\n",
                                "Velmora test settings\n"
                                "*pawn_piece_value 120\n"
                                "*queen_piece_value 2500\n"
                                "*no_such_key 5\n"
                                "*brute_force_depth abc\n"
                                "*use_hashtables 78\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "\nvelmora.ini found. Loading values....   \n\n"
              "pawn piece value             = 120\n"
              "queen_piece_value takes 0..2000: 2500 refused, nothing changed\n"
              "brute_force_depth takes 1..48: 0 refused, nothing changed\n"  // no digits read as 0
              "use_hashtables               = yes\n full use of hash\n"
              "\ndone. \n\n" +
                  table_lines + ready + speed_lines + banner + "> ");
}

TEST(Transcript, TableOffPrintsOnlyTheKeyLines) {
    const EngineRun run = run_velmora("quit\n", "*use_hashtables 0\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "\nvelmora.ini found. Loading values....   \n\n"
              "use_hashtables               = no\n"
              "\ndone. \n\n" +
                  key_lines + ready + speed_lines + banner + "> ");
}

TEST(Transcript, QuitAndExitEndAtOnceWithZero) {
    for (const char* word : {"quit\n", "exit\n", "quit"}) {
        const EngineRun run = run_velmora(word);
        EXPECT_EQ(run.status, 0) << word;
        EXPECT_EQ(run.output, start_up + "> ") << word;
        EXPECT_EQ(run.file("games.txt"), game_header + game_end) << word;
    }
}

TEST(Transcript, ProtocolSession) {
    const EngineRun run = run_velmora(
        "xboard\n"
        "protover 2\n"
        "ping 7\n"
        "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"
        "setboard 4k3/8/8/8/8/8/8/4KK2 w - - 0 1\n"
        "setboard\n"
        "e2e4\n"
        "E2E4\n"
        "hello\n"
        "new\n"
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              start_up + "> " +
                  "\nfeature done=0\n"
                  "feature colors=0 myname=\"Velmora 5.00 - KT by Meriwald\"\n"
                  "feature time=1 pause=0 name=1 reuse=0 draw=1 analyze=1 setboard=1\n"
                  "feature sigint=0 sigterm=0 ics=1\n"
                  "feature ping=1 debug=1 memory=1\n"
                  "feature variants=\"normal,knightmate,fairy,shatranj,fischerandom,nocastle,wildcastle\"\n"
                  "feature option=\"Style -combo *classic /// modern\"\n"
                  "feature done=1\n"
                  "pong 7\n" +
                  protocol_ready + "1/2-1/2 {Draw by insufficient material}\n" +  // the bare kings end the game
                  "tellusererror Illegal position: each side needs exactly one king\n"
                  "tellusererror Illegal position: each side needs exactly one king\n"
                  "Illegal move: e2e4\n"
                  "Illegal move: E2E4\n"
                  "Error (unknown command): hello\n" +
                  protocol_ready);
}

// The search style as xboard sets it: the option feature marks the choice in force (the
// settings file's, then the last `option Style=` taken), a bad value or another option's
// name is refused and changes nothing, and a think follows the switch.
TEST(Transcript, ProtocolStyleOption) {
    const auto feature = [](const char* classic, const char* modern) {
        return std::string("feature option=\"Style -combo ") + classic + "classic /// " + modern + "modern\"\n";
    };
    const auto features_of = [](const std::string& output) {
        std::string found;
        for (std::size_t at = output.find("feature option="); at != std::string::npos;
             at = output.find("feature option=", at + 1))
            found += output.substr(at, output.find('\n', at) + 1 - at);
        return found;
    };
    struct Case {
        const char* ini;
        std::string lines;  // sent between two protover 2
        std::string refusals;
        std::string after;  // the option feature of the second protover
    };
    const std::string classic = feature("*", ""), modern = feature("", "*");
    const Case cases[] = {
        {nullptr, "", "", classic},
        {"*search_style 1\n", "", "", modern},
        {nullptr, "option Style=modern\n", "", modern},
        {nullptr, "option Style=1\n", "", modern},
        {nullptr, "option Style = MODERN \n", "", modern},
        {"*search_style 1\n", "option Style=classic\n", "", classic},
        {"*search_style 1\n", "option Style=0\n", "", classic},
        {nullptr, "option Style=modern\noption Style=fast\noption Style=2\noption Style\n",
         "Error (Style takes classic or modern): option Style=fast\n"
         "Error (Style takes classic or modern): option Style=2\n"
         "Error (Style takes classic or modern): option Style\n",
         modern},
        {nullptr, "option Hash=5\noption Clear Hash\noption\noption style=modern\n",
         "Error (no such option): option Hash=5\n"
         "Error (no such option): option Clear Hash\n"
         "Error (no such option): option\n"
         "Error (no such option): option style=modern\n",
         classic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const EngineRun run = run_velmora_dialog({{"", "xboard\nprotover 2\n" + c.lines + "protover 2\nping 1\n"},
                                                  {"pong 1", "new\nsd 2\ngo\n"},
                                                  {"\nmove ", "protover 2\nping 2\n"},
                                                  {"pong 2", "quit\n"}},
                                                 c.ini);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(features_of(run.output), (c.ini ? modern : classic) + c.after + c.after) << run.output;
        const std::size_t first_done = run.output.find("feature done=1\n");
        ASSERT_NE(first_done, std::string::npos);
        const std::size_t second = run.output.find("feature colors=0", first_done);
        ASSERT_NE(second, std::string::npos);
        const std::size_t after_first = first_done + std::string("feature done=1\n").size();
        EXPECT_EQ(run.output.substr(after_first, second - after_first), c.refusals);
        EXPECT_EQ(engine_moves(run.output).size(), 1u) << run.output;  // the think after the switch
    }
    // Read from the file, the setting is echoed as the other numbers are.
    const EngineRun echoed = run_velmora("quit\n", "*search_style 1\n");
    EXPECT_NE(echoed.output.find("\nsearch style                 = 1\n"), std::string::npos) << echoed.output;
}

// Moves from the interface are checked against the legal moves of the game board, and
// the chosen promotion piece is the one played.
TEST(Transcript, ProtocolMovesArePlayedOnTheGameBoard) {
    const EngineRun run = run_velmora(
        "xboard\n"
        "force\n"
        "e2e4\n"
        "e2e4\n"     // the pawn has gone
        "f7f6\n"
        "d1h5\n"
        "e8f7\n"     // into the queen's diagonal
        "g7g6\n"
        "setboard 2k5/4P3/8/8/8/8/8/4K3 w - - 0 1\n"
        "e7e8n\n"
        "c8d8\n"     // legal beside a knight, not beside a queen
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, start_up + "> " + "\nfeature done=0\n" +
                              "Illegal move: e2e4\n"
                              "Illegal move: e8f7\n" +
                              protocol_ready + "1/2-1/2 {Draw by insufficient material}\n");  // a lone knight
    const std::string log = run.file("games.txt");
    EXPECT_NE(log.find(" e2e4  f7f6  d1h5  g7g6 "), std::string::npos) << log;
    EXPECT_NE(log.find(" e7e8N  c8d8 "), std::string::npos) << log;
}

// A variant switched on in the settings is announced at `new` and its pieces move by
// their own rules: the royal knights leap, the man on b8 only steps.
TEST(Transcript, SwitchedOnVariantIsPlayedFromNew) {
    const EngineRun run = run_velmora("xboard\nnew\nforce\ne1d3\nb8c6\ne8d6\nquit\n", "*variant_knightmate 1\n");
    EXPECT_EQ(run.status, 0);
    const std::string expected_tail =
        "> \nfeature done=0\n" "# playing knightmate\n" + protocol_ready + "Illegal move: b8c6\n";
    ASSERT_GE(run.output.size(), expected_tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - expected_tail.size()), expected_tail) << run.output;
}

// "fairy" picks the fairy game switched on in the settings, orthodox chess when none is.
TEST(Transcript, FairyVariantComesFromTheSettings) {
    const EngineRun with = run_velmora("xboard\nvariant fairy\nquit\n", "*variant_nightrider 1\n");
    EXPECT_NE(with.output.find("feature done=0\n# playing nightrider\n"), std::string::npos) << with.output;
    const EngineRun without = run_velmora("xboard\nvariant fairy\nforce\ng1f3\nquit\n");
    EXPECT_EQ(without.output, start_up + "> " + "\nfeature done=0\n");
}

// The protocol's variant command sets the variant up at once; normal returns to chess;
// an unknown name changes nothing.
TEST(Transcript, VariantCommandTakesEffectAtOnce) {
    const EngineRun run = run_velmora(
        "xboard\nnew\nforce\n"
        "variant knightmate\n"
        "e1d3\n"          // the royal knight
        "b8b6\n"          // the man steps one square only
        "variant crazyhouse\n"
        "e8f6\n"          // still knightmate: the black royal knight leaps
        "variant normal\n"
        "g1f3\n"          // a knight again
        "e8e7\n"          // no black pawn has moved: the king is shut in
        "variant fischerandom\n"
        "setboard rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1\n"
        "force\n"
        "O-O-O\n"         // the king b1 castles long with the rook a1: king c1, rook d1
        "g8f6\n"          // Black has no knight: refused
        "b8e8\n"          // Black castles short in the king-to-rook form: king g8, rook f8
        "O-O\n"           // White's short right went with the long castling
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, start_up + "> " + "\nfeature done=0\n" + protocol_ready +
                              "# playing knightmate\n"
                              "Illegal move: b8b6\n"
                              "Error (unknown variant): crazyhouse\n"
                              "Illegal move: e8e7\n"
                              "# playing fischerandom\n" + protocol_ready +
                              "Illegal move: g8f6\n"
                              "Illegal move: O-O\n");
    const std::string log = run.file("games.txt");
    EXPECT_NE(log.find(" O-O-O  b8e8 "), std::string::npos) << log;
}

TEST(Transcript, ConsoleAnswersEveryLineShortly) {
    const std::string long_line(300, 'a');
    const EngineRun run = run_velmora(
        "ping 3\n"
        "   \n"            // blank: skipped, the previous command is not run again
        "\n"
        "\t\n" +
        long_line + "\n" +
        std::string("\x01\x02\xff\n", 4) +
        std::string("e2\0e4\n", 6) +
        "ping\n"
        "ping x\n"
        "ping 99999999999\n"
        "sd\n"
        "st x\n"
        "level\n"
        "time\n"
        "ics -\n"
        "told hello there\n"
        "e2e5\n"
        "info\n"
        "setboard 8/8/8/8/8/8/8/4K3 w\n"
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              start_up + "> " +
                  "\npong 3\n\n> "
                  "Error (line too long): ignored\n"
                  "\nUnknown command: ??? (type help for the menus)\n> "  // shown without its bytes
                  "\nUnknown command: e2?e4 (type help for the menus)\n> "
                  "\n\n> "        // ping without a number: no pong
                  "\n\n> "
                  "\n\n> "
                  "\nError (bad number): sd\n"
                  "\nError (bad number): st x\n"
                  "\nError (bad number): time\n"
                  "tellics kibitz hello there\ntellics draw\n\n\n> "
                  "\nIllegal move: e2e5 is not legal here (type board to see the position)\n> "
                  "\nInfo is now ON> "
                  "\nIllegal position: each side needs exactly one king\n");
}

TEST(Transcript, AnalyzeModeKeepsQuitAsAWordAndExitLeavesIt) {
    const EngineRun run = run_velmora("analyze\nquit\nexit\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, start_up + "> " + "> " + "\nUnknown command: quit (type help for the menus)\n> ");
}

// Commands with wrong, missing and random arguments, random bytes and long lines: the
// engine answers each and ends only when the input does.
TEST(Transcript, RandomLinesNeverStopTheLoop) {
    static const char* words[] = {"go", "new", "setboard", "protover", "ping", "draw", "result", "force",
                                  "white", "black", "sd", "st", "otim", "time", "level", "computer",
                                  "hard", "easy", "post", "nopost", "told", "ics", "rating", "?",
                                  "xboard", "sg", "savegames", "info", "e2e4", "E7E8q", "a1h8", "ping",
                                  "analyze", "help", "e16", "s", "everplay", "variant", "knightmate",
                                  "fischerandom", "fairy", "O-O", "O-O-O", "0-0", "e1h1", "e7e8m"};
    std::mt19937 rng(7);
    std::string input;
    for (int line = 0; line < 600; ++line) {
        input += words[rng() % std::size(words)];
        const int extra = static_cast<int>(rng() % 5);
        for (int i = 0; i < extra; ++i) {
            input += ' ';
            const int length = static_cast<int>(rng() % (i == 0 ? 12 : 400));
            for (int c = 0; c < length; ++c) input += static_cast<char>(1 + rng() % 255);
        }
        input += '\n';
    }
    const EngineRun run = run_velmora(input);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.file("games.txt").ends_with("\n\n[Event \"x\"]\n"));
}

// Under a second a move, the engine answers in time with a legal move, and the move
// line is what the interface reads: "\nmove " and the coordinates.
TEST(Transcript, SecondsPerMoveAreNeverExceeded) {
    // Settings that make even the first iterations explode must not cost the game on time.
    for (const char* ini : {"", "*selective_depth 20\n", "*selektiv_search_dynamic 5\n"}) {
        SCOPED_TRACE(ini);
        // The pause leaves the engine time to start and think, however loaded the machine.
        const EngineRun run = run_velmora_paced({{"xboard\nprotover 2\nnew\nst 1\ngo\n", 10}, {"quit\n"}}, ini);
        EXPECT_EQ(run.status, 0);
        expect_one_legal_move(run, Variant::orthodox, orthodox_start_text);
        const double used = first_time_line_total(run.output, true);
        EXPECT_GE(used, 0) << run.output;
        EXPECT_LE(used, 1.0) << run.output;
    }
}

// `?` plays the best move found so far; a ping sent meanwhile waits for the move and is
// answered after it.
TEST(Transcript, QuestionMarkMovesNowAndPingWaits) {
    const EngineRun run =
        run_velmora_paced({{"xboard\nnew\nst 60\ngo\n", 1.5}, {"ping 5\n?\n", 2.0}, {"quit\n"}});
    EXPECT_EQ(run.status, 0);
    expect_one_legal_move(run, Variant::orthodox, orthodox_start_text);
    const double used = first_time_line_total(run.output, true);
    EXPECT_GE(used, 0) << run.output;
    EXPECT_LT(used, 3.5) << run.output;  // the time control allowed half a minute
    EXPECT_GT(run.output.find("\npong 5"), run.output.find("\nmove ")) << run.output;
}

// force (and new, result, quit) end a think at once: no move follows, since the
// interface no longer expects one.
TEST(Transcript, ForceDuringAThinkWantsNoMove) {
    const EngineRun run = run_velmora_paced({{"xboard\nnew\nst 60\ngo\n", 1.0}, {"force\n", 1.0}, {"quit\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(engine_moves(run.output).empty()) << run.output;
}

// The analysis follows the game: after the interface's move it analyses Black's replies
// in the position after that move.
TEST(Transcript, AnalysisRestartsOnTheGamePosition) {
    const EngineRun run = run_velmora_paced(
        {{"xboard\nnew\npost\nanalyze\n", 6}, {".\ne2e4\n", 4}, {"exit\nquit\n"}});
    EXPECT_EQ(run.status, 0);
    const std::size_t restart = run.output.rfind("\n1 ");
    ASSERT_NE(restart, std::string::npos) << run.output;
    // Depth 1 of the second analysis: its first best move is Black's.
    char move[8] = {};
    int depth = 0, score = 0, time = 0, nodes = 0;
    ASSERT_EQ(std::sscanf(run.output.c_str() + restart, "\n%d %d %d %d %4s", &depth, &score, &time, &nodes, move), 5);
    const std::string reply(move);
    const char* after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    EXPECT_TRUE(contains(legal_moves_of(Variant::orthodox, after_e4), reply)) << reply << run.output;
}

// The interface's move in knightmate is answered by a knightmate move.
TEST(Transcript, KnightmateMoveIsAnsweredByAKnightmateMove) {
    const EngineRun run = run_velmora_paced({{"xboard\nnew\nvariant knightmate\nst 1\ne2e4\n", 10}, {"quit\n"}});
    EXPECT_EQ(run.status, 0);
    expect_one_legal_move(run, Variant::knightmate, "rmbqubmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQUBMR b - e3 0 1");
}

// undo takes back one half-move and remove two, by replaying the game from its set-up:
// the moves after them are judged on the position before the taken-back moves.
TEST(Transcript, UndoAndRemoveTakeMovesBack) {
    const EngineRun run = run_velmora(
        "xboard\nforce\n"
        "remove\n"        // nothing to take back yet
        "e2e4\ne7e5\n"
        "undo\n"
        "e7e5\n"          // Black to move again
        "remove\n"
        "e2e4\n"          // the pawn is back on e2
        "e7e5\ng1f3\nremove\n"
        "g1f3\n"          // refused: Black is to move after e2e4 e7e5 ... less two
        "variant knightmate\n"
        "e1d3\nundo\ne1f3\n"  // the royal knight leaps again from e1
        "quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, start_up + "> " + "\nfeature done=0\n" + "Illegal move: g1f3\n" + "# playing knightmate\n");
}

}  // namespace
