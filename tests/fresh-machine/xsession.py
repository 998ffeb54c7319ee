#!/usr/bin/python3
"""The user's part on the fresh machine's X display (DISPLAY): wait for the program's main window,
then close it and answer the question with OK.

    xsession.py wait-main SECONDS [PID]   prints the main window's id once it is shown; fails when
                                          PID (the command that starts the program) ends first
    xsession.py quit WINDOW_ID            close request, then OK in the question
"""
import os
import subprocess
import sys
import time

from Xlib import X, display as xdisplay, protocol

TITLE = "Telvane"


def windows(disp):
    """Mapped client windows titled like the program's (its main window and its question)."""
    net_name = disp.intern_atom("_NET_WM_NAME")
    utf8 = disp.intern_atom("UTF8_STRING")
    found = []

    def walk(w):
        try:
            prop = w.get_full_property(net_name, utf8)
            attrs = w.get_attributes()
            children = w.query_tree().children
        except Exception:  # gone meanwhile
            return
        if prop and attrs.map_state == X.IsViewable:
            value = prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
            if value == TITLE:
                found.append(w.id)
                return
        for c in children:
            walk(c)

    walk(disp.screen().root)
    return found


def wait(predicate, seconds, what, alive_pid=None):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if alive_pid:
            try:
                os.kill(alive_pid, 0)
            except ProcessLookupError:
                sys.exit(f"the command ended before {what}")
        if time.monotonic() > deadline:
            sys.exit(f"no {what} after {seconds:.0f} s")
        time.sleep(0.5)


def wait_main(disp, seconds, pid=None):
    wid = wait(lambda: windows(disp), seconds, "main window", pid)[0]
    print(hex(wid))


def quit_program(disp, wid):
    window = disp.create_resource_object("window", wid)
    event = protocol.event.ClientMessage(
        window=window, client_type=disp.intern_atom("WM_PROTOCOLS"),
        data=(32, [disp.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    disp.flush()
    question = wait(lambda: [w for w in windows(disp) if w != wid], 60, "question")[0]
    # The question opens with the focus on Cancel; Tab moves it to OK.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(question)], check=True)
    subprocess.run(["xdotool", "key", "--delay", "100", "Tab", "Return"], check=True)


def main():
    disp = xdisplay.Display()
    if sys.argv[1] == "wait-main":
        wait_main(disp, float(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else None)
    elif sys.argv[1] == "quit":
        quit_program(disp, int(sys.argv[2], 0))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
