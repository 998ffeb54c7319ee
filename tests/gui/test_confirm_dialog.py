#!/usr/bin/python3
"""The confirmation dialog as the main window's close request opens it: how it looks and where,
and every row of its key and mouse rules, driven by real XTEST input under openbox."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer  # noqa: E402

QUESTION = "确认退出系统？"
MWM_FUNC_MOVE = 4


class Driver:
    """One running program; asks the exit question through its main window's close request."""

    def __init__(self, session, server, env=None, overrides=()):
        self.s = session
        self.app = session.start_program(report_host=server.host, env=env, overrides=overrides)
        expect = {"visible": True}
        if session.want_wm:
            expect["state"] = "maximized"
        self.app.wait_for(lambda st: st.form("Form_Main", **expect), message="the main window")
        self.main = wait_until(lambda: [w for w, _ in session.windows("Telvane")], 20,
                               message="the main window on screen")[0]

    def move(self, x, y):
        """Moves the pointer (xdotool's --sync would wait forever for a move to where it is)."""
        pointer = self.s.disp.screen().root.query_pointer()
        if (pointer.root_x, pointer.root_y) != (x, y):
            self.s.xdotool("mousemove", "--sync", x, y)

    def dialog_windows(self):
        return [w for w, _ in self.s.windows("Telvane") if w != self.main]

    def wait_dialog(self):
        """Waits for the question on screen, drawn and (with a window manager) active."""
        expect = {"visible": True}
        if self.s.want_wm:
            expect["active"] = True

        def shown(st):
            f = st.form("Form_MessageBox", **expect)
            return st if f and f["firstDrawnAtUs"] else None

        self.app.wait_for(shown, message="the question")
        # A skin may put its frame round the client area as the dialog first becomes active,
        # moving the buttons on screen: wait until they stay where they are.
        last = [None]

        def settled(st):
            f = st.form("Form_MessageBox", clientWidth=342, clientHeight=173)
            if not f:
                return None
            where = [(c["x"], c["y"]) for c in f["components"]] + [(f["x"], f["y"])]
            steady, last[0] = where == last[0], where
            return st if steady else None

        st = self.app.wait_for(settled, message="the dialog in place")
        wid = wait_until(self.dialog_windows, 10, message="the dialog's window")[0]
        return st, wid

    def ask(self):
        """The main window's close request (WM_DELETE_WINDOW); returns (state, dialog window)."""
        self.s.send_delete(self.main)
        return self.wait_dialog()

    def dialog(self):
        st = self.app.probe()
        f = st.form("Form_MessageBox")
        return f, {c["name"]: c for c in f["components"]} if f else {}

    def wait_focus(self, name):
        return self.app.wait_for(
            lambda st: st.form("Form_MessageBox", activeControl=name)
            and st.component("Form_MessageBox", name)["enterButton"] and st,
            message=f"the focus on {name}")

    def assert_cancelled(self, test):
        """The dialog closed with Cancel: gone, the program still running."""
        self.app.wait_for(lambda st: st.form("Form_MessageBox") is None,
                          message="the dialog to close")
        test.assertTrue(self.app.running())
        test.assertEqual(self.s.windows("Telvane"), [(self.main, "Telvane")])

    def assert_ok(self, test):
        """The dialog closed with OK: the program ends with 0."""
        test.assertEqual(self.app.wait_exit(), 0, self.app.stderr())


class DialogTestCase(unittest.TestCase):
    wm = True

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=cls.wm))
        cls.server = cls.enterClassContext(ReportServer())
        cls.driver = None

    def program(self):
        """The running program, started anew when the last one has ended (answered OK)."""
        cls = type(self)
        if cls.driver is None or not cls.driver.app.running():
            cls.driver = Driver(self.session, self.server)
        return cls.driver

    def tearDown(self):
        # A test that failed with the question open leaves it answered.
        d = type(self).driver
        if d and d.app.running() and d.dialog()[0]:
            self.session.key("Escape")
            d.app.wait_for(lambda st: st.form("Form_MessageBox") is None)


