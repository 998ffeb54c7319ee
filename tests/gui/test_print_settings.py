#!/usr/bin/python3
"""What prints is what GTK's print dialog shows: a setting printed once comes back in the dialog
as it printed (orientation, paper, collate, the printer), and another value chosen there is the
one that prints, each read back from the file GTK's file printer wrote (page size and count, and
the page order by the number on each page). The only printer chosen at once; the file named
after the report in the folder of the last print, never over a file that is there; a folder
that takes no file said over the dialog, which stays; a link planted at the name left alone."""
import contextlib
import errno
import locale
import os
import re
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, Timeout, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from texts import text  # noqa: E402

import gi  # noqa: E402
gi.require_version("Poppler", "0.18")
from gi.repository import Poppler  # noqa: E402

SHEETS = 5
TITLE = "项目月报 12/2026"  # a slash the file system cannot take
SAFE_NAME = "项目月报 12-2026.pdf"
# Characters the Chinese fonts draw with the glyphs of radicals (⻚ ⽔ ⽅ ⾦ ⽬ ⼊).
WORDS = "水管 方 金 目 入 项目"
PAGE = ("<!doctype html><html><head><meta charset='utf-8'>"
        f"<title>{TITLE}</title><style>"
        "div.sheet { page-break-after: always; font: 40px sans-serif; }"
        # The numbers in a Latin font: the Chinese font draws its digits at that size with
        # glyphs the engine finds no character for (see docs/design.md).
        "b { font-family: 'DejaVu Sans'; font-weight: normal; }"
        "div.sheet:last-child { page-break-after: auto; }"
        "</style></head><body>"
        + "".join(f"<div class='sheet'><b>SHEET-{i}-END</b><p>第 {i} 页 {WORDS}</p></div>"
                  for i in range(1, SHEETS + 1))
        + "</body></html>")
A4, A5 = (595, 842), (420, 595)  # points
PORTRAIT, LANDSCAPE = 0, 1  # GTK's orientations, in the order its box lists them


def pane(app, st=None):
    return (st or app.probe()).component("Form_Main", "WebBrowser")


def text_layer(path, page=0):
    doc = Poppler.Document.new_from_file("file://" + path, None)
    return doc.get_page(page).get_text()


def radicals(s):
    return [c for c in s if 0x2E80 <= ord(c) <= 0x2FDF]


def read_pdf(path):
    """Page count, the first page's size, and the sheet numbers in page order."""
    doc = Poppler.Document.new_from_file("file://" + path, None)
    order = []
    for i in range(doc.get_n_pages()):
        # The hyphens as the language's fonts give them.
        found = re.findall(r"SHEET\W*(\d+)\W*END", doc.get_page(i).get_text())
        order.append(int(found[0]) if found else None)
    size = tuple(round(v) for v in doc.get_page(0).get_size())
    return doc.get_n_pages(), size, order


