#!/usr/bin/python3
# A client of IBus's own library, typing through the Veltrana engine of a
# private IBus daemon. It runs inside a private session bus, starts the
# daemon with the component path it was given and no panel, and reports
# what it saw, one line each:
#   handled <key> <0|1>      the answer to a key event
#   preedit <text>           a preedit update (empty text: hidden)
#   commit <text>            a commit
#   table <c1>|<c2>|...      the lookup table shown
#   mark <name>              a point in the scenario
#   error <text>             the scenario could not go on
# Every wait is bounded.

import os
import signal
import subprocess
import sys
import time

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, IBus  # noqa: E402

PATIENCE = float(os.environ.get("VELTRANA_TEST_PATIENCE", "60"))


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


class Session:
    def __init__(self):
        self.daemon = subprocess.Popen(
            ["ibus-daemon", "--panel=disable", "--config=disable", "--cache=none", "--single"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        IBus.init()
        self.wait(lambda: IBus.get_address() is not None, "the daemon's address")
        self.bus = IBus.Bus.new()
        self.wait(self.bus.is_connected, "the bus")
        self.commits = []
        self.preedits = []
        self.tables = []

    def close(self):
        try:
            self.bus.exit(False)
        except Exception:
            pass
        try:
            self.daemon.wait(5)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait(5)

    def spin(self, seconds):
        until = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < until:
            while context.pending():
                context.iteration(False)
            time.sleep(0.01)

    def wait(self, holds, what, patience=PATIENCE):
        until = time.monotonic() + patience
        context = GLib.MainContext.default()
        while time.monotonic() < until:
            while context.pending():
                context.iteration(False)
            if holds():
                return True
            time.sleep(0.01)
        say("error", "no", what)
        raise SystemExit(1)

    def open(self, engine="veltrana"):
        self.ctx = self.bus.create_input_context("veltrana-test")
        if self.ctx is None:
            say("error", "no input context")
            raise SystemExit(1)
        caps = (IBus.Capabilite.PREEDIT_TEXT | IBus.Capabilite.AUXILIARY_TEXT | IBus.Capabilite.LOOKUP_TABLE
                | IBus.Capabilite.FOCUS | IBus.Capabilite.PROPERTY)
        self.ctx.set_capabilities(caps)
        self.ctx.connect("commit-text", self.on_commit)
        self.ctx.connect("update-preedit-text", self.on_preedit)
        self.ctx.connect("update-preedit-text-with-mode", self.on_preedit_mode)
        self.ctx.connect("update-lookup-table", self.on_table)
        self.ctx.focus_in()
        self.ctx.set_engine(engine)

        def engine_is_set():
            desc = self.ctx.get_engine()
            return desc is not None and desc.get_name() == engine
        self.wait(engine_is_set, "engine " + engine)
        # The engine object is made once the program is up; keys wait for it.
        self.spin(0.2)

    def on_commit(self, _ctx, text):
        self.commits.append(text.get_text())
        say("commit", text.get_text())

    def on_preedit(self, _ctx, text, _cursor, visible):
        shown = text.get_text() if visible else ""
        self.preedits.append(shown)
        say("preedit", shown)

    def on_preedit_mode(self, _ctx, text, cursor, visible, _mode):
        self.on_preedit(_ctx, text, cursor, visible)

    def on_table(self, _ctx, table, visible):
        items = []
        if visible:
            for i in range(table.get_number_of_candidates()):
                items.append(table.get_candidate(i).get_text())
        self.tables.append(items)
        say("table", "|".join(items))

    def key(self, keyval, state=0, name=None):
        handled = self.ctx.process_key_event(keyval, 0, state)
        say("handled", name or IBus.keyval_name(keyval), 1 if handled else 0)
        # Let the signals the key caused arrive.
        self.spin(0.05)
        return handled

    def press_release(self, keyval, state=0):
        handled = self.key(keyval, state)
        self.key(keyval, state | IBus.ModifierType.RELEASE_MASK,
                 name=IBus.keyval_name(keyval) + "-up")
        return handled

    def type(self, text):
        for c in text:
            self.press_release(IBus.unicode_to_keyval(c))

    def tap_shift(self):
        self.key(IBus.KEY_Shift_L, 0, name="Shift")
        self.key(IBus.KEY_Shift_L, IBus.ModifierType.SHIFT_MASK | IBus.ModifierType.RELEASE_MASK, name="Shift-up")

    def wait_commit(self, count, what):
        return self.wait(lambda: len(self.commits) >= count, what, patience=10)


def scenario_type(s):
    s.open()
    s.type("nihao")
    s.spin(0.2)
    say("mark", "space")
    s.press_release(IBus.KEY_space)
    s.wait_commit(1, "the commit")


def scenario_shift(s):
    s.open()
    s.tap_shift()
    say("mark", "english")
    s.type("ab")
    s.tap_shift()
    say("mark", "chinese")
    s.type("nihao")
    s.press_release(IBus.KEY_space)
    s.wait_commit(1, "the commit")


def scenario_digit(s):
    s.open()
    s.type("nihao")
    s.wait(lambda: s.tables and len(s.tables[-1]) >= 2, "two candidates", patience=10)
    say("mark", "digit")
    s.press_release(IBus.KEY_2)
    # A row that covers part of the letters leaves the rest composed; Space
    # commits the whole.
    s.spin(0.2)
    say("mark", "space")
    s.press_release(IBus.KEY_space)
    s.wait_commit(1, "the commit")


def scenario_control(s):
    s.open("xkb:us::eng")
    s.type("ab")
    s.spin(0.2)


def all_threads_stopped(pid):
    # A stop signal stops each thread only when that thread next runs: on a
    # busy machine the engine's other threads go on answering keys for a
    # while after kill() has returned.
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return False
    for thread in threads:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, thread)) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            continue  # the thread has ended
        except (OSError, IndexError):
            return False
        if state not in ("T", "t"):
            return False
    return True


