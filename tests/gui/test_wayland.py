#!/usr/bin/python3
"""The program as a native Wayland client, under two headless compositors.

sway: the page shown, one frame (the skin's; sway adds none to the floating window), the
question on the compositor's close with Esc keeping the program and Tab then Return ending it
with 0, the skin's close button under a real pointer, the page's message box retitled as on
X11, sway's own frame round a window that has no skin, and pinyin from fcitx5 as the
compositor's input method (Space commits the first candidate, Enter the letters, with no form
sent). (sway keeps no maximised state for a floating window, so maximising is tried under
mutter.)

mutter (GNOME's): the skin's restore, maximise and restore buttons under a real pointer, the
window filling the monitor and back to its earlier size, the question from the skin's close
button and from the compositor's (Alt+F4), Esc keeping the program, Tab then Return ending it."""
import json
import os
import shutil
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from test_browser_support import LabServer, wait_loaded  # noqa: E402
from test_input_method import PROFILE, ZHONGGUO  # noqa: E402
from harness import APP_ID, Timeout, dies_with_test, end_process, wait_until  # noqa: E402
from wayland import MutterSession, SwaySession, private_bus  # noqa: E402

SHOTS = os.environ.get("TELVANE_TEST_SCREENSHOTS", "")


def skinned(state, form):
    """What the skin manager says of the form (its frame's insets, its caption buttons)."""
    skin = state.component("Form_Main", "SkinData_Main")
    return next((f for f in skin["manager"]["forms"] if f["name"] == form), None)


