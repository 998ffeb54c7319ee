#!/usr/bin/python3
"""A page's dialogs never lock the user out. For each hostile page (dialogs that come back as
soon as they are answered, a print() loop, a download loop, a window out of sight whose alert
holds the pages of its process, a leave-page question): while its dialog is open, the skinned
close button and Alt+F4 of the main window reach the exit question, which first closes the
page's dialogs as cancelled; Cancel leaves the page working, and its next dialog offers a check
box that stops the page's dialogs, clicked for real; OK ends the program with 0. Also: the
session's end and the window manager's close ask the same way; a dialog over a window that
closes moves over the main window; a dialog waiting its turn does not hold up the end."""
import os
import re
import signal
import sys
import unittest
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import page, pane, wait_loaded  # noqa: E402
from fake_session_manager import FakeSessionManager  # noqa: E402
from harness import Session, Timeout, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402

TITLE = re.compile(r"^t=(\d+);n=(\d+);r=(.*)$")


def page_state(st):
    """What the page says in its title: ticks of its timer, dialogs asked for, last answer."""
    m = TITLE.match(st.component("Form_Main", "WebBrowser")["title"])
    return {"ticks": int(m[1]), "asked": int(m[2]), "answer": m[3]} if m else None


def shown_dialogs(st):
    return [d for d in st.component("Form_Main", "WebBrowser")["pageDialogs"] if d["shown"]]


def close_button(st):
    """The skin's close button on the main window's title bar."""
    forms = st.component("Form_Main", "SkinData_Main")["manager"]["forms"]
    main = next(f for f in forms if f["name"] == "Form_Main")
    return next(b for b in main["captionButtons"] if b["kind"] == "close")


def on_screen(d):
    return d["width"] > 0 and 0 <= d["x"] and d["x"] + d["width"] <= 1280 \
        and 0 <= d["y"] and d["y"] + d["height"] <= 1024


@dataclass
class Hostile:
    name: str
    page: str
    title: str  # of the page's dialog window
    # The answer after Cancel on the exit question: the stop box ticked, then this key; None:
    # the page asks nothing more once its dialog is gone.
    then: str = "Return"
    answer: str = ""  # what the page's stopped dialogs answer it, if it says
    needs: list = field(default_factory=list)  # the user's steps that make the page ask
    # How the page shows that it works after Cancel: it goes on asking (its dialogs answered at
    # once), its timer ticks, or it tells the server how many print() calls returned.
    goes_on: str = "asks"
    own: bool = True  # the dialog is the pane's page's (not that of a window it opened)


HOSTILE = [
    Hostile("alert loop", "alert-loop.html", "Telvane", answer="returned"),
    Hostile("confirm loop", "confirm-loop.html", "Telvane", answer="false"),
    Hostile("prompt loop", "prompt-loop.html", "Telvane", answer="null"),
    # A second print() in a row, without the user in the page, opens no dialog.
    Hostile("print loop", "print-loop.html", "Print", then=None, goes_on="prints"),
    Hostile("download loop", "download-loop.html", "Save As", then="Escape"),
    Hostile("alert of a window the page opened", "popup-opener.html", "Telvane",
            needs=["open window", "back to the main window"], goes_on="ticks", own=False),
    Hostile("leave-page question", "leave-page.html", "Telvane", then=None,
            needs=["work in the page", "follow the link"], goes_on="ticks"),
]


