#!/usr/bin/python3
"""How the program ends. A termination signal ends it with 0 whatever it is waiting for: the
question, the error display, the print dialog, the file chooser of a download, the page's own
dialogs, the login dialog; each of those waits in a loop or for an answer, and none may keep the
program alive. And as it ends, the page's pagehide and unload handlers run, but a page that hangs
there does not hold the end up."""
import glob
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, new_windows, wait_loaded  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402


def ask_question(t):
    t.session.send_delete(t.main)


def page_command(*commands):
    def run(t):
        for c in commands:
            t.server.command(c)
    return run


def leave_page(t):
    mark = t.server.mark()
    t.server.command("guard")
    t.server.wait_answer("guard", mark)
    # The engine asks only on pages the user has worked in.
    t.session.xdotool("windowactivate", "--sync", t.main)
    x, y, w, h = t.session.geometry(t.main)
    t.session.click(x + w // 2, y + h // 2)
    t.server.command("goto /other")


# What to open while the page is shown.
WAITS = [
    ("question", ask_question),
    ("alert", page_command("alert")),
    ("confirm", page_command("confirm")),
    ("leave-page question", leave_page),
    ("print dialog", page_command("print")),
    ("file chooser", page_command("goto /files/report.txt")),
    ("login dialog", page_command("goto /secret")),
]


class NestedWaits(unittest.TestCase):
    def start(self, overrides=(), own_host=True):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer(routes={
            "/other": Response("<title>Other</title>"),
            "/secret": Response("<title>Secret</title>"),
            "/files/report.txt": Response(b"report\n", content_type="application/octet-stream",
                                          headers={"Content-Disposition":
                                                   'attachment; filename="report.txt"'}),
        }))
        self.server.require_basic_auth("/secret", "inspector", "s3cret")
        self.app = self.session.start_program(report_host=self.server.host if own_host else None,
                                              overrides=overrides,
                                              env={"GSETTINGS_BACKEND": "memory"})

    def assert_ends_with_0(self, sig):
        os.kill(self.app.pid, sig)
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())

    def test_each_wait_ends_on_a_termination_signal(self):
        cases = [(name, opener, signal.SIGTERM) for name, opener in WAITS]
        # The other signals once each, while the page waits for an answer.
        cases += [("alert", page_command("alert"), s) for s in (signal.SIGINT, signal.SIGHUP)]
        for name, opener, sig in cases:
            with self.subTest(wait=name, signal=sig.name):
                self.start()
                wait_loaded(self.app, title="Browser lab")
                self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")],
                                       20)[0]
                opener(self)
                new_windows(self.session, {self.main}, timeout=30)
                self.assert_ends_with_0(sig)
                self.assertEqual(glob.glob(os.path.join(self.session.home, "*.part")), [])
                self.doCleanups()

    def test_the_error_display_ends_on_a_termination_signal(self):
        # An address without a host: the main window's creation reports it and goes on.
        self.start(overrides=["Form_Main.ReportHost = ''"], own_host=False)
        wait_until(lambda: self.session.windows("Telvane"), 30, message="the error display")
        self.assertFalse(self.app.probe().form("Form_Main")["visible"], "the message came first")
        self.assert_ends_with_0(signal.SIGTERM)


class LeavingThePage(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer())
        self.app = self.session.start_program(report_host=self.server.host)
        wait_loaded(self.app, title="Browser lab")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def answer_ok(self):
        self.session.send_delete(self.main)
        dialog = new_windows(self.session, {self.main})[0][0]
        self.session.xdotool("windowactivate", "--sync", dialog)
        self.session.key("Tab", "Return")

    def test_ok_lets_the_page_say_goodbye(self):
        mark = self.server.mark()
        self.server.command("farewell draft-1")
        self.server.wait_answer("farewell", mark)
        self.answer_ok()
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
        self.assertEqual(self.server.wait_answer("pagehide", mark, timeout=10), "draft-1")
        self.assertEqual(self.server.wait_answer("unload", mark, timeout=10), "draft-1")

    def test_a_page_that_hangs_as_it_goes_does_not_hold_the_end(self):
        mark = self.server.mark()
        self.server.command("hang")
        self.server.wait_answer("hang", mark)
        self.answer_ok()
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
