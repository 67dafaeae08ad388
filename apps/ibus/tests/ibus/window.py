#!/usr/bin/python3
# A GTK 3 window with one text entry, for typing into through IBus. It says
# "ready" once the entry has the focus, "text <content>" at every change, and
# saves a picture of the whole screen to the path in argv[1] when it sees the
# marker file argv[2] appear. It quits after a bounded time of its own.

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

shot_path = sys.argv[1] if len(sys.argv) > 1 else ""
shot_marker = sys.argv[2] if len(sys.argv) > 2 else ""


def say(*words):
    print(" ".join(str(w) for w in words), flush=True)


window = Gtk.Window(title="Veltrana IBus test")
window.set_default_size(420, 80)
window.move(40, 40)
entry = Gtk.Entry()
window.add(entry)
entry.connect("changed", lambda e: say("text", e.get_text()))
window.connect("destroy", Gtk.main_quit)


def on_focus(*_):
    say("ready")
    return False


entry.connect("focus-in-event", on_focus)


def watch_marker():
    if shot_marker and os.path.exists(shot_marker):
        os.unlink(shot_marker)
        root = Gdk.get_default_root_window()
        pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
        if pixbuf is not None and pixbuf.savev(shot_path, "png", [], []):
            say("shot", shot_path)
    return True


GLib.timeout_add(50, watch_marker)
GLib.timeout_add_seconds(90, Gtk.main_quit)
window.show_all()
window.present()
entry.grab_focus()
Gtk.main()
