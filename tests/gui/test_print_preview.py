#!/usr/bin/python3
"""The print dialog's preview over a report of several pages: the pages the engine prints with
the dialog's settings (A4 portrait, landscape, a page range), Save as PDF read back with poppler,
paging by keys, zoom, a layout the engine refuses, the main window's close while it is open, and
the print choices kept across a restart (shown then at double density)."""
import os
import re
import stat
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, Timeout, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from texts import text  # noqa: E402
from Xlib import X  # noqa: E402

import gi  # noqa: E402
gi.require_version("Poppler", "0.18")
from gi.repository import Poppler  # noqa: E402

HEADING = "Quality report cover page"  # no ligature in it for the text to differ by
ROWS = 160
PAGE = ("<!doctype html><html><head><meta charset='utf-8'><title>Long report</title></head>"
        f"<body><h1>{HEADING}</h1><table border='1'>"
        + "".join(f"<tr><td>{i}</td><td>Sample lot {i}</td><td>passed</td></tr>"
                  for i in range(1, ROWS + 1))
        + "</table><script>"
        # The page's own print(), when the test asks for it; its answer comes back in the title.
        "setInterval(function () { fetch('/command').then(function (r) { return r.text(); })"
        ".then(function (t) { if (t === 'print') { print(); document.title = 'printed'; } }); },"
        " 200);"
        "</script></body></html>")
A4 = (595, 842)  # points


def pane(app, st=None):
    return (st or app.probe()).component("Form_Main", "WebBrowser")


def read_pdf(path):
    doc = Poppler.Document.new_from_file("file://" + path, None)
    first = doc.get_page(0)
    return doc.get_n_pages(), tuple(round(v) for v in first.get_size()), first.get_text()


