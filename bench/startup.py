"""Start-up benchmark of build/telvane against the bare GTK + WebKit program.

Run through bench/startup, which puts it inside a private D-Bus session.  The method is
written down in bench/README.md.
"""

import argparse
import ctypes
import math
import os
import re
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error
from Xlib.ext import damage

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "gui", "support"))
from reportserver import ReportServer  # noqa: E402

DAMAGE_MORE = 0x80  # set on every DamageNotify of one report but the last

# The start of both pages, up to their own style rules.
PAGE_HEAD = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>质检报告</title>
<style>
body { font: 14px sans-serif; margin: 0; color: #222; }
"""

PAGE = PAGE_HEAD + """header { background: #2d5d8a; color: #fff; padding: 10px 16px; font-size: 18px; }
main { padding: 12px 16px; }
table { border-collapse: collapse; width: 100%%; }
th, td { border: 1px solid #c8d2dc; padding: 4px 8px; text-align: left; }
th { background: #e8eef4; }
tr:nth-child(even) td { background: #f6f8fa; }
form { margin-top: 16px; display: grid; grid-template-columns: 8em 20em; gap: 6px; }
</style>
</head>
<body>
<header>质检报告管理</header>
<main>
<table>
<tr><th>报告编号</th><th>产品名称</th><th>批次号</th><th>检验员</th><th>日期</th><th>结论</th></tr>
%s
</table>
<form><label>产品名称</label><input name="p"><label>备注</label><textarea name="n"></textarea></form>
</main>
<script>
addEventListener("load", function () { fetch("/loaded", {cache: "no-store"}); });
</script>
</body>
</html>
"""


def report_rows(count):
    return "\n".join(
        "<tr><td>QC-2024-%05d</td><td>铝合金壳体 A%d</td><td>B%06d</td><td>检验员 %d</td>"
        "<td>2024-05-%02d</td><td>%s</td></tr>" % (i, i % 7, 240500 + i, i % 5, 1 + i % 28,
                                                   "合格" if i % 6 else "待复检")
        for i in range(1, count + 1))


ROWS = report_rows(40)


# The heavy page: a table of 5,000 rows and a canvas redrawn 30 times a second. It says how far
# it is scrolled (after each scroll, at most every 200 ms) and, once a second, how many canvas
# frames it drew and the size of its viewport.
HEAVY = PAGE_HEAD + """canvas { position: fixed; right: 16px; top: 16px; border: 1px solid #888; background: #fff; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c8d2dc; padding: 3px 8px; }
tr:nth-child(even) td { background: #f6f8fa; }
</style>
</head>
<body>
<canvas id="c" width="320" height="200"></canvas>
<table>
<tr><th>报告编号</th><th>产品名称</th><th>批次号</th><th>检验员</th><th>日期</th><th>结论</th></tr>
%s
</table>
<script>
var frames = 0, c = document.getElementById("c").getContext("2d");
function draw() {
  var t = frames++ / 30;
  c.fillStyle = "#fff"; c.fillRect(0, 0, 320, 200);
  for (var i = 0; i < 12; i++) {
    c.fillStyle = "hsl(" + (i * 30 + frames * 4) %% 360 + ",70%%,50%%)";
    c.beginPath();
    c.arc(160 + 120 * Math.cos(t + i / 2), 100 + 70 * Math.sin(1.3 * t + i), 14, 0, 6.3);
    c.fill();
  }
  c.fillStyle = "#000"; c.fillText("帧 " + frames, 8, 16);
}
function tell(path) { fetch(path, {cache: "no-store"}); }
var pending = false;
addEventListener("scroll", function () {
  if (pending) return;
  pending = true;
  setTimeout(function () { pending = false; tell("/scroll?y=" + Math.round(scrollY)); }, 200);
});
addEventListener("load", function () {
  setInterval(draw, 1000 / 30);
  setInterval(function () {
    tell("/frames?n=" + frames + "&w=" + innerWidth + "&h=" + innerHeight + "&y=" + Math.round(scrollY));
  }, 1000);
  tell("/loaded");
});
</script>
</body>
</html>
"""
HEAVY_ROWS = report_rows(5000)


OPTS = None


class Failure(Exception):
    pass


def note(msg):
    print("startup: " + msg, file=sys.stderr, flush=True)


# --- processes ---------------------------------------------------------------------------------

def children_map():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def process_tree(pid):
    """pid and all its descendants that are alive now."""
    kids = children_map()
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        if os.path.exists("/proc/%d" % p):
            tree.append(p)
        todo.extend(kids.get(p, []))
    return tree


def thread_runtimes(pids):
    """Time on a CPU so far of every thread of the given processes, in seconds, by (pid, tid).

    The scheduler's own count (nanoseconds): the processes' tick counters move in steps of 10 ms
    each, too coarse for a budget of 0.2 % of a core (120 ms a minute) spread over several
    processes."""
    times = {}
    for pid in pids:
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    times[(pid, int(tid))] = int(f.read().split()[0]) / 1e9
            except (OSError, IndexError, ValueError):
                pass
    return times


def runtime_between(before, after):
    """CPU time between two thread_runtimes readings: threads started in between count whole;
    threads that ended in between (idle pool threads, mostly) are not seen."""
    return sum(t - before.get(key, 0.0) for key, t in after.items())


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def socket_owner_in(tree, local_port, remote_port):
    """Whether a process of tree holds the TCP socket 127.0.0.1:local_port -> :remote_port."""
    want = "0100007F:%04X 0100007F:%04X" % (local_port, remote_port)
    inode = None
    with open("/proc/net/tcp") as f:
        for line in f:
            fields = line.split()
            if " ".join(fields[1:3]) == want:
                inode = "socket:[%s]" % fields[9]
                break
    if inode is None:
        return False
    for pid in tree:
        fd_dir = "/proc/%d/fd" % pid
        try:
            fds = os.listdir(fd_dir)
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink(os.path.join(fd_dir, fd)) == inode:
                    return True
            except OSError:
                pass
    return False


class PageServer(ReportServer):
    """Serves the page and tells the program's requests from anyone else's on the port."""

    def __init__(self, port, heavy=False):
        page = HEAVY % HEAVY_ROWS if heavy else PAGE % ROWS
        super().__init__({"/Vantrel": self._answer(page), "/loaded": self._answer("ok"),
                          "/scroll": self._answer("ok"), "/frames": self._answer("ok")},
                         port=port)
        self.program = None  # pid of the program now measured

    def _answer(self, body):
        def answer(request):
            request.ours = self.program is not None and socket_owner_in(
                process_tree(self.program), request.client[1], self.port)
            return body
        return answer

    def ours(self, path, after):
        # The flag is set while the request is answered; the record exists a moment before.
        return [r for r in self.matching("GET", path, after) if getattr(r, "ours", False)]

    def foreign(self, after):
        return [r for r in self.requests[after:] if getattr(r, "ours", True) is False]


def end_tree(proc, timeout=10.0):
    """SIGTERM the program, then make sure nothing of its tree outlives the run."""
    tree = process_tree(proc.pid)
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + timeout
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        pass
    # Orphans come to us (we are a subreaper); reap them as they go.
    while time.monotonic() < deadline:
        reap()
        alive = [p for p in tree if os.path.exists("/proc/%d" % p)]
        if not alive:
            return
        time.sleep(0.02)
    for p in tree:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()
    reap()


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def become_subreaper():
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


# --- the X server ------------------------------------------------------------------------------

def start_xvfb(screen, log_path):
    with open(log_path, "wb") as log:
        return _start_xvfb(screen, log, log_path)


def _start_xvfb(screen, log, log_path):
    def failed():
        with open(log_path, errors="replace") as f:
            lines = [ln.strip() for ln in f if ln.strip() not in ("", "(EE)")]
        return Failure("Xvfb did not start: " + " / ".join(lines[-3:]))

    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen,
                             "-nolisten", "tcp"], pass_fds=(w,), stdout=log, stderr=log,
                            start_new_session=True)
    os.close(w)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline or xvfb.poll() is not None:
            raise failed()
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 32)
            if not chunk:
                raise failed()
            number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def wait_for_wm(dpy, wm, timeout=15.0):
    check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
    root = dpy.screen().root
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if wm.poll() is not None:
            raise Failure("the window manager exited at start")
        if root.get_full_property(check, X.AnyPropertyType):
            return
        time.sleep(0.02)
    raise Failure("the window manager did not come up")


class Watch:
    """Follows, from another X client, the toplevel windows that appear on the display."""

    def __init__(self, dpy):
        self.dpy = dpy
        self.net_wm_pid = dpy.intern_atom("_NET_WM_PID")
        dpy.damage_query_version()  # the server refuses DAMAGE requests before this
        self.bad_damage = dpy.query_extension("DAMAGE").first_error
        dpy.set_error_handler(self._x_error)
        dpy.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        dpy.sync()
        self.damages = {}  # window id -> damage
        self.log = {}  # window id -> [(time, kind, data)]
        self.toplevel = None
        self.pid = None
        self.reset()

    def _x_error(self, err, _request):
        # Windows of a starting program come and go before we can look at them.
        if not isinstance(err, (error.BadWindow, error.BadDrawable)) \
                and err.code != self.bad_damage:
            note("X error: %s" % err)

    def reset(self, pid=None):
        self.pump(0)
        for dmg in self.damages.values():
            self.dpy.damage_destroy(dmg)
        self.damages = {}
        self.log = {}
        self.toplevel = None
        self.late_watch = False
        self.pid = pid

    def _follow(self, win):
        # Watching starts before the window can be mapped: the server reports a viewable
        # window as damaged whole when a damage object is made for it.
        try:
            if win.get_attributes().win_class != X.InputOutput:
                return
            win.change_attributes(event_mask=X.StructureNotifyMask | X.ExposureMask)
            self.damages[win.id] = win.damage_create(damage.DamageReportRawRectangles)
            self.log[win.id] = []
            if win.get_attributes().map_state != X.IsUnmapped:
                self._mapped(win, late=True)
        except (error.BadWindow, error.BadDrawable):
            self.damages.pop(win.id, None)

    def _mapped(self, win, late=False):
        self.log[win.id].append((time.monotonic(), "map", late))
        if self.toplevel is None and self._pid_of(win) == self.pid:
            self.toplevel = win
            self.late_watch = late

    def _pid_of(self, win):
        try:
            prop = win.get_full_property(self.net_wm_pid, X.AnyPropertyType)
        except (error.BadWindow, error.BadDrawable):
            return None
        return prop.value[0] if prop and len(prop.value) else None

    def pump(self, timeout):
        """Handle the X events that are queued or arrive within timeout seconds."""
        ready, _, _ = select.select([self.dpy.fileno()], [], [], timeout)
        if not ready and not self.dpy.pending_events():
            return
        while self.dpy.pending_events():
            ev = self.dpy.next_event()
            now = time.monotonic()
            if ev.type == X.CreateNotify:
                if not ev.override:
                    self._follow(ev.window)
            elif ev.type == X.MapNotify and ev.event.id == ev.window.id:
                if ev.window.id in self.log:
                    self._mapped(ev.window)
            elif ev.type == X.DestroyNotify and ev.event.id == ev.window.id:
                self.damages.pop(ev.window.id, None)  # the server freed it with the window
            elif ev.type == X.Expose:
                entry = self.log.get(ev.window.id)
                if entry is not None:
                    entry.append((now, "expose", (ev.x, ev.y, ev.width, ev.height, ev.count)))
            elif ev.type == self.dpy.extension_event.DamageNotify:
                entry = self.log.get(ev.drawable.id)
                if entry is not None:
                    a = ev.area
                    entry.append((now, "damage",
                                  (a.x, a.y, a.width, a.height, ev.level & DAMAGE_MORE)))

    def has_background(self, win):
        """Whether the server paints win itself on exposure: clear one pixel and look."""
        mark = len(self.log.get(win.id, []))
        win.clear_area(0, 0, 1, 1, exposures=False)
        self.dpy.sync()  # damage from our request is queued before the reply to this
        self.pump(0)
        return any(kind == "damage" and data[:4] == (0, 0, 1, 1)
                   for _, kind, data in self.log.get(win.id, [])[mark:])


def first_frame(events, has_background):
    """Time of the first report of the program's own drawing into its window once mapped,
    and the start times of the reports skipped before it.

    Skipped: the whole-window report that a damage object made for an already viewable
    window starts with, and, if the window has a background, the server's own painting of
    an exposed area.  That paint and the Expose events for the area come from one request,
    so they are neighbours here, in either order; a program's answer to Expose can only
    come after them.
    """
    mapped = next((i for i, (_, kind, _) in enumerate(events) if kind == "map"), None)
    if mapped is None:
        return None, []

    # Items in order: ("expose", rects) for each complete Expose group, ("damage", rects,
    # start time) for each damage report (a chain of events flagged "more" but the last).
    items, rects, start = [], [], None
    for t, kind, data in events[mapped + 1:]:
        if kind not in ("expose", "damage"):
            continue
        if start is None:
            start = t
        rects.append(data[:4])
        if data[4] == 0:  # the last of its group or chain
            items.append((kind, sorted(rects), start))
            rects, start = [], None

    server = set()  # indices of damage reports that are the server's own painting
    if events[mapped][2]:
        first = next((i for i, it in enumerate(items) if it[0] == "damage"), None)
        if first is not None:
            server.add(first)
    if has_background:
        for i, (kind, area, _) in enumerate(items):
            if kind != "expose":
                continue
            for j in (i - 1, i + 1):
                if 0 <= j < len(items) and j not in server and items[j][:2] == ("damage", area):
                    server.add(j)
                    break
    skipped = []
    for i, (kind, _, t) in enumerate(items):
        if kind != "damage":
            continue
        if i not in server:
            return t, skipped
        skipped.append(t)
    return None, skipped


# --- one run -----------------------------------------------------------------------------------

def run_once(label, argv, env_base, workdir, index, watch, srv, opts):
    home = os.path.join(workdir, "run-%02d-%s" % (index, label))
    env = dict(env_base)
    dirs = {"HOME": "", "XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share",
            "XDG_CACHE_HOME": ".cache", "XDG_STATE_HOME": ".local/state",
            "XDG_RUNTIME_DIR": "runtime"}
    for var, sub in dirs.items():
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    log_path = os.path.join(workdir, "run-%02d-%s.log" % (index, label))

    mark = srv.mark()
    with open(log_path, "wb") as log:
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, cwd=home)
    watch.reset(proc.pid)
    srv.program = proc.pid
    try:
        # Wait for the page's beacon and for some drawing into the mapped window; which of
        # the reports was the first frame is told once the window's background is known.
        deadline = started + opts.timeout
        loaded = None
        drawn = False
        while not (loaded and drawn):
            if proc.poll() is not None:
                raise Failure("%s exited with %s during the run; its output: %s"
                              % (label, proc.returncode, log_path))
            if time.monotonic() > deadline:
                what = [w for w, v in (("drawing", drawn), ("page load", loaded)) if not v]
                raise Failure("%s: no %s within %.0f s; its output: %s"
                              % (label, " and no ".join(what), opts.timeout, log_path))
            watch.pump(0.05)
            if loaded is None:
                hits = srv.ours("/loaded", after=mark)
                loaded = hits[0].time if hits else None
            if watch.toplevel is not None:
                drawn = first_frame(watch.log[watch.toplevel.id], has_background=False)[0]

        # Let the page settle, then take the memory of the whole tree.
        settle_until = loaded + opts.settle
        while time.monotonic() < settle_until:
            watch.pump(max(0.0, settle_until - time.monotonic()))
        tree = process_tree(proc.pid)
        parts = [(comm(p), pss_kib(p)) for p in tree]
        idle = None
        if opts.idle:
            # Idle with the page shown: what the program (and its engine processes) spend, and
            # what it redraws meanwhile.
            mark_log = len(watch.log[watch.toplevel.id])
            cpu0, t0 = thread_runtimes(process_tree(proc.pid)), time.monotonic()
            until = t0 + opts.idle
            while time.monotonic() < until:
                watch.pump(max(0.0, until - time.monotonic()))
            cpu1, t1 = thread_runtimes(process_tree(proc.pid)), time.monotonic()
            rects = [data[:4] for _, kind, data in watch.log[watch.toplevel.id][mark_log:]
                     if kind == "damage"]
            kinds = {}
            for (pid, tid), t in cpu1.items():
                k = process_kind(pid, proc.pid)
                kinds[k] = kinds.get(k, 0.0) + (t - cpu0.get((pid, tid), 0.0)) / (t1 - t0)
            idle = {"cpu": runtime_between(cpu0, cpu1) / (t1 - t0), "damage": rects,
                    "kinds": kinds}
            if opts.verbose:
                per = {}
                for (pid, tid), t in cpu1.items():
                    per[pid] = per.get(pid, 0.0) + t - cpu0.get((pid, tid), 0.0)
                note("%s idle: %d damage reports, %% of a core by process: %s" % (
                    label, len(rects), ", ".join("%s %.3f" % (comm(p), 100 * c / (t1 - t0))
                                                 for p, c in per.items())))

        heavy = heavy_phase(proc, watch, srv, mark, opts) if opts.heavy else None

        win = watch.toplevel
        has_bg = watch.has_background(win)
        frame, skipped = first_frame(watch.log[win.id], has_bg)
        if opts.verbose > 1:
            try:
                title = win.get_wm_name()
            except error.XError:
                title = "?"
            note("%s run %d: window %#x %r, background %s" % (label, index, win.id, title, has_bg))
            for r in srv.requests[mark:]:
                note("  %8.1f ms %s %s from port %d, %s" % ((r.time - started) * 1e3, r.method,
                                                         r.path, r.client[1], dict(r.headers)))
            for t, kind, data in watch.log[win.id]:
                note("  %8.1f ms %-6s %s" % ((t - started) * 1e3, kind, data))
        if frame is None:
            raise Failure("%s: only the server painted the window" % label)
        if watch.late_watch:
            note("%s run %d: the window was mapped before it could be watched" % (label, index))
        return {
            "frame": frame - started,
            "loaded": loaded - started,
            "pss": sum(k for _, k in parts),
            "parts": parts,
            "skipped": len(skipped),
            "requests": len(srv.ours("/Vantrel", after=mark)),
            "foreign": len(srv.foreign(mark)),
            "idle": idle,
            "heavy": heavy,
        }
    finally:
        srv.program = None
        end_tree(proc)


def heavy_phase(proc, watch, srv, mark, opts):
    """The heavy page shown: Page Down pressed opts.keys times, 100 ms apart, from the start of
    opts.heavy seconds over which the CPU time of every process of the tree is taken."""
    from Xlib.ext import xtest
    from Xlib import XK
    dpy = watch.dpy
    code = dpy.keysym_to_keycode(XK.string_to_keysym("Next"))
    wait_from = time.monotonic()
    while last_query(srv, "/frames", mark) is None and time.monotonic() < wait_from + 3:
        watch.pump(0.05)
    frames0 = last_query(srv, "/frames", mark)
    frames0_at = srv.ours("/frames", after=mark)[-1].time if frames0 else None
    cpu0, t0 = thread_runtimes(process_tree(proc.pid)), time.monotonic()
    until = t0 + opts.heavy
    sent = 0
    while time.monotonic() < until:
        due = t0 + 0.1 * sent
        if sent < opts.keys and time.monotonic() >= due:
            xtest.fake_input(dpy, X.KeyPress, code)
            xtest.fake_input(dpy, X.KeyRelease, code)
            dpy.flush()
            sent += 1
        watch.pump(0.01 if sent < opts.keys else max(0.0, until - time.monotonic()))
    tree = process_tree(proc.pid)
    cpu1, t1 = thread_runtimes(tree), time.monotonic()
    per = {}
    for (pid, tid), t in cpu1.items():
        name = process_kind(pid, proc.pid)
        per[name] = per.get(name, 0.0) + t - cpu0.get((pid, tid), 0.0)
    # The page's last word on its frames and scroll position comes within a second.
    time.sleep(1.2)
    frames1 = last_query(srv, "/frames", mark)
    if not frames1 or not frames0:
        raise Failure("the heavy page did not report its frames")
    frames1_at = srv.ours("/frames", after=mark)[-1].time
    scroll = last_query(srv, "/scroll", mark)
    w, h = int(frames1["w"][0]), int(frames1["h"][0])
    return {"cpu": {k: v / (t1 - t0) for k, v in per.items()},
            "fps": (int(frames1["n"][0]) - int(frames0["n"][0])) / (frames1_at - frames0_at),
            "scroll": int(scroll["y"][0]) if scroll else 0, "viewport": (w, h)}


def last_query(srv, path, after):
    hits = srv.ours(path, after=after)
    return hits[-1].query if hits else None


def process_kind(pid, program):
    """UI, web, network or other, for one process of the program's tree."""
    if pid == program:
        return "ui"
    name = comm(pid)
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return "other"


# --- set-up ------------------------------------------------------------------------------------

def report_host(build_dir):
    cache = os.path.join(build_dir, "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        raise Failure("no %s: configure first (cmake -S . -B build -G Ninja)" % cache)
    m = re.search(r"^TELVANE_REPORT_HOST:[A-Z]+=(.*)$", text, re.M)
    if not m:
        raise Failure("TELVANE_REPORT_HOST is not in %s" % cache)
    host = m.group(1).strip()
    m = re.fullmatch(r"(127\.0\.0\.1|localhost)(?::(\d+))?", host)
    if not m:
        raise Failure("the program was built for report host %r; the benchmark can only serve "
                      "127.0.0.1 (configure with -DTELVANE_REPORT_HOST=127.0.0.1:PORT)" % host)
    return host, int(m.group(2) or 80)


def versus_surf(name, unit, ours, surf, scale):
    """The line for the same figure against surf: ours must be below it."""
    mo, ms = statistics.median(ours) * scale, statistics.median(surf) * scale
    verdict = "ok" if mo < ms else "OVER"
    return ("%-16s ours %8.1f %-3s surf %8.1f %-3s ratio %5.3f  (target < surf)  %s"
            % (name, mo, unit, ms, unit, mo / ms, verdict)), verdict == "ok"


def summary(name, unit, ours, bare, scale, target_ratio=None, target_diff=None):
    mo, mb = statistics.median(ours) * scale, statistics.median(bare) * scale
    if target_ratio is not None:
        ratio = mo / mb
        verdict = "ok" if ratio <= target_ratio else "OVER"
        return ("%-16s ours %8.1f %-3s bare %8.1f %-3s ratio %5.3f  (target <= %.2f)  %s"
                % (name, mo, unit, mb, unit, ratio, target_ratio, verdict)), verdict == "ok"
    diff = mo - mb
    verdict = "ok" if diff <= target_diff else "OVER"
    return ("%-16s ours %8.1f %-3s bare %8.1f %-3s ratio %5.3f  diff %+6.1f %s (target <= +%g)  %s"
            % (name, mo, unit, mb, unit, mo / mb, diff, unit, target_diff, verdict)), \
        verdict == "ok"


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def paired(name, unit, key, scale, ours, other, label):
    """Ours against another program, over the pairs of runs made next to each other: the
    geometric mean of the ratios (for memory the mean difference), and their spread."""
    pairs = list(zip(ours, other))
    ratios = [a[key] / b[key] for a, b in pairs]
    line = ("%-16s ours %8.1f %-3s %s %8.1f %-3s pairs %2d: ratio %5.3f (%5.3f-%5.3f)"
            % (name, statistics.median(a[key] for a, _ in pairs) * scale, unit, label,
               statistics.median(b[key] for _, b in pairs) * scale, unit, len(pairs),
               geomean(ratios), min(ratios), max(ratios)))
    if key == "pss":
        diffs = [(a[key] - b[key]) * scale for a, b in pairs]
        line += "  diff %+5.1f %s (%+.1f to %+.1f)" % (statistics.mean(diffs), unit, min(diffs),
                                                       max(diffs))
    return line


def memory_by_kind(results, labels):
    """PSS of the UI, web and network processes (and the rest: the sandbox's helpers), median."""
    out = []
    for label in labels:
        kinds = {}
        for r in results[label]:
            per = {}
            for pid_name, kib in r["parts"]:
                kind = {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}.get(
                    pid_name[:15], "other")
                per[kind] = per.get(kind, 0) + kib
            per["ui"] = r["parts"][0][1]
            per["other"] = per.get("other", 0) - per["ui"]
            for k, v in per.items():
                kinds.setdefault(k, []).append(v)
        out.append("  PSS by process %-13s %s" % (label, ", ".join(
            "%s %.1f MB" % (k, statistics.median(kinds[k]) / 1024)
            for k in ("ui", "web", "network", "other") if k in kinds)))
    return out


def heavy_summary(results, labels):
    """CPU by process over the heavy phase, per megapixel of the page's viewport; frames drawn;
    how far the Page Down keys took the page."""
    out = []
    per_px = {}
    for label in labels:
        hs = [r["heavy"] for r in results[label]]
        kinds = sorted({k for h in hs for k in h["cpu"]})
        total = [sum(h["cpu"].values()) for h in hs]
        mpx = [h["viewport"][0] * h["viewport"][1] / 1e6 for h in hs]
        per_px[label] = [t / m for t, m in zip(total, mpx)]
        w, h = hs[0]["viewport"]
        out.append("heavy %-13s CPU %5.1f %% of a core (%s), %5.1f %% per Mpx; viewport %dx%d; "
                   "canvas %4.1f fps; %d Page Down: scrolled %d px (%.1f viewports)"
                   % (label, statistics.median(total) * 100, ", ".join(
                       "%s %.1f" % (k, statistics.median(x["cpu"].get(k, 0) for x in hs) * 100)
                       for k in kinds), statistics.median(per_px[label]) * 100, w, h,
                      statistics.median(x["fps"] for x in hs),
                      OPTS.keys, statistics.median(x["scroll"] for x in hs),
                      statistics.median(x["scroll"] / x["viewport"][1] for x in hs)))
    for other in labels[1:]:
        ratios = [a / b for a, b in zip(per_px["ours"], per_px[other])]
        out.append("heavy CPU per pixel, ours against %s, pairs %d: ratio %5.3f (%5.3f-%5.3f)"
                   % (other, len(ratios), geomean(ratios), min(ratios), max(ratios)))
    return out


def main():
    parser = argparse.ArgumentParser(prog="bench/startup",
                                     description="Start-up time and memory against the bare "
                                                 "GTK + WebKit program.")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--ours", help="our program (default BUILD/telvane)")
    parser.add_argument("--ours-args", default="",
                        help="arguments for it; {url} stands for the page (default none)")
    parser.add_argument("--bare", help="the bare program (default BUILD/bench/telvane-bench-bare)")
    parser.add_argument("--runs", type=int, default=10, help="measured runs of each (default 10)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured runs of each first (default 1)")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds after the page load before memory is read (default 1)")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds allowed per run")
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--no-wm", action="store_true", help="run without a window manager")
    parser.add_argument("--verbose", "-v", action="count", default=0,
                        help="print every run; twice: and what was seen of its window")
    parser.add_argument("--keep", action="store_true", help="keep the work folder and logs")
    parser.add_argument("--check", action="store_true", help="exit 1 if a figure misses its target")
    parser.add_argument("--surf", nargs="?", const="surf", default=None,
                        help="also measure surf (Debian's minimal WebKitGTK browser) on the page")
    parser.add_argument("--sandboxed-bare", action="store_true",
                        help="also measure the bare program with the engine's sandbox on, as ours "
                             "runs it, to tell the sandbox's cost from the program's")
    parser.add_argument("--same-settings-bare", action="store_true",
                        help="also measure the bare program with the engine set up as ours sets "
                             "it up (bare --settings: the same code), to tell the program's own "
                             "cost from the engine's")
    parser.add_argument("--bare-only-paired", action="store_true",
                        help="leave out the bare program with the engine's defaults")
    parser.add_argument("--heavy", type=float, default=0,
                        help="show the heavy page (5,000 rows, a canvas at 30 fps) and take the "
                             "CPU of every process over this many seconds after the load")
    parser.add_argument("--keys", type=int, default=50,
                        help="Page Down keys pressed on the heavy page, 100 ms apart (default 50)")
    parser.add_argument("--idle", type=float, default=0,
                        help="also measure CPU use while idle for this many seconds after the load")
    parser.add_argument("--idle-target", type=float, default=0.10,
                        help="target for ours while idle, %% of one core (default 0.10)")
    parser.add_argument("--ratio", type=float, default=1.10,
                        help="target for the times, as a multiple of the bare program's")
    parser.add_argument("--memory", type=float, default=15.0,
                        help="target for memory, MB above the bare program's")
    opts = parser.parse_args()
    global OPTS
    OPTS = opts

    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        raise Failure("run me through bench/startup (it gives me a private D-Bus session)")
    build = os.path.abspath(opts.build_dir)
    ours = os.path.abspath(opts.ours or os.path.join(build, "telvane"))
    bare = os.path.abspath(opts.bare or os.path.join(build, "bench", "telvane-bench-bare"))
    for path in (ours, bare):
        if not os.access(path, os.X_OK):
            raise Failure("%s is not built (cmake --build %s)" % (path, opts.build_dir))
    host, port = report_host(build)
    url = "http://%s/Vantrel" % host
    # The first other program is the one ours is paired with (the bare one with our settings
    # when it is measured).
    programs = {"ours": [ours] + [a.replace("{url}", url) for a in shlex.split(opts.ours_args)]}
    if opts.same_settings_bare:
        programs["bare+settings"] = [bare, "--settings", url]
    if not (opts.bare_only_paired and opts.same_settings_bare):
        programs["bare"] = [bare, url]
    if opts.sandboxed_bare:
        programs["bare+sandbox"] = [bare, "--sandbox", url]
    if opts.surf:
        surf = shutil.which(opts.surf)
        if not surf:
            raise Failure("surf is not installed (apt-get install surf)")
        programs["surf"] = [surf, url]

    srv = PageServer(port, heavy=bool(opts.heavy))
    try:
        srv.start()
    except OSError as err:
        raise Failure("cannot serve the page on 127.0.0.1:%d, which the program was built "
                      "for: %s (is the demo server or another benchmark running?)"
                      % (port, err.strerror))

    become_subreaper()
    workdir = tempfile.mkdtemp(prefix="telvane-bench-")
    xvfb = wm = dpy = None
    try:
        home = os.path.join(workdir, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "WAYLAND_", "GDK_", "GTK_", "WEBKIT_"))}
        env.update({"HOME": home, "GDK_BACKEND": "x11", "LANG": env.get("LANG", "C.UTF-8")})
        xvfb, disp = start_xvfb(opts.screen, os.path.join(workdir, "xvfb.log"))
        env["DISPLAY"] = disp
        dpy = display.Display(disp)
        if not dpy.has_extension("DAMAGE"):
            raise Failure("the X server has no DAMAGE extension")
        if not opts.no_wm:
            # surf opens 800x600 where ours and the bare program open maximised; the window
            # manager maximises it as it maps, so that all draw, load and keep pages of one size.
            rc = os.path.join(workdir, "openbox-rc.xml")
            with open(rc, "w") as f:
                f.write('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
                        '<applications><application class="Surf"><maximized>yes</maximized>'
                        '</application></applications></openbox_config>\n')
            with open(os.path.join(workdir, "wm.log"), "wb") as wlog:
                wm = subprocess.Popen(["openbox", "--config-file", rc], env=env, stdout=wlog,
                                      stderr=wlog, cwd=home)
            wait_for_wm(dpy, wm)
        watch = Watch(dpy)

        labels = list(programs)
        # Each round runs every program once; ours and the first other program swap places
        # every other round, so that going first or second weighs the same on both.
        order = []
        for rnd in range(opts.warmup + opts.runs):
            this = list(labels)
            if rnd % 2 and len(this) > 1:
                this[0], this[1] = this[1], this[0]
            order.extend(this)
        results = {label: [] for label in labels}
        for i, label in enumerate(order):
            r = run_once(label, programs[label], env, workdir, i, watch, srv, opts)
            measured = i >= len(labels) * opts.warmup
            if measured:
                results[label].append(r)
            if opts.verbose:
                print("%-4s run %2d%s: first frame %7.1f ms, loaded %7.1f ms, PSS %7.1f MB "
                      "(%s), page requests %d, server paints skipped %d"
                      % (label, i // len(labels), "" if measured else " (warm-up)", r["frame"] * 1e3,
                         r["loaded"] * 1e3, r["pss"] / 1024,
                         ", ".join("%s %.1f" % (n, k / 1024) for n, k in r["parts"]),
                         r["requests"], r["skipped"]), flush=True)
            if r["foreign"]:
                note("%s run %d: ignored %d request(s) from other processes on port %d"
                     % (label, i // len(labels), r["foreign"], port))

        print("startup: %d runs each, interleaved, after %d warm-up; %s, %s, page %s"
              % (opts.runs, opts.warmup, opts.screen, "no window manager" if opts.no_wm
                 else "openbox", url))
        for label in labels:
            print("%s: %s" % (label, " ".join(programs[label])))
        ok = True
        lines = []
        if not opts.heavy:
            figures = (("first frame", "ms", "frame", 1e3), ("page loaded", "ms", "loaded", 1e3),
                       ("memory (PSS)", "MB", "pss", 1 / 1024))
            for name, unit, key, scale in figures:
                ours_v = [r[key] for r in results["ours"]]
                if "bare" not in results:
                    pass
                elif key == "pss":
                    lines.append(summary(name, unit, ours_v, [r[key] for r in results["bare"]],
                                         scale, target_diff=opts.memory))
                else:
                    lines.append(summary(name, unit, ours_v, [r[key] for r in results["bare"]],
                                         scale, target_ratio=opts.ratio))
                for other in ("bare+settings", "bare+sandbox"):
                    if other in results:
                        lines.append((paired(name, unit, key, scale, results["ours"],
                                             results[other], other), True))
                if "surf" in results:
                    lines.append(versus_surf(name, unit, ours_v, [r[key] for r in results["surf"]],
                                             scale))
            if "bare+settings" in results:
                lines.extend((ln, True) for ln in memory_by_kind(results, ["ours", "bare+settings"]))
        else:
            lines.extend((ln, True) for ln in heavy_summary(results, labels))
        if opts.idle:
            for label in labels:
                idles = [r["idle"] for r in results[label]]
                cpu = statistics.median(i["cpu"] for i in idles) * 100
                rects = sorted({tuple(r) for i in idles for r in i["damage"]})
                shown = ", ".join("%dx%d+%d+%d" % (w, h, x, y) for x, y, w, h in rects[:4])
                kinds = sorted({k for i in idles for k in i["kinds"]})
                line = ("idle CPU %-13s %6.3f %% of one core over %.0f s (%s); redrawn: %s"
                        % (label, cpu, opts.idle, ", ".join(
                            "%s %.3f" % (k, statistics.median(i["kinds"].get(k, 0) for i in idles)
                                         * 100) for k in kinds), shown or "nothing"))
                if label == "ours":
                    good = cpu <= opts.idle_target
                    line += "  (target <= %g %%)  %s" % (opts.idle_target,
                                                         "ok" if good else "OVER")
                    ok = ok and good
                lines.append((line, True))
            if len(labels) > 1:
                pairs = list(zip(results["ours"], results[labels[1]]))
                diffs = [(a["idle"]["cpu"] - b["idle"]["cpu"]) * 100 for a, b in pairs]
                lines.append(("idle CPU ours against %s, pairs %d: %+.3f %% of a core "
                              "(%+.3f to %+.3f), %+.0f ms of CPU a minute"
                              % (labels[1], len(pairs), statistics.mean(diffs), min(diffs),
                                 max(diffs), statistics.mean(diffs) * 600), True))
        for line, good in lines:
            print(line)
            ok = ok and good
        return 0 if ok or not opts.check else 1
    finally:
        srv.stop()
        if dpy is not None:
            dpy.close()
        for proc in (wm, xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        reap()
        if opts.keep:
            note("work folder kept: " + workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    # bench/startup hands over the terminal, away from the session daemons' chatter.
    fds = os.environ.pop("TELVANE_BENCH_FDS", "").split()
    if len(fds) == 2:
        sys.stdout = os.fdopen(int(fds[0]), "w", buffering=1, closefd=False)
        sys.stderr = os.fdopen(int(fds[1]), "w", buffering=1, closefd=False)
    try:
        sys.exit(main())
    except Failure as err:
        note(str(err))
        sys.exit(2)
    except KeyboardInterrupt:
        sys.exit(130)
