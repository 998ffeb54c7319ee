#!/usr/bin/python3
"""No ending crashes, and no login strands the user.

Every ending (a termination signal, the session's end, OK on the question) with every kind of
dialog pending (none, a login, as many logins as the engine hands over at once, an alert, Save
As, the leave-page question) ends with 0 and not one critical; a window the page opened, closed
while the program says goodbye to its page, does not take the program down. Cancel on the report
page's own login shows the program's own page, whose Retry asks again, and F5 sends the request
again. A hundred images behind one login ask once; a second realm's box offers to stop the
page's dialogs. What a server or page writes cannot turn the program's words around."""
import os
import re
import signal
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, pane, wait_loaded  # noqa: E402
from test_nested_waits import leave_page, page_command  # noqa: E402
from fake_session_manager import FakeSessionManager  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402

APP_ID = "example.kestrune.Telvane"
LOGIN = "Authentication Required"
RLO = "\u202e"


def locked(request):
    """An image behind a login; the realm named by the request."""
    realm = request.query.get("r", ["0"])[0]
    return Response("<h1>401</h1>", status=401,
                    headers={"WWW-Authenticate": 'Basic realm="Realm %s"' % realm})


def dialogs(app):
    return pane(app)["pageDialogs"]


def logins(app):
    return [d for d in dialogs(app) if d["title"] == LOGIN]


def no_criticals(test, app):
    text = app.stderr()
    for word in ("CRITICAL", "double free", "AddressSanitizer", "runtime error"):
        test.assertNotIn(word, text)


def images(count, realms):
    return page_command("images %d;%d" % (count, realms))


def wait_logins(n):
    def wait(t):
        wait_until(lambda: len(logins(t.app)) >= n, 30, message="%d login boxes" % n)
    return wait


def then(*steps):
    def run(t):
        for s in steps:
            s(t)
    return run


# What is left open when the program is told to end.
PENDING = [
    ("nothing", lambda t: None),
    ("the page's own login", then(page_command("goto /secret"), wait_logins(1))),
    ("an image's login", then(images(1, 1), wait_logins(1))),
    # The engine hands over six at a time (its connections to the server); 24 realms ask.
    ("every login the engine hands over", then(images(24, 24), wait_logins(6))),
    ("an alert", page_command("alert")),
    ("Save As", page_command("goto /files/report.txt")),
    ("the leave-page question", leave_page),
]


class Endings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))

    def start(self, env=None):
        self.server = self.enterContext(LabServer(routes={
            "/secret": Response("<title>Secret</title>"),
            "/other": Response("<title>Other</title>"),
            "/locked": locked,
            "/files/report.txt": Response(b"report\n", content_type="application/octet-stream",
                                          headers={"Content-Disposition":
                                                   'attachment; filename="report.txt"'}),
        }))
        self.server.require_basic_auth("/secret", "inspector", "s3cret")
        self.app = self.session.start_program(report_host=self.server.host,
                                              env=dict(env or {}, GSETTINGS_BACKEND="memory"))
        self.addCleanup(self.app.kill)
        wait_loaded(self.app, title="Browser lab")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def open(self, opener):
        before = {w for w, _ in self.session.windows()}
        opener(self)
        if opener is not PENDING[0][1]:
            wait_until(lambda: {w for w, _ in self.session.windows()} - before, 30,
                       message="the pending dialog on screen")

    def answer_ok(self):
        self.session.send_delete(self.main)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, active=True),
                          message="the exit question")
        self.session.key("Tab", "Return")

    def test_every_ending_with_every_pending_dialog_ends_with_0(self):
        endings = ["SIGTERM", "the session's end", "OK"]
        for ending in endings:
            for name, opener in PENDING:
                with self.subTest(ending=ending, pending=name):
                    sm = None
                    if ending == "the session's end":
                        sm = self.enterContext(FakeSessionManager())
                    self.start(env={"DBUS_SESSION_BUS_ADDRESS": sm.address} if sm else None)
                    if sm:
                        self.app.wait_for(lambda st: st.data["sessionJoined"],
                                          message="the session joined")
                    self.open(opener)
                    if ending == "SIGTERM":
                        os.kill(self.app.pid, signal.SIGTERM)
                    elif sm:
                        sm.stop()
                    else:
                        self.answer_ok()
                    self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
                    no_criticals(self, self.app)
                    self.doCleanups()

    def test_a_window_closed_while_its_page_says_goodbye(self):
        # The window's page holds the goodbye up (its pagehide spins), and the window is closed
        # meanwhile: its host goes inside its own wait.
        self.start()
        self.server.route("/popup", Response(
            "<title>Goodbye window</title><script>addEventListener('pagehide', () => {"
            " navigator.sendBeacon('/answer?kind=pagehide&value=window');"
            " for (const t = Date.now(); Date.now() - t < 5000;) {} });</script>"))
        web = pane(self.app)
        self.session.click(web["x"] + 2 + 470, web["y"] + 2 + 60)  # the lab's window.open
        window = wait_until(lambda: self.session.windows("Goodbye window"), 20,
                            message="the page's window")[0][0]
        mark = self.server.mark()
        os.kill(self.app.pid, signal.SIGTERM)
        self.server.wait_answer("pagehide", mark)
        self.session.send_delete(window)
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
        no_criticals(self, self.app)


