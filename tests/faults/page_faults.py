#!/usr/bin/python3
"""The report server and the engine misbehaving, the program staying up, and the page coming
back by itself once things are well again (no key pressed unless said):

  - the server down when the program starts, then up;
  - the server dropping the connection in the middle of the page, then answering;
  - the server answering 500, then 200;
  - the server answering only after 30 seconds: the program stays responsive and shows the page;
  - the network coming back and the machine waking (told by a stand-in system bus) while the
    server answers 503: the next try comes at once rather than at its time;
  - the page's script spinning: F5 loads the page again;
  - the web process killed N times in a row (default 20): each time the page comes back;
  - last, the program closed while its page spins: the web process ends with it.

    page_faults.py [--kills 20] [--slow 30] [--binary build/telvane-testhost]

Prints one line per fault with its figures (the time from the fault's end to the page back);
exit status 1 when one fails."""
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
from fake_system_bus import FakeSystemBus  # noqa: E402


class Faults:
    def __init__(self, session, server, app, main):
        self.s, self.server, self.app, self.main = session, server, app, main
        self.lab = page("lab.html")

    def serve(self, answer):
        self.server.route("/Vantrel", answer)

    def loaded_lab(self, mark):
        wait_loaded(self.app, 60, path="/Vantrel", title="Browser lab", errorPage="")
        self.server.wait_answer("loaded", mark, timeout=60)

    def back_since(self, started, mark):
        """Waits for the page to come back by itself; returns the seconds since started."""
        self.loaded_lab(mark)
        return f"back by itself {time.monotonic() - started:.1f} s after"

    def down_at_start(self):
        wait_loaded(self.app, 60, errorPage="load-failed")
        # A few tries in: the pause before the next has grown.
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["nextTryIn"] > 3000,
                          30, "a longer pause")
        self.server.up()
        return self.back_since(time.monotonic(), self.server.mark())

    def dropped_mid_page(self):
        # Half the page, then the server goes away with the connection still open.
        held = threading.Event()
        self.serve(Response(self.lab, chunk_size=len(self.lab) // 2, hold_body=held))
        mark = self.server.mark()
        self.reload()
        self.server.wait_for_request("/Vantrel", 20, after=mark)
        self.server.down()
        held.set()
        web = wait_loaded(self.app, 60)
        self.server.up()
        self.serve(Response(self.lab))
        started, mark = time.monotonic(), self.server.mark()
        if not web["errorPage"]:
            # The engine kept what had arrived: a page of the server's, left alone; the user reloads.
            self.reload()
            self.loaded_lab(mark)
            return f"the part that had arrived was kept; F5 loaded the page in {time.monotonic() - started:.1f} s"
        return "the error page, then " + self.back_since(started, mark)

    def server_error(self):
        self.serve(Response("<h1>Internal error</h1>", status=500))
        self.reload()
        wait_loaded(self.app, 60, errorPage="http-error")
        self.serve(Response(self.lab))
        return self.back_since(time.monotonic(), self.server.mark())

    def slow_answer(self, seconds):
        self.serve(Response(self.lab, delay=seconds))
        mark = self.server.mark()
        started = time.monotonic()
        self.reload()
        # While the server keeps it waiting, the program answers (its state is read) and runs.
        probes = 0
        while time.monotonic() - started < seconds - 1:
            self.app.probe()
            probes += 1
            time.sleep(0.5)
        self.loaded_lab(mark)
        self.serve(Response(self.lab))
        return probes, time.monotonic() - started

    def woken(self, bus, signal_name):
        """The server fails (503) until the next try is far off; then it is well and the signal
        comes: returns how long before the planned try the page was back."""
        self.serve(Response("<h1>503</h1>", status=503))
        self.reload()
        def far_ahead(st):
            web = st.component("Form_Main", "WebBrowser")
            return web if web["errorPage"] == "http-error" and web["nextTryIn"] > 6000 else None
        far = self.app.wait_for(far_ahead, 60, "a try planned far ahead")
        time.sleep(2.2)  # tries keep 2 s from each other
        planned = time.monotonic() + far["nextTryIn"] / 1000 - 2.2
        self.serve(Response(self.lab))
        mark = self.server.mark()
        started = time.monotonic()
        if signal_name == "network":
            bus.connectivity(False)
            bus.connectivity(True)
        else:
            bus.prepare_for_sleep(True)
            bus.prepare_for_sleep(False)
        self.loaded_lab(mark)
        back = time.monotonic()
        if back >= planned:
            raise AssertionError("the page came back only at its planned try")
        return f"back {back - started:.1f} s after the signal, {planned - back:.1f} s before its planned try"

    def spinning_page_f5(self):
        mark = self.server.mark()
        self.server.command("spin")
        self.server.wait_answer("spin", mark)
        spinning = web_processes(self.app.pid)
        started, mark = time.monotonic(), self.server.mark()
        self.reload()
        self.loaded_lab(mark)
        took = time.monotonic() - started
        wait_until(lambda: not set(spinning) & set(web_processes(self.app.pid)), 10,
                   message="the spinning process to end")
        return f"page back {took:.1f} s after F5, the spinning process ended"

    def reload(self):
        """The user's F5 on the page."""
        self.s.xdotool("windowactivate", "--sync", self.main)
        self.s.key("F5")

    def kill_web_process(self):
        procs = wait_until(lambda: web_processes(self.app.pid), 20, message="a web process")
        for p in procs:
            os.kill(p, signal.SIGKILL)
        mark = self.server.mark()
        started = time.monotonic()
        wait_loaded(self.app, 60, errorPage="stopped")
        self.loaded_lab(mark)
        return time.monotonic() - started

    def close_while_spinning(self):
        mark = self.server.mark()
        self.server.command("spin")
        self.server.wait_answer("spin", mark)
        spinning = web_processes(self.app.pid)
        self.s.send_delete(self.main)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), 10, "the question")
        self.s.key("Tab", "Return")
        started = time.monotonic()
        if self.app.wait_exit() != 0:
            raise AssertionError("the program did not end with 0")
        wait_until(lambda: not [p for p in spinning if os.path.exists(f"/proc/{p}")], 10,
                   message="the spinning web process to end")
        return f"program and web process gone {time.monotonic() - started:.2f} s after OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kills", type=int, default=20)
    ap.add_argument("--slow", type=float, default=30.0)
    ap.add_argument("--binary", default=os.path.join(HERE, "..", "..", "build", "telvane-testhost"))
    args = ap.parse_args()
    failures = 0
    with Session(wm=True, binary=os.path.abspath(args.binary)) as s, LabServer() as server, \
            FakeSystemBus() as bus:
        server.down()
        app = s.start_program(report_host=server.host, env=bus.env())
        main_win = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 30)[0]
        f = Faults(s, server, app, main_win)

        def step(name, fn, *a, ends=False):
            nonlocal failures
            started = time.monotonic()
            try:
                extra = fn(*a)
                ok = app.running() != ends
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
        step("network back during a pause", f.woken, bus, "network")
        step("machine woke during a pause", f.woken, bus, "sleep")
        step("page's script spins, F5", f.spinning_page_f5)

        def killed():
            times = [f.kill_web_process() for _ in range(args.kills)]
            return (f"{len(times)} kills, each back by itself in {min(times):.1f}-{max(times):.1f} s"
                    f" (mean {sum(times) / len(times):.1f} s)")
        step(f"web process killed {args.kills} times", killed)
        print(f"program still running: {app.running()}")
        failures += not app.running()
        step("closed while the page spins", f.close_while_spinning, ends=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