@unittest.skipUnless(shutil.which("sway") and shutil.which("wtype"), "sway and wtype are needed")
class Wayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(SwaySession())
        cls.server = cls.enterClassContext(LabServer())

    def start(self, overrides=()):
        app = self.session.start_program(report_host=self.server.host, overrides=overrides)
        self.addCleanup(app.kill)
        wait_loaded(app, 30, path="/Vantrel", title="Browser lab", errorPage="")
        [main] = self.session.wait_window("Telvane")
        # A first key right after a window maps can be lost: a harmless one first.
        self.session.key("Shift_L")
        return app, main

    def shot(self, name):
        if SHOTS:
            self.session.screenshot(os.path.join(SHOTS, f"wayland-{name}.png"))

    def question(self, app):
        return app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), 20,
                            "the question")

    def test_1_native_client_with_one_frame(self):
        app, main = self.start()
        self.assertEqual(main["shell"], "xdg_shell", "a Wayland client, not one through Xwayland")
        # The desktop matches the window to its entry, APP_ID.desktop, by it.
        self.assertEqual(main["app_id"], APP_ID)
        self.assertTrue(main["floating"])
        # The compositor draws no title bar or border of its own round the skinned window.
        self.assertEqual(main["border"], "csd")
        self.assertEqual(main["deco_rect"]["height"], 0)
        info = app.wait_for(lambda st: (lambda f: f if f and f.get("framed") else None)(
            skinned(st, "Form_Main")), 20, "the skin's frame")
        self.assertGreater(info["insets"][1], 0, "the skin's title bar")
        self.shot("main")

    def test_2_the_compositor_close_asks_and_only_ok_ends(self):
        app, main = self.start()
        self.session.command(f'[app_id="{APP_ID}"] kill')
        self.question(app)
        self.session.wait_window("Telvane", count=2)

        def question_window():
            v = next(v for v in self.session.wait_window("Telvane", count=2) if v["id"] != main["id"])
            return v if v["focused"] and v["border"] == "csd" else None
        # Focused, and with the skin's frame only once sway has heard the window's frame mode.
        wait_until(question_window, 10, message="the question focused, with no frame of sway's")
        self.shot("question")
        self.session.key("Escape")
        app.wait_for(lambda st: st.form("Form_MessageBox") is None, 20, "the question gone")
        self.assertTrue(app.running())
        self.session.command(f'[app_id="{APP_ID}"] kill')
        self.question(app)
        self.session.key("Tab", "Return")
        self.assertEqual(app.wait_exit(), 0, app.stderr())

    def caption_button(self, app, kind):
        """Where on the output the skin's caption button of the kind is."""
        info = skinned(app.probe(), "Form_Main")
        b = next(b for b in info["captionButtons"] if b["kind"] == kind)
        main = next(v for v in self.session.views() if v["app_id"] == APP_ID
                    and v["name"] == "Telvane" and v["rect"]["width"] > 400)
        return (main["rect"]["x"] + b["x"] + b["width"] // 2,
                main["rect"]["y"] + b["y"] + b["height"] // 2)

    def test_3_the_skin_close_button_asks(self):
        app, _ = self.start()
        pointer = self.session.pointer

        def hot():
            # Where the button is once the window has settled (the skin's frame, sway's placing).
            x, y = self.caption_button(app, "close")
            pointer.move(x - 150, y)
            pointer.move(x, y)
            return next(b for b in skinned(app.probe(), "Form_Main")["captionButtons"]
                        if b["kind"] == "close")["look"] == "hot"
        wait_until(hot, 20, interval=0.5, message="the close button hot under the pointer")
        pointer.click()
        self.question(app)
        self.session.key("Escape")
        app.wait_for(lambda st: st.form("Form_MessageBox") is None, 20, "the question gone")
        self.assertTrue(app.running())

    def test_4_page_message_box_is_retitled(self):
        # A keyboard the whole time, as a desktop has: the focus moves between the windows.
        keyboard = subprocess.Popen(["wtype", "-s", "600000"], env=self.session.env())
        self.addCleanup(keyboard.wait)
        self.addCleanup(keyboard.kill)
        app, main = self.start()
        app.wait_for(lambda st: st.form("Form_Main", active=True), 20, "the main window active")
        mark = self.server.mark()
        self.server.command("alert")
        boxes = self.session.wait_window("Telvane", count=2)
        box = next(v for v in boxes if v["id"] != main["id"])
        self.assertEqual(box["name"], "Telvane", "retitled from the control's own caption")
        # The page's message box wears the skin's frame as the main window does: one frame.
        box = wait_until(lambda: next((v for v in self.session.wait_window("Telvane", count=2)
                                       if v["id"] != main["id"] and v["border"] == "csd"), None),
                         10, message="the message box with the skin's frame only")
        self.shot("alert")
        self.assertEqual(self.server.answers("alert", mark), [], "alert() waits for the user")
        self.session.command(f'[con_id={box["id"]}] kill')
        self.assertEqual(self.server.wait_answer("alert", mark), "returned")

    @unittest.skipUnless(shutil.which("fcitx5"), "fcitx5 is needed")
    def test_5_pinyin_through_the_compositor(self):
        # fcitx5 as sway's input method, reached by GTK's own Wayland input method (the
        # compositor's text input) with nothing set up: no other way in is left open to it.
        s = self.session
        config = os.path.join(s.home, ".config", "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as f:
            f.write(PROFILE)
        bus, address = private_bus()
        self.addCleanup(end_process, bus)
        env = s.env({"DBUS_SESSION_BUS_ADDRESS": address})
        fcitx = subprocess.Popen(
            ["fcitx5", "--disable=cloudpinyin,notificationitem,kimpanel,xim,xcb,dbusfrontend,"
             "fcitx4frontend,ibusfrontend"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=dies_with_test())
        self.addCleanup(end_process, fcitx)
        server = self.enterContext(LabServer("ime.html"))
        app = s.start_program(report_host=server.host)
        self.addCleanup(app.kill)
        wait_loaded(app, 30, title="Input lab")

        def pinyin_on():
            subprocess.run(["fcitx5-remote", "-o"], env=env, check=True)
            return subprocess.run(["fcitx5-remote"], env=env, capture_output=True,
                                  text=True).stdout.strip() == "2"
        for keys, text, caret in (("space", ZHONGGUO, 2), ("Return", "zhongguo", 8)):
            with self.subTest(keys):
                mark = server.mark()
                server.command("focus input")
                self.assertEqual(server.wait_answer("focus", mark), "input")
                # Pinyin on for the field once the compositor has told the input method of it.
                wait_until(pinyin_on, 20, interval=0.2, message="pinyin active in the page")
                # One keyboard for the whole composition: sway ends the text input's session at
                # each new keyboard (which commits what is composed), and the first key after
                # the switch may still meet the old one, so an arrow, harmless, goes first.
                # A slower build (the sanitizers') takes longer to settle its new session.
                settle = str(int(400 * float(os.environ.get("TELVANE_TEST_TIMEOUT_SCALE", "1"))))
                s.wtype("-s", "300", "-k", "Right", "-s", settle, "-d", "60", "zhongguo",
                        "-s", "300", "-k", keys)
                expected = {"text": text, "caret": caret, "submits": 0}

                def state():
                    mark = server.mark()
                    server.command("state input")
                    return json.loads(server.wait_answer("state", mark))
                seen = []
                try:
                    wait_until(lambda: seen.append(state()) or seen[-1] == expected, 10,
                               message=f"{text!r} in the input")
                except Timeout:
                    self.assertEqual(seen[-1], expected)

    def test_6_a_window_without_the_skin_gets_the_compositor_frame(self):
        # No skin in the stream: the program runs in the system look, and its window must not
        # be left with no frame at all.
        path = os.path.join(self.session.tmp, "no.skin")
        with open(path, "wb") as f:
            f.write(struct.pack("<i", 0))
        app, _ = self.start([f"SkinData_Main.SkinStream = @file:{path}"])
        self.assertFalse(skinned(app.probe(), "Form_Main")["skinned"])
        main = wait_until(lambda: next((v for v in self.session.wait_window("Telvane")
                                        if v["border"] == "normal"), None), 10,
                          message="sway's own frame round the window")
        self.assertGreater(main["deco_rect"]["height"], 0, "sway's title bar")
        self.shot("unskinned")


    def test_7_a_second_start_brings_the_running_window_to_the_front(self):
        app, main = self.start()
        app.wait_for(lambda st: st.data["primaryCopy"], message="the first copy registered")
        # Another window takes the focus: a copy as from another desktop session.
        other = self.session.start_program(report_host=self.server.host, env={
            "TELVANE_TEST_APP_ID_SUFFIX": "Other" + self.session.app_id_suffix})
        self.addCleanup(other.kill)
        wait_until(lambda: [v for v in self.session.views() if v["pid"] == other.pid
                            and v["focused"]], 30, message="the other window focused")

        second = self.session.start_program(report_host=self.server.host)
        self.assertEqual(second.wait_exit(30), 0, second.stderr())
        # Started with no launcher's activation token, the request reaches sway through
        # xdg-activation, which marks the window urgent rather than let it take the focus.
        wait_until(lambda: [v for v in self.session.views() if v["pid"] == app.pid
                            and (v["focused"] or v.get("urgent"))], 20,
                   message="the first window focused again or asking for it")
        self.assertEqual(len([v for v in self.session.views() if v["pid"] == app.pid]), 1)


@unittest.skipUnless(shutil.which("mutter"), "mutter is needed")
class Mutter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(MutterSession(width=1600, height=1000))
        cls.server = cls.enterClassContext(LabServer())

    def press(self, app, kind):
        """The skin's caption button of the kind, under the pointer, pressed. mutter tells no
        one where it put the window: the pointer at the monitor's middle (inside any placing of
        the window on it) and the program's own reading of it there give the window's corner."""
        s = self.session
        middle = (s.width // 2, s.height // 2)

        def hot():
            s.move(*middle)
            at = app.probe().form("Form_Main").get("pointer")
            if not at:
                return None
            b = next(b for b in skinned(app.probe(), "Form_Main")["captionButtons"]
                     if b["kind"] == kind)
            s.move(middle[0] - at[0] + b["x"] + b["width"] // 2,
                   middle[1] - at[1] + b["y"] + b["height"] // 2)
            return next(b for b in skinned(app.probe(), "Form_Main")["captionButtons"]
                        if b["kind"] == kind)["look"] == "hot"
        wait_until(hot, 20, interval=0.3, message=f"the {kind} button hot under the pointer")
        s.click()

    def window(self, app, state):
        f = app.wait_for(lambda st: st.form("Form_Main", state=state), 20, f"the window {state}")
        return f["width"], f["height"]

    def picture(self, app, name, size, form="Form_Main"):
        path = app.picture(os.path.join(SHOTS or self.session.tmp, f"wayland-mutter-{name}.png"),
                           form)
        with open(path, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                         size, "the picture is the whole window")

    def test_maximise_restore_and_close(self):
        s = self.session
        # mutter runs with no X server at all: whatever shows is a Wayland client.
        app = s.start_program(report_host=self.server.host)
        self.addCleanup(app.kill)
        wait_loaded(app, 30, path="/Vantrel", title="Browser lab", errorPage="")
        monitor = (s.width, s.height)
        # The layout starts the window maximised.
        self.assertEqual(self.window(app, "maximized"), monitor)
        self.press(app, "restore")
        earlier = self.window(app, "normal")
        self.assertLess(earlier[0] * earlier[1], s.width * s.height * 0.8)
        self.picture(app, "restored", earlier)
        self.press(app, "maximize")
        self.assertEqual(self.window(app, "maximized"), monitor, "the monitor filled")
        self.picture(app, "maximized", monitor)
        self.press(app, "restore")
        self.assertEqual(self.window(app, "normal"), earlier, "back to the earlier size")

        def question():
            return app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, active=True),
                                20, "the question, focused")
        self.press(app, "close")
        box = question()
        self.picture(app, "question", (box["width"], box["height"]), form="Form_MessageBox")
        s.key("Escape")
        app.wait_for(lambda st: st.form("Form_MessageBox") is None
                     and st.form("Form_Main", active=True), 20, "the question gone")
        self.assertTrue(app.running())
        s.key("alt+F4")
        question()
        s.key("Tab", "Return")
        self.assertEqual(app.wait_exit(), 0, app.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
