#!/usr/bin/env python3
"""Fault injection against the real engine process.

Starts veltrana-server on private user folders and a private copy of the
installation, and after every fault a well-behaved client (a text service's
requests over the socket) types "nihao" and Space and must get 你好 back
within its usual time. The faults:

  kills        SIGKILL at a random moment while a client commits words; after
               the restart every word acknowledged longer than the save delay
               before the kill must be in the learning files
  files        every installation and user file in turn truncated, emptied,
               bit-flipped, replaced by a FIFO and by a link to /dev/zero
               before a start; and the dictionary truncated in place while
               the engine types
  connections  many idle connections and connections stalled mid-frame held
               open while the client types

Everything runs in a temporary folder; nothing but loopback Unix sockets is
used. Every wait is bounded. The counts are printed at the end; the exit
code is 1 when any check failed.

  bench/faults/run.py [--server PATH] [--resources DIR] [--kills 50]
                      [--idle 1000] [--stalled 50] [--save-delay 5]
                      [--only kills,files,connections] [--seed N] [--keep]
"""

import argparse
import json
import os
import random
import resource
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PATIENCE = 30.0          # start-up or stop of one engine, at the most
MAX_FRAME = 0x1000000
ENGINE_NOFILE = (1024, 1024)
ENGINE_MEMORY = 4 << 30
# What a stalled connection sends of the frame it announces.
STALLED_BODY = 256 * 1024
VK_ESCAPE, VK_UP = 0x1B, 0x26

# Words the typing client commits while waiting for a kill, each the first
# candidate of its letters with the default data.
WORDS = [("nihao", "你好"), ("zhongguo", "中国"), ("women", "我们"), ("pengyou", "朋友"),
         ("shijie", "世界"), ("xuexi", "学习"), ("jintian", "今天"), ("mingtian", "明天"),
         ("gongzuo", "工作"), ("diannao", "电脑"), ("wenti", "问题"), ("shijian", "时间")]


class Failure(Exception):
    pass


# --- The wire -------------------------------------------------------------

