#!/usr/bin/python3
"""What assistive technologies see, through AT-SPI on a private accessibility bus.

Run inside its own session bus (ctest starts it under dbus-run-session), so that the
accessibility bus and registry it starts belong to this test alone."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import APP_ID, Session, Timeout, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

# A page whose top-left corner asks with an alert when clicked, and says when it returned.
PAGE = """<!DOCTYPE html><title>Vantrel test page</title>
<div id="ask" style="position: fixed; left: 0; top: 0; width: 300px; height: 100px"
  onclick="alert('Hello'); fetch('/answered')"></div>"""

CLOCK = re.compile(r"^\d{4}年\d{1,2}月\d{1,2}日 \d\d:\d\d:\d\d$")


def walk(acc, depth=0):
    if acc is None or depth > 12:
        return
    yield acc
    for i in range(acc.childCount):
        yield from walk(acc.getChildAtIndex(i), depth + 1)


class Accessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer({"/Vantrel": Response(PAGE)}))
        cls.app = cls.session.start_program(report_host=cls.server.host, env={"NO_AT_BRIDGE": "0"})
        cls.app.wait_for(lambda st: st.form("Form_Main", visible=True))
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        os.environ["DISPLAY"] = cls.session.display_name
        desktop = pyatspi.Registry.getDesktop(0)
        cls.root = wait_until(lambda: next((a for a in desktop if a and a.name == APP_ID), None), 30,
                              message="the program on the accessibility bus")

    @staticmethod
    def pump():
        # The library keeps a cache of the tree that its events update: let them in first.
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def find(self, role, name=None, root=None):
        self.pump()
        for acc in walk(root or self.root):
            if acc.getRole() == role and (name is None or acc.name == name):
                return acc
        return None

    def test_a_page_message_box_names_the_skin_s_close_button(self):
        web = self.app.wait_for(lambda st: (lambda w: w if w and not w["loading"] else None)(
            st.component("Form_Main", "WebBrowser")), message="the page")
        # A click that comes while the page is still settling can go unheard: click again
        # only while no alert window has come (a second click with one open would not reach
        # the page anyway).
        before = {w for w, _ in self.session.windows()}
        for attempt in range(3):
            self.session.click(web["x"] + 150, web["y"] + 50)
            try:
                wait_until(lambda: [w for w, _ in self.session.windows() if w not in before], 10,
                           message="the page's alert window")
                break
            except Timeout:
                if attempt == 2:
                    raise
                print("no alert after click %d: clicking again" % (attempt + 1), file=sys.stderr)

        # The alert is a window of its own: look among the top-level windows only, once the
        # library's cache has taken in the events that announce it.
        def alert_on_bus():
            self.pump()
            return next((a for a in (self.root.getChildAtIndex(i) for i in range(self.root.childCount))
                         if a and a.getRole() == pyatspi.ROLE_ALERT), None)
        alert = wait_until(alert_on_bus, 20, message="the page's alert on the accessibility bus")
        buttons = wait_until(lambda: {a.name: a for a in walk(alert)
                                      if a.getRole() == pyatspi.ROLE_PUSH_BUTTON}, 20,
                             message="its buttons")
        self.assertEqual(set(buttons), {"OK", "Close"}, "its own button and the skin's")
        buttons["Close"].queryAction().doAction(0)
        self.server.wait_for_request("/answered")

    def test_main_window_is_a_frame_named_telvane(self):
        frame = wait_until(lambda: self.find(pyatspi.ROLE_FRAME, "Telvane"), 20)
        self.assertIsNotNone(frame)

    def test_status_panels_expose_their_texts_and_the_clock_changes(self):
        bar = wait_until(lambda: self.find(pyatspi.ROLE_STATUS_BAR), 20)
        names = [bar.getChildAtIndex(i).name for i in range(bar.childCount)]
        self.assertEqual(names[1:4], ["Kestrune", os.environ.get("TELVANE_MAKER_URL", "www.kestrune.example"),
                                      "E_Mail\uff1a{}\u3000QQ\uff1a{}".format(
                                          os.environ.get("TELVANE_CONTACT_EMAIL", "support@kestrune.example"),
                                          os.environ.get("TELVANE_CONTACT_QQ", "10000000"))])
        clock = bar.getChildAtIndex(4)
        first = wait_until(lambda: CLOCK.match(clock.name) and clock.name, 10, message="the clock's text")
        wait_until(lambda: clock.name != first, 10, message="the clock's next text")

    def test_caption_buttons_of_the_skin_are_named_buttons_and_close_asks(self):
        frame = wait_until(lambda: self.find(pyatspi.ROLE_FRAME, "Telvane"), 20)
        buttons = wait_until(lambda: {a.name: a for a in walk(frame)
                                      if a.getRole() == pyatspi.ROLE_PUSH_BUTTON}, 20,
                             message="the caption buttons")
        # The window opens maximised: its middle button restores.
        self.assertEqual(set(buttons), {"Minimize", "Restore", "Close"})
        buttons["Close"].queryAction().doAction(0)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True),
                          message="the question after the skin's Close")
        self.session.key("Escape")
        self.app.wait_for(lambda st: st.form("Form_MessageBox") is None)
        self.assertTrue(self.app.running())

    def test_the_question_is_a_dialog_whose_buttons_can_be_pressed(self):
        for button, answered_ok in (("取消", False), ("确定", True)):
            self.session.send_delete(self.main)
            dialog = wait_until(lambda: self.find(pyatspi.ROLE_DIALOG, "Telvane"), 20,
                                message="the question on the accessibility bus")
            labels = [a.name for a in walk(dialog) if a.getRole() == pyatspi.ROLE_LABEL]
            self.assertIn("确认退出系统？", labels)
            self.assertIn("提示：", labels)
            buttons = {a.name: a for a in walk(dialog) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON}
            self.assertEqual(set(buttons), {"确定", "取消"})
            action = buttons[button].queryAction()
            self.assertEqual(action.getName(0), "click")
            action.doAction(0)
            if answered_ok:
                self.assertEqual(self.app.wait_exit(20), 0)
            else:
                self.app.wait_for(lambda st: st.form("Form_MessageBox") is None,
                                  message="the question answered through its Cancel button")
                self.assertTrue(self.app.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
