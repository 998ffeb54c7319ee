#!/usr/bin/python3
"""A real input method (fcitx5 with pinyin) in the page: what the user composes becomes Chinese,
and keys pressed while a composition is open are the input method's, not the program's
shortcuts, with the input method's key snooper and without it."""
import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, pane, wait_loaded  # noqa: E402
from harness import Session, dies_with_test, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402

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


class InputMethod(unittest.TestCase):
    def start(self, snooper):
        self.session = self.enterContext(Session(wm=True))
        self.release = threading.Event()
        self.addCleanup(self.release.set)
        self.server = self.enterContext(LabServer(routes={
            "/slow": Response("<title>Slow page</title>", hold=self.release)}))
        config = os.path.join(self.session.home, ".config", "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as f:
            f.write(PROFILE)
        env = self.session.env()
        self.fcitx = subprocess.Popen(
            ["fcitx5", "-D", "--disable=cloudpinyin,notificationitem,wayland,waylandim,kimpanel"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=dies_with_test())
        self.addCleanup(self.fcitx.wait, 10)
        self.addCleanup(self.fcitx.terminate)
        # Up once it owns its name on the session bus. (Asking it anything before would have the
        # bus start a second one, with the desktop's settings instead of these.)
        def owns_its_name():
            r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                "--object-path", "/org/freedesktop/DBus", "--method",
                                "org.freedesktop.DBus.NameHasOwner", "org.fcitx.Fcitx5"],
                               env=env, capture_output=True, text=True)
            return "true" in r.stdout
        wait_until(owns_its_name, 20, message="the input method on the session bus")
        im = {"GTK_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"}
        if not snooper:
            im["FCITX_DISABLE_SNOOPER"] = "1"
        self.app = self.session.start_program(report_host=self.server.host, env=im)
        wait_loaded(self.app, title="Browser lab")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]
        self.env = env

    def compose_into_the_field(self, letters):
        self.session.xdotool("windowactivate", "--sync", self.main)
        mark = self.server.mark()
        self.server.command("focus")
        self.assertEqual(self.server.wait_answer("focus", mark), "field")
        # Pinyin is switched on for the field's input context once the input method knows that
        # the field has the focus.
        def active():
            subprocess.run(["fcitx5-remote", "-o"], env=self.env, check=True)
            state = subprocess.run(["fcitx5-remote"], env=self.env, capture_output=True, text=True)
            return state.stdout.strip() == "2"
        wait_until(active, 20, interval=0.2, message="pinyin active in the field")
        self.session.xdotool("type", "--delay", "60", letters)

    def field_value(self):
        mark = self.server.mark()
        self.server.command("value")
        return self.server.wait_answer("value", mark)

    def test_composition_keeps_its_keys(self):
        for snooper in (True, False):
            with self.subTest(snooper=snooper):
                self.start(snooper)
                # A page to go back to: Alt+Left would leave this one.
                mark = self.server.mark()
                self.server.command("goto /Vantrel?again")
                wait_loaded(self.app, path="/Vantrel?again")
                self.server.wait_answer("loaded", mark)
                self.compose_into_the_field("zhongguo")
                self.session.key("alt+Left")
                self.session.key("space")
                wait_until(lambda: self.field_value() == "\u4e2d\u56fd", 10,
                           message="the composition committed as 中国")
                self.assertTrue(pane(self.app)["uri"].endswith("/Vantrel?again"),
                                "Alt+Left during the composition left the page")
                # With nothing composed, the shortcut is the program's again.
                self.session.key("alt+Left")
                wait_loaded(self.app, path="/Vantrel")
                self.doCleanups()

    def test_esc_in_a_composition_while_a_page_loads_leaves_the_load_alone(self):
        for snooper in (True, False):
            with self.subTest(snooper=snooper):
                self.start(snooper)
                self.compose_into_the_field("zhong")
                # The next page is on its way; the field's page stays until it comes.
                self.server.command("goto /slow")
                self.server.wait_for_request("/slow")
                self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["loading"],
                                  message="the load under way")
                # The input method's Esc: taken by the program, it would stop the load instead.
                self.session.key("Escape")
                self.release.set()
                wait_loaded(self.app, path="/slow", title="Slow page")
                self.doCleanups()


if __name__ == "__main__":
    unittest.main(verbosity=2)
