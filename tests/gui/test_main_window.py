#!/usr/bin/python3
"""The main window: title, placement, constraints, status bar, clock and the one navigation."""
import datetime
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import APP_ID, Session, first_state, wait_until  # noqa: E402
from reportserver import ReportServer  # noqa: E402

MAKER_URL = os.environ.get("TELVANE_MAKER_URL", "www.kestrune.example")
EMAIL = os.environ.get("TELVANE_CONTACT_EMAIL", "support@kestrune.example")
QQ = os.environ.get("TELVANE_CONTACT_QQ", "10000000")
CLOCK = re.compile(r"^(\d{4})年(\d{1,2})月(\d{1,2})日 (\d\d):(\d\d):(\d\d)$")


def clock_time(text):
    m = CLOCK.match(text)
    return datetime.datetime(*map(int, m.groups())) if m else None


class MainWindowWithWindowManager(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer())
        cls.app = cls.session.start_program(report_host=cls.server.host)
        cls.first = first_state(cls.app)
        cls.app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized"),
                         message="the main window maximised")
        cls.wid = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]

    def wmctrl(self, *args):
        subprocess.run(["wmctrl", *args], env=self.session.env(), check=True)

    def status_bar(self):
        st = self.app.probe()
        return st.form("Form_Main"), st.component("Form_Main", "StatusBar_Main"), \
            st.component("Form_Main", "WebBrowser")

    def assert_layout(self):
        form, bar, web = self.status_bar()
        self.assertEqual(bar["height"], 25)
        self.assertEqual(bar["width"], form["clientWidth"])
        # The bar lies along the bottom of the client area, the page fills everything above it.
        self.assertEqual(bar["y"] + bar["height"], form["y"] + form["clientY"] + form["clientHeight"])
        self.assertEqual(web["y"], form["y"] + form["clientY"])
        self.assertEqual(web["height"], form["clientHeight"] - 25)
        self.assertEqual(web["width"], form["clientWidth"])
        edges = [(p["left"], p["right"]) for p in bar["panels"]]
        self.assertEqual(edges, [(0, 0), (0, 100), (100, 300), (300, 650), (650, bar["width"])])
        self.assertGreater(bar["width"] - 650, 300, "the clock panel holds the whole text")

    def test_1_title_and_maximised_start(self):
        self.assertEqual(self.session.windows("Telvane")[0][1], "Telvane")
        # The desktop matches the window to its entry, APP_ID.desktop, by either part.
        self.assertEqual(self.session.window(self.wid).get_wm_class(), (APP_ID, APP_ID))
        states = self.session.net_wm_state(self.wid)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", states)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", states)
        self.assert_layout()

    def test_2_status_panels(self):
        _, bar, _ = self.status_bar()
        texts = [p["text"] for p in bar["panels"][:4]]
        self.assertEqual(texts, ["", "Kestrune", MAKER_URL, f"E_Mail\uff1a{EMAIL}\u3000QQ\uff1a{QQ}"])
        self.assertEqual([p["alignment"] for p in bar["panels"]], [0, 2, 2, 2, 0])
        self.assertTrue(all(p["bevel"] == 1 for p in bar["panels"]), "every panel lowered")
        self.assertEqual((bar["fontName"], bar["fontHeight"]), ("\u5b8b\u4f53", -13))

    def test_3_clock(self):
        first_bar = self.first.component("Form_Main", "StatusBar_Main")
        self.assertEqual(first_bar["panels"][4]["text"], "", "the clock is empty until the first tick")

        def shown():
            text = self.status_bar()[1]["panels"][4]["text"]
            return clock_time(text)

        shown_time = wait_until(shown, 10)
        self.assertLess(abs((datetime.datetime.now() - shown_time).total_seconds()), 3)
        # It keeps ticking.
        later = wait_until(lambda: (t := shown()) and t > shown_time and t, 10)
        self.assertGreater(later, shown_time)

    def test_4_one_navigation(self):
        self.server.wait_for_request("/Vantrel", 20)
        self.app.wait_for(lambda st: not st.component("Form_Main", "WebBrowser")["loading"], 20)
        # Let a few clock ticks pass: nothing of the program asks for the page again.
        start = clock_time(self.status_bar()[1]["panels"][4]["text"]) or datetime.datetime.now()
        wait_until(lambda: (t := clock_time(self.status_bar()[1]["panels"][4]["text"])) and
                   (t - start).total_seconds() >= 2, 10)
        self.assertEqual(self.server.count("GET", "/Vantrel"), 1)
        self.assertEqual(len(self.server.matching("GET", "/Vantrel")[0].body or b""), 0)
        web = self.app.probe().component("Form_Main", "WebBrowser")
        self.assertEqual(web["uri"], self.server.url("/Vantrel"))

    def test_5_restore_size_and_constraints(self):
        self.wmctrl("-i", "-r", hex(self.wid), "-b", "remove,maximized_vert,maximized_horz")
        self.app.wait_for(lambda st: st.form("Form_Main", state="normal"), 10)

        def frame_geometry():
            x, y, w, h = self.session.geometry(self.wid)
            left, _, top, _ = self.session.frame_extents(self.wid)
            return (x - left, y - top, w, h)

        wait_until(lambda: frame_geometry() == (193, 106, 1024, 768), 10,
                   message=f"the restored geometry (now {frame_geometry()})")
        self.assert_layout()
        # Smaller than the minimum is refused; larger is fine.
        self.wmctrl("-i", "-r", hex(self.wid), "-e", "0,193,106,800,600")
        self.wmctrl("-i", "-r", hex(self.wid), "-e", "0,193,106,1100,800")
        wait_until(lambda: frame_geometry()[2:] == (1100, 800), 10,
                   message=f"the larger size (now {frame_geometry()})")
        self.wmctrl("-i", "-r", hex(self.wid), "-e", "0,193,106,900,700")
        wait_until(lambda: frame_geometry()[2:] == (1024, 768), 10,
                   message=f"the size clamped to the minimum (now {frame_geometry()})")
        self.assert_layout()


class RefusedNavigation(unittest.TestCase):
    def test_error_box_then_window(self):
        with Session(wm=True) as s:
            app = s.start_program(report_host="127.0.0.1:99999")
            # The error box comes first, captioned with the application title.
            box = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 20)[0]
            self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.window_types(s, box))
            self.assertIsNone(app.probe().form("Form_Main", visible=True))
            s.screenshot(os.path.join(s.tmp, "error.png"))
            s.key("Return")
            main = app.wait_for(lambda st: st.form("Form_Main", visible=True), 20)
            self.assertEqual(main["caption"], "Telvane")
            self.assertTrue(app.running())

    @staticmethod
    def window_types(s, wid):
        prop = s.window(wid).get_full_property(s.disp.intern_atom("_NET_WM_WINDOW_TYPE"), 4)
        return {s.disp.get_atom_name(a) for a in (prop.value if prop else [])}


if __name__ == "__main__":
    unittest.main(verbosity=2)
