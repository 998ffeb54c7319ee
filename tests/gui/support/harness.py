#!/usr/bin/python3
"""What every GUI test of the program needs: a private X server (and, when asked, a window
manager), the program started with a private home and pointed at a test server, its state read
through the test build's probe, real input through XTEST (xdotool), and waiting with deadlines.

    with Session(wm=True) as s, ReportServer() as srv:
        app = s.start_program(report_host=srv.host)
        main = app.wait_for(lambda st: st.form("Form_Main", visible=True))
"""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

from Xlib import X, Xatom, display as xdisplay, protocol

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("TELVANE_BINARY", "")
# The build's application id (TELVANE_APP_ID): the windows' class and Wayland app_id.
APP_ID = os.environ.get("TELVANE_APP_ID", "example.kestrune.Telvane")
SCREEN = "1280x1024x24"


class Timeout(AssertionError):
    pass


_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def dies_with_test(sig=signal.SIGTERM):
    """For Popen's preexec_fn: the child gets sig when this test process ends, however it ends
    (a failed assertion, an exception in a set-up, ctest's time-out killing it)."""
    parent = os.getpid()

    def arm():
        _libc.prctl(_PR_SET_PDEATHSIG, int(sig), 0, 0, 0)
        # The test may have died between the fork and the prctl.
        if os.getppid() != parent:
            os.kill(os.getpid(), sig)
    return arm


def end_process(proc):
    """Asks a helper process of the session to end, and kills it when it will not."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# A slower build (the sanitizers) stretches every deadline by this factor.
TIMEOUT_SCALE = float(os.environ.get("TELVANE_TEST_TIMEOUT_SCALE", "1") or 1)


def wait_until(predicate, timeout=20.0, interval=0.05, message="condition"):
    """Polls predicate until it returns something true; returns that value."""
    timeout *= TIMEOUT_SCALE
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (OSError, ValueError, KeyError) as e:  # state not readable yet
            last_error = e
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout}s waiting for {message}"
                          + (f" (last error: {last_error})" if last_error else ""))
        time.sleep(interval)


class State:
    """One probe reading: every form with its components."""

    def __init__(self, data):
        self.data = data
        self.forms = data["forms"]

    def form(self, name, **expect):
        for f in self.forms:
            if f["name"] == name and all(f.get(k) == v for k, v in expect.items()):
                return f
        return None

    def component(self, form, name):
        f = self.form(form)
        if not f:
            return None
        for c in f["components"]:
            if c["name"] == name:
                return c
        return None


class Program:
    def __init__(self, session, args, env):
        self.session = session
        self.probe_path = os.path.join(session.tmp, f"probe-{len(session.programs)}.json")
        env = dict(env)
        env["TELVANE_TEST_PROBE"] = self.probe_path
        self.stderr_path = os.path.join(session.tmp, f"stderr-{len(session.programs)}.log")
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(args, env=env, stdout=self._stderr, stderr=subprocess.STDOUT,
                                     start_new_session=True,
                                     preexec_fn=dies_with_test(signal.SIGKILL))
        self.pid = self.proc.pid

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def catches_probe_signal(self):
        """True once the program has installed its handler (before that the signal would kill it)."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("SigCgt:"):
                        return bool(int(line.split()[1], 16) & (1 << (signal.SIGUSR2 - 1)))
        except OSError:
            pass
        return False

    def probe(self, timeout=10.0):
        """Asks the program for its state and returns it (a State)."""
        if self.proc.poll() is not None:
            raise AssertionError(f"program exited with {self.proc.returncode}:\n{self.stderr()}")
        wait_until(lambda: self.catches_probe_signal() or self.proc.poll() is not None, timeout, 0.01,
                   "the program's probe handler")
        before = os.stat(self.probe_path).st_mtime_ns if os.path.exists(self.probe_path) else 0
        os.kill(self.pid, signal.SIGUSR2)
        sent = [time.monotonic()]

        def fresh():
            if self.proc.poll() is not None:
                raise AssertionError(f"program exited with {self.proc.returncode}:\n{self.stderr()}")
            if os.path.exists(self.probe_path) and os.stat(self.probe_path).st_mtime_ns != before:
                with open(self.probe_path, encoding="utf-8") as f:
                    return State(json.load(f))
            # Under load the program now and then never sees the signal: ask again.
            if time.monotonic() - sent[0] > 1.0:
                os.kill(self.pid, signal.SIGUSR2)
                sent[0] = time.monotonic()
            return None

        return wait_until(fresh, timeout, 0.02, "the program's state")

    def picture(self, path, form="Form_Main"):
        """A PNG of the form as the program draws it (where the screen cannot be photographed)."""
        if os.path.exists(path):
            os.remove(path)
        with open(self.probe_path + ".picture", "w", encoding="utf-8") as f:
            f.write(f"{form}\n{path}\n")
        self.probe()
        return wait_until(lambda: os.path.exists(path) and path, 10, message=f"a picture of {form}")

    def wait_for(self, predicate, timeout=20.0, message="program state"):
        """Probes until predicate(state) is true; returns predicate's value."""
        return wait_until(lambda: predicate(self.probe()), timeout, 0.1, message)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=20.0):
        timeout *= TIMEOUT_SCALE
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"program still running after {timeout}s")

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(10)
        self._stderr.close()


