#!/usr/bin/python3
"""Saves a PNG of the whole X screen (or of one window by id): screenshot.py OUT [WINDOW_ID]."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def grab(path, window_id=None):
    display = Gdk.Display.get_default()
    if window_id:
        win = GdkX11.X11Window.foreign_new_for_display(display, int(window_id, 0))
    else:
        win = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(win, 0, 0, win.get_width(), win.get_height())
    pixbuf.savev(path, "png", [], [])
    return pixbuf


if __name__ == "__main__":
    grab(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
