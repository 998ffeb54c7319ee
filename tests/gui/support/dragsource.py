#!/usr/bin/python3
"""A drag source for the GUI tests: a small GTK window at the given place that offers the given
URIs (text/uri-list, and the first one as text) to whatever they are dropped on, as a file
manager or a browser's address bar does. Prints "ready" once it is on screen, "sent" each time
a drop target has taken the data and "ended" when a drag is over (dropped or refused).

    dragsource.py X Y URI [URI ...]
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]

window = Gtk.Window(title="Drag source")
window.set_default_size(160, 80)
window.move(x, y)
area = Gtk.EventBox()
area.add(Gtk.Label(label="drag me"))
window.add(area)
targets = Gtk.TargetList.new([])
targets.add_uri_targets(0)
targets.add_text_targets(1)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
area.drag_source_set_target_list(targets)


def data_get(widget, context, selection, info, time):
    if info == 0:
        selection.set_uris(uris)
    else:
        selection.set_text(uris[0], -1)
    print("sent", flush=True)


area.connect("drag-data-get", data_get)
area.connect("drag-end", lambda *a: print("ended", flush=True))
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *a: print("ready", flush=True))
window.show_all()
Gtk.main()
