#!/usr/bin/python3
"""The report page comes back by itself: the control's stand-in pages (server unreachable, a
server error, the page's process gone) are tried again with growing pauses, at once when the
network comes back or the machine wakes, never while a question is open; a page that loaded is
never loaded again behind the user's back; a page whose script never returns can be reloaded
(F5, the bar's Reload) and does not outlive the program. Each case is read from the server's
log and the window, with no key pressed unless the user would press one."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, page, pane, wait_loaded, web_processes  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from fake_system_bus import FakeSystemBus  # noqa: E402

SERVER_ERROR = Response("<h1>503</h1>", status=503)
# Each second of a pause the program announces lasts this many milliseconds here: the order and
# the doubling of the pauses are read from what it announces, not from the clock.
PACE_MS = 100


class Recovery(unittest.TestCase):
    """One program per case, in one X session."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))

    def start(self, down=False, answer=None, env=None, pace_ms=PACE_MS):
        self.server = self.enterContext(LabServer())
        if answer is not None:
            self.server.route("/Vantrel", answer)
        if down:
            self.server.down()
        env = dict(env or {}, TELVANE_TEST_RETRY_PACE_MS=str(pace_ms))
        self.app = self.session.start_program(report_host=self.server.host, env=env)
        self.addCleanup(self.app.kill)
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def gets(self, after=0):
        return self.server.matching("GET", "/Vantrel", after)

    def wait_stand_in(self, kind, pause=None, timeout=30):
        """The stand-in page of the kind with a try planned (after the pause it announced, in
        seconds, when given)."""
        def shown(st):
            web = st.component("Form_Main", "WebBrowser")
            ok = (web and not web["loading"] and web["errorPage"] == kind
                  and web["nextTryIn"] >= 0 and pause in (None, web["announcedPause"]))
            return web if ok else None
        return self.app.wait_for(shown, timeout, f"the {kind} page, announcing {pause} s")

    def wait_lab(self, mark=0, timeout=30):
        web = wait_loaded(self.app, timeout, path="/Vantrel", title="Browser lab", errorPage="")
        self.server.wait_answer("loaded", mark, timeout)
        return web

    def assert_left_alone(self, seconds):
        """A page that loaded is not asked for again, for longer than any first pause."""
        mark = self.server.mark()
        time.sleep(seconds)
        self.assertEqual(self.gets(mark), [])
        self.assertEqual(pane(self.app)["nextTryIn"], -1)

    def test_1_down_at_start_then_up_loads_by_itself_with_growing_pauses(self):
        self.start(down=True)
        first = self.wait_stand_in("load-failed", 2)
        self.assertLessEqual(first["nextTryIn"], 2 * PACE_MS)
        # The first try fails too: the next pause is twice as long.
        second = self.wait_stand_in("load-failed", 4, timeout=10)
        self.assertLessEqual(second["nextTryIn"], 4 * PACE_MS)
        self.server.up()
        self.wait_lab(timeout=15)
        self.assertEqual(len(self.gets()), 1)
        self.assert_left_alone(1)

    def test_2_server_errors_are_tried_again_but_not_a_missing_page(self):
        self.start(answer=SERVER_ERROR)
        self.wait_stand_in("http-error")
        self.server.wait_for(lambda rs: len(self.gets()) >= 2, 10)
        self.server.route("/Vantrel", Response(page("lab.html")))
        self.wait_lab(timeout=15)
        # 404 is the server's last word on the address.
        self.server.route("/missing", Response("<h1>404</h1>", status=404))
        mark = self.server.mark()
        self.server.command("goto /missing")
        web = wait_loaded(self.app, path="/missing", errorPage="http-error")
        self.assertEqual(web["nextTryIn"], -1)
        time.sleep(1)  # five times the first pause
        self.assertEqual(self.server.count("GET", "/missing", mark), 1)

    def test_3_killed_web_process_comes_back_by_itself(self):
        self.start()
        self.wait_lab()
        procs = wait_until(lambda: web_processes(self.app.pid), 10, message="a web process")
        for p in procs:
            os.kill(p, signal.SIGKILL)
        self.wait_stand_in("stopped")
        mark = self.server.mark()
        self.wait_lab(mark, timeout=15)
        self.assertEqual(len(self.gets(mark)), 1)

    def test_4_no_try_while_the_question_is_open(self):
        self.start(answer=SERVER_ERROR)
        self.wait_stand_in("http-error")
        self.session.send_delete(self.main)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), 10,
                          "the question")
        mark = self.server.mark()
        # Longer than the pause the page announced (2 s, or 4 s after a try in between).
        time.sleep(8 * PACE_MS / 1000)
        self.assertEqual(self.gets(mark), [], "tried while the question was open")
        self.session.key("Escape")
        self.app.wait_for(lambda st: st.form("Form_MessageBox") is None, 10, "the question gone")
        self.server.wait_for(lambda rs: self.gets(mark), 5)

    def spin(self):
        """Has the page's script spin; returns the web processes."""
        mark = self.server.mark()
        self.server.command("spin")
        self.server.wait_answer("spin", mark)
        return web_processes(self.app.pid)

    def wait_not_responding(self):
        """Input that the page's process does not take up makes the engine find it unresponsive.
        (Keys: a pointer motion that is never taken up holds back the clicks behind it.)"""
        self.session.xdotool("windowactivate", "--sync", self.main)

        def shown():
            web = pane(self.app)
            if web["notResponding"]:
                return web
            self.session.key("Down")
            return None
        return wait_until(shown, 30, interval=3, message="the bar saying the page does not respond")

    def test_5_hung_page_reloads_with_f5_and_with_the_bar(self):
        self.start()
        self.wait_lab()
        # F5 before the engine has found the page unresponsive, F5 and the bar's Reload after.
        for way in ("F5 at once", "F5", "bar"):
            with self.subTest(way=way):
                spinning = self.spin()
                if way != "F5 at once":
                    buttons = self.wait_not_responding()["notRespondingButtons"]
                    self.assertEqual([b["response"] for b in buttons], ["wait", "reload"])
                mark = self.server.mark()
                if way.startswith("F5"):
                    self.session.xdotool("windowactivate", "--sync", self.main)
                    self.session.key("F5")
                else:
                    x, y, _, _ = self.session.geometry(self.main)
                    b = buttons[1]
                    self.session.click(x + b["x"] + b["width"] // 2, y + b["y"] + b["height"] // 2)
                self.wait_lab(mark, timeout=20)
                self.assertFalse(pane(self.app)["notResponding"])
                wait_until(lambda: not set(spinning) & set(web_processes(self.app.pid)), 10,
                           message="the spinning process to end")

    def test_6_wait_on_the_bar_leaves_the_page_to_itself(self):
        self.start()
        self.wait_lab()
        self.spin()
        b = self.wait_not_responding()["notRespondingButtons"][0]
        mark = self.server.mark()
        x, y, _, _ = self.session.geometry(self.main)
        self.session.click(x + b["x"] + b["width"] // 2, y + b["y"] + b["height"] // 2)
        self.app.wait_for(lambda s: not s.component("Form_Main", "WebBrowser")["notResponding"],
                          10, "the bar gone")
        self.assertEqual(self.gets(mark), [])

    def test_7_hung_page_does_not_outlive_the_program(self):
        self.start()
        self.wait_lab()
        spinning = self.spin()
        self.assertTrue(spinning)
        self.session.send_delete(self.main)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), 10, "the question")
        self.session.key("Tab", "Return")  # OK
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
        wait_until(lambda: not [p for p in spinning if os.path.exists(f"/proc/{p}")], 3,
                   message="the spinning web process to end with the program")


    def test_8_a_page_that_ends_its_process_each_time_waits_longer_each_time(self):
        # The engine ends the web process that is sent to a local file; each reload succeeds
        # as far as the load goes, and ends it again.
        self.start(answer=Response(status=302, headers={"Location": "file:///etc/passwd"}),
                   pace_ms=250)
        pauses = []

        def four_pauses(st):
            web = st.component("Form_Main", "WebBrowser")
            pause = web["announcedPause"] if web["errorPage"] == "stopped" else 0
            if pause and (not pauses or pauses[-1] != pause):
                pauses.append(pause)
            return len(pauses) >= 4
        self.app.wait_for(four_pauses, 30, "four pauses announced")
        self.assertEqual(pauses[:4], [2, 4, 8, 16])
        # One request for each try, none in between.
        self.assertLessEqual(len(self.gets()), 4)


