#!/usr/bin/python3
"""The engine's switches for its own developers, set in the environment around the program:
the shipped program clears them before the engine starts, so its web process stays in the
sandbox (seccomp filtering) and no remote inspector listens; the test build keeps them, which
shows that the check would see them take effect."""
import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, web_processes  # noqa: E402
from harness import Program, Session, wait_until  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def seccomp(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Seccomp:"):
                return int(line.split()[1])
    return None


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class EngineSwitches(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session())
        cls.server = cls.enterClassContext(LabServer())

    def run_with_switches(self, binary):
        port = free_port()
        env = self.session.env({
            "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
            "WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:%d" % port,
            "TELVANE_TEST_OVERRIDES": "Form_Main.ReportHost = '%s'" % self.server.host,
        })
        # (The shipped program knows no overrides: it opens its own report host, whose page or
        # error page has a web process all the same.)
        app = Program(self.session, [binary], env)
        self.session.programs.append(app)
        self.addCleanup(app.kill)
        procs = wait_until(lambda: web_processes(app.pid), 20, message="the page's web process")
        return [seccomp(p) for p in procs], port

    def test_shipped_program_clears_them(self):
        shipped = os.path.join(os.path.dirname(self.session.binary), "telvane")
        filters, port = self.run_with_switches(shipped)
        self.assertTrue(filters)
        self.assertTrue(all(f == 2 for f in filters), "web process sandboxed: %s" % filters)
        self.assertFalse(listening(port), "no inspector listens")

    def test_test_build_keeps_them(self):
        filters, port = self.run_with_switches(self.session.binary)
        self.assertIn(0, filters, "the switch took effect in the test build")
        wait_until(lambda: listening(port), 20, message="the inspector to listen")


if __name__ == "__main__":
    unittest.main(verbosity=2)