class Session:
    """A private X server (1280x1024), optionally with openbox, and a private home."""

    def __init__(self, wm=False, binary=None, screen=SCREEN):
        self.want_wm = wm
        self.binary = binary or BINARY
        self.screen = screen
        self.programs = []
        self.app_id_suffix = "S" + uuid.uuid4().hex
        self.xvfb = None
        self.wm = None
        self.disp = None

    def __enter__(self):
        try:
            return self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _make_home(self, prefix="telvane-gui-"):
        """The session's scratch folder and the program's private home inside it."""
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.home = os.path.join(self.tmp, "home")
        for d in ("", ".config", ".local/share", ".cache", "runtime"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)
        # No toolkit animations: a transition cut short by a window's closing leaves GTK 3.24's
        # style values behind (a leak in the sanitizer build), and no test looks at one.
        os.makedirs(os.path.join(self.home, ".config", "gtk-3.0"), exist_ok=True)
        with open(os.path.join(self.home, ".config", "gtk-3.0", "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=false\n")

    def _start(self):
        self._make_home()
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen,
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=dies_with_test())
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display_name = ":" + number.decode().strip()
        self.disp = xdisplay.Display(self.display_name)
        if self.want_wm:
            self.start_wm()
        return self

    def start_wm(self):
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=dies_with_test())
        root = self.disp.screen().root
        check = self.disp.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_until(lambda: root.get_full_property(check, X.AnyPropertyType), 10, 0.05,
                   "the window manager")

    def __exit__(self, *exc):
        for p in self.programs:
            p.kill()
        if not hasattr(self, "tmp"):
            return
        for proc in (self.wm, self.xvfb):
            end_process(proc)
        if self.disp:
            try:
                self.disp.close()
            except Exception:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, extra=None):
        """The program's environment: this process's, with the private session's display and
        folders, then extra (where a value of None removes the variable)."""
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display_name,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "G_DEBUG": "fatal-criticals",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        })
        env.pop("WAYLAND_DISPLAY", None)
        # No input method of the desktop's: it would type for the tests. GTK then picks a module
        # by the locale, as for a user who has set none up (the X input method under zh_CN),
        # with no server to talk to unless a test starts one on its own session bus. (The
        # window manager, too, hung in XDestroyIC when an input method it knew of went away.)
        for name in ("GTK_IM_MODULE", "XMODIFIERS", "QT_IM_MODULE"):
            env.pop(name, None)
        # One copy a desktop session: on a bus that other modules' programs share, this
        # session's copies have an application id of their own (a test with a bus of its own
        # keeps the real one).
        if "DBUS_SESSION_BUS_ADDRESS" not in (extra or {}):
            env["TELVANE_TEST_APP_ID_SUFFIX"] = self.app_id_suffix
        for name, value in (extra or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def start_program(self, report_host=None, overrides=(), env=None):
        """Starts the test build; report_host points it at a test server."""
        lines = list(overrides)
        if report_host:
            lines.append(f"Form_Main.ReportHost = '{report_host}'")
        extra = dict(env or {})
        if lines:
            extra["TELVANE_TEST_OVERRIDES"] = "\n".join(lines)
        p = Program(self, [self.binary], self.env(extra))
        self.programs.append(p)
        return p

    # --- X helpers -------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL)

    def key(self, *keys):
        """Real key presses through XTEST to the focused window, e.g. key("Tab", "Return")."""
        self.xdotool("key", "--delay", "30", *keys)

    def click(self, x, y, button=1):
        # "mousemove --sync" to where the pointer already is waits for a motion that never comes.
        pointer = self.disp.screen().root.query_pointer()
        if (pointer.root_x, pointer.root_y) != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def windows(self, title=None):
        """Top-level client windows (id, title), optionally with the given title."""
        found = []

        def walk(w):
            try:
                name = w.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
                net = w.get_full_property(self.disp.intern_atom("_NET_WM_NAME"),
                                          self.disp.intern_atom("UTF8_STRING"))
                attrs = w.get_attributes()
                wm_class = w.get_wm_class()
            except Exception:  # the window went away meanwhile
                return
            text = None
            if net:
                text = net.value.decode("utf-8", "replace") if isinstance(net.value, bytes) else str(net.value)
            elif name:
                text = name.value.decode("latin-1") if isinstance(name.value, bytes) else str(name.value)
            if text is not None and wm_class and attrs.map_state == X.IsViewable:
                if title is None or text == title:
                    found.append((w.id, text))
                return
            try:
                children = w.query_tree().children
            except Exception:  # the window went away meanwhile
                return
            for c in children:
                walk(c)

        walk(self.disp.screen().root)
        return found

    def window(self, wid):
        return self.disp.create_resource_object("window", wid)

    def geometry(self, wid):
        """Root position and size of a client window."""
        w = self.window(wid)
        g = w.get_geometry()
        pos = w.translate_coords(self.disp.screen().root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def frame_extents(self, wid):
        prop = self.window(wid).get_full_property(self.disp.intern_atom("_NET_FRAME_EXTENTS"),
                                                  X.AnyPropertyType)
        return tuple(prop.value) if prop else (0, 0, 0, 0)

    def send_delete(self, wid):
        """The window manager's close request: a WM_DELETE_WINDOW client message."""
        w = self.window(wid)
        ev = protocol.event.ClientMessage(
            window=w, client_type=self.disp.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.disp.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        w.send_event(ev)
        self.disp.flush()

    def net_wm_state(self, wid):
        prop = self.window(wid).get_full_property(self.disp.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
        names = set()
        for a in (prop.value if prop else []):
            names.add(self.disp.get_atom_name(a))
        return names

    def screenshot(self, path, wid=None):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "screenshot.py"), path]
                       + ([hex(wid)] if wid else []), env=self.env(), check=True)
        return path


def first_state(program, timeout=20.0):
    """The state the program wrote as its event loop first ran (test build only)."""
    path = program.probe_path + ".first"
    wait_until(lambda: os.path.exists(path), timeout, 0.05, "the first state")
    with open(path, encoding="utf-8") as f:
        return State(json.load(f))