class WakeSignals(unittest.TestCase):
    """The network coming back and the machine waking, told by a stand-in system bus."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.bus = cls.enterClassContext(FakeSystemBus())
        cls.server = cls.enterClassContext(LabServer())
        cls.server.route("/Vantrel", SERVER_ERROR)
        # Long pauses (the first 20 s): a try now can only come from a signal.
        cls.app = cls.session.start_program(report_host=cls.server.host,
                                            env=dict(cls.bus.env(), TELVANE_TEST_RETRY_PACE_MS="10000"))
        cls.addClassCleanup(cls.app.kill)

    def planned_far(self):
        """Waits until the next try is more than 5 s away."""
        def far(st):
            web = st.component("Form_Main", "WebBrowser")
            ok = not web["loading"] and web["errorPage"] == "http-error" and web["nextTryIn"] > 5000
            return web if ok else None
        self.app.wait_for(far, 40, "a try planned far ahead")
        # Tries keep a least distance from each other (2 s), whatever asks for them.
        time.sleep(2.2)

    def tries_within(self, seconds, after):
        time.sleep(seconds)
        return len(self.server.matching("GET", "/Vantrel", after))

    def test_1_network_back_tries_at_once(self):
        self.planned_far()
        mark = self.server.mark()
        self.bus.connectivity(False)
        self.assertEqual(self.tries_within(1.5, mark), 0, "no network, no try")
        self.bus.connectivity(True)
        self.assertEqual(self.tries_within(1.5, mark), 1)

    def test_2_waking_tries_at_once_but_only_from_the_login_manager(self):
        self.planned_far()
        mark = self.server.mark()
        self.bus.impostor_wake()
        self.bus.prepare_for_sleep(True)
        self.assertEqual(self.tries_within(1.5, mark), 0)
        self.bus.prepare_for_sleep(False)
        self.assertEqual(self.tries_within(1.5, mark), 1)

    def test_3_a_burst_of_signals_is_one_try(self):
        self.planned_far()
        # The server is well again: the one try shows the page, which is then left alone.
        self.server.route("/Vantrel", Response(page("lab.html")))
        mark = self.server.mark()
        self.bus.prepare_for_sleep(False)
        for up in (True, False, True, True):
            self.bus.connectivity(up)
        self.assertEqual(self.tries_within(1.8, mark), 1)
        wait_loaded(self.app, 30, path="/Vantrel", title="Browser lab", errorPage="")
        mark = self.server.mark()
        self.bus.prepare_for_sleep(False)
        self.bus.connectivity(True)
        self.assertEqual(self.tries_within(2.5, mark), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