class PageDialogs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))

    def start(self, hostile, env=None):
        self.server = self.enterContext(ReportServer(routes={
            "/Vantrel": Response(page(hostile.page)),
            "/window-alert": Response(page("popup-alert-loop.html")),
            "/elsewhere": Response("<title>Elsewhere</title>"),
            "/answer": Response("", content_type="text/plain"),
            "/files/loop.bin": Response(b"data\n", content_type="application/octet-stream",
                                        headers={"Content-Disposition":
                                                 'attachment; filename="loop.bin"'}),
        }))
        self.app = self.session.start_program(report_host=self.server.host, env=env)
        self.addCleanup(self.app.kill)
        self.app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized"),
                          message="the main window")
        wait_loaded(self.app)
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20,
                               message="the main window on screen")[0]

    # --- the user's steps ----------------------------------------------------------------

    def click_in_page(self, x, y):
        web = pane(self.app)
        self.session.click(web["x"] + 2 + x, web["y"] + 2 + y)

    def focus_main(self):
        """A click on the main window's status bar, which takes no input itself."""
        bar = self.app.probe().component("Form_Main", "StatusBar_Main")
        self.session.click(bar["x"] + bar["width"] // 2, bar["y"] + bar["height"] // 2)
        self.app.wait_for(lambda st: st.form("Form_Main", active=True),
                          message="the main window active")

    def step(self, what):
        if what == "open window":
            self.click_in_page(150, 60)
            wait_until(lambda: self.session.windows("Hostile window"), 20,
                       message="the page's window")
        elif what == "back to the main window":
            # The window's alert came over the window; the user is in the main window, whose
            # page the alert holds too (one process).
            self.wait_dialog(lambda d: d["transientFor"] == "Hostile window")
            self.focus_main()
        elif what == "work in the page":
            self.click_in_page(600, 400)
        elif what == "follow the link":
            self.click_in_page(150, 60)

    def skin_close(self):
        close = close_button(self.app.probe())
        x, y = close["rootX"] + close["width"] // 2, close["rootY"] + close["height"] // 2
        # Along the title bar onto the button, so that the window sees the pointer arrive.
        self.session.xdotool("mousemove", "--sync", x - 200, y)
        self.session.xdotool("mousemove", "--sync", x, y)
        self.app.wait_for(lambda st: close_button(st)["look"] == "hot",
                          message="the close button under the pointer")
        self.session.xdotool("click", 1)

    def alt_f4(self):
        self.focus_main()
        self.session.key("alt+F4")

    # --- what the test sees --------------------------------------------------------------

    def wait_dialog(self, accept=lambda d: True, message="the page's dialog"):
        """A page dialog on the screen, drawn and accepted; returns its description."""
        def found(st):
            for d in shown_dialogs(st):
                if d["mapped"] and on_screen(d) and accept(d):
                    return d
            return None
        return self.app.wait_for(found, 30, message)

    def settled(self, part, message):
        """part(state) (a dialog, or a part of one, with its place) once it stays where it is: a
        window the window manager moves, a file chooser that lays out as it reads its folder."""
        last = [None]

        def steady(st):
            p = part(st)
            where = p and (p["x"], p["y"], p["width"], p["height"])
            same, last[0] = where == last[0], where
            return p if same and p and p["width"] > 0 else None
        return self.app.wait_for(steady, message=message)

    def settled_stop_box(self):
        return self.settled(lambda st: next((d["stop"] for d in shown_dialogs(st) if d["stop"]),
                                            None), "the stop box in place")

    def wait_question(self):
        st = self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, active=True)
                               and st, message="the exit question")
        self.assertEqual(st.component("Form_MessageBox", "Label_Tip")["caption"], "确认退出系统？")
        return st

    def wait_working(self, st0, more=3, ticks=3):
        """The page runs again: its timer ticks, and it goes on asking (its dialogs stopped)."""
        p0 = page_state(st0)
        return self.app.wait_for(
            lambda st: (p := page_state(st)) and p["ticks"] >= p0["ticks"] + ticks
            and p["asked"] >= p0["asked"] + more and not shown_dialogs(st) and st,
            30, "the page working, its dialogs stopped")

    def test_the_close_road_works_while_the_page_asks_and_the_page_can_be_stopped(self):
        for h in HOSTILE:
            with self.subTest(page=h.name):
                self.start(h)
                for what in h.needs:
                    self.step(what)
                d = self.wait_dialog(lambda d: d["title"] == h.title)
                st = self.app.probe()
                web = st.component("Form_Main", "WebBrowser")
                self.assertFalse(d["modal"], "it holds no window of the program")
                self.assertEqual(d["transientFor"], "Telvane", "over the window the user is in")
                if h.own:
                    self.assertFalse(web["pageSensitive"], "the page takes no input meanwhile")
                uri = web["uri"]

                # The skinned close button: the question, with the page's dialogs gone.
                self.skin_close()
                st = self.wait_question()
                self.assertEqual(shown_dialogs(st), [])
                if h.answer == "false":
                    self.app.wait_for(lambda st: page_state(st)["answer"] == "false",
                                      message="confirm() answered false")
                self.session.key("Escape")
                self.app.wait_for(lambda st: st.form("Form_MessageBox") is None,
                                  message="the question gone")
                self.assertTrue(self.app.running())
                st = self.app.probe()
                self.assertEqual(st.component("Form_Main", "WebBrowser")["uri"], uri)

                if h.then:
                    # The page asks again, and now offers to be stopped: ticked by a click.
                    # The caption is renamed as the dialog is shown: wait for both.
                    try:
                        d = self.wait_dialog(lambda d: d["stop"] and d["title"] == h.title,
                                             "the page asking again, its caption renamed")
                    except Timeout:
                        d = self.wait_dialog(lambda d: d["stop"], "the page asking again")
                    self.assertEqual(d["title"], h.title)
                    box = self.settled_stop_box()
                    self.session.click(box["x"] + 10, box["y"] + box["height"] // 2)
                    self.app.wait_for(lambda st: any(x["stop"] and x["stop"]["checked"]
                                                     for x in shown_dialogs(st)),
                                      message="the box ticked")
                    self.session.key(h.then)
                    st = self.app.wait_for(lambda st: stopped(st) and st,
                                           message="the page's dialogs stopped")
                if h.goes_on == "prints":
                    # Its loop goes on, print() returning at once, and no dialog comes back.
                    mark = self.server.mark()
                    self.server.wait_for(lambda rs: len(answers(rs[mark:], "printed")) >= 3, 30)
                    self.assertEqual(shown_dialogs(self.app.probe()), [])
                else:
                    st = self.wait_working(st, more=3 if h.goes_on == "asks" else 0)
                if h.answer:
                    self.assertEqual(page_state(st)["answer"], h.answer)
                if h.title == "Save As":
                    self.app.wait_for(lambda st: pane_of(st)["downloads"] == 0,
                                      message="no download waiting for the user")
                self.assertTrue(pane_of(self.app.probe())["pageSensitive"],
                                "the page takes input again")

                # Alt+F4 asks too; OK ends the program with 0.
                self.alt_f4()
                self.wait_question()
                self.session.key("Tab", "Return")
                self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
                self.doCleanups()

    def test_a_dialog_over_a_window_that_closes_goes_over_the_main_window(self):
        self.start(Hostile("opener", "opener-alert.html", "Telvane"))
        self.click_in_page(150, 60)
        other = wait_until(lambda: self.session.windows("Elsewhere"), 20,
                           message="the page's window")[0][0]
        # The user is in the new window: the pane's alert comes over it.
        self.wait_dialog(lambda d: d["transientFor"] == "Elsewhere")
        self.session.send_delete(other)
        self.wait_dialog(lambda d: d["transientFor"] == "Telvane", "the dialog over the main window")
        d = self.settled(lambda st: next(iter(shown_dialogs(st)), None), "the dialog in place")
        self.session.click(d["x"] + d["width"] // 2, d["y"] + d["height"] - 20)  # its OK
        self.app.wait_for(lambda st: pane_of(st)["title"] == "answered",
                          message="the alert answered")

    def test_a_termination_signal_ends_the_program_with_a_dialog_waiting_its_turn(self):
        # One dialog of a page at a time: its print() waits (in the page and in a loop of the
        # program's) behind its Save As, and must not keep the program from ending.
        self.start(Hostile("queue", "download-then-print.html", "Save As"))
        self.wait_dialog(lambda d: d["title"] == "Save As")
        self.app.wait_for(lambda st: len(pane_of(st)["pageDialogs"]) == 2,
                          message="the print dialog waiting its turn")
        os.kill(self.app.pid, signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())

    def test_the_session_end_asks_too(self):
        sm = self.enterContext(FakeSessionManager())
        self.start(HOSTILE[0], env={"DBUS_SESSION_BUS_ADDRESS": sm.address})
        self.app.wait_for(lambda st: st.data["sessionJoined"], message="the session joined")
        self.wait_dialog()
        sm.query_end_session()
        st = self.wait_question()
        self.assertEqual(shown_dialogs(st), [])
        # Cancel holds the logout up; the page goes on, and asks again.
        self.session.key("Escape")
        sm.wait_for("inhibited")
        self.wait_dialog(lambda d: d["stop"], "the page asking again")
        self.assertTrue(self.app.running())
        # The window manager's close: the page's next alert, asked while the question is open,
        # waits; OK ends the program all the same.
        self.session.send_delete(self.main)
        self.wait_question()
        self.session.key("Tab", "Return")
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())


def pane_of(st):
    return st.component("Form_Main", "WebBrowser")


def answers(requests, kind):
    return [r for r in requests if r.route == "/answer" and r.query.get("kind") == [kind]]


def stopped(st):
    """Whether the page that asked (the pane's, or that of the window it opened) is stopped."""
    web = pane_of(st)
    return web["dialogsStopped"] or any(p["dialogsStopped"] for p in web["popups"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
