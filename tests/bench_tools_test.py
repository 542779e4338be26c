#!/usr/bin/env python3
"""Tests of bench/engine-match and bench/epd-suite with scripted xboard engines, refereed by
stockfish: game ends, every kind of fault, SAN both ways, the Elo figures and the suite's
matching of bm and am.

  python3 tests/bench_tools_test.py        (needs stockfish; about half a minute)"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap
import types
import unittest

sys.dont_write_bytecode = True
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(REPO, "bench")
sys.path.insert(0, BENCH)
os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/games"
import engine_pipes as ep  # noqa: E402


def load_script(name):
    """A bench script as a module, without running its main."""
    path = os.path.join(BENCH, name)
    module = types.ModuleType(name.replace("-", "_"))
    module.__file__ = path
    with open(path) as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


# An engine that plays a script: each token is a move to send, or crash, hang, resign,
# late:SECONDS:MOVE (sleeps, then moves), say:TEXT (prints TEXT as its move line) or
# twice:MOVE:MOVE (sends two moves at once).
SCRIPTED = textwrap.dedent('''\
    import sys, time
    script = sys.argv[2:]
    usermove = sys.argv[1] == "usermove"
    turn, force, playing = 0, False, False
    def out(text):
        sys.stdout.write(text + "\\n"); sys.stdout.flush()
    def play():
        global turn
        token = script[turn] if turn < len(script) else "hang"
        turn += 1
        if token == "crash": sys.exit(3)
        if token == "hang": return
        if token == "resign": out("resign"); return
        if token.startswith("late:"):
            _, seconds, token = token.split(":", 2)
            time.sleep(float(seconds))
        if token.startswith("say:"): out(token[4:]); return
        if token.startswith("twice:"):
            for move in token.split(":")[1:]: out("move " + move)
            return
        out("move " + token)
    for line in sys.stdin:
        words = line.split()
        if not words: continue
        if words[0] == "protover":
            out("feature ping=1 setboard=1 usermove=%d done=1" % usermove)
        elif words[0] == "ping": out("pong " + words[1])
        elif words[0] == "quit": break
        elif words[0] == "force": force = True
        elif words[0] == "new": force, playing = False, False
        elif words[0] == "go": force, playing = False, True; play()
        elif words[0] == "usermove" or (len(words[0]) in (4, 5) and words[0][1].isdigit()):
            if playing and not force: play()
''')


class Scripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="bench-tools-test-")
        cls.engine = os.path.join(cls.dir, "scripted.py")
        with open(cls.engine, "w") as f:
            f.write(SCRIPTED)
        cls.start = os.path.join(cls.dir, "start.txt")
        with open(cls.start, "w") as f:
            f.write(ep.START_FEN + "\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def scripted(self, name, moves, usermove=False):
        return "name=%s,cmd=%s %s %s %s" % (name, sys.executable, self.engine,
                                            "usermove" if usermove else "plain",
                                            " ".join(shlex.quote(m) for m in moves))

    def match(self, white, black, *extra):
        pgn = os.path.join(self.dir, "games.pgn")
        run = subprocess.run([os.path.join(BENCH, "engine-match"), "-e", white, "-e", black, "-n", "1",
                              "-j", "1", "-t", "2+0", "--hang-wait", "1", "--openings", self.start,
                              "--pgn", pgn] + list(extra), capture_output=True, text=True, timeout=120)
        with open(pgn) as f:
            return run, f.read()

    def test_game_ends_and_faults(self):
        fools = ["f2f3", "g2g4"]
        cases = [
            # white's script, black's script, result, reason, exit status, also in the output
            (fools, ["e7e5", "Qh4#"], "0-1", "Black mates", 0, "1. f3 e5 2. g4 Qh4# {Black mates} 0-1"),
            (["g1f3", "f3g1", "g1f3", "f3g1"], ["g8f6", "f6g8", "g8f6", "f6g8"], "1/2-1/2",
             "threefold repetition", 0, "4. Ng1 Ng8"),
            (["e2e5"], [], "0-1", "A played an illegal move e2e5", 1, "illegal moves 1"),
            (["crash"], [], "0-1", "A: A ended (exit status 3)", 1, "crashes 1"),
            (["hang"], [], "0-1", "A sent no move", 1, "hangs 1"),
            (["late:2.5:e2e4"], [], "0-1", "A lost on time", 0, "time forfeits 1"),
            (["e2e4"], ["resign"], "1-0", "B resigns", 0, "resignations 1"),
            (["e2e4"], ["late:2.5:e7e5"], "1-0", "B lost on time", 0, "W-D-L 1-0-0"),
            (["say:My move is: e4", "hang"], ["hang"], "1-0", "B sent no move", 0, "1. e4"),
            (["twice:e2e4:d2d4"], ["e7e5"], "0-1", "A moved out of turn: move d2d4", 1, "protocol errors 1"),
        ]
        for white, black, result, reason, status, shown in cases:
            with self.subTest(white=white, black=black):
                run, pgn = self.match(self.scripted("A", white), self.scripted("B", black, usermove=True))
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn('[Result "%s"]' % result, pgn)
                self.assertIn(reason, run.stdout)
                self.assertIn(shown, run.stdout + pgn)

    def test_bad_options_exit_2(self):
        for args in (["-e", "velmora"], ["-e", "nosuch", "-e", "velmora"], ["-e", "velmora", "-e", "velmora",
                                                                            "-t", "x"]):
            with self.subTest(args=args):
                run = subprocess.run([os.path.join(BENCH, "engine-match")] + args, capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertIn("engine-match:", run.stderr)

    def test_suite_matches_bm_and_am(self):
        epd = os.path.join(self.dir, "suite.epd")
        with open(epd, "w") as f:
            f.write('r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "mate";\n'
                    '8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - - am Rd6; bm Rb6 Rg5+; id "am";\n')
        # The mate position solved by coordinates and by SAN; the am position played as Rd6.
        for first, second, expect in (("f3f7", "g6d6", "1/2"), ("Qxf7", "g6b6", "2/2"), ("Qxf7", "Rg5+", "2/2")):
            with self.subTest(first=first, second=second):
                outs = []
                for position_id, move in (("mate", first), ("am", second)):
                    run = subprocess.run([os.path.join(BENCH, "epd-suite"), "-e", self.scripted("S", [move]),
                                          "--st", "0.2", "-j", "1", "--id", position_id, epd],
                                         capture_output=True, text=True, timeout=60)
                    outs.append(run.stdout)
                solved = sum(int(o.split("solved ")[1].split("/")[0]) for o in outs)
                self.assertEqual("%d/2" % solved, expect, "".join(outs))


class Figures(unittest.TestCase):
    def test_elo_and_interval(self):
        match = load_script("engine-match")
        score, elo, lo, hi = match.elo_interval(60, 20, 20)
        self.assertAlmostEqual(score, 0.7)
        self.assertAlmostEqual(elo, 147.2, places=1)
        self.assertLess(lo, elo)
        self.assertGreater(hi, elo)
        # Even scores give zero and a symmetric interval.
        score, elo, lo, hi = match.elo_interval(10, 0, 10)
        self.assertAlmostEqual(elo, 0)
        self.assertAlmostEqual(lo, -hi)
        llr, lower, upper = match.sprt(300, 100, 100, 0, 10)
        self.assertGreater(llr, upper)
        llr, lower, upper = match.sprt(100, 100, 300, 0, 10)
        self.assertLess(llr, lower)
        # A run of losses alone still decides.
        self.assertLess(match.sprt(0, 0, 40, 0, 10)[0], lower)
        self.assertEqual(match.sprt(0, 0, 0, 0, 10)[0], 0)

    def test_engine_setups(self):
        # The preset's own program is the release build, which a test build need not have:
        # any executable stands in for it.
        setup = ep.parse_engine("modern,name=new,ini=hash 64,send=option Style=modern,send=post,cmd=" + sys.executable)
        self.assertEqual(setup.name, "new")
        self.assertEqual(setup.ini, ["*search_style 1", "*hash 64"])
        self.assertEqual(setup.send, ["option Style=modern", "post"])
        if os.access(os.path.join(REPO, "build", "release", "velmora"), os.X_OK):
            self.assertTrue(ep.parse_engine("modern").argv[0].endswith("build/release/velmora"))
        for bad in ("", "nosuch", "cmd=", "name=x", "cmd=/no/such/engine", "modern,colour=white"):
            with self.subTest(bad=bad):
                with self.assertRaises(ep.SetupError):
                    ep.parse_engine(bad)


class San(unittest.TestCase):
    def test_round_trip_over_every_legal_move_of_wac(self):
        suite = load_script("epd-suite")
        candidates = [os.path.join(REPO, "..", "shared", "data", "wac.epd"), "/work/shared/data/wac.epd"]
        path = next((c for c in candidates if os.path.exists(c)), None)
        if path is None:
            self.skipTest("no WAC file")
        referee = ep.Referee()
        try:
            for position in suite.read_epd(path):
                suite.resolve(position, referee)
                board = position.board
                for move in board.legal:
                    self.assertEqual(board.parse_move(board.san(move)), move, (position.id, move))
                self.assertTrue(position.bm or position.am)
        finally:
            referee.close()

    def test_move_texts(self):
        referee = ep.Referee()
        try:
            board = referee.board("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1")
            cases = [("O-O", "e1g1"), ("0-0-0", "e1c1"), ("e1h1", "e1g1"), ("b8=Q", "b7b8q"), ("b8N", "b7b8n"),
                     ("bxa8=R+", "b7a8r"), ("b7b8Q", "b7b8q"), ("Rab1", "a1b1"), ("Kd1", "e1d1"),
                     ("Rb1", "a1b1"), ("Rf1", "h1f1"), ("b8", None), ("Rc2", None), ("e2e4", None), ("Qd4", None)]
            for text, move in cases:
                with self.subTest(text=text):
                    self.assertEqual(board.parse_move(text), move)
            self.assertEqual(board.san("a1a8", referee.board(board.fen, ["a1a8"])), "Rxa8+")
            rooks = referee.board("k7/8/8/8/8/8/4K3/R6R w - - 0 1")
            for text, move in (("Rd1", None), ("Rad1", "a1d1"), ("Rhd1", "h1d1"), ("R1d1", None), ("Rb1", None), ("Ra2", "a1a2")):
                with self.subTest(text=text):
                    self.assertEqual(rooks.parse_move(text), move)
            self.assertEqual(rooks.san("a1d1"), "Rad1")
            dead = [("8/8/8/8/8/8/8/KBkb4 w - - 0 1", True), ("8/8/8/8/8/8/8/KBk1b3 w - - 0 1", False),
                    ("8/8/8/8/8/8/8/KNk5 w - - 0 1", True), ("8/8/8/8/8/8/8/KNkn4 w - - 0 1", False),
                    ("8/8/8/8/8/8/8/K1k5 w - - 0 1", True), ("8/8/8/8/8/8/P7/K1k5 w - - 0 1", False)]
            for fen, expected in dead:
                with self.subTest(fen=fen):
                    self.assertEqual(ep.Board(fen, [], []).dead_material(), expected)
        finally:
            referee.close()


if __name__ == "__main__":
    unittest.main()
