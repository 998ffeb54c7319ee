#!/usr/bin/python3
"""The session manager's end-of-session query: the program registers with it, the query asks the
exit question, Cancel holds the logout up with an inhibitor, OK lets the session end and the
program with it. Each test runs its own session bus (dbus-run-session) with a fake manager."""
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from fake_session_manager import FakeSessionManager  # noqa: E402
from harness import Session  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from test_confirm_dialog import Driver  # noqa: E402

APP_ID = "example.kestrune.Telvane"
LOGOUT = 1


class Registration(unittest.TestCase):
    """Joining the session waits for the first page (its bus calls would hold the page up), but
    a page that never comes does not keep the program out of the session."""

    def test_registration_waits_for_the_first_page_only_a_while(self):
        hold = threading.Event()
        page = Response("<p>late</p>", hold=hold)
        with Session(wm=True) as session, ReportServer({"/Vantrel": page}) as server, \
                FakeSessionManager() as sm:
            d = None
            try:
                d = Driver(session, server, env={"DBUS_SESSION_BUS_ADDRESS": sm.address})
                server.wait_for_request("/Vantrel")
                # Well inside the 3 s the program gives its first page.
                time.sleep(0.5)
                self.assertEqual(sm.find("register", app_id=APP_ID), [],
                                 "registered while the page loads")
                reg = sm.wait_for("register", app_id=APP_ID)
                self.assertEqual(reg["pid"], d.app.pid)
                d.app.wait_for(lambda st: st.data["sessionJoined"], message="the session joined")
            finally:
                hold.set()
                if d:
                    d.app.kill()


class SessionEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer())

    def setUp(self):
        self.sm = self.enterContext(FakeSessionManager())
        self.d = Driver(self.session, self.server,
                        env={"DBUS_SESSION_BUS_ADDRESS": self.sm.address})
        self.addCleanup(self.d.app.kill)
        # A non-unique GtkApplication still registers as a client, under its pid.
        reg = self.sm.wait_for("register", app_id=APP_ID)
        self.assertEqual(reg["pid"], self.d.app.pid)
        self.client = reg["path"]
        # The client listens for the manager's signals only once its registration is through.
        self.d.app.wait_for(lambda st: st.data["sessionJoined"], message="the session joined")

    def responses(self):
        return self.sm.find("response", client=self.client)

    def query(self, count):
        """Sends the query; waits for the question it asks."""
        self.sm.query_end_session()
        self.sm.wait_for("query-sent", count=count)
        return self.d.wait_dialog()

    def test_cancel_holds_the_logout_up_and_the_program_runs_on(self):
        self.query(1)
        self.assertEqual(self.responses(), [], "no answer before the user's")
        self.session.key("Escape")
        self.sm.wait_for("inhibited")
        inhibit = self.sm.wait_for("inhibit")
        self.assertEqual(inhibit["app_id"], APP_ID)
        self.assertTrue(inhibit["flags"] & LOGOUT)
        self.assertTrue(inhibit["reason"])
        self.assertEqual(self.sm.find("end-session"), [])
        self.d.assert_cancelled(self)

        # The next logout asks again; the earlier refusal does not hold this one up.
        self.query(2)
        self.sm.wait_for("uninhibit", cookie=inhibit["cookie"])
        self.session.key("Tab", "Return")
        self.sm.wait_for("end-session")
        self.d.assert_ok(self)

    def test_ok_lets_the_session_end_and_the_program_ends_with_0(self):
        self.query(1)
        self.session.key("Tab", "Return")
        self.assertTrue(self.sm.wait_for("response", client=self.client, phase="query")["ok"])
        self.sm.wait_for("end-session")
        self.d.assert_ok(self)
        self.assertEqual(self.sm.find("inhibit"), [])

    def test_a_second_query_while_the_question_is_open_asks_no_second_question(self):
        self.query(1)
        self.sm.query_end_session()
        self.sm.wait_for("query-sent", count=2)
        # Answered at once, by refusing, while the first question stays open.
        self.sm.wait_for("response", client=self.client)
        nested = self.sm.wait_for("inhibit")
        st = self.d.app.probe()
        self.assertEqual([f["name"] for f in st.forms].count("Form_MessageBox"), 1)
        self.assertTrue(st.form("Form_MessageBox", visible=True))
        self.assertEqual(len(self.d.dialog_windows()), 1)
        # OK to the open question lets go of that refusal: the held-up logout goes ahead.
        self.session.key("Tab", "Return")
        self.sm.wait_for("uninhibit", cookie=nested["cookie"])
        self.sm.wait_for("end-session")
        self.d.assert_ok(self)

    def test_the_session_stopping_while_the_question_is_open_ends_the_program_with_0(self):
        self.d.ask()
        self.sm.stop()
        self.d.assert_ok(self)

    def test_query_while_a_close_request_asks_is_refused_and_cancel_keeps_running(self):
        self.d.ask()
        self.sm.query_end_session()
        self.sm.wait_for("response", client=self.client)
        self.sm.wait_for("inhibited")
        self.session.key("Escape")
        self.d.assert_cancelled(self)
        self.assertEqual(self.sm.find("end-session"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
