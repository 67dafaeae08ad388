#!/usr/bin/python3
# A desktop in a box: a virtual display, a private IBus daemon (with or
# without its panel) whose global engine is Veltrana, and a GTK 3 window
# (window.py) typed into with xdotool. It reports what the window says,
# "text <content>" lines and "shot <path>", and "error <what>" when a step
# does not come. Every wait is bounded.
#   desktop.py <keys...> [--until <text>] [--panel <screenshot path>]
# --until: once the keys are typed, waits for the window to say that text.

import os
import subprocess
import sys
import threading
import time

import gi

gi.require_version("IBus", "1.0")
from gi.repository import IBus  # noqa: E402

PATIENCE = float(os.environ.get("VELTRANA_TEST_PATIENCE", "60"))
HERE = os.path.dirname(os.path.abspath(__file__))


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


def wait(holds, what, patience=PATIENCE):
    until = time.monotonic() + patience
    while time.monotonic() < until:
        if holds():
            return
        time.sleep(0.05)
    say("error", "no", what)
    raise SystemExit(1)


def main():
    args = sys.argv[1:]
    shot = None
    if "--panel" in args:
        at = args.index("--panel")
        shot = args[at + 1]
        del args[at:at + 2]
    until = None
    if "--until" in args:
        at = args.index("--until")
        until = args[at + 1]
        del args[at:at + 2]
    keys = args

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x400x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    reader = threading.Thread(target=lambda: None)
    with os.fdopen(read_fd, "rb") as f:
        holder = {}

        def read_display():
            holder["line"] = f.readline()
        reader = threading.Thread(target=read_display, daemon=True)
        reader.start()
        reader.join(PATIENCE)
        number = holder.get("line", b"").strip()
    if not number:
        say("error", "no display")
        xvfb.kill()
        raise SystemExit(1)
    display = ":" + number.decode()
    env = dict(os.environ, DISPLAY=display, GTK_IM_MODULE="ibus", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    procs = [xvfb]
    try:
        # --single runs no panel at all, whatever --panel says.
        daemon_args = ["ibus-daemon", "--config=disable", "--cache=none"]
        daemon_args += ["--single", "--panel=disable"] if shot is None else []
        daemon = subprocess.Popen(daemon_args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(daemon)
        os.environ["DISPLAY"] = display
        IBus.init()
        wait(lambda: IBus.get_address() is not None, "the daemon's address")
        env["IBUS_ADDRESS"] = IBus.get_address()
        bus = IBus.Bus.new()
        wait(bus.is_connected, "the bus")
        bus.set_global_engine("veltrana")
        # IBus's own input context has the focus while no window has.
        wait(lambda: bus.current_input_context(), "IBus's own input context")
        own_context = bus.current_input_context()

        marker = os.path.join(os.path.dirname(shot), "take-shot") if shot else ""
        window = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "window.py"), shot or "", marker],
                                  env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        procs.append(window)
        lines = []

        def read_window():
            for line in window.stdout:
                line = line.rstrip("\n")
                lines.append(line)
                say(line)
        threading.Thread(target=read_window, daemon=True).start()
        wait(lambda: "ready" in lines, "the window's focus")
        # The input context reaches the engine once IBus has made it.
        # A panel picks an engine of its own when it starts: ours is asked for
        # until it holds.
        def engine_is_ours():
            if (bus.get_global_engine() or IBus.EngineDesc()).get_name() == "veltrana":
                return True
            bus.set_global_engine("veltrana")
            time.sleep(0.2)
            return False
        wait(engine_is_ours, "the global engine")

        # Keys typed before IBus has made the window's engine object go to
        # the window as they are. The global engine is the one of the input
        # context in focus, which is IBus's own until the window's has it.
        def window_engine_is_ours():
            path = bus.current_input_context()
            return bool(path) and path != own_context and engine_is_ours()
        wait(window_engine_is_ours, "the engine of the window's input context")
        for key in keys:
            subprocess.run(["xdotool", "key", "--delay", "80", key], env=env, timeout=PATIENCE, check=False)
            time.sleep(0.15)
        if shot:
            time.sleep(1.0)
            open(marker, "w").close()
            wait(lambda: any(line.startswith("shot ") for line in lines), "the screenshot", patience=20)
        if until is not None:
            wait(lambda: "text " + until in lines, "the text " + until)
        # Whatever the keys still bring comes within this.
        time.sleep(0.5)
        say("mark", "done")
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(5)


if __name__ == "__main__":
    main()
