#!/usr/bin/python3
"""The road from a close request to the end of the program: every close road asks the exit
question; Cancel leaves the main window and its page exactly as they were while the program went
on running and took no other input; OK ends the program with 0. Termination signals end it
without a question."""
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer  # noqa: E402
from test_confirm_dialog import Driver  # noqa: E402

# The page reports in its title what was typed into its field, its scroll position, how often its
# timer ran and how many mouse presses it saw.
PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>loading</title>
<script>
var ticks = 0, presses = 0;
function show() {
  document.title = "v=" + document.getElementById("field").value + ";s=" + Math.round(scrollY)
    + ";t=" + ticks + ";p=" + presses + ";w=" + document.getElementById("second").value;
}
setInterval(function () { ticks++; show(); }, 100);
addEventListener("mousedown", function () { presses++; show(); }, true);
addEventListener("load", function () { scrollTo(0, 300); show(); });
</script></head>
<body style="margin:0">
<input id="field" oninput="show()"
       style="position:fixed; left:20px; top:20px; width:400px; height:30px; font-size:20px">
<input id="second" oninput="show()"
       style="position:fixed; left:20px; top:70px; width:400px; height:30px; font-size:20px">
<div style="height:5000px; background:linear-gradient(#fff,#9ab)"></div>
</body></html>
"""
TITLE = re.compile(r"^v=(.*);s=(\d+);t=(\d+);p=(\d+);w=(.*)$")


def page(st):
    m = TITLE.match(st.component("Form_Main", "WebBrowser")["title"])
    return None if not m else {"value": m[1], "scroll": int(m[2]), "ticks": int(m[3]),
                               "presses": int(m[4]), "second": m[5]}


class ExitRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer(routes={"/Vantrel": PAGE}))
        cls.driver = None

    def program(self):
        cls = type(self)
        if cls.driver is None or not cls.driver.app.running():
            d = Driver(self.session, self.server)
            d.app.wait_for(lambda st: page(st) and page(st)["scroll"] == 300,
                           message="the test page, scrolled")
            # Text typed into the page's field before any question.
            web = d.app.probe().component("Form_Main", "WebBrowser")
            self.session.click(web["x"] + 200, web["y"] + 35)
            self.session.key("a", "b", "c")
            d.app.wait_for(lambda st: page(st) and page(st)["value"] == "abc",
                           message="the typed text")
            cls.driver = d
        return cls.driver

    def snapshot(self, d):
        st = d.app.probe()
        form = st.form("Form_Main")
        p = page(st)
        return {"geometry": self.session.geometry(d.main), "state": form["state"],
                "value": p["value"], "scroll": p["scroll"],
                "uri": st.component("Form_Main", "WebBrowser")["uri"]}

    def wmctrl_close(self, d):
        subprocess.run(["wmctrl", "-c", "Telvane"], env=self.session.env(), check=True)

    def alt_f4(self, d):
        self.session.key("alt+F4")

    def test_every_road_asks_and_cancel_changes_nothing(self):
        d = self.program()
        before = self.snapshot(d)
        for road in (self.alt_f4, self.wmctrl_close):
            for answer in ("Escape", "cancel-button"):
                with self.subTest(road=road.__name__, answer=answer):
                    road(d)
                    st, _ = d.wait_dialog()
                    if answer == "Escape":
                        self.session.key("Escape")
                    else:
                        b = st.component("Form_MessageBox", "RzBitBtn_Cancel")
                        self.session.click(b["x"] + 30, b["y"] + 12)
                    d.assert_cancelled(self)
                    self.assertEqual(self.snapshot(d), before)
                    # Keys go where the window manager has put the focus back, which a busy
                    # machine does a moment after the question has gone.
                    d.app.wait_for(lambda st: st.form("Form_Main")["active"]
                                   and st.component("Form_Main", "WebBrowser")["viewFocus"],
                                   message="the page focused again")
        # The field still has the focus and its text: typing goes on where it was.
        self.session.key("d")
        d.app.wait_for(lambda st: page(st)["value"] == "abcd", message="typing after Cancel")

    def test_while_the_question_is_open_the_program_runs_but_takes_no_other_input(self):
        d = self.program()
        st0 = d.app.probe()
        value, presses = page(st0)["value"], page(st0)["presses"]
        st, dialog = d.ask()
        clock = st.component("Form_Main", "StatusBar_Main")["panels"][4]["text"]
        ticks = page(st)["ticks"]
        web = st.component("Form_Main", "WebBrowser")
        dialog_geometry = self.session.geometry(dialog)
        # Clicks, the wheel and typing aimed at the main window's page.
        self.session.click(web["x"] + 200, web["y"] + 35)
        self.session.click(web["x"] + 600, web["y"] + 500, button=5)
        self.session.key("x", "y", "z")
        # The clock and the page's timer go on.
        st = d.app.wait_for(
            lambda st: st.component("Form_Main", "StatusBar_Main")["panels"][4]["text"] != clock
            and page(st)["ticks"] >= ticks + 10 and st, timeout=10,
            message="the clock and the page going on")
        self.assertTrue(st.form("Form_MessageBox", visible=True))
        self.assertEqual(page(st)["value"], value)
        self.assertEqual(page(st)["presses"], presses)
        self.assertEqual(page(st)["scroll"], 300)
        self.assertEqual(self.session.geometry(dialog), dialog_geometry)
        self.assertTrue(st.form("Form_MessageBox", active=True))
        self.session.key("Escape")
        d.assert_cancelled(self)
        # The main window is active again.
        d.app.wait_for(lambda st: st.form("Form_Main", active=True), message="the main window active")

    def test_the_page_gets_every_key_tab_included(self):
        # The main window goes through the same key handling as the dialog; its page is no
        # dialog-style control, so Tab stays the page's own.
        d = self.program()
        self.session.key("Tab", "q", "Return", "Escape", "shift+Tab")
        st = d.app.wait_for(lambda st: page(st)["second"] == "q" and st, message="Tab in the page")
        self.assertEqual(page(st)["value"], "abc")
        self.assertIsNone(st.form("Form_MessageBox"))
        # Back in the first field, whose text a tab into it selects: typing replaces it.
        self.session.key("e")
        st = d.app.wait_for(lambda st: page(st)["value"] == "e" and st,
                            message="Shift+Tab in the page")
        self.assertEqual(page(st)["second"], "q")
        cls = type(self)
        cls.driver = None  # the next test starts from a fresh page
        d.app.kill()

    def test_ok_ends_the_program_with_0(self):
        for road in (self.alt_f4, self.wmctrl_close):
            with self.subTest(road=road.__name__):
                d = self.program()
                road(d)
                st, _ = d.wait_dialog()
                self.session.key("Tab", "Return")
                d.assert_ok(self)

    def test_termination_signals_end_the_program_with_0_without_a_question(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                d = self.program()
                os.kill(d.app.pid, sig)
                self.assertEqual(d.app.wait_exit(), 0, d.app.stderr())
        # Also while the question is open: the wait ends as Cancel, and the program ends.
        d = self.program()
        d.ask()
        os.kill(d.app.pid, signal.SIGTERM)
        self.assertEqual(d.app.wait_exit(), 0, d.app.stderr())


class WithoutWindowManager(unittest.TestCase):
    def test_close_message_asks_the_question(self):
        with Session(wm=False) as s, ReportServer() as srv:
            d = Driver(s, srv)
            st, _ = d.ask()
            self.assertEqual(st.component("Form_MessageBox", "Label_Tip")["caption"], "确认退出系统？")
            # Without a window manager the dialog is still centred on the screen.
            f = st.form("Form_MessageBox")
            self.assertAlmostEqual(f["x"] + f["width"] / 2, 640, delta=1)
            self.assertAlmostEqual(f["y"] + f["height"] / 2, 512, delta=1)
            s.key("Escape")
            d.assert_cancelled(self)
            d.ask()
            s.key("Tab", "Return")
            d.assert_ok(self)


if __name__ == "__main__":
    unittest.main(verbosity=2)