class Client:
    """One connection speaking frames: a 32-bit little-endian length and a
    JSON body."""

    def __init__(self, path, timeout=10.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(str(path))

    def close(self):
        self.sock.close()

    def send(self, message):
        body = json.dumps(message, ensure_ascii=False).encode()
        self.sock.sendall(struct.pack("<I", len(body)) + body)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Failure("connection closed by the engine")
            data += chunk
        return data

    def reply(self):
        (length,) = struct.unpack("<I", self._read(4))
        if length > MAX_FRAME:
            raise Failure(f"reply frame of {length} bytes")
        return json.loads(self._read(length))

    def ask(self, message):
        self.send(message)
        return self.reply()

    def open(self, session):
        r = self.ask({"OpenSession": {"session": session, "app": "notepad.exe", "protocol": 9}})
        if "SessionOpened" not in r:
            raise Failure(f"no SessionOpened: {r}")

    def key(self, session, ch):
        vk = 0x20 if ch == " " else ord(ch.upper())
        event = {"virtual_key": vk, "character": ch,
                 "modifiers": {"ctrl": False, "shift": False, "alt": False, "win": False,
                               "caps": False, "english_mode": False, "vietnamese_mode": False}}
        r = self.ask({"Key": {"session": session, "event": event}})
        if "KeyResult" not in r:
            raise Failure(f"no KeyResult for {ch!r}: {str(r)[:200]}")
        return r["KeyResult"]

    def special(self, session, vk):
        event = {"virtual_key": vk, "character": None,
                 "modifiers": {"ctrl": False, "shift": False, "alt": False, "win": False,
                               "caps": False, "english_mode": False, "vietnamese_mode": False}}
        r = self.ask({"Key": {"session": session, "event": event}})
        if "KeyResult" not in r:
            raise Failure(f"no KeyResult for key {vk:#x}: {str(r)[:200]}")
        return r["KeyResult"]

    def panels(self, session):
        """The symbol panel opened from the language bar and from a
        composition, and closed again: they read the panel tables."""
        self.send({"Indicator": {"session": session, "command": "OpenSymbolPanel"}})
        self.special(session, VK_ESCAPE)
        for ch in "qwrt":
            self.key(session, ch)
        self.special(session, VK_UP)
        self.special(session, VK_ESCAPE)
        self.special(session, VK_ESCAPE)
        if "Update" not in self.ask({"Poll": {"session": session}}):
            raise Failure("no Update after the symbol panel")

    def type_commit(self, session, letters):
        for ch in letters:
            self.key(session, ch)
        return self.key(session, " ").get("commit")


# --- One engine on private folders ----------------------------------------

class Home:
    def __init__(self, base, resources):
        self.dir = Path(base)
        self.roaming = self.dir / "roaming"
        self.local = self.dir / "local"
        self.runtime = self.dir / "run"
        self.resources = self.dir / "res"
        self.runtime.mkdir(parents=True)
        os.chmod(self.runtime, 0o700)
        # A copy of the installation, so that its files can be damaged.
        for part in ("data/generated", "assets"):
            src = Path(resources) / part
            if src.is_dir():
                shutil.copytree(src, self.resources / part, symlinks=False)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("APPDATA", "LOCALAPPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                            "XDG_STATE_HOME", "HOME") and not k.startswith("VELTRANA_")}
        env.update(APPDATA=str(self.roaming), LOCALAPPDATA=str(self.local),
                   XDG_RUNTIME_DIR=str(self.runtime), VELTRANA_RESOURCES=str(self.resources),
                   HOME=str(self.dir))
        return env

    def socket_path(self):
        for p in self.runtime.iterdir():
            try:
                if stat.S_ISSOCK(p.lstat().st_mode):
                    return p
            except FileNotFoundError:
                pass
        return None

    def user_files(self):
        out = []
        for base in (self.roaming / "Veltrana", self.local / "Veltrana"):
            if base.is_dir():
                out += [p for p in sorted(base.rglob("*")) if p.is_file() and not p.is_symlink()]
        return out

    def install_files(self):
        return [p for p in sorted(self.resources.rglob("*")) if p.is_file() and not p.is_symlink()]

    def learning_text(self):
        text = ""
        folder = self.roaming / "Veltrana" / "learning"
        if folder.is_dir():
            for p in sorted(folder.rglob("*")):
                if p.is_file():
                    text += p.read_text(errors="replace")
        return text


def engine_limits():
    # The descriptor limit a login gives, not the raised one this script
    # needs for the connections it holds; and an address-space bound, so
    # that an engine reading a link to /dev/zero fails alone instead of
    # taking the machine's memory.
    resource.setrlimit(resource.RLIMIT_NOFILE, ENGINE_NOFILE)
    if ENGINE_MEMORY:
        resource.setrlimit(resource.RLIMIT_AS, (ENGINE_MEMORY, ENGINE_MEMORY))


class Engine:
    def __init__(self, server, home):
        self.home = home
        log = open(home.dir / "engine-stderr.log", "ab")
        self.proc = subprocess.Popen([str(server)], env=home.env(), stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log, preexec_fn=engine_limits)
        log.close()

    def connect(self, patience=PATIENCE):
        """A connection once the engine accepts; a Failure when it ended or
        never came up."""
        until = time.monotonic() + patience
        while time.monotonic() < until:
            if self.proc.poll() is not None:
                raise Failure(f"engine ended with {self.proc.returncode} during start-up")
            path = self.home.socket_path()
            if path is not None:
                try:
                    return Client(path)
                except OSError:
                    pass
            time.sleep(0.02)
        raise Failure("engine did not accept a connection in time")

    def rss_kb(self):
        try:
            for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return 0

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=PATIENCE)

    def stop(self):
        """SIGTERM; the exit code, or a Failure when it hangs."""
        if self.proc.poll() is None:
            self.proc.terminate()
        try:
            return self.proc.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("engine did not stop on SIGTERM")


# --- The checks -------------------------------------------------------------

class Run:
    def __init__(self, args):
        self.args = args
        self.server = Path(args.server)
        self.rng = random.Random(args.seed)
        self.base = Path(tempfile.mkdtemp(prefix="veltrana-faults-"))
        self.counts = {}
        self.failures = []
        self.usual = None
        self.session = 1

    def count(self, group, ok, what=""):
        passed, failed = self.counts.get(group, (0, 0))
        self.counts[group] = (passed + ok, failed + (not ok))
        if not ok:
            self.failures.append(f"{group}: {what}")
            print(f"  FAIL {group}: {what}", flush=True)

    def home(self, name):
        return Home(self.base / name, self.args.resources)

    def probe(self, engine, client=None):
        """nihao Space on a fresh session gives 你好 within the usual time,
        and the symbol panel opens and closes; the reason it did not
        otherwise."""
        own = client is None
        try:
            if own:
                client = engine.connect()
            self.session += 1
            client.open(self.session)
            start = time.monotonic()
            commit = client.type_commit(self.session, "nihao")
            took = time.monotonic() - start
            if commit == "你好":
                client.panels(self.session)
        except (Failure, OSError) as e:
            return f"no answer: {e}"
        finally:
            if own and client is not None:
                client.close()
        if commit != "你好":
            return f"committed {commit!r}"
        if self.usual is not None and took > self.limit():
            return f"took {took * 1000:.0f} ms (usual {self.usual * 1000:.0f} ms)"
        return None

    def limit(self):
        return max(5 * self.usual, self.usual + 0.25)

    def baseline(self):
        home = self.home("baseline")
        engine = Engine(self.server, home)
        try:
            client = engine.connect()
            times = []
            for i in range(12):
                client.open(100 + i)
                start = time.monotonic()
                commit = client.type_commit(100 + i, "nihao")
                times.append(time.monotonic() - start)
                if commit != "你好":
                    raise Failure(f"the healthy engine committed {commit!r}")
            client.close()
        finally:
            engine.stop()
        times.sort()
        self.usual = times[len(times) // 2]
        print(f"usual time of nihao+Space: {self.usual * 1000:.1f} ms "
              f"(a probe may take up to {self.limit() * 1000:.0f} ms)", flush=True)

    # kills ----------------------------------------------------------------

    def kills(self):
        home = self.home("kills")
        delay = self.args.save_delay
        for round_ in range(self.args.kills):
            engine = Engine(self.server, home)
            acked = []   # (time acknowledged, committed text)
            stop = threading.Event()
            error = []

            def typist():
                try:
                    client = engine.connect()
                    client.open(1)
                    while not stop.is_set():
                        letters, word = self.rng.choice(WORDS)
                        commit = client.type_commit(1, letters)
                        if commit:
                            acked.append((time.monotonic(), commit))
                        time.sleep(self.rng.uniform(0.05, 0.4))
                except (Failure, OSError) as e:
                    if not stop.is_set():
                        error.append(str(e))

            worker = threading.Thread(target=typist, daemon=True)
            worker.start()
            time.sleep(self.rng.uniform(0.3, delay * 2 + 3))
            killed_at = time.monotonic()
            stop.set()
            engine.kill()
            worker.join(timeout=PATIENCE)
            if error:
                self.count("kills: typing before the kill", False, f"round {round_}: {error[0]}")
                continue
            # Commits acknowledged long enough before the kill must have been
            # saved; the margin covers one save's own time.
            due = {text for t, text in acked if killed_at - t > delay + 1.0}
            engine = Engine(self.server, home)
            try:
                problem = self.probe(engine)
                self.count("kills: typing after the restart", problem is None, f"round {round_}: {problem}")
                learned = home.learning_text()
                missing = sorted(t for t in due if t not in learned)
                self.count("kills: learning older than the save delay kept", not missing,
                           f"round {round_}: {missing} not in the learning files")
            finally:
                try:
                    engine.stop()
                except Failure as e:
                    self.count("kills: stop", False, str(e))

    # files ------------------------------------------------------------------

    DAMAGES = ("truncated", "emptied", "bit-flipped", "fifo", "dev-zero")

    def damage(self, path, how):
        if how == "truncated":
            size = path.stat().st_size
            with open(path, "r+b") as f:
                f.truncate(size // 2)
        elif how == "emptied":
            open(path, "wb").close()
        elif how == "bit-flipped":
            data = bytearray(path.read_bytes())
            for _ in range(max(1, len(data) // 4096)):
                if data:
                    i = self.rng.randrange(len(data))
                    data[i] ^= 1 << self.rng.randrange(8)
            path.write_bytes(bytes(data))
        elif how == "fifo":
            path.unlink()
            os.mkfifo(path, 0o600)
        elif how == "dev-zero":
            path.unlink()
            path.symlink_to("/dev/zero")

    def files(self):
        home = self.home("files")
        # A first start with some typing, so that the user files exist.
        engine = Engine(self.server, home)
        client = engine.connect()
        client.open(1)
        for letters, _ in WORDS:
            client.type_commit(1, letters)
        client.close()
        engine.stop()
        targets = home.install_files() + home.user_files()
        print(f"files: {len(targets)} files, {len(self.DAMAGES)} damages each", flush=True)
        saved = self.base / "saved"
        for path in targets:
            for how in self.DAMAGES:
                if not path.exists() and not path.is_symlink():
                    continue
                shutil.copy2(path, saved)
                self.damage(path, how)
                name = f"{path.relative_to(home.dir)} {how}"
                engine = Engine(self.server, home)
                try:
                    problem = self.probe(engine)
                    self.count(f"files: {how}", problem is None, f"{name}: {problem}")
                    try:
                        code = engine.stop()
                        self.count("files: clean stop", code == 0, f"{name}: exit code {code}")
                    except Failure as e:
                        self.count("files: clean stop", False, f"{name}: {e}")
                finally:
                    engine.kill()
                    if path.is_symlink() or path.exists():
                        path.unlink()
                    shutil.copy2(saved, path)
        self.live_truncation(home)

    def live_truncation(self, home):
        """The dictionary shortened in place (as `cp new old` does) while the
        engine types."""
        dictionary = home.resources / "data" / "generated" / "dict.vt"
        if not dictionary.is_file():
            return
        original = dictionary.read_bytes()
        engine = Engine(self.server, home)
        try:
            client = engine.connect()
            problem = self.probe(engine, client)
            with open(dictionary, "r+b") as f:
                f.truncate(len(original) // 3)
            problems = [p for p in (self.probe(engine, client) for _ in range(5)) if p]
            self.count("files: dictionary truncated while typing", not problem and not problems,
                       f"{problem or problems[:1]}")
            client.close()
            with open(dictionary, "r+b") as f:
                f.write(original)
        except (Failure, OSError) as e:
            self.count("files: dictionary truncated while typing", False, str(e))
        finally:
            try:
                engine.stop()
            except Failure:
                pass
            engine.kill()
            dictionary.write_bytes(original)

    # connections --------------------------------------------------------------

    def connections(self):
        home = self.home("connections")
        engine = Engine(self.server, home)
        held = []
        try:
            client = engine.connect()
            client.close()
            path = home.socket_path()
            rss_before = engine.rss_kb()
            for i in range(self.args.idle):
                try:
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    s.settimeout(2.0)
                    s.connect(str(path))
                    held.append(s)
                except OSError as e:
                    self.count("connections: idle ones connect or are refused cleanly", True)
                    break
            for i in range(self.args.stalled):
                try:
                    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    s.settimeout(2.0)
                    s.connect(str(path))
                    s.sendall(struct.pack("<I", MAX_FRAME) + b'{"Key":{"session":' + b" " * STALLED_BODY)
                    held.append(s)
                except OSError:
                    break
            print(f"connections: holding {len(held)}", flush=True)
            problem = self.probe(engine)
            self.count("connections: typing beside idle and stalled ones", problem is None, f"{problem}")
            # Once the first-frame timeout has passed the engine must not
            # hold memory for the stalled frames' announced lengths.
            time.sleep(self.args.frame_timeout)
            problem = self.probe(engine)
            self.count("connections: typing after the timeout", problem is None, f"{problem}")
            grown_mb = (engine.rss_kb() - rss_before) / 1024
            self.count("connections: memory of stalled frames bounded",
                       grown_mb < self.args.stalled * MAX_FRAME / (1 << 20) / 4,
                       f"resident size grew by {grown_mb:.0f} MB")
            print(f"connections: resident size grew by {grown_mb:.1f} MB", flush=True)
        except (Failure, OSError) as e:
            self.count("connections: typing beside idle and stalled ones", False, str(e))
        finally:
            for s in held:
                s.close()
            try:
                code = engine.stop()
                self.count("connections: clean stop", code == 0, f"exit code {code}")
            except Failure as e:
                self.count("connections: clean stop", False, str(e))

    # ---------------------------------------------------------------------------

    def report(self):
        print("\n| check | passed | failed |\n|---|---|---|")
        for group, (passed, failed) in self.counts.items():
            print(f"| {group} | {passed} | {failed} |")
        if self.failures:
            print(f"\n{len(self.failures)} failed checks")
        return 1 if self.failures else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--server", default=str(ROOT / "build" / "release" / "bin" / "veltrana-server"))
    p.add_argument("--resources", default=str(ROOT))
    p.add_argument("--kills", type=int, default=50)
    p.add_argument("--idle", type=int, default=1000)
    p.add_argument("--stalled", type=int, default=50)
    p.add_argument("--save-delay", type=float, default=5.0,
                   help="seconds after a commit by which its learning is on disk")
    p.add_argument("--frame-timeout", type=float, default=12.0,
                   help="seconds after which the engine has dropped stalled connections")
    p.add_argument("--engine-memory-mb", type=int, default=4096,
                   help="address-space bound of each engine (0: none; a sanitizer build needs none)")
    p.add_argument("--only", default="kills,files,connections")
    p.add_argument("--seed", type=int, default=21)
    p.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = p.parse_args()
    global ENGINE_NOFILE, ENGINE_MEMORY
    ENGINE_MEMORY = args.engine_memory_mb << 20
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    ENGINE_NOFILE = (min(soft, 1024), hard)
    want = min(hard, args.idle + args.stalled + 256)
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    if not Path(args.server).is_file():
        sys.exit(f"no engine program at {args.server} (build it: ./run, or pass --server)")
    run = Run(args)
    print(f"working in {run.base}", flush=True)
    try:
        run.baseline()
        for phase in args.only.split(","):
            print(f"== {phase}", flush=True)
            getattr(run, phase)()
    finally:
        code = run.report()
        if not args.keep:
            shutil.rmtree(run.base, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
