#!/usr/bin/python3
"""Asks the exit question many times, answering Cancel, then OK: the program must end with 0 and
hold no more memory after the last question than after the first (no leak per question).

    close_cycles.py [--cycles 500] [--binary build/telvane-testhost]

Prints the figures; exit status 1 when a check fails. Run it under LeakSanitizer by giving an
ASan build's binary (LSAN_OPTIONS are set for it)."""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gui", "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer  # noqa: E402


def rss_kib(pid):
    """Private anonymous memory: the heap and stacks, without shared images of the window."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1])
    raise RuntimeError("no Anonymous in smaps_rollup")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cycles", type=int, default=500)
    ap.add_argument("--binary", default=os.path.join(HERE, "..", "..", "build", "telvane-testhost"))
    ap.add_argument("--limit-mb", type=float, default=2.0)
    ap.add_argument("--leaks-only", action="store_true",
                    help="judge only the leak report (a sanitizer build holds freed memory back)")
    args = ap.parse_args()
    # The sanitizer suites' own options (cmake/SanitizerTests.cmake): leaks looked for, GLib's
    # slices seen as the mallocs they are, whole stacks so that the suppressions match.
    env = {"ASAN_OPTIONS": "detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=16:abort_on_error=1"
                           ":detect_stack_use_after_return=0",
           "LSAN_OPTIONS": "suppressions=" + os.path.join(HERE, "..", "lsan.supp")
           + ":print_suppressions=0",
           "G_SLICE": "always-malloc"}
    with Session(wm=True, binary=os.path.abspath(args.binary)) as s, ReportServer() as srv:
        app = s.start_program(report_host=srv.host, env=env)
        app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized"), 60)
        main_win = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 30)[0]
        srv.wait_for_request("/Vantrel", 30)
        app.wait_for(lambda st: not st.component("Form_Main", "WebBrowser")["loading"], 60)

        def ask():
            s.send_delete(main_win)
            app.wait_for(lambda st: (f := st.form("Form_MessageBox", visible=True, active=True))
                         and f.get("activeControl") == "RzBitBtn_Cancel", 30, "the question")

        def cancel():
            s.key("Escape")
            app.wait_for(lambda st: st.form("Form_MessageBox") is None, 30, "the question to close")

        if os.environ.get("CLOSE_CYCLES_SETTLE"):
            time.sleep(float(os.environ["CLOSE_CYCLES_SETTLE"]))
        started = time.monotonic()
        first = None
        for i in range(args.cycles):
            ask()
            cancel()
            if i == 0:
                first = rss_kib(app.pid)
            if os.environ.get("CLOSE_CYCLES_TRACE") and (i < 10 or i % 10 == 0):
                print(f"  after {i + 1}: {rss_kib(app.pid) / 1024:.1f} MB", flush=True)
        last = rss_kib(app.pid)
        seconds = time.monotonic() - started
        ask()
        s.key("Tab", "Return")  # OK
        status = app.wait_exit(60)
        leaks = "LeakSanitizer" in app.stderr()
    growth_mb = (last - first) / 1024.0
    print(f"close cycles: {args.cycles} questions answered Cancel in {seconds:.1f} s "
          f"({seconds / args.cycles * 1000:.0f} ms each), then OK")
    print(f"private memory (anonymous) after the first: {first / 1024:.1f} MB, after the last: {last / 1024:.1f} MB, "
          f"growth {growth_mb:+.2f} MB (limit {args.limit_mb} MB)")
    print(f"exit status {status}; " + ("LeakSanitizer reported leaks" if leaks else
                                           "no leak reported" if "ASAN_OPTIONS" in os.environ else ""))
    ok = status == 0 and (args.leaks_only or growth_mb <= args.limit_mb) and not leaks
    if leaks:
        print(app.stderr()[-4000:])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
