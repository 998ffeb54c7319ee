#!/usr/bin/python3
"""A real input method (fcitx5 with pinyin) in the page: what the user composes becomes Chinese
in an input, a text area and an editable block alike, and keys pressed while a composition is
open (Enter, Backspace, the arrows, Alt+Left, Esc) are the input method's, not the page's nor
the program's shortcuts, with the input method's key snooper and without it."""
import json
import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, page, pane, wait_loaded  # noqa: E402
from harness import Session, Timeout, dies_with_test, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from Xlib import X  # noqa: E402

# Pinyin as the only input method besides the keyboard, active from the start.
PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""

TARGETS = ("input", "textarea", "editable")
ZHONGGUO = "\u4e2d\u56fd"
# A 1x1 GIF, and the input page with such an image in it, whose load is held by the test: the
# page is loading while the user types.
PIXEL = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000"
                      "010001000002024401003b")
WITH_IMAGE = page("ime.html").replace(
    "</body>", "<img src=\"/slow.gif\" onload=\"report('image', 'load')\" "
    "onerror=\"report('image', 'error')\">\n</body>")

# What the user does after the element holds `before` with the caret at its end (letters typed,
# or the keys of KEYS), and the element's text and caret once the input method is done.
KEYS = {"space", "Return", "BackSpace", "Left", "Right"}
CASES = [
    # Space takes the first candidate.
    ("space commits", "", ["zhongguo", "space"], ZHONGGUO, 2),
    # Enter commits the letters as typed: no line break, no form sent.
    ("enter commits the letters", "", ["zhongguo", "Return"], "zhongguo", 8),
    ("enter after text", "ab", ["zhongguo", "Return"], "abzhongguo", 10),
    # Backspace takes a letter from the composition, not the text before it.
    ("backspace in the composition", "ab", ["zhonggx", "BackSpace", "uo", "space"],
     "ab" + ZHONGGUO, 4),
    # The arrows move in the composition, not the caret in the text: the letters typed after
    # them go before the composition's last one.
    ("left in the composition", "ab", ["zhongo", "Left", "gu", "space"], "ab" + ZHONGGUO, 4),
    ("left and right in the composition", "ab", ["zhongo", "Left", "Left", "Right", "gu", "space"],
     "ab" + ZHONGGUO, 4),
]


