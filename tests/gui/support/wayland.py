"""The program as a native Wayland client under a private headless compositor, with its own
runtime folder; the program and the tools reach its socket through a link in their own runtime
folder.

SwaySession: sway run as an unprivileged user (it refuses root; as root the tests use
`nobody`). Windows and borders come from sway's tree, the pointer from a virtual pointer
(wl_pointer.py), keys from wtype (a virtual keyboard each time), pictures from grim.

MutterSession: mutter (GNOME's compositor) with one virtual monitor, on a session bus of its
own, as whoever runs the tests. Pointer and keys come through its remote desktop interface on
that bus; it shows its screen only through a PipeWire stream, so pictures are the program's
own (Program.picture).

    with SwaySession() as s, ReportServer() as srv:
        app = s.start_program(report_host=srv.host)
        win = s.wait_window("Telvane")
"""
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib  # noqa: E402

from harness import APP_ID, Session, dies_with_test, end_process, wait_until  # noqa: E402
from wl_pointer import BTN_LEFT, VirtualPointer  # noqa: E402

CONFIG = """output HEADLESS-1 resolution 1280x1024 position 0 0
seat seat0 fallback true
focus_follows_mouse no
"""


def private_bus():
    """A session bus of its own for a program that must not be found by the other tests' ones
    (the compositor, an input method): the daemon, and its address."""
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=dies_with_test())
    address = daemon.stdout.readline().decode().strip()
    daemon.stdout.close()
    if not address:
        daemon.kill()
        raise RuntimeError("the private session bus did not start")
    return daemon, address


class WaylandSession(Session):
    """What both compositors share: the scratch folders, the compositor's process and socket,
    the program's environment."""

    def __init__(self, binary=None):
        super().__init__(wm=True, binary=binary)
        self.compositor = None
        self.comp = None
        self.comp_log = None

    def _start_compositor(self, argv, env, user=None):
        """Starts the compositor (as user, a pwd entry, when given) with its runtime folder
        inside a folder of its own, and links its socket into the program's runtime folder.
        Returns the socket's path."""
        self._make_home("telvane-wayland-")
        self.display_name = ""
        # The compositor's own folder, beside the scratch folder (whose parents may be closed to
        # another user) in the system's when it runs as another user.
        self.comp = comp = tempfile.mkdtemp(prefix="telvane-compositor-",
                                            dir="/tmp" if user else None)
        runtime = os.path.join(comp, "runtime")
        os.makedirs(runtime)
        prefix = []
        if user:
            os.chown(runtime, user.pw_uid, user.pw_gid)
            os.chmod(comp, 0o755)
            prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                      "--clear-groups", "--"]
        os.chmod(runtime, 0o700)
        self.runtime = runtime
        env = {"PATH": "/usr/bin:/bin", "HOME": comp, "XDG_RUNTIME_DIR": runtime, **env}
        self.comp_log = open(os.path.join(self.tmp, "compositor.log"), "wb")
        self.compositor = subprocess.Popen(prefix + argv(comp), env=env, stdout=self.comp_log,
                                           stderr=subprocess.STDOUT, preexec_fn=dies_with_test())
        socket = os.path.join(runtime, "wayland-1")
        wait_until(lambda: os.path.exists(socket) or self._compositor_gone(), 20,
                   message="the compositor's socket")
        # The engine's sandbox lends its web processes the socket from the runtime folder only.
        mine = os.path.join(self.home, "runtime", "wayland-1")
        try:
            os.link(socket, mine)
        except OSError:  # another file system
            os.symlink(socket, mine)
        return socket

    def _compositor_gone(self):
        if self.compositor.poll() is not None:
            with open(os.path.join(self.tmp, "compositor.log"), "rb") as f:
                log = f.read().decode("utf-8", "replace")
            raise AssertionError(f"the compositor ended with {self.compositor.returncode}:\n{log}")
        return False

    def __exit__(self, *exc):
        super().__exit__(*exc)
        end_process(self.compositor)
        if self.comp_log:
            self.comp_log.close()
        if self.comp:
            shutil.rmtree(self.comp, ignore_errors=True)

    def env(self, extra=None):
        return super().env({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": "wayland-1",
                            "DISPLAY": None, **(extra or {})})