class PageLogin(unittest.TestCase):
    """The report page itself behind a login."""

    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(ReportServer())
        self.server.require_basic_auth("/Vantrel", "inspector", "s3cret", realm="QA")
        self.app = self.session.start_program(report_host=self.server.host)
        self.addCleanup(self.app.kill)

    def login_box(self):
        d = self.app.wait_for(lambda st: next(
            (d for d in st.component("Form_Main", "WebBrowser")["pageDialogs"]
             if d["title"] == LOGIN and d["shown"] and d["mapped"]), None),
            30, "the login box")
        box = wait_until(lambda: self.session.windows(LOGIN), 20)[0][0]
        self.session.xdotool("windowactivate", "--sync", box)
        return d

    def requests(self):
        return self.server.count("GET", "/Vantrel")

    def test_cancel_shows_the_programs_page_whose_retry_and_f5_ask_again(self):
        self.login_box()
        self.session.key("Escape")
        web = wait_loaded(self.app, errorPage="login")
        self.assertTrue(web["uri"].endswith("/Vantrel"), web)
        self.assertFalse(logins(self.app))

        # Retry (the page's button, focused): the request again, and the login with it.
        before = self.requests()
        main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]
        self.session.xdotool("windowactivate", "--sync", main)
        self.session.key("Return")
        wait_until(lambda: self.requests() > before, 20, message="Retry's request")
        self.login_box()
        self.session.key("Escape")
        wait_loaded(self.app, errorPage="login")

        # F5, as often as the user likes: each time on the wire.
        for _ in range(2):
            before = self.requests()
            self.session.xdotool("windowactivate", "--sync", main)
            self.session.key("F5")
            wait_until(lambda: self.requests() > before, 20, message="F5's request")
            self.login_box()
            self.session.key("Escape")
            wait_loaded(self.app, errorPage="login")

        # And the right name and password open the page.
        self.session.xdotool("windowactivate", "--sync", main)
        self.session.key("F5")
        self.login_box()
        self.session.xdotool("type", "--delay", "20", "inspector")
        self.session.key("Tab")
        self.session.xdotool("type", "--delay", "20", "s3cret")
        self.session.key("Return")
        wait_loaded(self.app, errorPage="", title="Vantrel test page")
        self.assertEqual(self.server.requests[-1].headers.get("Authorization")[:6], "Basic ")
        no_criticals(self, self.app)


