#!/usr/bin/python3
"""The clerk's report windows and the page's context menu: a window the page opens comes up over
the main window at its size (or the size the page asks for), cascaded and on the work area, in
front; Ctrl+W closes it and never the main window; the context menu carries print, find, zoom
and the downloads window with their keys, Stop only while the page loads, and labels of the
program's own catalogue in zh_CN and zh_TW."""
import gettext
import os
import re
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import pane, wait_loaded  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from texts import PROGRAM_LOCALE_DIR, text  # noqa: E402

LIST = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Report list</title>
<style>
  body { margin: 0; font: 14px sans-serif; }
  .at { position: fixed; left: 0; width: 300px; height: 80px; background: #cde; }
  #report { top: 0; } #sized { top: 90px; } #slow { top: 180px; } #field { top: 270px; }
</style></head><body>
<a class="at" id="report" href="/report" target="_blank">a report</a>
<a class="at" id="sized" href="#" onclick="window.open('/report', 'sized', 'width=700,height=500');
   return false">a report at the size it asks</a>
<a class="at" id="slow" href="/slow">a page that keeps loading</a>
<input class="at" id="field" value="text">
</body></html>"""
REPORT = """<!DOCTYPE html><title>Report</title><p>The monthly report</p>"""
SLOW = """<!DOCTYPE html><title>Slow</title><p>Still loading</p><img src="/held.png">"""
CJK = re.compile(r"[\u4e00-\u9fff]")


def unmnemonic(label):
    return re.sub(r"_(.)", r"\1", label)


class ReportWindows(unittest.TestCase):
    def start(self, screen):
        self.session = self.enterContext(Session(wm=True, screen=screen))
        self.held = threading.Event()
        self.addCleanup(self.held.set)
        self.server = self.enterContext(ReportServer(routes={
            "/Vantrel": Response(LIST),
            "/report": Response(REPORT),
            "/slow": Response(SLOW),
            "/held.png": Response(b"", content_type="image/png", hold=self.held),
        }))
        self.app = self.session.start_program(report_host=self.server.host)
        self.addCleanup(self.app.kill)
        self.app.wait_for(lambda st: st.form("Form_Main", visible=True, state="maximized"),
                          message="the main window maximised")
        wait_loaded(self.app, title="Report list")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def click(self, x, y, button=1):
        self.session.xdotool("windowactivate", "--sync", self.main)
        web = pane(self.app)
        self.session.click(web["x"] + x, web["y"] + y, button)

    def popups(self, count):
        def shown(st):
            found = st.component("Form_Main", "WebBrowser")["popups"]
            return len(found) == count and all(p["visible"] and p["width"] > 0 for p in found) \
                and (found or True)
        return self.app.wait_for(shown, message=f"{count} report windows shown")

    def settled_popups(self, count):
        last = [None]

        def steady(st):
            found = st.component("Form_Main", "WebBrowser")["popups"]
            if len(found) != count or not all(p["visible"] and p["width"] > 0 for p in found):
                return None
            where = [(p["x"], p["y"], p["width"], p["height"]) for p in found]
            same, last[0] = where == last[0], where
            return found if same else None
        return self.app.wait_for(steady, message=f"{count} report windows in place")

    def test_report_windows_fit_over_the_main_window_and_ctrl_w_closes_only_them(self):
        for w, h in ((1920, 1080), (1366, 768)):
            with self.subTest(screen=f"{w}x{h}"):
                self.start(f"{w}x{h}x24")
                main = self.app.probe().form("Form_Main")
                self.click(150, 40)
                first = self.settled_popups(1)[0]
                # Over the main window and stepped from its corner, at its size less the step,
                # all on the screen.
                self.assertGreater(first["x"], main["x"])
                self.assertGreater(first["y"], main["y"])
                self.assertLessEqual(first["x"] + first["width"], w)
                self.assertLessEqual(first["y"] + first["height"], h)
                step = first["x"] - main["x"]
                self.assertEqual(first["y"] - main["y"], step)
                self.assertEqual(first["width"], main["width"] - step)
                self.assertEqual(first["height"], main["height"] - step)
                self.assertGreaterEqual(first["width"], w * 9 // 10, "a size for a report")
                wid = wait_until(lambda: [x for x, _ in self.session.windows("Report")], 20)
                self.assertEqual(len(wid), 1)
                self.app.wait_for(
                    lambda st: st.form("Form_Main", active=False) and st.component(
                        "Form_Main", "WebBrowser")["popups"][0]["active"],
                    message="the report window in front, not the list")

                # The page asks for a size: it gets it, cascaded further.
                self.click(150, 130)
                both = self.settled_popups(2)
                second = both[1]
                self.assertEqual((second["width"], second["height"]), (700, 500))
                self.assertGreater(second["x"], first["x"])
                self.assertGreater(second["y"], first["y"])

                # Ctrl+W in a report window closes it, and only it.
                wids = [x for x, _ in self.session.windows("Report")]
                self.assertEqual(len(wids), 2)
                self.session.xdotool("windowactivate", "--sync", wids[-1])
                self.app.wait_for(lambda st: sum(p["active"] for p in st.component(
                    "Form_Main", "WebBrowser")["popups"]) == 1, message="a report window active")
                self.session.key("ctrl+w")
                self.popups(1)
                left = wait_until(lambda: (found := [x for x, _ in self.session.windows("Report")])
                                  and len(found) == 1 and found, message="one report window")
                self.session.xdotool("windowactivate", "--sync", left[0])
                self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["popups"][0]
                                  ["active"], message="the report window active")
                self.session.key("ctrl+w")
                self.popups(0)

                # In the main window it closes nothing and asks nothing: the key after it is
                # handled, and the window is as it was.
                self.session.xdotool("windowactivate", "--sync", self.main)
                self.click(600, 400)
                self.session.key("ctrl+w")
                self.session.key("ctrl+plus")
                st = self.app.wait_for(
                    lambda st: st.component("Form_Main", "WebBrowser")["zoom"] == 110 and st,
                    message="the key after Ctrl+W")
                self.assertTrue(st.form("Form_Main", visible=True))
                self.assertFalse(st.form("Form_MessageBox", visible=True), "no exit question")
                self.assertTrue(self.app.running())
                self.session.key("ctrl+0")
                self.app.kill()

    # --- the context menu ----------------------------------------------------------------

    def open_menu(self, x, y):
        self.click(x, y, 3)
        items = self.app.wait_for(
            lambda st: st.component("Form_Main", "WebBrowser")["menu"], message="the menu open")
        self.session.key("Escape")
        self.app.wait_for(lambda st: not st.component("Form_Main", "WebBrowser")["menu"],
                          message="the menu closed")
        return [i for i in items if not i["separator"]]

    def test_the_context_menu_has_the_clerks_actions_and_stop_only_while_loading(self):
        self.start("1280x1024x24")
        items = self.open_menu(600, 400)
        labels = {i["label"]: i["keys"] for i in items}
        zoom = unmnemonic(text("_Actual Size (now %d%%)")) % 100
        expected = {
            text("_Print\u2026"): "Ctrl+P",
            text("_Find\u2026"): "Ctrl+F",
            text("Zoom _In"): "Ctrl++",
            text("Zoom _Out"): "Ctrl+-",
            zoom: "Ctrl+0",
            text("Do_wnloads"): "Ctrl+J",
            text("_Back"): "Alt+Left",
            text("_Reload"): "F5",
        }
        for label, keys in expected.items():
            self.assertIn(unmnemonic(label), labels)
            self.assertEqual(labels[unmnemonic(label)], keys, label)
        self.assertNotIn(unmnemonic(text("_Stop")), labels, "no load, no Stop")

        # The zoom item says where the zoom is now; Zoom In from the menu does what Ctrl++ does.
        self.click(600, 400, 3)
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["menu"],
                          message="the menu open")
        self.session.key("Up", "Up", "Up", "Up", "Return")  # Downloads, reset, out, in
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["zoom"] == 110,
                          message="zoomed in from the menu")
        self.assertIn(unmnemonic(text("_Actual Size (now %d%%)")) % 110,
                      [i["label"] for i in self.open_menu(600, 400)])
        self.session.key("ctrl+0")

        # A page that is still loading: Stop is offered, with its key.
        self.click(150, 220)
        self.app.wait_for(lambda st: (w := st.component("Form_Main", "WebBrowser"))["loading"]
                          and w["uri"].endswith("/slow"), message="the slow page loading")
        labels = {i["label"]: i["keys"] for i in self.open_menu(600, 400)}
        self.assertEqual(labels.get(unmnemonic(text("_Stop"))), "Escape")
        self.held.set()
        wait_loaded(self.app, title="Slow")

    def test_every_menu_item_comes_from_the_programs_catalogue(self):
        self.start("1280x1024x24")
        self.app.kill()
        for lang in ("zh_CN", "zh_TW"):
            with self.subTest(lang=lang):
                env = {name: None for name in os.environ if name.startswith("LC_")}
                env.update({"LANG": lang + ".UTF-8", "LANGUAGE": None})
                self.app = self.session.start_program(report_host=self.server.host, env=env)
                self.addCleanup(self.app.kill)
                wait_loaded(self.app, title="Report list")
                self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")],
                                       20)[0]
                catalogue = gettext.translation("telvane", PROGRAM_LOCALE_DIR, languages=[lang])
                own = {unmnemonic(m) for m in catalogue._catalog.values() if isinstance(m, str)}
                own_patterns = [re.compile(re.escape(unmnemonic(m)).replace("%d", r"\d+")
                                           .replace("%%", "%")) for m in own if "%d" in m]
                # The page, a link and a text field: each has items of its own.
                for x, y in ((600, 400), (150, 40), (150, 300)):
                    items = self.open_menu(x, y)
                    self.assertTrue(items)
                    for i in items:
                        label = i["label"]
                        self.assertTrue(CJK.search(label), f"{label!r} in {lang}")
                        self.assertTrue(label in own or any(p.fullmatch(label)
                                                            for p in own_patterns),
                                        f"{label!r} is not the program's own text")
                self.app.kill()


if __name__ == "__main__":
    unittest.main()