def while_engine_stopped(s, during):
    pid = int(os.environ["VELTRANA_ENGINE_PID"])
    os.kill(pid, signal.SIGSTOP)
    try:
        s.wait(lambda: all_threads_stopped(pid), "the engine stopped")
        during()
    finally:
        os.kill(pid, signal.SIGCONT)
    say("mark", "resumed")


def type_once_engine_answers(s):
    # The text service looks for the engine again on its own time.
    until = time.monotonic() + 20
    while time.monotonic() < until:
        if s.press_release(IBus.KEY_n):
            break
        s.spin(0.5)
    s.type("ihao")
    s.press_release(IBus.KEY_space)
    s.wait(lambda: "你好" in s.commits, "the commit after the stall", patience=10)


def scenario_stall(s):
    s.open()
    s.type("a")
    s.press_release(IBus.KEY_Escape)
    s.spin(0.2)

    def during():
        say("mark", "stalled")
        s.type("n")
    while_engine_stopped(s, during)
    type_once_engine_answers(s)


def scenario_hung_start(s):
    # IBus starts the program while the engine process does not answer: the
    # engine is set all the same, and keys are answered.
    def during():
        s.open()
        say("mark", "engine set")
        s.type("n")
    while_engine_stopped(s, during)
    # What was held for the engine or passed through is left behind.
    s.spin(0.5)
    s.press_release(IBus.KEY_Escape)
    type_once_engine_answers(s)


def scenario_password(s):
    s.open()
    s.ctx.set_content_type(IBus.InputPurpose.PASSWORD, 0)
    s.spin(0.1)
    say("mark", "password")
    s.type("ab")
    s.ctx.set_content_type(IBus.InputPurpose.FREE_FORM, 0)
    s.spin(0.1)
    say("mark", "free")
    s.type("a")


SCENARIOS = {
    "password": scenario_password,
    "hung_start": scenario_hung_start,
    "type": scenario_type,
    "shift": scenario_shift,
    "digit": scenario_digit,
    "control": scenario_control,
    "stall": scenario_stall,
}


def main():
    s = Session()
    try:
        SCENARIOS[sys.argv[1]](s)
        say("mark", "done")
    finally:
        s.close()


if __name__ == "__main__":
    main()