class PrintSettings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The system's words for an error, in the language the program says them.
        locale.setlocale(locale.LC_MESSAGES, "")
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer({"/Vantrel": Response(PAGE)}))
        cls.app = cls.start()
        cls.choices = pane(cls.app)["printChoicesFile"]
        cls.out = os.path.join(cls.session.tmp, "out")
        os.mkdir(cls.out)

    @classmethod
    def start(cls):
        app = cls.session.start_program(report_host=cls.server.host)
        app.wait_for(lambda st: (p := pane(app, st)) and p["title"] == TITLE
                     and not p["loading"], 30, "the report")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        return app

    def tearDown(self):
        p = pane(self.app) if self.app.running() else None
        if p is None or p["pageDialogs"] or p["messageBoxes"]:
            self.app.kill()
            type(self).app = self.start()

    def dialog(self):
        p = [d for d in pane(self.app)["pageDialogs"] if "print" in d]
        return p[0] if p else None

    def open_dialog(self):
        """Ctrl+P, and the dialog once it has chosen its printer."""
        s = self.session
        s.xdotool("windowactivate", "--sync", self.main)
        wait_until(lambda: pane(self.app)["viewFocus"], 10, message="the page's focus")
        s.key("ctrl+p")
        return wait_until(lambda: (d := self.dialog()) and d["active"] and d["print"]["printer"]
                          and d["print"]["printSensitive"] and d, 15,
                          message="the print dialog with its printer chosen")

    def choose(self, keys, done, message):
        """Keys into the dialog, then wait for what it shows."""
        self.session.key(*keys)
        return wait_until(lambda: (d := self.dialog()) and done(d["print"]) and d["print"], 10,
                          message=message)

    def tab(self, number):
        # A key in a tab of the dialog's reaches only the boxes on the tab shown.
        wait_until(lambda: self.dialog()["print"]["tab"] == number
                   or self.session.key("ctrl+Prior" if self.dialog()["print"]["tab"] > number
                                       else "ctrl+Next"), 10, interval=0.3,
                   message=f"tab {number}")

    def page_setup_tab(self):
        self.session.key("alt+a")  # the keyboard's focus in the tabs
        self.tab(1)

    def choose_orientation(self, orientation):
        self.page_setup_tab()
        self.choose(["alt+i", "Home"] + ["Down"] * orientation,
                    lambda p: p["orientationShown"] == orientation == p["orientation"],
                    f"orientation {orientation}")

    def choose_paper(self, paper):
        # The paper box is before the orientation box; its list is long: step to the paper.
        self.page_setup_tab()
        self.session.key("alt+i", "shift+Tab")
        start = self.dialog()["print"]["paperShown"]
        for key in ("Up", "Down"):  # up to the top of the list, then down to its end
            shown = self.dialog()["print"]["paperShown"]
            while shown != paper:
                self.session.key(key)
                try:
                    shown = wait_until(lambda: (q := self.dialog()["print"]["paperShown"]) != shown
                                       and q, 2, message="the next paper")
                except Timeout:
                    break  # the list's end
            if shown == paper:
                break
        p = self.dialog()["print"]
        self.assertEqual((p["paperShown"], p["paper"]), (paper, paper), f"from {start}")

    def choose_copies(self, copies, collate):
        p = self.choose(["alt+s", "ctrl+a", str(copies), "Tab"],
                        lambda p: p["copies"] == copies, f"{copies} copies")
        if p["collate"] != collate:
            self.click_on(p["collateBox"])
            wait_until(lambda: self.dialog()["print"]["collate"] == collate, 10,
                       message=f"collate {collate}")

    def click_on(self, place):
        self.session.click(place["x"] + place["width"] // 2, place["y"] + place["height"] // 2)

    def choose_range(self, pages):
        if pages:
            self.session.key("alt+e", "ctrl+a")
            self.session.xdotool("type", "--delay", "10", pages)
            self.choose(["Tab"], lambda p: p["rangeShown"] and p["rangeText"] == pages,
                        f"pages {pages}")
        else:
            self.choose(["alt+a"], lambda p: not p["rangeShown"], "all pages")

    def name_file(self, path):
        """Types path into the file printer's file chooser."""
        self.click_on(self.dialog()["print"]["fileButton"])
        title = text("Select a filename", "gtk30")
        wait_until(lambda: self.session.windows(title), 10, message="the file chooser")
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "10", path)
        self.session.key("Return")
        wait_until(lambda: not self.session.windows(title), 10, message="the chooser to close")

    def print_to(self, name):
        """Names the file in the dialog, prints, and reads the file back."""
        path = os.path.join(self.out, name)
        self.tab(0)
        self.name_file(path)
        wait_until(lambda: self.dialog()["print"]["outputUri"].endswith("/" + name), 10,
                   message=f"the file's name, not {self.dialog()['print']['outputUri']}")
        self.session.key("alt+p")
        self.app.wait_for(lambda st: not pane(self.app, st)["pageDialogs"], 10,
                          "the dialog to close")
        wait_until(lambda: os.path.exists(path), 20, message="the printed file")
        return read_pdf(path)

    def test_1_what_printed_shows_and_what_is_chosen_prints(self):
        every = list(range(1, SHEETS + 1))
        # (name, set it, how the next dialog shows it, the other value, what prints each time)
        cases = [
            ("orientation", lambda: self.choose_orientation(LANDSCAPE),
             lambda p: p["orientationShown"] == LANDSCAPE,
             lambda: self.choose_orientation(PORTRAIT),
             lambda r: r[1] == A4[::-1], lambda r: r[1] == A4),
            ("paper", lambda: self.choose_paper("iso_a5"),
             lambda p: p["paperShown"] == "iso_a5",
             lambda: self.choose_paper("iso_a4"),
             lambda r: r[1] == A5, lambda r: r[1] == A4),
            ("collated copies", lambda: self.choose_copies(2, True),
             lambda p: p["collateShown"] and p["copiesShown"] == "1",  # one copy: greyed
             lambda: self.choose_copies(2, False),
             lambda r: r[2] == every + every,
             lambda r: r[2] == [n for n in every for _ in range(2)]),
            ("page range", lambda: self.choose_range("2-3"),
             lambda p: not p["rangeShown"],  # a range is for one print only
             lambda: self.choose_range("4"),
             lambda r: r[2] == [2, 3], lambda r: r[2] == [4]),
        ]
        for name, first, shown, second, first_printed, second_printed in cases:
            with self.subTest(name), self.closing():
                self.open_dialog()
                first()
                result = self.print_to(f"{name.replace(' ', '-')}-1.pdf")
                self.assertTrue(first_printed(result), result)
                p = self.open_dialog()["print"]
                self.assertTrue(shown(p), p)
                # The page setup the dialog prints with is the one it shows.
                self.assertEqual(p["orientation"], p["orientationShown"], p)
                self.assertEqual(p["paper"], p["paperShown"], p)
                second()
                result = self.print_to(f"{name.replace(' ', '-')}-2.pdf")
                self.assertTrue(second_printed(result), result)
                # Back to A4 portrait, one copy, every page for the next case.
                self.open_dialog()
                self.choose_orientation(PORTRAIT)
                self.choose_paper("iso_a4")
                self.tab(0)
                self.choose_range("")
                self.print_to(f"{name.replace(' ', '-')}-reset.pdf")

    def proposed(self):
        uri = self.dialog()["print"]["outputUri"]
        self.assertTrue(uri.startswith("file://"), uri)
        return urllib.parse.unquote(uri[len("file://"):])

    def test_2_the_file_is_named_after_the_report_in_the_last_folder(self):
        if os.path.exists(self.choices):
            os.remove(self.choices)
        home = self.session.home
        earlier = os.path.join(home, SAFE_NAME)
        with open(earlier, "w") as f:
            f.write("an earlier report")
        with self.closing():
            # The only printer is chosen at once (open_dialog presses no key for it).
            self.open_dialog()
            stem = SAFE_NAME[:-len(".pdf")]
            self.assertEqual(self.proposed(), os.path.join(home, stem + " (2).pdf"))
            self.session.key("alt+p")
            wait_until(lambda: os.path.exists(os.path.join(home, stem + " (2).pdf")), 20,
                       message="the file under the proposed name")
        with open(earlier) as f:
            self.assertEqual(f.read(), "an earlier report")
        # Printed into another folder: the next print proposes that one, in this run and the
        # next.
        with self.closing():
            self.open_dialog()
            self.print_to("elsewhere.pdf")
        for run in ("this run", "the next run"):
            with self.subTest(run), self.closing():
                self.open_dialog()
                self.assertEqual(self.proposed(), os.path.join(self.out, SAFE_NAME))
                self.session.key("Escape")
                self.app.wait_for(lambda st: not pane(self.app, st)["pageDialogs"], 10,
                                  "the dialog to close")
                if run == "this run":
                    self.app.kill()
                    type(self).app = self.start()

    def message(self, primary):
        return wait_until(lambda: [m for m in pane(self.app)["messageBoxes"]
                                   if m["text"] == primary], 20,
                          message=f"the message {primary!r}")[0]

    def test_3_a_folder_that_takes_no_file_is_said_and_the_dialog_stays(self):
        # Root writes into any folder of its own, but not into sysfs.
        locked = "/sys" if os.geteuid() == 0 else os.path.join(self.session.tmp, "locked")
        if locked != "/sys":
            os.makedirs(locked, mode=0o500, exist_ok=True)
        with self.closing():
            self.open_dialog()
            self.name_file(os.path.join(locked, "report.pdf"))
            self.session.key("alt+p")
            m = self.message(text("The report could not be printed to a file."))
            self.assertEqual(m["transientFor"], text("Print", "gtk30"))
            self.assertIn(locked, m["secondaryText"])
            self.assertIn(os.strerror(errno.EACCES), m["secondaryText"])
            self.assertFalse(os.path.exists(os.path.join(locked, "report.pdf")))
            self.session.key("Return")
            self.app.wait_for(lambda st: not pane(self.app, st)["messageBoxes"], 10,
                              "the message to close")
            # The dialog is still there for another folder.
            wait_until(lambda: (d := self.dialog()) and d["active"], 10,
                       message="the print dialog again")
            result = self.print_to("after-refusal.pdf")
            self.assertEqual(result[0], SHEETS)

    def test_4_a_link_planted_at_the_name_is_left_alone(self):
        victim = os.path.join(self.session.tmp, "bashrc")
        with open(victim, "w") as f:
            f.write("the clerk's own file")
        planted = os.path.join(self.out, "planted.pdf")
        with self.closing():
            self.open_dialog()
            self.name_file(planted)
            before = sorted(os.listdir(self.out))
            # Another user of the shared folder, between the choice and the print.
            os.symlink(victim, planted)
            self.session.key("alt+p")
            question = text("A file named “%s” already exists.  Do you want to replace it?",
                            "gtk30") % "planted.pdf"
            replace = wait_until(lambda: [m for m in pane(self.app)["messageBoxes"]
                                          if m["text"] == question]
                                 or not pane(self.app)["pageDialogs"], 20,
                                 message="the print to start")
            if replace is not True:
                self.session.key("Return")  # GTK's own question: replace
            m = self.message(text("The report could not be printed to a file."))
            self.assertIn(os.strerror(errno.EEXIST), m["secondaryText"])
            self.session.key("Return")
            self.app.wait_for(lambda st: not pane(self.app, st)["messageBoxes"], 10,
                              "the message to close")
        with open(victim) as f:
            self.assertEqual(f.read(), "the clerk's own file")
        self.assertTrue(os.path.islink(planted))
        self.assertEqual(sorted(os.listdir(self.out)), sorted(before + ["planted.pdf"]))

    def test_5_the_pdfs_hold_the_pages_characters(self):
        with self.closing():
            self.open_dialog()
            printed = os.path.join(self.out, "characters.pdf")
            self.print_to("characters.pdf")
        with self.closing():
            self.open_dialog()
            self.session.key("alt+v")
            self.app.wait_for(lambda st: (p := pane(self.app, st)["printPreviews"])
                              and p[0]["state"] == "shown", 30, "the preview")
            saved = os.path.join(self.out, "saved.pdf")
            self.session.key("alt+s")
            wait_until(lambda: self.session.windows(text("Save as PDF")), 10,
                       message="the file chooser")
            self.session.key("ctrl+a")
            self.session.xdotool("type", "--delay", "10", saved)
            self.session.key("Return")
            wait_until(lambda: os.path.exists(saved), 10, message="the saved PDF")
            # Esc closes the preview; a key that comes while the saved file is still being
            # written (slow under the sanitizers) is pressed again, as a user would.
            for attempt in range(3):
                self.session.key("Escape")
                try:
                    self.app.wait_for(lambda st: not pane(self.app, st)["printPreviews"], 10,
                                      "the preview to close")
                    break
                except Timeout:
                    if attempt == 2:
                        raise
            self.session.key("Escape")
        for name, path in (("printed to a file", printed), ("saved from the preview", saved)):
            with self.subTest(name):
                for page in (0, SHEETS - 1):
                    layer = text_layer(path, page)
                    self.assertIn(f"第 {page + 1} 页 {WORDS}", layer)
                    self.assertEqual(radicals(layer), [], layer)

    @contextlib.contextmanager
    def closing(self):
        # A case that failed with a dialog or a message open leaves a fresh program to the
        # next one.
        try:
            yield
        finally:
            if not self.app.running() or pane(self.app)["pageDialogs"] \
                    or pane(self.app)["messageBoxes"]:
                self.app.kill()
                type(self).app = self.start()


if __name__ == "__main__":
    unittest.main(verbosity=2)