def relative(component, form):
    return (component["x"] - form["x"] - form["clientX"], component["y"] - form["y"] - form["clientY"],
            component["width"], component["height"])


class TheDialog(DialogTestCase):
    def test_opens_as_laid_out_centred_on_top_and_modal(self):
        d = self.program()
        st, wid = d.ask()
        form = st.form("Form_MessageBox")
        c = {x["name"]: x for x in form["components"]}
        self.assertEqual(form["caption"], "Telvane")
        self.assertTrue(form["modal"])
        self.assertEqual(relative(c["RzLabel1"], form), (8, 8, 45, 15))
        self.assertEqual(relative(c["Label_Tip"], form), (21, 30, 300, 75))
        self.assertEqual(relative(c["RzBitBtn_Ok"], form), (86, 125, 75, 25))
        self.assertEqual(relative(c["RzBitBtn_Cancel"], form), (182, 125, 75, 25))
        self.assertEqual(c["RzLabel1"]["caption"], "提示：")
        self.assertEqual(c["RzLabel1"]["fontColor"], 0x800000)  # navy
        self.assertEqual(c["Label_Tip"]["fontColor"], 0x800000)
        self.assertEqual((c["RzBitBtn_Ok"]["caption"], c["RzBitBtn_Cancel"]["caption"]),
                         ("确定", "取消"))
        for b in ("RzBitBtn_Ok", "RzBitBtn_Cancel"):
            self.assertEqual((c[b]["glyphWidth"], c[b]["glyphHeight"], c[b]["numGlyphs"]),
                             (32, 16, 2))
        # Cancel comes first in tab order and is the Enter button.
        self.assertEqual(form["activeControl"], "RzBitBtn_Cancel")
        self.assertTrue(c["RzBitBtn_Cancel"]["focus"])
        self.assertTrue(c["RzBitBtn_Cancel"]["enterButton"])
        self.assertFalse(c["RzBitBtn_Ok"]["enterButton"])

        # The window manager's view: kept above, modal for the main window, fixed size, and no
        # function but moving (no close, minimise, maximise or resize).
        self.assertTrue({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MODAL"} <= self.session.net_wm_state(wid))
        window = self.session.window(wid)
        self.assertEqual(window.get_wm_transient_for().id, d.main)
        hints = window.get_wm_normal_hints()
        x, y, w, h = self.session.geometry(wid)
        self.assertEqual((hints.min_width, hints.min_height), (w, h))
        self.assertEqual((hints.max_width, hints.max_height), (w, h))
        motif = window.get_full_property(self.session.disp.intern_atom("_MOTIF_WM_HINTS"), 0)
        self.assertEqual(motif.value[1], MWM_FUNC_MOVE)
        # Centred on the screen, frame and all (the frame may be the window manager's).
        left, right, top, bottom = self.session.frame_extents(wid)
        slack = max(left, right, top, bottom) + 1
        self.assertAlmostEqual(x - left + (w + left + right) / 2, 640, delta=slack)
        self.assertAlmostEqual(y - top + (h + top + bottom) / 2, 512, delta=slack)

    def test_shows_the_question_on_one_centred_line(self):
        d = self.program()
        st, wid = d.ask()
        tip = st.component("Form_MessageBox", "Label_Tip")
        self.assertEqual(tip["caption"], QUESTION)
        self.assertEqual(tip["lines"], [{"x": 97, "y": 30, "width": 105, "text": QUESTION}])
        # On screen: navy text inside that line's box and nowhere else in the label.
        shot = self.session.screenshot(os.path.join(self.session.tmp, "question.png"))
        pixels = load_rgb(shot)
        inside = outside = 0
        for y in range(tip["y"], tip["y"] + tip["height"]):
            for x in range(tip["x"], tip["x"] + tip["width"]):
                r, g, b = pixels(x, y)
                if b > r + 60 and b > g + 60:
                    if tip["x"] + 97 <= x < tip["x"] + 97 + 105 and tip["y"] + 30 <= y < tip["y"] + 45:
                        inside += 1
                    else:
                        outside += 1
        self.assertGreater(inside, 150)
        self.assertEqual(outside, 0)
        # And the two images: a green tick on OK, a red cross on Cancel.
        for name, colour in (("RzBitBtn_Ok", lambda r, g, b: g > 120 and r < 60 and b < 60),
                             ("RzBitBtn_Cancel", lambda r, g, b: r > 180 and g < 60 and b < 60)):
            btn = st.component("Form_MessageBox", name)
            hits = sum(1 for y in range(btn["y"], btn["y"] + btn["height"])
                       for x in range(btn["x"], btn["x"] + btn["width"]) if colour(*pixels(x, y)))
            self.assertGreater(hits, 20, name)

    def test_hovering_a_button_tracks_it(self):
        d = self.program()
        st, _ = d.ask()
        ok = st.component("Form_MessageBox", "RzBitBtn_Ok")
        d.move(ok["x"] + 20, ok["y"] + 12)
        d.app.wait_for(lambda st: st.component("Form_MessageBox", "RzBitBtn_Ok")["hot"])
        over_button = self.cursor()
        d.move(ok["x"] - 30, ok["y"] - 30)
        d.app.wait_for(lambda st: not st.component("Form_MessageBox", "RzBitBtn_Ok")["hot"])
        # A pointing hand over the button, not the dialog's arrow.
        beside = wait_until(lambda: self.cursor() != over_button and self.cursor(), 5,
                            message="another cursor beside the button")
        self.assertNotEqual(over_button, beside)
        self.session.key("Escape")
        d.assert_cancelled(self)


    def cursor(self):
        """The shown cursor: (size, hotspot, pixels)."""
        disp = self.session.disp
        disp.xfixes_query_version()
        c = disp.xfixes_get_cursor_image(disp.screen().root)
        return ((c.width, c.height), (c.xhot, c.yhot), tuple(c.cursor_image))


class Keys(DialogTestCase):
    def test_enter_as_the_dialog_opens_answers_cancel(self):
        d = self.program()
        d.ask()
        self.session.key("Return")
        d.assert_cancelled(self)

    def test_focus_keys_alternate_between_the_buttons(self):
        d = self.program()
        for key in ("Tab", "shift+Tab", "Right", "Left", "Down", "Up"):
            with self.subTest(key=key):
                d.ask()
                self.session.key(key)
                st = d.wait_focus("RzBitBtn_Ok")
                self.assertFalse(st.component("Form_MessageBox", "RzBitBtn_Cancel")["enterButton"])
                self.session.key(key)
                d.wait_focus("RzBitBtn_Cancel")
                self.session.key("Escape")
                d.assert_cancelled(self)

    def test_tab_then_enter_answers_ok(self):
        d = self.program()
        d.ask()
        self.session.key("Tab", "Return")
        d.assert_ok(self)

    def test_arrow_then_enter_answers_ok(self):
        d = self.program()
        d.ask()
        self.session.key("Left", "KP_Enter")
        d.assert_ok(self)

    def test_tab_twice_then_enter_answers_cancel(self):
        d = self.program()
        d.ask()
        self.session.key("Tab", "Tab", "Return")
        d.assert_cancelled(self)

    def test_enter_with_a_modifier_answers_ok_on_cancel(self):
        for mod in ("shift", "ctrl", "alt"):
            with self.subTest(mod=mod):
                d = self.program()
                st, _ = d.ask()
                self.assertEqual(st.form("Form_MessageBox")["activeControl"], "RzBitBtn_Cancel")
                self.session.key(f"{mod}+Return")
                d.assert_ok(self)

    def test_escape_answers_cancel_on_either_button(self):
        d = self.program()
        for before in ((), ("Tab",)):
            with self.subTest(before=before):
                d.ask()
                if before:
                    self.session.key(*before)
                    d.wait_focus("RzBitBtn_Ok")
                self.session.key("Escape")
                d.assert_cancelled(self)

    def hold_space(self, d, name):
        self.session.xdotool("keydown", "space")
        d.app.wait_for(lambda st: st.component("Form_MessageBox", name)["pressed"],
                       message=f"{name} shown pressed")
        f, c = d.dialog()
        self.assertIsNotNone(f, "holding Space answers nothing yet")
        self.session.xdotool("keyup", "space")

    def test_space_on_cancel_answers_cancel(self):
        d = self.program()
        d.ask()
        self.hold_space(d, "RzBitBtn_Cancel")
        d.assert_cancelled(self)

    def test_space_on_ok_answers_ok(self):
        d = self.program()
        d.ask()
        self.session.key("Tab")
        d.wait_focus("RzBitBtn_Ok")
        self.hold_space(d, "RzBitBtn_Ok")
        d.assert_ok(self)

    def test_second_question_is_a_fresh_dialog_with_the_focus_on_cancel(self):
        d = self.program()
        _, first = d.ask()
        self.session.key("Tab")
        d.wait_focus("RzBitBtn_Ok")
        self.session.key("Escape")
        d.assert_cancelled(self)
        st, second = d.ask()
        self.assertNotEqual(first, second)
        c = {x["name"]: x for x in st.form("Form_MessageBox")["components"]}
        self.assertEqual(st.form("Form_MessageBox")["activeControl"], "RzBitBtn_Cancel")
        self.assertTrue(c["RzBitBtn_Cancel"]["enterButton"])
        self.assertFalse(c["RzBitBtn_Ok"]["enterButton"])
        self.assertEqual(c["RzBitBtn_Ok"]["clicks"] + c["RzBitBtn_Cancel"]["clicks"], 0)
        self.session.key("Return")
        d.assert_cancelled(self)


class Mouse(DialogTestCase):
    def click(self, st, name):
        b = st.component("Form_MessageBox", name)
        self.session.click(b["x"] + b["width"] // 2, b["y"] + b["height"] // 2)

    def test_click_on_cancel_answers_cancel(self):
        d = self.program()
        st, _ = d.ask()
        self.click(st, "RzBitBtn_Cancel")
        d.assert_cancelled(self)

    def test_click_on_ok_answers_ok(self):
        d = self.program()
        st, _ = d.ask()
        self.click(st, "RzBitBtn_Ok")
        d.assert_ok(self)

    def test_press_move_off_and_release_answers_nothing(self):
        d = self.program()
        st, _ = d.ask()
        ok = st.component("Form_MessageBox", "RzBitBtn_Ok")
        d.move(ok["x"] + 30, ok["y"] + 12)
        self.session.xdotool("mousedown", "1")
        # Pressing moves the focus (and the Enter button) to it and shows it pressed.
        d.app.wait_for(lambda st: st.component("Form_MessageBox", "RzBitBtn_Ok")["pressed"]
                       and st.form("Form_MessageBox", activeControl="RzBitBtn_Ok")
                       and st.component("Form_MessageBox", "RzBitBtn_Ok")["enterButton"])
        d.move(ok["x"] + 30, ok["y"] - 40)
        d.app.wait_for(lambda st: not st.component("Form_MessageBox", "RzBitBtn_Ok")["pressed"])
        self.session.xdotool("mouseup", "1")
        d.app.wait_for(lambda st: not st.component("Form_MessageBox", "RzBitBtn_Ok")["tracking"],
                       message="the release handled")
        f, c = d.dialog()
        self.assertIsNotNone(f, "the dialog stays open")
        self.assertEqual(c["RzBitBtn_Ok"]["clicks"], 0)
        self.session.key("Escape")
        d.assert_cancelled(self)

    def test_close_message_to_the_dialog_answers_cancel(self):
        d = self.program()
        _, wid = d.ask()
        self.session.send_delete(wid)
        d.assert_cancelled(self)


def load_rgb(path):
    import gi

    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    p = GdkPixbuf.Pixbuf.new_from_file(path)
    data, stride, n = p.get_pixels(), p.get_rowstride(), p.get_n_channels()

    def at(x, y):
        i = y * stride + x * n
        return data[i], data[i + 1], data[i + 2]

    return at


if __name__ == "__main__":
    unittest.main(verbosity=2)