class LoginFloods(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer(routes={"/locked": locked}))
        self.app = self.session.start_program(report_host=self.server.host)
        self.addCleanup(self.app.kill)
        wait_loaded(self.app, title="Browser lab")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def shown_login(self, realm=r"\d+"):
        """The login box on screen of the realm given (any, by default)."""
        def found(st):
            boxes = st.component("Form_Main", "WebBrowser")["pageDialogs"]
            # Never two of one realm, shown or waiting.
            words = [d["texts"][0] for d in boxes if d["title"] == LOGIN]
            self.assertEqual(len(words), len(set(words)), words)
            return next((d for d in boxes if d["title"] == LOGIN and d["shown"] and d["mapped"]
                         and re.search("\u2068Realm %s\u2069" % realm, d["texts"][0])), None)
        return self.app.wait_for(found, 30, "the login box of realm %s" % realm)

    def activate(self, title):
        wid = wait_until(lambda: self.session.windows(title), 20)[0][0]
        self.session.xdotool("windowactivate", "--sync", wid)

    def all_loaded(self, mark, n):
        """The page's images have all come back (refused or not)."""
        return wait_until(lambda: self.server.count("GET", "/locked", after=mark) >= n
                          and self.server.answers("images-done", mark), 60,
                          message="every image answered")

    def test_a_hundred_images_behind_one_login_ask_once(self):
        mark = self.server.mark()
        self.server.command("images 100;1")
        self.shown_login()
        self.activate(LOGIN)
        self.session.key("Escape")
        self.all_loaded(mark, 100)
        self.assertEqual(logins(self.app), [], "no second box for the realm")
        self.assertEqual(self.server.answers("images-done", mark), ["100"])

    def test_the_next_realms_box_offers_to_stop_the_pages_dialogs(self):
        mark = self.server.mark()
        self.server.command("images 100;2")
        first = self.shown_login()
        self.assertIsNone(first["stop"], "the first box asks nothing more")
        other = 1 - int(re.search("Realm (\\d)", first["texts"][0])[1])
        self.activate(LOGIN)
        self.session.key("Escape")
        second = self.shown_login(other)
        self.assertIsNotNone(second["stop"], "the second box in a row offers the stop")
        self.activate(LOGIN)
        last = [None]

        def settled(st):
            # Where the stop box stays once the window manager has placed the box.
            box = next((d["stop"] for d in st.component("Form_Main", "WebBrowser")["pageDialogs"]
                        if d["shown"] and d["stop"]), None)
            where = box and (box["x"], box["y"], box["width"])
            same, last[0] = where == last[0], where
            return box if same and box and box["width"] > 0 else None
        stop = self.app.wait_for(settled, message="the stop box in place")
        self.session.click(stop["x"] + 10, stop["y"] + stop["height"] // 2)
        self.app.wait_for(lambda st: next(
            (d["stop"]["checked"] for d in st.component("Form_Main", "WebBrowser")["pageDialogs"]
             if d["stop"]), False), message="the stop box ticked")
        self.session.key("Escape")
        self.all_loaded(mark, 100)
        self.assertEqual(logins(self.app), [])
        self.assertTrue(pane(self.app)["dialogsStopped"])
        # The page's alert now returns at once, too.
        mark = self.server.mark()
        self.server.command("alert")
        self.assertEqual(self.server.wait_answer("alert", mark), "returned")
        self.assertEqual(dialogs(self.app), [])


class ForeignWords(unittest.TestCase):
    """Text of a server or a page inside the program's own words stays in its place."""

    def setUp(self):
        self.session = self.enterContext(Session(wm=True))

    def test_a_right_to_left_override_cannot_turn_the_programs_words(self):
        realm = "质量检验系统 请登录" + RLO
        server = self.enterContext(LabServer(routes={
            "/locked": Response("<h1>401</h1>", status=401, headers={
                "WWW-Authenticate": ('Basic realm="%s"' % realm).encode("utf-8").decode(
                    "latin-1")}),
            "/popup": Response("<title>%sgnp.exe</title>" % RLO),
        }))
        app = self.session.start_program(report_host=server.host)
        self.addCleanup(app.kill)
        wait_loaded(app, title="Browser lab")

        server.command("images 1;1")
        box = app.wait_for(lambda st: next(
            (d for d in st.component("Form_Main", "WebBrowser")["pageDialogs"]
             if d["title"] == LOGIN and d["shown"]), None), 30, "the login box")
        words = box["texts"][0]
        # The server's words between FSI and PDI, the override written out.
        self.assertIn("\u201c\u2068质量检验系统 请登录<U+202E>\u2069\u201d", words)
        self.assertIn("\u2068%s\u2069" % server.host, words)
        self.assertNotIn(RLO, "".join(box["texts"]))
        self.assertIn("not encrypted", "".join(box["texts"]), "a password over http")
        wid = wait_until(lambda: self.session.windows(LOGIN), 20)[0][0]
        self.session.xdotool("windowactivate", "--sync", wid)
        self.session.key("Escape")
        app.wait_for(lambda st: not st.component("Form_Main", "WebBrowser")["pageDialogs"],
                     message="the box gone")

        # The page's alert, and the title of a window it opens.
        main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]
        mark = server.mark()
        server.command("alertof %sgnp.exe" % RLO)
        alert = app.wait_for(lambda st: next(
            (d for d in st.component("Form_Main", "WebBrowser")["pageDialogs"] if d["shown"]),
            None), 30, "the alert")
        self.assertIn("<U+202E>gnp.exe", alert["texts"])
        self.assertNotIn(RLO, "".join(alert["texts"]))
        wid = wait_until(lambda: [w for w, _ in self.session.windows("Telvane") if w != main],
                         20, message="the alert on screen")[0]
        self.session.xdotool("windowactivate", "--sync", wid)
        self.session.key("Return")
        server.wait_answer("alert", mark)
        web = pane(app)
        self.session.click(web["x"] + 2 + 470, web["y"] + 2 + 60)  # the lab's window.open
        wait_until(lambda: self.session.windows("<U+202E>gnp.exe"), 20,
                   message="the window titled with the override written out")
        no_criticals(self, app)