class InputMethod:
    """The cases, run in one program under one input method set-up (SNOOPER)."""
    SNOOPER = None
    MODULE = "fcitx"

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.release = threading.Event()
        cls.addClassCleanup(cls.release.set)
        cls.image = threading.Event()
        cls.addClassCleanup(cls.image.set)
        cls.server = cls.enterClassContext(LabServer("ime.html", routes={
            "/slow": Response("<title>Slow page</title>", hold=cls.release),
            "/with-image": Response(WITH_IMAGE),
            "/slow.gif": Response(PIXEL, content_type="image/gif", hold=cls.image)}))
        config = os.path.join(cls.session.home, ".config", "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as f:
            f.write(PROFILE)
        cls.env = cls.session.env()
        cls.fcitx = subprocess.Popen(
            ["fcitx5", "-D", "--disable=cloudpinyin,notificationitem,wayland,waylandim,kimpanel"],
            env=cls.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=dies_with_test())
        cls.addClassCleanup(cls.fcitx.wait, 10)
        cls.addClassCleanup(cls.fcitx.terminate)

        # Up once it owns its name on the session bus. (Asking it anything before would have the
        # bus start a second one, with the desktop's settings instead of these.)
        def owns_its_name():
            r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                "--object-path", "/org/freedesktop/DBus", "--method",
                                "org.freedesktop.DBus.NameHasOwner", "org.fcitx.Fcitx5"],
                               env=cls.env, capture_output=True, text=True)
            return "true" in r.stdout
        wait_until(owns_its_name, 20, message="the input method on the session bus")
        if cls.MODULE == "xim":
            # Its X input method server is up once it owns the server's selection (a program
            # that connects while it is still setting up can wait for it forever).
            disp = cls.session.disp

            def xim_server():
                prop = disp.screen().root.get_full_property(disp.intern_atom("XIM_SERVERS"),
                                                            X.AnyPropertyType)
                names = [disp.get_atom_name(a) for a in (prop.value if prop else [])]
                return "@server=fcitx" in names and disp.get_selection_owner(
                    disp.intern_atom("@server=fcitx")) != X.NONE
            wait_until(xim_server, 20, message="the input method's XIM server")
        im = {"GTK_IM_MODULE": cls.MODULE, "XMODIFIERS": "@im=fcitx"}
        if not cls.SNOOPER:
            im["FCITX_DISABLE_SNOOPER"] = "1"
        cls.app = cls.session.start_program(report_host=cls.server.host, env=im)
        wait_loaded(cls.app, title="Input lab")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]

    def focus(self, target, before=""):
        """The element holds before alone, has the focus, and pinyin is on for it."""
        self.session.xdotool("windowactivate", "--sync", self.main)
        mark = self.server.mark()
        self.server.command(f"focus {target} {before}")
        self.assertEqual(self.server.wait_answer("focus", mark), target)

        # Pinyin is switched on for the element's input context once the input method knows that
        # the page has the focus.
        def active():
            subprocess.run(["fcitx5-remote", "-o"], env=self.env, check=True)
            state = subprocess.run(["fcitx5-remote"], env=self.env, capture_output=True, text=True)
            return state.stdout.strip() == "2"
        wait_until(active, 20, interval=0.2, message="pinyin active in the page")

    def type(self, letters):
        self.session.xdotool("type", "--delay", "60", letters)

    def state(self, target):
        mark = self.server.mark()
        self.server.command(f"state {target}")
        return json.loads(self.server.wait_answer("state", mark))

    def test_1_composition_in_each_kind_of_field(self):
        for name, before, actions, text, caret in CASES:
            for target in TARGETS:
                with self.subTest(name, target=target):
                    self.focus(target, before)
                    for action in actions:
                        if action in KEYS:
                            self.session.key(action)
                        else:
                            self.type(action)
                    expected = {"text": text, "caret": caret, "submits": 0}
                    # The page sees the commit a moment after the last key.
                    seen = []
                    try:
                        wait_until(lambda: seen.append(self.state(target)) or seen[-1] == expected,
                                   10, message=f"{text!r} in the {target}")
                    except Timeout:
                        self.session.key("Escape")  # nothing left composed for the next case
                        self.assertEqual(seen[-1], expected)

    def test_2_alt_left_in_a_composition_stays_on_the_page(self):
        # A page to go back to: Alt+Left would leave this one.
        mark = self.server.mark()
        self.server.command("goto /Vantrel?again")
        wait_loaded(self.app, path="/Vantrel?again")
        self.server.wait_answer("loaded", mark)
        self.focus("input")
        self.type("zhongguo")
        self.session.key("alt+Left")
        self.session.key("space")
        wait_until(lambda: self.state("input")["text"] == ZHONGGUO, 10,
                   message="the composition committed as 中国")
        self.assertTrue(pane(self.app)["uri"].endswith("/Vantrel?again"),
                        "Alt+Left during the composition left the page")
        # With nothing composed, the shortcut is the program's again.
        self.session.key("alt+Left")
        wait_loaded(self.app, path="/Vantrel")

    def test_4_esc_in_a_composition_while_a_page_loads_leaves_the_load_alone(self):
        self.focus("input")
        self.type("zhong")
        # The next page is on its way; the field's page stays until it comes.
        self.server.command("goto /slow")
        self.server.wait_for_request("/slow")
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["loading"],
                          message="the load under way")
        # The input method's Esc: taken by the program, it would stop the load instead.
        self.session.key("Escape")
        self.release.set()
        wait_loaded(self.app, path="/slow", title="Slow page")


    def test_0_the_page_paints_with_a_field_focused(self):
        # A view made native by the input method stayed white.
        # A composition committed: the input method has long spoken with the view by then.
        self.focus("input")
        self.type("zhongguo")
        self.session.key("space")
        wait_until(lambda: self.state("input")["text"] == ZHONGGUO, 10,
                   message="the composition committed as 中国")
        web = pane(self.app)
        shot = self.session.screenshot(os.path.join(os.environ.get("TELVANE_TEST_SCREENSHOTS")
                                                    or self.session.tmp, f"ime-{self.MODULE}.png"))
        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
        whole = GdkPixbuf.Pixbuf.new_from_file(shot)
        # The editable block's side borders (grey, ime.html), below where the input method
        # shows its own small window by the focused input.
        # (The pane's own sunken edge lies in its first pixels.)
        left, top, width, height = web["x"] + 6, web["y"] + 140, 430, 60
        box = whole.new_subpixbuf(left, top, width, height)
        data, stride, n = box.get_pixels(), box.get_rowstride(), box.get_n_channels()
        not_white = sum(len(row) - row.count(255) for row in (
            data[y * stride:y * stride + width * n] for y in range(height)))
        self.assertGreater(not_white, 50, "the page is painted, not white")

    def test_3_esc_in_a_composition_while_an_image_loads_leaves_the_load_alone(self):
        mark = self.server.mark()
        self.server.command("goto /with-image")
        self.server.wait_answer("loaded", mark)
        self.server.wait_for_request("/slow.gif", after=mark)
        self.focus("input")
        self.type("zhong")
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["loading"],
                          message="the page still loading its image")
        self.session.key("Escape")
        # Esc was the input method's: the composition is gone, nothing committed.
        wait_until(lambda: self.state("input")["text"] == "", 10,
                   message="the composition cancelled")
        self.image.set()
        self.assertEqual(self.server.wait_answer("image", mark), "load")
        wait_loaded(self.app, path="/with-image")


class WithKeySnooper(InputMethod, unittest.TestCase):
    SNOOPER = True


class WithoutKeySnooper(InputMethod, unittest.TestCase):
    SNOOPER = False


class WithXim(InputMethod, unittest.TestCase):
    """fcitx5's X input method frontend: the composition is drawn in the server's own window,
    so the program sees no pre-edit text."""
    SNOOPER = False
    MODULE = "xim"


if __name__ == "__main__":
    unittest.main(verbosity=2)
