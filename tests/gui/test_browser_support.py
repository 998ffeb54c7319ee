#!/usr/bin/python3
"""Shared by the browser pane's GUI test modules (not a test module itself): a report server
that serves a test page, queues commands for it and records what the page reports back, and
helpers to find the pane, its windows and its web processes."""

import collections
import os
import re
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
from harness import wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402

PAGES = os.path.join(HERE, "pages")


def page(name):
    """A test page as served: the scripts it names beside it (page-state.js) written into it,
    so that the page needs no second request."""
    with open(os.path.join(PAGES, name), encoding="utf-8") as f:
        text = f.read()
    return re.sub(r'<script src="([\w.-]+\.js)"></script>',
                  lambda m: "<script>\n" + page(m[1]) + "</script>", text)


class LabServer(ReportServer):
    """A report server whose /Vantrel is a test page that polls /command for what to do and
    reports to /answer?kind=...&value=... what it saw."""

    def __init__(self, page_name="lab.html", routes=None, **kw):
        self._queues = collections.defaultdict(collections.deque)
        self._lock = threading.Lock()
        base = {
            "/Vantrel": Response(page(page_name)),
            "/command": lambda r: self._next("/command"),
            "/popup-command": lambda r: self._next("/popup-command"),
            "/answer": Response("", content_type="text/plain"),
        }
        base.update(routes or {})
        super().__init__(base, **kw)

    def _next(self, path):
        with self._lock:
            queue = self._queues[path]
            text = queue.popleft() if queue else ""
        return Response(text, content_type="text/plain", headers={"Cache-Control": "no-store"})

    def command(self, text, path="/command"):
        """Queues a command for the page (e.g. "alert", "goto /missing")."""
        with self._lock:
            self._queues[path].append(text)

    def answers(self, kind, after=0):
        return [r.query.get("value", [""])[0] for r in self.requests[after:]
                if r.route == "/answer" and r.query.get("kind") == [kind]]

    def wait_answer(self, kind, after=0, timeout=20):
        """The first value the page reported for kind after the mark."""
        return self.wait_for(lambda rs: self.answers(kind, after), timeout)[0]


def pane(program):
    return program.probe().component("Form_Main", "WebBrowser")


def wait_loaded(program, timeout=30, path=None, **expect):
    """Waits until the pane has finished loading (an address ending in path, if given, and the
    fields that expect gives); returns its description."""
    def ready(st):
        web = st.component("Form_Main", "WebBrowser")
        if not web or web["loading"] or not web["uri"]:
            return None
        if path is not None and not web["uri"].endswith(path):
            return None
        return web if all(web.get(k) == v for k, v in expect.items()) else None
    return program.wait_for(ready, timeout, "the pane to finish loading")


def new_windows(session, known, title=None, timeout=20):
    """Waits for top-level windows (with the title, if given) other than those in known."""
    return wait_until(lambda: [w for w in session.windows(title) if w[0] not in known], timeout,
                      message=f"a new window titled {title!r}")


def gone(session, wid, timeout=20):
    wait_until(lambda: wid not in [w for w, _ in session.windows()], timeout,
               message=f"window {wid:#x} to go")


def web_processes(pid):
    """The engine's web processes below pid (through the sandbox's own processes)."""
    children = collections.defaultdict(list)
    names = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children[ppid].append(int(entry))
        names[int(entry)] = name
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            if names.get(c, "").startswith("WebKitWebProces"):
                found.append(c)
            todo.append(c)
    return found