class PrintPreview(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.commands = []
        cls.server = cls.enterClassContext(ReportServer({
            "/Vantrel": Response(PAGE),
            "/command": lambda r: Response(cls.commands.pop() if cls.commands else "",
                                           content_type="text/plain")}))
        # The program starts in this session's folder, never the build's.
        cls.addClassCleanup(os.chdir, os.getcwd())
        os.chdir(cls.session.tmp)
        cls.app = cls.start()
        cls.choices = pane(cls.app)["printChoicesFile"]
        cls.saved = {}

    def tearDown(self):
        # A case that failed with a dialog or a preview still open (the page's print() may be
        # waiting behind it) leaves a fresh program to the next case, not its leftovers.
        p = pane(self.app) if self.app.running() else None
        if p is None or p["printPreviews"] or p["pageDialogs"]:
            self.app.kill()
            type(self).app = self.start()

    @classmethod
    def start(cls, env=None):
        app = cls.session.start_program(report_host=cls.server.host, env=env)
        app.wait_for(lambda st: (p := pane(app, st)) and p["title"] == "Long report"
                     and not p["loading"], 30, "the report")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        return app

    def write_choices(self, orientation):
        with open(self.choices, "w") as f:
            f.write(f"paper=iso_a4\norientation={orientation}\n")

    def print_dialog(self):
        s = self.session
        s.xdotool("windowactivate", "--sync", self.main)
        wait_until(lambda: pane(self.app)["viewFocus"], 10, message="the page's focus")
        s.key("ctrl+p")
        title = text("Print", "gtk30")
        wid = wait_until(lambda: [w for w, _ in s.windows(title)], 10, message="the print dialog")[0]
        # The printer list has the focus: the first printer (the file printer here) chosen.
        wait_until(lambda: [d for d in pane(self.app)["pageDialogs"] if d["active"]], 10,
                   message="the print dialog's focus")
        s.key("Down")
        return wid

    def preview_button_ready(self):
        return [d for d in pane(self.app)["pageDialogs"]
                if d["active"] and d.get("applyButton", {}).get("sensitive")]

    def preview(self, done=("shown", "failed"), timeout=30):
        # A key sent while a slow build is still giving the dialog its focus can be lost: press
        # again while no preview has started. GTK's Preview button takes keys only once a
        # printer is chosen, and the printer list fills in after the dialog shows: a Down sent
        # before it had a printer chose none, so choose again.
        for _ in range(3):
            try:
                wait_until(self.preview_button_ready, 5, interval=0.2,
                           message="the Preview button ready")
            except Timeout:
                self.session.key("Down")
                wait_until(self.preview_button_ready, 5, interval=0.2,
                           message="the Preview button ready after a printer was chosen")
            self.session.key("alt+v")
            try:
                wait_until(lambda: pane(self.app)["printPreviews"], 5, interval=0.2,
                           message="a preview started")
                break
            except Timeout:
                continue
        seen = []

        def ended(st):
            p = pane(self.app, st)["printPreviews"]
            seen[:] = p[:1]
            return p and p[0]["state"] in done and p[0]

        try:
            return self.app.wait_for(ended, timeout, "the preview")
        except Timeout as e:
            # What the preview was doing, and what the program said meanwhile.
            raise Timeout(f"{e}; last seen: {seen or 'no preview'}; the program's output ends:\n"
                          + self.app.stderr()[-3000:]) from None

    def previewing(self):
        p = pane(self.app)["printPreviews"]
        return p[0] if p else None

    def close_preview(self):
        self.session.key("Escape")
        self.app.wait_for(lambda st: not pane(self.app, st)["printPreviews"], 10,
                          "the preview to close")
        # Back in the print dialog, which the next Esc cancels.
        wait_until(lambda: [d for d in pane(self.app)["pageDialogs"] if d["active"]], 10,
                   message="the print dialog back")
        self.session.key("Escape")
        wait_until(lambda: not self.session.windows(text("Print", "gtk30")), 10,
                   message="the print dialog to close")

    def save_as_pdf(self, name):
        path = os.path.join(self.session.tmp, name)
        self.session.key("alt+s")
        wait_until(lambda: self.previewing()["saving"], 10, message="the file chooser")
        wait_until(lambda: self.session.windows(text("Save as PDF")), 10)
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "10", path)
        self.session.key("Return")
        wait_until(lambda: os.path.exists(path) and not self.previewing()["saving"], 10,
                   message="the saved PDF")
        return read_pdf(path)

    def test_1_page_setups_are_previewed_and_saved_as_printed(self):
        cases = [
            ("A4 portrait", "portrait", None),
            ("A4 landscape", "landscape", None),
            ("pages 2-3", "portrait", "2-3"),
        ]
        for name, orientation, pages in cases:
            with self.subTest(name):
                self.write_choices(orientation)
                dialog = self.print_dialog()
                if pages:
                    self.session.key("alt+e")  # the range's entry takes the focus
                    self.session.xdotool("type", pages)
                p = self.preview()
                self.assertEqual(p["state"], "shown", p["message"])
                self.assertEqual((p["paper"], p["orientation"]), ("iso_a4", orientation))
                size = A4 if orientation == "portrait" else A4[::-1]
                self.assertEqual((p["pageWidthPt"], p["pageHeightPt"]), size)
                self.assertTrue(p["modal"])
                self.assertEqual(p["transientFor"], text("Print", "gtk30"))
                # Centred on the print dialog.
                dx, dy, dw, dh = self.session.geometry(dialog)
                self.assertLess(abs((p["x"] + p["width"] / 2) - (dx + dw / 2)), 40, (p, dx, dw))
                self.assertLess(abs((p["y"] + p["height"] / 2) - (dy + dh / 2)), 60, (p, dy, dh))
                # The engine's PDF is already read and gone; its folder was the user's alone.
                self.assertTrue(p["temporaryFolder"].startswith("/"))
                self.assertFalse(os.path.exists(p["temporaryFolder"]))
                self.assertEqual(p["pageName"], text("Page %d of %d") % (1, p["pages"]))
                count, first_size, first_text = self.save_as_pdf(f"{orientation}-{pages}.pdf")
                self.assertEqual(count, p["pages"])
                self.assertEqual(first_size, size)
                self.saved[name] = (count, first_text)
                self.close_preview()
        portrait, landscape, ranged = (self.saved[n] for n, _, _ in cases)
        self.assertGreater(portrait[0], 3)
        self.assertGreater(landscape[0], portrait[0])  # shorter pages, more of them
        self.assertIn(HEADING, portrait[1])
        self.assertIn(HEADING, landscape[1])
        self.assertEqual(ranged[0], 2)
        # The range's first page is the report's second: lots further down, no heading.
        self.assertNotIn(HEADING, ranged[1])
        # Each row is its number and "Sample lot" with it; the PDF's text gives the two in
        # either order, depending on the fonts the language picks.
        lots = [int(a or b) for a, b in re.findall(r"(\d+)\s*Sample lot|Sample lot\s*(\d+)",
                                                   ranged[1])]
        self.assertTrue(lots, ranged[1])
        first_lot = min(lots)
        self.assertGreater(first_lot, 10)

    def test_2_keys_and_buttons_page_and_zoom(self):
        self.write_choices("portrait")
        self.print_dialog()
        p = self.preview()
        n = p["pages"]
        self.assertGreater(n, 3)
        for key, page in (("Next", 2), ("Next", 3), ("Prior", 2), ("End", n), ("Home", 1),
                          ("Right", 2), ("Left", 1), ("Left", 1), ("Down", 2), ("Up", 1)):
            self.session.key(key)
            p = wait_until(lambda: (q := self.previewing())["page"] == page and q, 5,
                           message=f"page {page} after {key}")
            self.assertEqual(p["pageName"], text("Page %d of %d") % (page, n))
            self.assertEqual(p["pageLabel"], p["pageName"])
            # Rendered as looked at, a few kept: never the whole report.
            self.assertLessEqual(p["cachedPages"], 4)
        self.assertLess(p["renders"], 3 * 10)
        # A page's number typed into the bar's box.
        box = p["pageNumberBox"]
        self.session.click(box["x"] + box["width"] // 4, box["y"] + box["height"] // 2)
        wait_until(lambda: self.previewing()["pageNumberBox"]["focus"], 5,
                   message="the page number's box")
        self.session.key("ctrl+a", "4", "Return")
        p = wait_until(lambda: (q := self.previewing())["page"] == 4
                       and not q["pageNumberBox"]["focus"] and q, 5, message="page 4 typed")
        self.assertEqual(p["pageLabel"], text("Page %d of %d") % (4, n))
        self.session.key("Home")
        p = wait_until(lambda: (q := self.previewing())["page"] == 1 and q, 5, message="page 1")
        # The wheel over a page that fits the view turns pages.
        centre = (p["x"] + p["width"] // 2, p["y"] + p["height"] // 2)
        for button, page in ((5, 2), (5, 3), (4, 2)):
            self.session.click(*centre, button=button)
            wait_until(lambda: self.previewing()["page"] == page, 5,
                       message=f"page {page} after the wheel")
        # Most of the screen: the work area is the whole screen under this window manager.
        screen = self.session.disp.screen()
        self.assertGreaterEqual(p["width"], screen.width_in_pixels * 0.85)
        self.assertGreaterEqual(p["height"], screen.height_in_pixels * 0.85)
        self.session.key("Home")
        p = wait_until(lambda: (q := self.previewing())["page"] == 1 and q, 5, message="page 1")
        fit_page = p["pageShownWidth"]
        for key, zoom in (("alt+w", "fit-width"), ("alt+1", "actual"), ("alt+a", "fit-page")):
            self.session.key(key)
            p = wait_until(lambda: (q := self.previewing())["zoom"] == zoom and q, 5,
                           message=zoom)
            if zoom == "actual":  # 96 pixels to the inch
                wait_until(lambda: self.previewing()["pageShownWidth"] == 794, 5,
                           message="A4 at its real size")
            elif zoom == "fit-width":
                wait_until(lambda: self.previewing()["pageShownWidth"] > fit_page, 5,
                           message="the page as wide as the view")
        wait_until(lambda: self.previewing()["pageShownWidth"] == fit_page, 5,
                   message="the whole page again")
        # Ctrl+plus and minus step from the scale shown, which is said beside the buttons;
        # Ctrl+0 is the real size.
        shown = int(self.previewing()["percentShown"].split()[0])
        for key, percent in (("ctrl+plus", shown * 1.25), ("ctrl+minus", shown),
                             ("ctrl+minus", shown / 1.25)):
            self.session.key(key)
            p = wait_until(lambda: (q := self.previewing())["zoom"] == "stepped"
                           and abs(int(q["percentShown"].split()[0]) - percent) <= 1 and q, 5,
                           message=f"{percent:.0f} % after {key}")
        self.session.key("ctrl+0")
        wait_until(lambda: (q := self.previewing())["zoom"] == "actual"
                   and q["percentShown"] == "100 %" and q["pageShownWidth"] == 794, 5,
                   message="the real size after Ctrl+0")
        self.session.key("alt+a")
        wait_until(lambda: self.previewing()["pageShownWidth"] == fit_page, 5,
                   message="the whole page once more")
        # What is on the screen is the page: white paper with dark text on it.
        shot = self.session.disp.screen().root.get_image(
            p["x"] + p["width"] // 2 - 100, p["y"] + 150, 200, 200, X.ZPixmap, 0xFFFFFFFF).data
        pixels = {tuple(shot[i:i + 3]) for i in range(0, len(shot), 4)}
        self.assertIn((255, 255, 255), pixels)
        self.assertTrue(any(sum(px) < 200 for px in pixels), "no text on the page")
        self.session.screenshot(os.path.join(self.session.tmp, "preview.png"))
        self.close_preview()

    def test_3_a_layout_the_engine_refuses_is_said_plainly(self):
        self.print_dialog()
        self.session.key("alt+e")  # a page range, left empty
        p = self.preview()
        self.assertEqual(p["state"], "failed")
        self.assertTrue(p["message"].startswith(text("The pages could not be laid out for printing.")),
                        p["message"])
        self.assertEqual(p["pages"], 0)
        self.assertFalse(os.path.exists(p["temporaryFolder"]))
        self.close_preview()

    def test_4_the_main_windows_close_still_asks_while_the_preview_is_open(self):
        self.write_choices("portrait")
        self.print_dialog()
        p = self.preview()
        self.assertEqual(p["state"], "shown")
        # Modal to the print dialog only: the main window's close reaches the question, which
        # closes the page's dialogs as cancelled, the preview with them.
        self.session.send_delete(self.main)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), 10, "the question")
        self.app.wait_for(lambda st: not pane(self.app, st)["printPreviews"]
                          and not pane(self.app, st)["pageDialogs"], 10, "the dialogs to go")
        self.session.key("Escape")
        self.app.wait_for(lambda st: st.form("Form_MessageBox") is None, 10, "Cancel")
        self.assertTrue(self.app.running())

    def test_5_print_choices_are_kept_across_a_restart(self):
        os.remove(self.choices)
        self.print_dialog()
        # From the range's "All Pages" to the next tab, the page setup; its orientation one
        # step down: landscape.
        self.session.key("alt+a", "ctrl+Next", "alt+i", "Down")
        p = self.preview()
        self.assertEqual(p["orientation"], "landscape")
        self.save_as_pdf("kept.pdf")
        st = os.stat(self.choices)
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
        with open(self.choices) as f:
            kept = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        # The folder saved to, too: the next print or save proposes it.
        self.assertEqual(set(kept), {"printer", "paper", "paper-width-mm", "paper-height-mm",
                                     "orientation", "output-folder"})
        self.assertEqual(kept["output-folder"], self.session.tmp)
        self.assertEqual(kept["printer"], text("Print to File", "gtk30"))
        self.assertEqual(kept["orientation"], "landscape")
        paper = kept["paper"]
        self.assertEqual(os.listdir(os.path.dirname(self.choices)).count("print-settings"), 1)
        self.session.key("Escape", "Escape")
        self.app.kill()

        # The next run, at double density: the choices are back, the pages drawn sharp.
        type(self).app = self.start(env={"GDK_SCALE": "2"})
        self.app = type(self).app
        self.print_dialog()
        p = self.preview()
        self.assertEqual((p["printer"], p["paper"], p["orientation"]),
                         (kept["printer"], paper, "landscape"))
        self.assertEqual(p["state"], "shown")
        wait_until(lambda: self.previewing()["deviceScale"] == 2, 5, message="drawn at scale 2")
        p = self.previewing()
        self.assertLessEqual(abs(p["renderedWidth"] - 2 * p["pageShownWidth"]), 2, p)
        self.session.screenshot(os.path.join(self.session.tmp, "preview-hidpi.png"))
        self.close_preview()
        if os.environ.get("TELVANE_TEST_SCREENSHOTS"):
            import shutil
            for name in ("preview.png", "preview-hidpi.png"):
                if os.path.exists(os.path.join(self.session.tmp, name)):
                    shutil.copy(os.path.join(self.session.tmp, name),
                                os.environ["TELVANE_TEST_SCREENSHOTS"])

    def test_6_the_pages_own_print_previews_while_the_page_waits(self):
        # The page waits in print(): the engine lays the preview out with that print's own
        # operation, and the page's print() returns once the dialog is answered. Now and then
        # the engine never lays it out (see docs/design.md): the way out is checked then, the
        # preview once more.
        attempts = 3
        for attempt in range(1, attempts + 1):
            self.commands.append("print")
            dialog = wait_until(lambda: self.session.windows(text("Print", "gtk30")), 20,
                                message="the page's print dialog")[0][0]
            self.session.xdotool("windowactivate", "--sync", dialog)
            wait_until(lambda: [d for d in pane(self.app)["pageDialogs"] if d["active"]], 10,
                       message="the print dialog's focus")
            self.session.key("Down")
            try:
                p = self.preview(timeout=20 if attempt < attempts else 30)
                break
            except Timeout:
                if attempt == attempts or (self.previewing() or {}).get("state") != "laying-out":
                    raise
            # Closed, then the dialog cancelled: print() returns; the page is loaded again,
            # for the page may print once more only after that or the user's own input.
            self.close_preview()
            self.app.wait_for(lambda st: pane(self.app, st)["title"] == "printed", 10,
                              "print() to return")
            self.session.xdotool("windowactivate", "--sync", self.main)
            wait_until(lambda: pane(self.app)["viewFocus"], 10, message="the page's focus")
            self.session.key("F5")
            self.app.wait_for(lambda st: pane(self.app, st)["title"] == "Long report"
                              and not pane(self.app, st)["loading"], 30, "the report again")
        self.assertEqual(p["state"], "shown", p["message"])
        self.assertGreater(p["pages"], 3)
        self.assertEqual(pane(self.app)["title"], "Long report")  # still in print()
        self.close_preview()
        self.app.wait_for(lambda st: pane(self.app, st)["title"] == "printed", 10,
                          "print() to return")

    def test_7_print_from_the_preview_prints_with_the_dialogs_settings(self):
        self.write_choices("landscape")
        # Named after the report (its title, "printed" once test_6 ran), in the home folder
        # while none was printed or saved to.
        out = os.path.join(self.session.home, pane(self.app)["title"] + ".pdf")
        self.assertFalse(os.path.exists(out))
        self.print_dialog()
        p = self.preview()
        self.assertEqual(p["state"], "shown")
        self.session.key("alt+p")
        self.app.wait_for(lambda st: not pane(self.app, st)["printPreviews"]
                          and not pane(self.app, st)["pageDialogs"], 10, "both to close")
        wait_until(lambda: os.path.exists(out) and read_pdf(out)[0] == p["pages"], 20,
                   message="the printed file")
        _, size, first_text = read_pdf(out)
        self.assertEqual(size, A4[::-1])
        self.assertIn(HEADING, first_text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
