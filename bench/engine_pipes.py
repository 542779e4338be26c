"""Engines on pipes for the measuring scripts: engine setups, an xboard engine, stockfish as
referee, and the chess text both need (FEN fields, SAN to move and back, game ends).

Standard library only. Used by bench/engine-match and bench/epd-suite."""

import os
import queue
import re
import shlex
import shutil
import subprocess
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

# Debian puts its game programs outside the usual PATH.
if "/usr/games" not in os.environ.get("PATH", "").split(":"):
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/games"


class SetupError(Exception):
    pass


class EngineError(Exception):
    """The engine crashed, hung or broke the protocol; `kind` is crash, hang or protocol, or
    unsupported for what the engine does not offer (setboard)."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind = kind


# ---------------------------------------------------------------------------------------
# Engine setups

PRESETS = {
    "velmora": {"cmd": "build/release/velmora"},
    "classic": {"cmd": "build/release/velmora", "ini": ["*search_style 0"]},
    "modern": {"cmd": "build/release/velmora", "ini": ["*search_style 1"]},
    "fairymax": {"cmd": "fairymax"},
    "phalanx": {"cmd": "phalanx"},
}
ENGINE_KEYS = ("name", "cmd", "ini", "send", "dir")
ENGINE_HELP = """\
An engine setup is a preset or key=value fields separated by commas:
  velmora | classic | modern | fairymax | phalanx      presets (classic and modern are
                                  build/release/velmora with *search_style 0 or 1)
  name=NAME       the name in the output and the PGN (default: the preset or command)
  cmd=COMMAND     the command line, split as the shell would (relative paths from the
                  repository's root if they exist there)
  ini=LINE        a line for the velmora.ini in the engine's own temporary working
                  folder; a leading * is added when missing; repeatable
  send=LINE       a line sent after the feature negotiation (option Style=modern); repeatable
  dir=FOLDER      a folder whose files are copied into the working folder first
A preset may come first and be amended: modern,name=new,cmd=/tmp/old/velmora"""


class EngineSetup:
    def __init__(self, name, argv, ini, send, copy_dir):
        self.name, self.argv, self.ini, self.send, self.copy_dir = name, argv, ini, send, copy_dir

    def __repr__(self):
        return "EngineSetup(%r, %r, ini=%r, send=%r)" % (self.name, self.argv, self.ini, self.send)


def parse_engine(text):
    """Parses an engine setup (see ENGINE_HELP); raises SetupError with a short reason."""
    text = text.strip()
    if not text:
        raise SetupError("empty engine setup")
    # Split only at commas that start a known field, so a value may hold commas.
    parts = re.split(r",(?=\s*(?:%s)=)" % "|".join(ENGINE_KEYS), text)
    fields = {"ini": [], "send": []}
    name = None
    first = parts[0].strip()
    if "=" not in first or first.split("=", 1)[0].strip() not in ENGINE_KEYS:
        if first not in PRESETS:
            raise SetupError("unknown engine preset %r (presets: %s)" % (first, ", ".join(PRESETS)))
        preset = PRESETS[first]
        fields["cmd"] = preset["cmd"]
        fields["ini"] = list(preset.get("ini", []))
        name = first
        parts = parts[1:]
    for part in parts:
        if "=" not in part:
            raise SetupError("engine setup field %r is not key=value" % part)
        key, value = part.split("=", 1)
        key = key.strip()
        if key not in ENGINE_KEYS:
            raise SetupError("unknown engine setup key %r (keys: %s)" % (key, ", ".join(ENGINE_KEYS)))
        if key in ("ini", "send"):
            fields[key].append(value.strip())
        elif key == "name":
            name = value.strip()
        else:
            fields[key] = value.strip()
    if not fields.get("cmd"):
        raise SetupError("engine setup %r has no cmd=" % text)
    try:
        argv = shlex.split(fields["cmd"])
    except ValueError as e:
        raise SetupError("cmd=%s: %s" % (fields["cmd"], e))
    if not argv:
        raise SetupError("engine setup %r has an empty cmd=" % text)
    program = argv[0]
    if "/" in program:
        candidate = program if os.path.isabs(program) else os.path.join(REPO, program)
        if not os.path.exists(candidate) and not os.path.isabs(program):
            candidate = os.path.abspath(program)
        if not (os.path.isfile(candidate) and os.access(candidate, os.X_OK)):
            raise SetupError("engine program %s is not an executable file" % program)
        argv[0] = os.path.abspath(candidate)
    else:
        found = shutil.which(program)
        if not found and program in ("phalanx", "fairymax"):
            found = install_debian_engine(program)
        if not found:
            raise SetupError("engine program %s is not on the PATH" % program)
        argv[0] = found
    ini = [line if line.startswith("*") else "*" + line for line in fields["ini"] if line]
    copy_dir = fields.get("dir")
    if copy_dir and not os.path.isdir(copy_dir):
        raise SetupError("dir=%s is not a folder" % copy_dir)
    if not name:
        name = os.path.basename(argv[0])
        if ini:
            name += "[" + ";".join(line.lstrip("*") for line in ini) + "]"
    return EngineSetup(name, argv, ini, fields["send"], copy_dir)


_install_lock = threading.Lock()


def install_debian_engine(program):
    """Installs Debian's package of a peer engine when it is missing, and says so."""
    with _install_lock:
        found = shutil.which(program)
        if found:
            return found
        import sys
        print("# %s is missing: apt-get install -y %s" % (program, program), file=sys.stderr)
        subprocess.run(["apt-get", "install", "-y", program], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return shutil.which(program)


# ---------------------------------------------------------------------------------------
# Child processes with a line queue

LIVE = set()
_live_lock = threading.Lock()


TEMP_DIRS = set()
_closing = False  # set by kill_all: no new child or folder after it


def make_temp(prefix, keep_dir=None):
    """A working folder; one made outside keep_dir is removed by remove_temp or kill_all."""
    with _live_lock:
        if _closing:
            raise EngineError("crash", "the run is being interrupted")
        path = tempfile.mkdtemp(prefix=prefix, dir=keep_dir)
        if keep_dir is None:
            TEMP_DIRS.add(path)
    return path


def remove_temp(path):
    with _live_lock:
        TEMP_DIRS.discard(path)
    shutil.rmtree(path, ignore_errors=True)


def kill_all():
    """Ends every child still running (on an interrupt), each by its own process group,
    and removes the working folders."""
    global _closing
    with _live_lock:
        _closing = True
        procs = list(LIVE)
        dirs = list(TEMP_DIRS)
    for proc in procs:
        try:
            os.killpg(proc.pid, 9)
        except OSError:
            pass
    for proc in procs:
        try:
            proc.wait(timeout=2)
        except Exception:
            pass
    for path in dirs:
        shutil.rmtree(path, ignore_errors=True)


def interrupt_on_signals():
    """SIGTERM and SIGHUP (a timeout, a closed terminal) end the run as Ctrl-C does, so
    that the children, which run in their own sessions, are ended too."""
    import signal

    def handler(signum, frame):
        raise KeyboardInterrupt
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, handler)


class LineProcess:
    """A child process whose output lines arrive on a queue, each with its arrival time."""

    def __init__(self, argv, cwd, label, log=None):
        self.label = label
        self.log = log
        self.stderr_path = os.path.join(cwd, "stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        with _live_lock:
            if _closing:
                self._stderr.close()
                raise EngineError("crash", "the run is being interrupted")
            self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=self._stderr, bufsize=0, start_new_session=True)
            LIVE.add(self.proc)
        self.lines = queue.Queue()
        self.recent = []
        self.ended = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in iter(self.proc.stdout.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            self.lines.put((time.monotonic(), line))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        if self.log is not None:
            self.log.append("> %s: %s" % (self.label, line))
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineError("crash", "%s: its input is closed (%s)" % (self.label, self.exit_text()))

    def next_line(self, deadline):
        """The next line and its arrival time, or None at the deadline; EngineError at EOF."""
        if self.ended:
            raise EngineError("crash", "%s ended (%s)" % (self.label, self.exit_text()))
        while True:
            wait = deadline - time.monotonic()
            try:
                stamp, line = self.lines.get(timeout=max(wait, 0.0)) if wait > 0 else self.lines.get_nowait()
            except queue.Empty:
                return None
            if line is None:
                self.ended = True
                raise EngineError("crash", "%s ended (%s)" % (self.label, self.exit_text()))
            self.recent = (self.recent + [line])[-8:]
            if self.log is not None:
                self.log.append("< %s: %s" % (self.label, line))
            return stamp, line

    def exit_text(self):
        try:
            code = self.proc.wait(timeout=1)
        except subprocess.TimeoutExpired:
            return "still running"
        if code < 0:
            return "killed by signal %d" % -code
        return "exit status %d" % code

    def close(self, quit_line=None, grace=1.0):
        if self.proc.poll() is None and quit_line:
            try:
                self.proc.stdin.write((quit_line + "\n").encode())
                self.proc.stdin.flush()
            except (BrokenPipeError, OSError):
                pass
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(self.proc.pid, 9)
            except OSError:
                pass
            self.proc.wait()
        self._reader.join(1)
        try:
            self.proc.stdout.close()
        except OSError:
            pass
        with _live_lock:
            LIVE.discard(self.proc)
        self._stderr.close()


# ---------------------------------------------------------------------------------------
# The xboard engine

KNOWN_FEATURES = {"ping", "setboard", "playother", "san", "usermove", "time", "draw", "sigint",
                  "sigterm", "reuse", "analyze", "myname", "variants", "colors", "ics", "name",
                  "pause", "nps", "debug", "memory", "smp", "done", "exclude", "setscore",
                  "highlight", "option", "egt"}


class XboardEngine:
    """One engine process speaking xboard protocol 2 in its own temporary working folder."""

    def __init__(self, setup, log=None, keep_dir=None):
        self.setup = setup
        self.log = log
        self.workdir = make_temp("engine-", keep_dir)
        self.keep = keep_dir is not None
        if setup.copy_dir:
            for entry in os.listdir(setup.copy_dir):
                source = os.path.join(setup.copy_dir, entry)
                if os.path.isfile(source):
                    shutil.copy(source, self.workdir)
        if setup.ini:
            with open(os.path.join(self.workdir, "velmora.ini"), "a") as f:
                f.write("\n".join(setup.ini) + "\n")
        self.features = {"ping": "0", "setboard": "0", "san": "0", "usermove": "0", "time": "1",
                         "sigint": "1", "sigterm": "1", "reuse": "1", "colors": "1", "done": None}
        self.ping_counter = 0
        self.proc = LineProcess(setup.argv, self.workdir, setup.name, log)
        self.handshake()

    def feature(self, key):
        return self.features.get(key) == "1"

    def handshake(self):
        """protover 2 and the features: waits for done=1 (with done=0, up to a minute),
        or two seconds of silence about features for an engine that sends none."""
        self.proc.send("xboard")
        self.proc.send("protover 2")
        start = time.monotonic()
        deadline = start + 2.0
        while True:
            got = self.proc.next_line(deadline)
            if got is None:
                if self.features["done"] == "0" and time.monotonic() < start + 60:
                    deadline = start + 60
                    continue
                if self.features["done"] == "0":
                    raise EngineError("hang", "%s sent feature done=0 and never done=1" % self.setup.name)
                break
            line = got[1]
            if line.startswith("feature "):
                for key, value in parse_features(line[8:]):
                    if key == "done":
                        self.features["done"] = value
                        if value == "0":
                            deadline = start + 60
                        continue
                    self.features[key] = value
                    self.proc.send(("accepted " if key in KNOWN_FEATURES else "rejected ") + key)
                if self.features["done"] == "1":
                    break
        for line in self.setup.send:
            self.proc.send(line)
        self.proc.send("easy")
        self.sync()

    def sync(self, limit=20.0):
        """With ping: waits for the pong, so that everything sent has been read."""
        if not self.feature("ping"):
            return
        self.ping_counter += 1
        self.proc.send("ping %d" % self.ping_counter)
        deadline = time.monotonic() + limit
        while True:
            got = self.proc.next_line(deadline)
            if got is None:
                raise EngineError("hang", "%s did not answer ping within %g s" % (self.setup.name, limit))
            fields = got[1].split()
            if len(fields) >= 2 and fields[0] == "pong" and fields[1] == str(self.ping_counter):
                return

    def send(self, line):
        self.proc.send(line)

    def move_text(self, board, move):
        text = board.san(move) if self.feature("san") else move
        return ("usermove " + text) if self.feature("usermove") else text

    def send_move(self, board, move):
        self.proc.send(self.move_text(board, move))

    def set_position(self, fen, moves_board_pairs):
        """In force mode: the start FEN by setboard (or nothing for the start position),
        then each (board, move) of the opening."""
        self.proc.send("force")
        if fen != START_FEN:
            if not self.feature("setboard"):
                raise EngineError("unsupported", "%s has no setboard, so it cannot start from a FEN"
                                  % self.setup.name)
            self.proc.send("setboard " + fen)
        for board, move in moves_board_pairs:
            self.send_move(board, move)

    def close(self):
        self.proc.close("quit")
        if not self.keep:
            remove_temp(self.workdir)


def parse_features(text):
    """key=value pairs of a feature line, values optionally in double quotes."""
    pairs = []
    for key, quoted, plain in re.findall(r'(\w+)=(?:"([^"]*)"|(\S*))', text):
        pairs.append((key, plain if plain else quoted))
    return pairs


MOVE_LINE = re.compile(r"^(?:move\s+(\S+)|my move(?: is)?\s*:?\s*(\S+))", re.I)


def engine_move_in(line):
    """The move of an engine's output line ('move e2e4', older 'My move is: e2e4'), or None."""
    m = MOVE_LINE.match(line.strip())
    if not m:
        return None
    return m.group(1) or m.group(2)


# ---------------------------------------------------------------------------------------
# Boards from FEN, and SAN

FILES = "abcdefgh"


class Board:
    """What a FEN says, with the legal moves the referee listed for it."""

    def __init__(self, fen, legal, checkers):
        self.fen = fen
        f = fen.split()
        self.placement, self.side, self.castling, self.ep = f[0], f[1], f[2], f[3]
        self.halfmove = int(f[4]) if len(f) > 4 and f[4].isdigit() else 0
        self.fullmove = int(f[5]) if len(f) > 5 and f[5].isdigit() else 1
        self.legal = legal
        self.in_check = bool(checkers)
        self.squares = {}
        rank = 8
        for row in self.placement.split("/"):
            file = 0
            for ch in row:
                if ch.isdigit():
                    file += int(ch)
                else:
                    self.squares["%s%d" % (FILES[file], rank)] = ch
                    file += 1
            rank -= 1

    def piece(self, square):
        return self.squares.get(square)

    def repetition_key(self):
        """Placement, side, castling and an en passant square only where a capture is legal."""
        ep = self.ep
        if ep != "-" and not any(m[2:4] == ep and self.piece(m[:2]) in ("P", "p") and m[0] != m[2]
                                 for m in self.legal):
            ep = "-"
        return " ".join((self.placement, self.side, self.castling, ep))

    def is_castle(self, move):
        p = self.piece(move[:2])
        return p in ("K", "k") and abs(FILES.index(move[0]) - FILES.index(move[2])) == 2

    def san(self, move, after=None):
        """The SAN of a legal coordinate move; `after` (the board it leads to) adds + or #."""
        if self.is_castle(move):
            text = "O-O" if move[2] == "g" else "O-O-O"
        else:
            p = self.piece(move[:2]).upper()
            capture = self.piece(move[2:4]) is not None or (p == "P" and move[0] != move[2])
            if p == "P":
                text = (move[0] + "x" if capture else "") + move[2:4]
                if len(move) > 4:
                    text += "=" + move[4].upper()
            else:
                rivals = [m for m in self.legal if m != move and m[2:4] == move[2:4]
                          and self.piece(m[:2]) == self.piece(move[:2])]
                dis = ""
                if rivals:
                    if all(m[0] != move[0] for m in rivals):
                        dis = move[0]
                    elif all(m[1] != move[1] for m in rivals):
                        dis = move[1]
                    else:
                        dis = move[:2]
                text = p + dis + ("x" if capture else "") + move[2:4]
        if after is not None and after.in_check:
            text += "#" if not after.legal else "+"
        return text

    def parse_move(self, text):
        """A legal coordinate move for an engine's or a file's move text (coordinates, with
        or without promotion letter case or '-', or SAN), or None."""
        t = text.strip().rstrip("+#!?").replace("-", "") if not text.startswith(("O-", "0-")) \
            else text.strip().rstrip("+#!?")
        low = t.lower()
        if re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", low) or re.fullmatch(r"[a-h][1-8][a-h][1-8]=[qrbn]", low):
            move = low.replace("=", "")
            if move in self.legal:
                return move
            # Castling written as the king taking its rook.
            if len(move) == 4 and self.piece(move[:2]) in ("K", "k") and self.piece(move[2:4]) == \
                    ("R" if self.side == "w" else "r"):
                side = "g" if move[2] > move[0] else "c"
                king = move[:2] + side + move[1]
                if king in self.legal and self.is_castle(king):
                    return king
            if len(move) == 4 and move + "q" in self.legal:
                return None  # a promotion needs its piece
            return None
        return self.parse_san(t)

    def parse_san(self, text):
        t = text.strip().rstrip("+#!?")
        if t in ("O-O", "0-0", "O-O-O", "0-0-0"):
            file = "g" if len(t) == 3 else "c"
            for m in self.legal:
                if self.is_castle(m) and m[2] == file:
                    return m
            return None
        m = re.fullmatch(r"([KQRBN])?([a-h])?([1-8])?x?([a-h][1-8])(?:=?([QRBNqrbn]))?(?:e\.?p\.?)?", t)
        if not m:
            return None
        piece, from_file, from_rank, dest, promo = m.groups()
        piece = piece or "P"
        own = piece if self.side == "w" else piece.lower()
        found = []
        for move in self.legal:
            if move[2:4] != dest or self.piece(move[:2]) != own or self.is_castle(move):
                continue
            if from_file and move[0] != from_file:
                continue
            if from_rank and move[1] != from_rank:
                continue
            if piece == "P":
                if (promo or "").lower() != (move[4] if len(move) > 4 else ""):
                    continue
            found.append(move)
        return found[0] if len(found) == 1 else None

    def dead_material(self):
        """Neither side can mate: bare kings, a single minor piece, or bishops all on one colour."""
        others = [(sq, p) for sq, p in self.squares.items() if p not in ("K", "k")]
        if not others:
            return True
        if len(others) == 1 and others[0][1] in "NBnb":
            return True
        if all(p in "Bb" for _, p in others):
            colours = {(FILES.index(sq[0]) + int(sq[1])) % 2 for sq, _ in others}
            return len(colours) == 1
        return False


class Referee:
    """Stockfish as the judge of legal moves and positions (UCI: position, d, go perft 1)."""

    def __init__(self, log=None):
        program = os.environ.get("VELMORA_REFEREE") or shutil.which("stockfish")
        if not program:
            raise SetupError("the referee stockfish is missing (apt-get install stockfish)")
        self.dir = make_temp("referee-")
        self.proc = LineProcess([program], self.dir, "referee", None)
        self.proc.send("uci")
        self._wait("uciok")

    def _wait(self, prefix, collect=None):
        deadline = time.monotonic() + 30
        while True:
            got = self.proc.next_line(deadline)
            if got is None:
                raise EngineError("hang", "the referee did not answer with " + prefix)
            line = got[1]
            if line.startswith(prefix):
                return line
            if collect is not None:
                collect.append(line)

    def board(self, fen, moves=()):
        """The Board after `moves` from `fen`, with its legal moves."""
        self.proc.send("position fen %s%s" % (fen, (" moves " + " ".join(moves)) if moves else ""))
        self.proc.send("d")
        lines = []
        checkers = self._wait("Checkers:", lines)[len("Checkers:"):].split()
        fen_line = [l for l in lines if l.startswith("Fen:")]
        if not fen_line:
            raise EngineError("protocol", "the referee printed no Fen line")
        new_fen = fen_line[-1][4:].strip()
        self.proc.send("go perft 1")
        lines = []
        self._wait("Nodes searched", lines)
        legal = [l.split(":")[0] for l in lines if re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?: ", l)]
        return Board(new_fen, legal, checkers)

    def close(self):
        self.proc.close("quit")
        remove_temp(self.dir)


def valid_fen(fen):
    f = fen.split()
    if len(f) < 4 or f[1] not in ("w", "b"):
        return False
    rows = f[0].split("/")
    if len(rows) != 8:
        return False
    for row in rows:
        n = 0
        for ch in row:
            if ch.isdigit():
                n += int(ch)
            elif ch in "KQRBNPkqrbnp":
                n += 1
            else:
                return False
        if n != 8:
            return False
    return f[0].count("K") == 1 and f[0].count("k") == 1


def full_fen(fields):
    """A FEN of six fields from an EPD's four (or a FEN's six)."""
    f = list(fields[:6])
    if len(f) < 6 or not (f[4].isdigit() and f[5].isdigit()):
        f = f[:4] + ["0", "1"]
    return " ".join(f)
