#!/usr/bin/python3
"""Starts the program many times: every start must reach its event loop. A start that hangs is
reported with the backtraces of all its threads (gdb), since a hang that shows once in a hundred
starts (two threads registering the same GObject type at once did) is found no other way.

    start_cycles.py [--starts 200] [--binary build/telvane-testhost] [--timeout 10]

Prints the figures; exit status 1 when a start hung."""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gui", "support"))
from harness import Session, Timeout, first_state  # noqa: E402
from reportserver import ReportServer  # noqa: E402


def backtraces(pid):
    if not shutil.which("gdb"):
        return "(no gdb for the backtraces)"
    out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 30"],
                         capture_output=True, text=True, timeout=120)
    return "\n".join(line for line in out.stdout.splitlines()
                     if line.startswith(("Thread ", "#")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--starts", type=int, default=200)
    ap.add_argument("--binary", default=os.path.join(HERE, "..", "..", "build", "telvane-testhost"))
    ap.add_argument("--timeout", type=float, default=10.0,
                    help="seconds a start may take to reach its event loop")
    args = ap.parse_args()
    hung = 0
    times = []
    with Session(wm=True, binary=os.path.abspath(args.binary)) as s, ReportServer() as srv:
        for i in range(args.starts):
            started = time.monotonic()
            app = s.start_program(report_host=srv.host)
            try:
                first_state(app, timeout=args.timeout)
                times.append(time.monotonic() - started)
            except Timeout:
                hung += 1
                print(f"start {i + 1}: no event loop after {args.timeout:.0f} s; its threads:")
                print(backtraces(app.pid), flush=True)
            finally:
                app.kill()
    times.sort()
    if times:
        print(f"{len(times)} of {args.starts} starts reached the event loop; median "
              f"{times[len(times) // 2] * 1e3:.0f} ms, slowest {times[-1] * 1e3:.0f} ms")
    print(f"hung: {hung}")
    return 1 if hung else 0


if __name__ == "__main__":
    sys.exit(main())
