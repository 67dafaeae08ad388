#!/usr/bin/python3
# Key press to preedit through IBus: the real veltrana-server on fresh user
# folders, a private session bus and IBus daemon with this build's component,
# and IBus's own client library sending each key of a twelve-letter
# composition and waiting for the preedit update it causes. Prints the
# median and 99th percentile of those waits; the pipe round trip alone, for
# the same composition, is bench-server_roundtrip's.
#   bench/ibus/preedit.py <build folder> [rounds]
# It starts itself again inside dbus-run-session.

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
COMPOSITION = "womenxuexile"


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def measure(rounds):
    sys.path.insert(0, os.path.join(ROOT, "apps", "ibus", "tests", "ibus"))
    import client
    from gi.repository import GLib, IBus

    s = client.Session()
    client.say = lambda *words: None
    try:
        s.open()
        context = GLib.MainContext.default()
        waits = []
        # The first round warms the engine's caches and is not counted.
        for round in range(rounds + 1):
            for c in COMPOSITION:
                seen = len(s.preedits)
                start = time.perf_counter()
                s.ctx.process_key_event(IBus.unicode_to_keyval(c), 0, 0)
                # Blocking iterations: the update is seen the moment it comes;
                # a timer bounds the wait.
                late = []
                guard = GLib.timeout_add(5000, lambda: late.append(1) or False)
                while len(s.preedits) == seen and not late:
                    context.iteration(True)
                if not late:
                    GLib.source_remove(guard)
                if round > 0:
                    waits.append(time.perf_counter() - start)
                s.ctx.process_key_event(IBus.unicode_to_keyval(c), 0, IBus.ModifierType.RELEASE_MASK)
            s.ctx.process_key_event(IBus.KEY_Escape, 0, 0)
            s.ctx.process_key_event(IBus.KEY_Escape, 0, IBus.ModifierType.RELEASE_MASK)
            s.spin(0.05)
        print(f"ibus key to preedit: {len(waits)} keys, p50 {percentile(waits, 0.5) * 1e6:.0f} us, "
              f"p99 {percentile(waits, 0.99) * 1e6:.0f} us", flush=True)
    finally:
        s.close()


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--inside":
        measure(int(sys.argv[2]))
        return
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    rounds = sys.argv[2] if len(sys.argv) > 2 else "20"
    home = tempfile.mkdtemp(prefix="veltrana-ibus-bench-")
    try:
        run = os.path.join(home, "run")
        os.makedirs(run, mode=0o700)
        # The installation's data is the checkout's (data/generated when
        # present, else the sample dictionary), as for bench-server_roundtrip.
        resources = ROOT
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("VELTRANA_", "IBUS_", "DBUS_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(APPDATA=os.path.join(home, "roaming"), LOCALAPPDATA=os.path.join(home, "local"),
                   XDG_RUNTIME_DIR=run, VELTRANA_RESOURCES=resources, HOME=home,
                   IBUS_COMPONENT_PATH=os.path.join(build, "share", "ibus", "component"))
        server = subprocess.Popen([os.path.join(build, "bin", "veltrana-server")], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)
            subprocess.run(["timeout", "300", "dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__),
                            "--inside", rounds], env=env, check=False, stderr=subprocess.DEVNULL)
        finally:
            server.kill()
            server.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
