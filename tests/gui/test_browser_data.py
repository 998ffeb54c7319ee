#!/usr/bin/python3
"""What the pane keeps between runs (cookies, local storage, cache under the program's own XDG
folders), what it does not (session cookies), and two copies running at once."""
import os
import signal
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, page, pane, wait_loaded  # noqa: E402
from harness import Session  # noqa: E402
from reportserver import Response  # noqa: E402


def stored_cookies(path):
    with sqlite3.connect(path) as db:
        return dict(db.execute("SELECT name, value FROM moz_cookies"))


class BrowserData(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer())
        self.copies = 0

        def start_page(request):
            # Each copy's first answer names it in a cookie that outlives the program.
            self.copies += 1
            name = "copy-%d" % self.copies
            return Response(page("lab.html"), cookies=[
                "kept-%s=yes; Path=/; Max-Age=86400" % name,
                "session-%s=yes; Path=/" % name])
        self.server.route("/Vantrel", start_page)

    def start(self, env=None):
        app = self.session.start_program(report_host=self.server.host, env=env)
        wait_loaded(app, title="Browser lab")
        return app

    def stop(self, app):
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(30), 0)

    def test_cookies_and_storage_last_session_cookies_do_not(self):
        home = self.session.home
        mark = self.server.mark()
        first = self.start()
        web = pane(first)
        self.assertEqual(web["dataDirectory"], os.path.join(home, ".local/share/telvane/web"))
        self.assertEqual(web["cacheDirectory"], os.path.join(home, ".cache/telvane/web"))
        self.server.command("store kept-value")
        self.assertEqual(self.server.wait_answer("store", mark), "kept-value")
        self.stop(first)
        self.assertTrue(os.path.isdir(web["cacheDirectory"]))
        self.assertEqual(stored_cookies(web["cookieFile"]), {"kept-copy-1": "yes"})

        mark = self.server.mark()
        second = self.start()
        sent = self.server.matching("GET", "/Vantrel", mark)[0].cookies
        self.assertEqual(sent.get("kept-copy-1"), "yes", "a lasting cookie comes back")
        self.assertNotIn("session-copy-1", sent, "a session cookie ends with the program")
        self.server.command("storage")
        self.assertEqual(self.server.wait_answer("storage", mark), "kept-value")
        self.stop(second)

    def test_two_copies_at_once_keep_their_own_data(self):
        # A second start in the same desktop session only brings the first window up; copies
        # of the same user in two sessions (another bus, here another application id) both run.
        a = self.start()
        b = self.start(env={"TELVANE_TEST_APP_ID_SUFFIX": "Other" + self.session.app_id_suffix})
        web_a, web_b = pane(a), pane(b)
        self.assertNotEqual(web_a["dataDirectory"], web_b["dataDirectory"])
        self.assertNotEqual(web_a["cacheDirectory"], web_b["cacheDirectory"])
        self.assertTrue(web_b["dataDirectory"].startswith(os.path.join(self.session.home,
                                                                        ".local/share/telvane/")))
        self.stop(a)
        self.stop(b)
        self.assertEqual(stored_cookies(web_a["cookieFile"]), {"kept-copy-1": "yes"})
        self.assertEqual(stored_cookies(web_b["cookieFile"]), {"kept-copy-2": "yes"})

        # Alone again, the program takes the first folder back, with what the first copy kept.
        mark = self.server.mark()
        c = self.start()
        self.assertEqual(pane(c)["dataDirectory"], web_a["dataDirectory"])
        sent = self.server.matching("GET", "/Vantrel", mark)[0].cookies
        self.assertEqual(sent.get("kept-copy-1"), "yes")
        self.stop(c)


if __name__ == "__main__":
    unittest.main(verbosity=2)
