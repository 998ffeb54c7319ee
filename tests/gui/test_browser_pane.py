#!/usr/bin/python3
"""The report browser pane in one running program: the single start navigation, the control's
own message boxes (retitled), printing, new windows that share the session, and keys."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import (LabServer, gone, new_windows, page, pane,  # noqa: E402
                                  wait_loaded)
from harness import TIMEOUT_SCALE, Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402
from Xlib import X  # noqa: E402

SESSION_COOKIE = "lab-session"


class BrowserPane(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(LabServer(routes={"/popup": Response(page("popup.html"))}))
        # A session cookie: no expiry, so it lives as long as the program.
        cls.server.route("/Vantrel", Response(page("lab.html"),
                                              cookies={"session": SESSION_COOKIE}))
        cls.app = cls.session.start_program(report_host=cls.server.host)
        cls.web = wait_loaded(cls.app, title="Browser lab")
        cls.server.wait_answer("loaded")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]

    def focus_main(self):
        self.session.xdotool("windowactivate", "--sync", self.main)
        wait_until(lambda: pane(self.app)["viewFocus"], 10, message="the page to have the focus")

    def dialog(self, title="Telvane"):
        """The one dialog window that opens with this title besides the main window."""
        found = new_windows(self.session, {self.main}, title)
        self.assertEqual(len(found), 1, found)
        return found[0][0]

    def test_1_start_address_requested_once(self):
        self.assertEqual(self.server.count("GET", "/Vantrel"), 1)
        first = self.server.matching("GET", "/Vantrel")[0]
        self.assertEqual(first.path, "/Vantrel")
        self.assertEqual(first.body, b"")

    def test_1_stored_settings_in_effect(self):
        web = pane(self.app)
        self.assertTrue(web["autoLoadImages"])
        self.assertTrue(web["media"])
        self.assertFalse(web["developerExtras"])
        self.assertTrue(web["contextMenu"])
        self.assertTrue(web["border"])
        self.assertEqual(web["hostFlags"], ["FLAT_SCROLLBAR"])
        # The sunken border lies around the page, inside the pane's own area.
        self.assertEqual((web["viewWidth"], web["viewHeight"]), (web["width"] - 4, web["height"] - 4))
        self.assertTrue(web["sandboxed"])

    def screen_pixel(self, x, y):
        raw = self.session.disp.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (raw[2], raw[1], raw[0])

    def test_1_page_is_painted_and_repainted_on_the_screen(self):
        # The page paints without the GPU: what it draws must still reach the window, at first
        # and when it changes. The link block fills the page's top left 300 x 120 pixels.
        web = pane(self.app)
        at = (web["x"] + 2 + 250, web["y"] + 2 + 100)
        for colour in ("cde", "8a2", "cde"):
            want = tuple(int(c * 2, 16) for c in colour)
            mark = self.server.mark()
            self.server.command("paint " + colour)
            self.server.wait_answer("paint", mark)
            wait_until(lambda: all(abs(a - b) <= 2 for a, b in zip(self.screen_pixel(*at), want)),
                       10, message=f"the page's #{colour} on the screen")

    def test_1_flat_scroll_bar_buttons_show_their_arrows(self):
        # The page is taller than the pane: a vertical scroll bar, its buttons at its two ends.
        web = pane(self.app)
        right = web["x"] + 2 + web["viewWidth"] - 16
        top, bottom = web["y"] + 2, web["y"] + 2 + web["viewHeight"] - 16
        for name, y, inside in (("up", top, (7, 8)), ("down", bottom, (7, 7))):
            arrow = self.screen_pixel(right + inside[0], y + inside[1])
            face = self.screen_pixel(right + 3, y + 3)
            self.assertLess(max(arrow), 60, f"the {name} button's arrow: {arrow}")
            self.assertGreater(min(face), 180, f"the {name} button's face: {face}")

    def test_1_user_agent_is_the_engines_own(self):
        script = ("import gi; gi.require_version('WebKit2', '4.1'); "
                  "from gi.repository import WebKit2; print(WebKit2.Settings.new().get_user_agent())")
        engine = subprocess.run(["/usr/bin/python3", "-c", script], env=self.session.env(),
                                capture_output=True, text=True, check=True).stdout.strip()
        sent = self.server.matching("GET", "/Vantrel")[0].headers["User-Agent"]
        self.assertEqual(sent, engine)

    def test_2_alert_is_a_retitled_dialog_whose_closing_returns_to_the_page(self):
        mark = self.server.mark()
        self.server.command("alert")
        dlg = self.dialog("Telvane")
        self.assertEqual(self.server.answers("alert", mark), [], "alert() waits for the user")
        self.session.key("Return")
        self.assertEqual(self.server.wait_answer("alert", mark), "returned")
        gone(self.session, dlg)

    def test_2_confirm_answers(self):
        for key, expected in (("Return", "true"), ("Escape", "false")):
            with self.subTest(key=key):
                mark = self.server.mark()
                self.server.command("confirm")
                dlg = self.dialog("Telvane")
                self.session.key(key)
                self.assertEqual(self.server.wait_answer("confirm", mark), expected)
                gone(self.session, dlg)

    def test_2_prompt_answers(self):
        mark = self.server.mark()
        self.server.command("prompt")
        dlg = self.dialog("Telvane")
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "20", "Li Lei")
        self.session.key("Return")
        self.assertEqual(self.server.wait_answer("prompt", mark), "Li Lei")
        gone(self.session, dlg)

        mark = self.server.mark()
        self.server.command("prompt")
        dlg = self.dialog("Telvane")
        self.session.key("Escape")
        self.assertEqual(self.server.wait_answer("prompt", mark), "null")
        gone(self.session, dlg)

    def test_3_window_print_opens_the_print_dialog(self):
        mark = self.server.mark()
        self.server.command("print")
        dlg = self.dialog(text("Print", "gtk30"))
        self.assertEqual(self.server.answers("print", mark), [])
        self.session.key("Escape")
        self.assertEqual(self.server.wait_answer("print", mark), "returned")
        gone(self.session, dlg)

    def test_3_ctrl_p_opens_the_print_dialog(self):
        self.focus_main()
        self.session.key("ctrl+p")
        dlg = self.dialog(text("Print", "gtk30"))
        self.session.key("Escape")
        gone(self.session, dlg)

    def click_in_page(self, x, y):
        web = pane(self.app)
        self.session.click(web["x"] + 2 + x, web["y"] + 2 + y)

    def test_4_new_windows_share_the_session_and_close_from_script(self):
        for where, via in (((150, 60), "link"), ((470, 60), "script")):
            with self.subTest(via=via):
                self.focus_main()
                mark = self.server.mark()
                self.click_in_page(*where)
                req = self.server.wait_for_request("/popup", after=mark)
                self.assertEqual(req.query["via"], [via])
                self.assertEqual(req.cookies.get("session"), SESSION_COOKIE)
                wid = new_windows(self.session, {self.main}, "Popup window")[0][0]
                self.assertEqual(len(pane(self.app)["popups"]), 1)
                # The window's own message boxes are the control's too.
                mark = self.server.mark()
                self.server.command("alert", "/popup-command")
                dlg = new_windows(self.session, {self.main, wid}, "Telvane")[0][0]
                self.session.key("Return")
                self.assertEqual(self.server.wait_answer("popup-alert", mark), "returned")
                gone(self.session, dlg)
                self.server.command("close", "/popup-command")
                gone(self.session, wid)
                self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["popups"] == [],
                                  10, "the window to be gone from the pane's list")
        self.assertEqual(self.server.count("GET", "/Vantrel"), 1, "the pane itself stayed put")

    def test_5_editing_keys_reach_the_text_field(self):
        self.focus_main()
        mark = self.server.mark()
        self.server.command("focus")
        self.assertEqual(self.server.wait_answer("focus", mark), "field")
        # The first key can come before the window manager has handed the focus over, and go
        # nowhere: it is typed again only while the field has not heard it.
        for attempt in range(3):
            self.session.xdotool("type", "a")
            try:
                self.server.wait_for(lambda rs: "a" in self.server.answers("keydown", mark),
                                     3 * TIMEOUT_SCALE)
                break
            except TimeoutError:
                if attempt == 2:
                    raise
                print("the first key went unheard: typing it again", file=sys.stderr)
        self.session.xdotool("type", "--delay", "30", "bcd")
        self.session.key("Left", "Left", "BackSpace", "Right")
        self.session.xdotool("type", "--delay", "30", "X")
        self.session.key("Return")
        self.assertEqual(self.server.wait_answer("submit", mark), "acXd")
        keys = self.server.answers("keydown", mark)
        for key in ("ArrowLeft", "Backspace", "ArrowRight", "Enter"):
            self.assertIn(key, keys)

    def test_6_f5_reloads(self):
        self.focus_main()
        before = self.server.count("GET", "/Vantrel")
        mark = self.server.mark()
        self.session.key("F5")
        self.server.wait_for_request("/Vantrel", after=mark)
        self.server.wait_answer("loaded", mark)
        self.assertEqual(self.server.count("GET", "/Vantrel"), before + 1)


    def test_7_leave_page_question(self):
        self.focus_main()
        mark = self.server.mark()
        self.server.command("guard")
        self.server.wait_answer("guard", mark)
        self.click_in_page(900, 600)  # the engine asks only pages the user has worked in
        for key, leaves in (("Escape", False), ("Return", True)):
            with self.subTest(key=key):
                mark = self.server.mark()
                self.server.command("goto /popup")
                dlg = self.dialog("Telvane")
                # Only the program's own sentences: never the text the page set ("unsaved").
                [shown] = self.app.wait_for(lambda st: [d for d in st.component(
                    "Form_Main", "WebBrowser")["pageDialogs"] if d["shown"]], message="the question")
                self.assertEqual(shown["texts"][:2],
                                 [text("Are you sure you want to leave this page?"),
                                  text("Changes you made on this page may not be saved.")])
                self.assertFalse(any("unsaved" in t for t in shown["texts"]), shown["texts"])
                self.session.key(key)
                gone(self.session, dlg)
                if leaves:
                    self.server.wait_for_request("/popup", after=mark)
                    wait_loaded(self.app, path="/popup")
                else:
                    # The page is still there and answering, and asked for nothing else.
                    self.server.command("storage")
                    self.server.wait_answer("storage", mark)
                    self.assertEqual(self.server.count("GET", "/popup", mark), 0)
                    self.assertTrue(pane(self.app)["uri"].endswith("/Vantrel"))
        # Back to the lab page, which no longer asks.
        self.focus_main()
        self.session.key("alt+Left")
        wait_loaded(self.app, path="/Vantrel", title="Browser lab")
        mark = self.server.mark()
        self.server.command("unguard")
        self.server.wait_answer("unguard", mark)


if __name__ == "__main__":
    unittest.main(verbosity=2)
