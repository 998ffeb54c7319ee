#!/usr/bin/python3
"""The report server and the engine misbehaving, the program staying up, and the user's retry
loading the page once things are well again:

  - the server down when the program starts, then up: Retry loads the page;
  - the server dropping the connection in the middle of the page, then answering: Retry loads it;
  - the server answering 500, then 200: Retry loads it;
  - the server answering only after 30 seconds: the program stays responsive and shows the page;
  - the web process killed N times in a row (default 20): each Reload loads the page again.

    page_faults.py [--kills 20] [--slow 30] [--binary build/telvane-testhost]

Prints one line per fault with its figures; exit status 1 when one fails."""
import argparse
import os
import signal
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gui"))
sys.path.insert(0, os.path.join(HERE, "..", "gui", "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from test_browser_support import LabServer, page, pane, wait_loaded, web_processes  # noqa: E402


class Faults:
    def __init__(self, session, server, app, main):
        self.s, self.server, self.app, self.main = session, server, app, main
        self.lab = page("lab.html")

    def retry(self):
        """What a user does on the control's error page: its one button, by keyboard."""
        self.s.xdotool("windowactivate", "--sync", self.main)
        wait_until(lambda: pane(self.app)["viewFocus"], 10)
        self.s.key("Return")

    def serve(self, answer):
        self.server.route("/Vantrel", answer)

    def loaded_lab(self, mark):
        wait_loaded(self.app, 60, path="/Vantrel", title="Browser lab", errorPage="")
        self.server.wait_answer("loaded", mark, timeout=60)

    def down_at_start(self):
        wait_loaded(self.app, 60, errorPage="load-failed")
        self.server.up()
        mark = self.server.mark()
        self.retry()
        self.loaded_lab(mark)

    def dropped_mid_page(self):
        # Half the page, then the server goes away with the connection still open.
        held = threading.Event()
        self.serve(Response(self.lab, chunk_size=len(self.lab) // 2, hold_body=held))
        mark = self.server.mark()
        self.retry_from_page("reload")
        self.server.wait_for_request("/Vantrel", 20, after=mark)
        self.server.down()
        held.set()
        web = wait_loaded(self.app, 60)
        self.server.up()
        self.serve(Response(self.lab))
        mark = self.server.mark()
        if web["errorPage"]:
            self.retry()
        else:
            self.retry_from_page("reload")  # the engine kept what had arrived: the user reloads
        self.loaded_lab(mark)
        return f"the pane showed {web['errorPage'] or 'the part that had arrived'}"

    def server_error(self):
        self.serve(Response("<h1>Internal error</h1>", status=500))
        self.retry_from_page("reload")
        wait_loaded(self.app, 60, errorPage="http-error")
        self.serve(Response(self.lab))
        mark = self.server.mark()
        self.retry()
        self.loaded_lab(mark)

    def slow_answer(self, seconds):
        self.serve(Response(self.lab, delay=seconds))
        mark = self.server.mark()
        started = time.monotonic()
        self.retry_from_page("reload")
        # While the server keeps it waiting, the program answers (its state is read) and runs.
        probes = 0
        while time.monotonic() - started < seconds - 1:
            self.app.probe()
            probes += 1
            time.sleep(0.5)
        self.loaded_lab(mark)
        self.serve(Response(self.lab))
        return probes, time.monotonic() - started

    def retry_from_page(self, command):
        """Asks the loaded test page to reload itself (a user's F5)."""
        self.s.xdotool("windowactivate", "--sync", self.main)
        self.s.key("F5")

    def kill_web_process(self):
        procs = wait_until(lambda: web_processes(self.app.pid), 20, message="a web process")
        for p in procs:
            os.kill(p, signal.SIGKILL)
        wait_loaded(self.app, 60, errorPage="stopped")
        mark = self.server.mark()
        self.retry()
        self.loaded_lab(mark)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kills", type=int, default=20)
    ap.add_argument("--slow", type=float, default=30.0)
    ap.add_argument("--binary", default=os.path.join(HERE, "..", "..", "build", "telvane-testhost"))
    args = ap.parse_args()
    failures = 0
    with Session(wm=True, binary=os.path.abspath(args.binary)) as s, LabServer() as server:
        server.down()
        app = s.start_program(report_host=server.host)
        main_win = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 30)[0]
        f = Faults(s, server, app, main_win)

        def step(name, fn, *a):
            nonlocal failures
            started = time.monotonic()
            try:
                extra = fn(*a)
                ok = app.running()
            except Exception as e:  # report and go on with the next fault
                ok, extra = False, e
            took = time.monotonic() - started
            print(f"{name:<34} {'ok' if ok else 'FAILED'}  {took:6.1f} s" + (f"  {extra}" if extra else ""),
                  flush=True)
            failures += not ok

        step("server down at start, then up", f.down_at_start)
        step("connection dropped mid-page", f.dropped_mid_page)
        step("server answers 500, then 200", f.server_error)
        step(f"server answers after {args.slow:.0f} s", lambda: "probes answered meanwhile: %d, page after %.1f s"
             % f.slow_answer(args.slow))
        kills = [0]

        def killed():
            for _ in range(args.kills):
                f.kill_web_process()
                kills[0] += 1
            return f"{kills[0]} kills, each reloaded"
        step(f"web process killed {args.kills} times", killed)
        print(f"program still running: {app.running()}")
        failures += not app.running()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
