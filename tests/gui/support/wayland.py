"""The program as a native Wayland client under a private headless sway: the compositor run as
an unprivileged user (it refuses root; as root the tests use `nobody`), with its own runtime
folder; the program, wtype and grim reach its socket through a link in their own runtime
folder. Windows and borders come from sway's tree, the pointer from a virtual pointer
(wl_pointer.py), keys from wtype (a virtual keyboard each time), pictures from grim.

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

from harness import Session, dies_with_test, wait_until
from wl_pointer import VirtualPointer

CONFIG = """output HEADLESS-1 resolution 1280x1024 position 0 0
seat seat0 fallback true
focus_follows_mouse no
"""


class SwaySession(Session):
    def __init__(self, binary=None, floating=True):
        super().__init__(wm=True, binary=binary)
        self.floating = floating
        self.sway = None
        self.comp = None

    def _start(self):
        self._make_home("telvane-wayland-")
        self.display_name = ""
        # The compositor's own folder. As root the compositor runs as nobody, who must reach it:
        # beside the scratch folder, whose parents may be closed to others, in the system's.
        root = os.geteuid() == 0
        self.comp = comp = tempfile.mkdtemp(prefix="telvane-sway-", dir="/tmp" if root else None)
        config = os.path.join(comp, "config")
        with open(config, "w") as f:
            f.write(CONFIG)
            if self.floating:
                f.write('for_window [app_id="telvane"] floating enable\n')
        runtime = os.path.join(comp, "runtime")
        os.makedirs(runtime)
        prefix = []
        if root:
            user = pwd.getpwnam("nobody")
            os.chown(runtime, user.pw_uid, user.pw_gid)
            os.chmod(comp, 0o755)
            os.chmod(config, 0o644)
            prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                      "--clear-groups", "--"]
        os.chmod(runtime, 0o700)
        env = {"PATH": "/usr/bin:/bin", "HOME": comp, "XDG_RUNTIME_DIR": runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        self.sway_log = open(os.path.join(self.tmp, "sway.log"), "wb")
        self.sway = subprocess.Popen(prefix + ["sway", "-c", config], env=env,
                                     stdout=self.sway_log, stderr=subprocess.STDOUT,
                                     preexec_fn=dies_with_test())
        socket = os.path.join(runtime, "wayland-1")

        def up():
            ipc = [n for n in os.listdir(runtime) if n.startswith("sway-ipc")]
            return ipc and os.path.exists(socket) and os.path.join(runtime, ipc[0])
        self.ipc = wait_until(up, 20, message="sway's sockets")
        # The engine's sandbox lends its web processes the socket from the runtime folder only.
        mine = os.path.join(self.home, "runtime", "wayland-1")
        try:
            os.link(socket, mine)
        except OSError:  # another file system
            os.symlink(socket, mine)
        wait_until(lambda: self.msg("-t", "get_outputs"), 10, message="sway answering")
        # The headless output has no devices of its own: a pointer for the whole session.
        self.pointer = VirtualPointer(socket, 1280, 1024).__enter__()
        return self

    def __exit__(self, *exc):
        if getattr(self, "pointer", None):
            self.pointer.__exit__(*exc)
        super().__exit__(*exc)
        if self.sway and self.sway.poll() is None:
            self.sway.terminate()
            try:
                self.sway.wait(5)
            except subprocess.TimeoutExpired:
                self.sway.kill()
        self.sway_log.close()
        if self.comp:
            shutil.rmtree(self.comp, ignore_errors=True)

    def env(self, extra=None):
        env = super().env({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": "wayland-1",
                           "DISPLAY": None, **(extra or {})})
        return env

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

    def click(self, x, y):
        """The pointer to (x, y) of the output, then a left click."""
        self.pointer.click(x, y)

    def screenshot(self, path, wid=None):
        subprocess.run(["grim", path], env=self.env(), check=True, timeout=20)
        return path