class SwaySession(WaylandSession):
    def __init__(self, binary=None, floating=True):
        super().__init__(binary=binary)
        self.floating = floating

    def _start(self):
        user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None

        def argv(comp):
            config = os.path.join(comp, "config")
            with open(config, "w") as f:
                f.write(CONFIG)
                if self.floating:
                    f.write(f'for_window [app_id="{APP_ID}"] floating enable\n')
            os.chmod(config, 0o644)
            return ["sway", "-c", config]
        socket = self._start_compositor(argv, {"WLR_BACKENDS": "headless",
                                               "WLR_LIBINPUT_NO_DEVICES": "1",
                                               "WLR_RENDERER": "pixman"}, user)

        def ipc():
            found = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc")]
            return found and os.path.join(self.runtime, found[0])
        self.ipc = wait_until(ipc, 20, message="sway's control socket")
        wait_until(lambda: self.msg("-t", "get_outputs"), 10, message="sway answering")
        # The headless output has no devices of its own: a pointer for the whole session.
        self.pointer = VirtualPointer(socket, 1280, 1024).__enter__()
        return self

    def __exit__(self, *exc):
        if getattr(self, "pointer", None):
            self.pointer.__exit__(*exc)
        super().__exit__(*exc)

    # --- the compositor ---------------------------------------------------------------------

    def msg(self, *args):
        out = subprocess.run(["swaymsg", "-s", self.ipc, "-r", *args], capture_output=True,
                             text=True, timeout=10)
        if out.returncode != 0:
            return None
        return json.loads(out.stdout) if out.stdout.strip() else True

    def command(self, text):
        result = self.msg(text)
        if not result or not all(r.get("success") for r in result):
            raise AssertionError(f"sway refused {text!r}: {result}")

    def views(self):
        """Every client window in sway's tree: its node (name, app_id, shell, border, rect,
        deco_rect, floating or not, focused)."""
        found = []

        def walk(node, floating):
            if node.get("pid"):
                found.append(dict(node, floating=floating))
            for c in node.get("nodes", []):
                walk(c, floating)
            for c in node.get("floating_nodes", []):
                walk(c, True)
        walk(self.msg("-t", "get_tree") or {}, False)
        return found

    def wait_window(self, title, count=1, timeout=20):
        return wait_until(lambda: (lambda v: v if len(v) >= count else None)(
            [v for v in self.views() if v.get("name") == title]), timeout,
            message=f"{count} window(s) titled {title!r}")

    def key(self, *keys):
        """Keys through the virtual keyboard: names as wtype's -k takes them, "ctrl+x" and the
        like with modifiers."""
        for k in keys:
            # Each run is a new virtual keyboard: the program must first hear of it and get the
            # keyboard's focus, or the key is lost.
            args = ["-s", "300"]
            *mods, name = k.split("+")
            for m in mods:
                args += ["-M", {"ctrl": "ctrl", "alt": "alt", "shift": "shift"}[m.lower()]]
            args += ["-k", name]
            for m in reversed(mods):
                args += ["-m", m.lower()]
            subprocess.run(["wtype", *args], env=self.env(), check=True, timeout=10)
            time.sleep(0.05)

    def wtype(self, *args):
        """One run of wtype with the arguments: one virtual keyboard for all its keys."""
        subprocess.run(["wtype", *args], env=self.env(), check=True, timeout=30)

    def click(self, x, y):
        """The pointer to (x, y) of the output, then a left click."""
        self.pointer.click(x, y)

    def screenshot(self, path, wid=None):
        subprocess.run(["grim", path], env=self.env(), check=True, timeout=20)
        return path


class MutterSession(WaylandSession):
    """mutter headless with one monitor of width x height. The pointer moves only by steps
    (an absolute move needs a screen-cast stream, which needs PipeWire), so it is first pushed
    into the top left corner, where the monitor holds it, and kept track of from there."""

    def __init__(self, binary=None, width=1600, height=1000):
        super().__init__(binary=binary)
        self.width, self.height = width, height
        self.bus_daemon = None
        self.bus = None
        self.remote = None
        self.at = None

    def _start(self):
        self.bus_daemon, address = private_bus()

        self._start_compositor(
            lambda comp: ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display",
                          "wayland-1", "--virtual-monitor", f"{self.width}x{self.height}"],
            {"DBUS_SESSION_BUS_ADDRESS": address, "GSETTINGS_BACKEND": "memory"})
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def session():
            self._compositor_gone()
            try:
                return self._call("/org/gnome/Mutter/RemoteDesktop",
                                  "org.gnome.Mutter.RemoteDesktop", "CreateSession")[0]
            except GLib.Error:  # not on the bus yet
                return None
        self.remote = wait_until(session, 20, interval=0.2, message="mutter's remote desktop")
        self._input("Start")
        # mutter makes the session's devices at their first event: the seat has a keyboard (and
        # windows can have its focus) only from then on.
        self.key("Shift_L")
        self.move(0, 0)
        return self

    def __exit__(self, *exc):
        if self.remote:
            try:
                self._input("Stop")
            except GLib.Error:
                pass
        super().__exit__(*exc)
        end_process(self.bus_daemon)

    def _call(self, path, interface, method, args=None):
        reply = self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method,
                                   args, None, Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()

    def _input(self, method, signature=None, *args):
        self._call(self.remote, "org.gnome.Mutter.RemoteDesktop.Session", method,
                   GLib.Variant(signature, args) if signature else None)

    def move(self, x, y):
        """The pointer to (x, y) of the monitor."""
        if self.at is None:
            self._input("NotifyPointerMotionRelative", "(dd)", -4.0 * self.width,
                        -4.0 * self.height)
            self.at = (0, 0)
        self._input("NotifyPointerMotionRelative", "(dd)", float(x - self.at[0]),
                    float(y - self.at[1]))
        self.at = (x, y)

    def click(self, x=None, y=None):
        if x is not None:
            self.move(x, y)
        for down in (True, False):
            self._input("NotifyPointerButton", "(ib)", BTN_LEFT, down)
            time.sleep(0.05)

    def key(self, *keys):
        """Keys as keysyms: GDK's names, "ctrl+x" and the like with modifiers."""
        for k in keys:
            *mods, name = k.split("+")
            syms = [Gdk.keyval_from_name({"ctrl": "Control_L", "alt": "Alt_L",
                                          "shift": "Shift_L"}[m.lower()]) for m in mods]
            syms.append(Gdk.keyval_from_name(name))
            if Gdk.KEY_VoidSymbol in syms or 0 in syms:
                raise ValueError(f"no key {k!r}")
            for sym in syms:
                self._input("NotifyKeyboardKeysym", "(ub)", sym, True)
            for sym in reversed(syms):
                self._input("NotifyKeyboardKeysym", "(ub)", sym, False)
            time.sleep(0.05)
