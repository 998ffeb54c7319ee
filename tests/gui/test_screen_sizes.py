#!/usr/bin/python3
"""Small screens: the stored minimum size (1024 x 768) never makes a window larger than the
work area of its monitor. On the common laptop screens, under a top bar (a dock's strut under
openbox on X11), at normal and at double density, and under sway on Wayland: the maximised main
window, the window restored and maximised again, and the question all lie inside the work area,
and the status bar with its clock is on the screen."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer  # noqa: E402
from Xlib import X, Xatom  # noqa: E402

SHOTS = os.environ.get("TELVANE_TEST_SCREENSHOTS", "")

# (screen in pixels, the top bar's height in pixels, GDK_SCALE, whether the bar comes only once
# the window is up)
X11_CASES = [
    ((1366, 768), 32, 1, False),
    ((1280, 720), 32, 1, True),
    ((1024, 600), 24, 1, False),
    # A double-density laptop: 1366 x 768 logical pixels, a bar 32 logical pixels high.
    ((2732, 1536), 64, 2, False),
]


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def put_up_top_bar(session, width, height):
    """A dock along the top of the screen that reserves `height` pixels (its strut), as a
    desktop's top bar does."""
    d = session.disp
    root = d.screen().root
    bar = root.create_window(0, 0, width, height, 0, d.screen().root_depth, X.InputOutput,
                             X.CopyFromParent, background_pixel=d.screen().black_pixel)
    bar.change_property(d.intern_atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                        [d.intern_atom("_NET_WM_WINDOW_TYPE_DOCK")])
    bar.change_property(d.intern_atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
    bar.change_property(d.intern_atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                        [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
    bar.set_wm_name("top bar")
    bar.set_wm_class("topbar", "TopBar")

    def work_area():
        prop = root.get_full_property(d.intern_atom("_NET_WORKAREA"), X.AnyPropertyType)
        return prop and tuple(prop.value[:4]) == (0, height, width, session_height(session) - height)

    def mapped_and_reserved():
        # A dock mapped while openbox is still starting is not always managed: mapped again.
        bar.map()
        d.flush()
        try:
            return wait_until(work_area, 2, message="the work area")
        except AssertionError:
            bar.unmap()
            d.flush()
            return False
    wait_until(mapped_and_reserved, 20, message="the window manager's work area under the top bar")
    return bar


def session_height(session):
    return session.disp.screen().height_in_pixels


class SmallScreensX11(unittest.TestCase):
    def test_windows_inside_the_work_area(self):
        for (width, height), bar, scale, late in X11_CASES:
            with self.subTest(screen=f"{width}x{height}", bar=bar, scale=scale, late=late), \
                    Session(wm=True, screen=f"{width}x{height}x24") as s, ReportServer() as srv:
                if not late:
                    put_up_top_bar(s, width, bar)
                app = s.start_program(report_host=srv.host, env={"GDK_SCALE": str(scale)})
                app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized"),
                             message="the main window maximised")
                if late:
                    put_up_top_bar(s, width, bar)
                # The work area in the program's logical pixels.
                area = (0, bar // scale, width // scale, (height - bar) // scale)
                self.check_main_window(s, app, area, f"{width}x{height}-{scale}")
                self.check_question(s, app, area)

                # Restored, then maximised again: inside the work area both times.
                main = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 20)[0]
                self.wmctrl(s, "-i", "-r", hex(main), "-b", "remove,maximized_vert,maximized_horz")
                app.wait_for(lambda st: (lambda f: f and inside(
                    (f["x"], f["y"], f["width"], f["height"]), area) and f)(
                    st.form("Form_Main", state="normal")), 30,
                    message="the restored window inside the work area")
                self.wmctrl(s, "-i", "-r", hex(main), "-b", "add,maximized_vert,maximized_horz")
                self.check_main_window(s, app, area, None)

    @staticmethod
    def wmctrl(s, *args):
        subprocess.run(["wmctrl", *args], env=s.env(), check=True)

    def check_main_window(self, s, app, area, shot):
        def fits(st):
            f = st.form("Form_Main", state="maximized")
            bar = st.component("Form_Main", "StatusBar_Main")
            if not f or not bar:
                return None
            window = (f["x"], f["y"], f["width"], f["height"])
            # The maximised window fills the work area exactly; the bar and its last panel,
            # the clock, lie at its bottom, inside it.
            clock = bar["panels"][4]
            clock_rect = (bar["x"] + clock["left"], bar["y"], clock["right"] - clock["left"],
                          bar["height"])
            return (window == area and inside((bar["x"], bar["y"], bar["width"], bar["height"]),
                                              area)
                    and inside(clock_rect, area) and clock["text"] and f)
        try:
            app.wait_for(fits, 15, message=f"the main window filling the work area {area}")
        finally:
            if shot and SHOTS:
                s.screenshot(os.path.join(SHOTS, f"screen-{shot}.png"))
        f = app.probe().form("Form_Main")
        self.assertEqual(tuple(f["workArea"]), area, "the program reads the same work area")

    def check_question(self, s, app, area):
        main = wait_until(lambda: [w for w, _ in s.windows("Telvane")], 20)[0]
        s.send_delete(main)
        q = app.wait_for(lambda st: (lambda f: f and f["width"] > 342 and f)(
            st.form("Form_MessageBox", visible=True)), message="the question")
        wait_until(lambda: inside((lambda f: (f["x"], f["y"], f["width"], f["height"]))(
            app.probe().form("Form_MessageBox")), area), 10,
            message=f"the question inside the work area (at {q['x']}, {q['y']})")
        s.key("Escape")
        app.wait_for(lambda st: st.form("Form_MessageBox") is None, message="the question gone")


@unittest.skipUnless(shutil.which("sway"), "sway is needed")
class SmallOutputsSway(unittest.TestCase):
    """sway's floating window on a small output, at scale 1 and 2, and when the output's scale
    changes under the running program (then the window's place stays sway's: a Wayland client
    cannot move itself, so only its size is checked)."""

    def fits(self, s, app, logical, whole=True):
        def check():
            [v] = [v for v in s.views() if v.get("name") == "Telvane"]
            r = v["rect"]
            f = app.probe().form("Form_Main", visible=True)
            if not f or tuple(f["workArea"][2:]) != logical:
                return None
            ok = (inside((r["x"], r["y"], r["width"], r["height"]), (0, 0) + logical) if whole
                  else r["width"] <= logical[0] and r["height"] <= logical[1])
            return ok and f
        f = wait_until(check, 20, message=f"the window inside the output {logical}")
        bar = app.probe().component("Form_Main", "StatusBar_Main")
        # The bar at the bottom of the window's client area, the clock within the output.
        self.assertEqual(bar["y"] + bar["height"] - f["y"], f["clientY"] + f["clientHeight"])
        self.assertLess(bar["panels"][4]["left"], min(logical[0], f["width"]))

    def test_floating_window_inside_the_output(self):
        from wayland import SwaySession
        with SwaySession() as s, ReportServer() as srv:
            output = s.msg("-t", "get_outputs")[0]["name"]
            for mode, scale, logical in (("1366x768", 1, (1366, 768)),
                                         ("1920x1080", 2, (960, 540)),
                                         ("1024x600", 1, (1024, 600))):
                with self.subTest(mode=mode, scale=scale):
                    s.command(f"output {output} resolution {mode} scale {scale}")
                    app = s.start_program(report_host=srv.host)
                    try:
                        self.fits(s, app, logical)
                        if SHOTS:
                            s.screenshot(os.path.join(SHOTS, f"sway-{mode}-{scale}.png"))
                    finally:
                        app.kill()
            # The output's scale doubles under the running program.
            s.command(f"output {output} resolution 1366x768 scale 1")
            app = s.start_program(report_host=srv.host)
            self.addCleanup(app.kill)
            self.fits(s, app, (1366, 768))
            s.command(f"output {output} resolution 1920x1080 scale 2")
            self.fits(s, app, (960, 540), whole=False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