class LostWindow(unittest.TestCase):
    """Another X client destroys the main window (xdotool windowclose, XDestroyWindow)."""

    def test_the_program_ends_keeps_its_data_and_says_why(self):
        session = self.enterContext(Session(wm=True))
        server = self.enterContext(ReportServer({"/Vantrel": lambda r: Response(
            "<title>Kept</title>", cookies=["kept=yes; Path=/; Max-Age=3600"])}))
        app = session.start_program(report_host=server.host)
        self.addCleanup(app.kill)
        web = wait_loaded(app, title="Kept")
        main = wait_until(lambda: [w for w, _ in session.windows("Telvane")], 20)[0]
        session.xdotool("windowclose", main)
        self.assertEqual(app.wait_exit(), 3, app.stderr())
        no_criticals(self, app)
        self.assertIn("main window was destroyed", app.stderr())
        # What the engine keeps was written as on any other end.
        with sqlite3.connect(web["cookieFile"]) as db:
            self.assertIn(("kept", "yes"), db.execute("SELECT name, value FROM moz_cookies"))

    def test_the_question_destroyed_from_outside_counts_as_cancel(self):
        session = self.enterContext(Session(wm=True))
        server = self.enterContext(ReportServer())
        app = session.start_program(report_host=server.host)
        self.addCleanup(app.kill)
        wait_loaded(app)
        main = wait_until(lambda: [w for w, _ in session.windows("Telvane")], 20)[0]
        session.send_delete(main)
        app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), message="the question")
        question = wait_until(lambda: [w for w, _ in session.windows("Telvane") if w != main],
                              20)[0]
        session.xdotool("windowclose", question)
        # Answered Cancel: the program runs on, and asks again at the next close.
        app.wait_for(lambda st: not st.form("Form_MessageBox"), message="the question gone")
        self.assertTrue(app.running())
        session.send_delete(main)
        app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, active=True),
                     message="the question again")
        session.key("Tab", "Return")
        self.assertEqual(app.wait_exit(), 0, app.stderr())
        no_criticals(self, app)


class PageLimits(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer())
        self.app = self.session.start_program(report_host=self.server.host)
        self.addCleanup(self.app.kill)
        wait_loaded(self.app, title="Browser lab")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def test_a_megabyte_prompt_default_comes_back_whole(self):
        mark = self.server.mark()
        self.server.command("bigprompt")
        # Laying out a megabyte of text takes the toolkit a while (minutes under the sanitizers).
        box = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")
                                  if w != self.main], 90, message="the prompt")[0]
        self.session.xdotool("windowactivate", "--sync", box)
        self.session.key("Return")
        self.assertEqual(self.server.wait_answer("prompt", mark), "whole")

    def test_a_page_cannot_fill_the_disk(self):
        mark = self.server.mark()
        self.server.command("fillidb")
        stored, why = self.server.wait_answer("idb", mark, timeout=120).split()
        # Refused by the engine at the origin's quota: 200 MiB at most (a tenth of a small disk).
        self.assertEqual(why, "QuotaExceededError", stored)
        self.assertLessEqual(int(stored), 200)
        self.assertGreater(int(stored), 0)

    def test_f11_leaves_the_pages_full_screen(self):
        mark = self.server.mark()
        self.server.command("fullscreen")
        self.server.wait_answer("fullscreen", mark)
        web = pane(self.app)
        self.session.click(web["x"] + 600, web["y"] + 400)
        wait_until(lambda: "on" in self.server.answers("fullscreen", mark), 20,
                   message="the page in full screen")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.session.net_wm_state(self.main), 20)
        self.session.key("F11")
        wait_until(lambda: "off" in self.server.answers("fullscreen", mark), 20,
                   message="the page out of full screen")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in
                   self.session.net_wm_state(self.main), 20, message="the window as it was")
        self.assertEqual(self.app.probe().form("Form_Main")["state"], "maximized")


if __name__ == "__main__":
    unittest.main(verbosity=2)
