#!/usr/bin/python3
"""On a high-density screen (GDK_SCALE=2) the windows, the skin's frames and buttons, the status
bar and the dialog are laid out at twice the size: the same layout in logical pixels, twice as
many on the screen, nothing clipped."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402

# A page whose top-left corner asks with an alert when clicked.
PAGE = """<!DOCTYPE html><title>Vantrel test page</title>
<div style="position: fixed; left: 0; top: 0; width: 300px; height: 100px"
  onclick="alert('Hello')"></div>"""


class DoubleDensity(unittest.TestCase):
    def test_windows_at_twice_the_size(self):
        with Session(wm=True, screen="2560x2048x24") as s, \
                ReportServer({"/Vantrel": Response(PAGE)}) as srv:
            app = s.start_program(report_host=srv.host, env={"GDK_SCALE": "2"})
            st = app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized") and st)
            main = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 20)[0]
            form = st.form("Form_Main")
            bar = st.component("Form_Main", "StatusBar_Main")
            # Logical layout as at normal density: the whole screen is 1280 x 1024 logical pixels.
            self.assertEqual((form["width"], form["height"]), (1280, 1024))
            self.assertEqual(bar["height"], 25)
            self.assertEqual([(p["left"], p["right"]) for p in bar["panels"]][:4],
                             [(0, 0), (0, 100), (100, 300), (300, 650)])
            # On the screen, every logical pixel is two.
            x, y, w, h = s.geometry(main)
            self.assertEqual((w, h), (2560, 2048))
            s.screenshot(os.path.join(os.environ.get("TELVANE_TEST_SCREENSHOTS", s.tmp), "hidpi-main.png"))

            s.send_delete(main)
            st = app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, clientWidth=342,
                                                 clientHeight=173) and st, message="the question")
            wid = wait_until(lambda: [w for w, _ in s.windows("Telvane") if w != main], 20)[0]

            # The probe asks the X server where the dialog and each of its buttons are, one after
            # the other; while the window manager is still moving the new window into place (and
            # the skin putting its frame round it), a reading can have the dialog at its first
            # place and the buttons at their last. Judge a reading that agrees with where the
            # server has the window and with the reading before it.
            last = [None]

            def placed(st):
                d = st.form("Form_MessageBox")
                if not d:
                    return None
                where = [(c["x"], c["y"]) for c in d["components"]] + [(d["x"], d["y"])]
                steady, last[0] = where == last[0], where
                on_screen = (2 * d["x"], 2 * d["y"], 2 * d["width"], 2 * d["height"])
                return steady and s.geometry(wid) == on_screen and st
            st = app.wait_for(placed, 10, message="the dialog at its place, at twice its size")
            dialog = st.form("Form_MessageBox")
            # The skin's frame surrounds the whole client area; the buttons keep their places in it.
            self.assertGreater(dialog["width"], 342)
            buttons = {c["name"]: c for c in dialog["components"]}
            for name in ("RzBitBtn_Ok", "RzBitBtn_Cancel"):
                b = buttons[name]
                self.assertEqual((b["width"], b["height"]), (75, 25))
                self.assertLessEqual(b["x"] + b["width"], dialog["x"] + dialog["width"])
                self.assertLessEqual(b["y"] + b["height"], dialog["y"] + dialog["height"])
            s.screenshot(os.path.join(os.environ.get("TELVANE_TEST_SCREENSHOTS", s.tmp), "hidpi-dialog.png"))
            s.key("Escape")
            app.wait_for(lambda st: st.form("Form_MessageBox") is None)

            # A message box of the page's: its skin frame is at twice the size as well.
            web = app.wait_for(lambda st: (lambda w: w if w and not w["loading"] else None)(
                st.component("Form_Main", "WebBrowser")), message="the page")
            s.click(2 * (web["x"] + 150), 2 * (web["y"] + 50))
            box = wait_until(lambda: [w for w, _ in s.windows("Telvane") if w != main], 20,
                             message="the page's alert")[0]
            info = app.wait_for(lambda st: next(
                (w for w in st.component("Form_Main", "SkinData_Main")["manager"]["windows"]
                 if w["caption"] == "Telvane" and w["framed"]), None), message="the alert skinned")
            self.assertEqual(s.frame_extents(box), (0, 0, 0, 0))
            _, _, w, h = wait_until(lambda: (lambda g: g if g[2] > 1 else None)(s.geometry(box)), 10)
            self.assertEqual((w, h), (2 * info["windowWidth"], 2 * info["windowHeight"]))
            self.assertGreater(info["windowHeight"], info["insets"][1] + info["insets"][3])
            s.screenshot(os.path.join(os.environ.get("TELVANE_TEST_SCREENSHOTS", s.tmp), "hidpi-alert.png"))
            s.key("Return")
            wait_until(lambda: box not in [w for w, _ in s.windows()], 20, message="the alert gone")


if __name__ == "__main__":
    unittest.main(verbosity=2)
