#!/usr/bin/python3
"""What a page cannot do to the machine or to the user: take memory without end (its process is
stopped at the limit and the page offers Reload), replace itself by whatever is dropped on it
(only its own file field takes a dropped file), or lose a download to a name too long for the
file system, a folder that cannot be written or too little space."""
import contextlib
import gettext
import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import (LabServer, gone, new_windows, pane,  # noqa: E402
                                  wait_loaded, web_processes)
from harness import BINARY, HERE, Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402

# Low enough for a test page to reach in a moment, high enough for the page itself.
MEMORY_LIMIT_MB = 300
BODY = os.urandom(3 * 1024 * 1024)
# 100 three-byte characters: with its type 305 bytes, more than any Linux file system holds.
LONG_NAME = "质检报告" * 25 + ".pdf"


def attachment(name, body, **kw):
    quoted = urllib.parse.quote(name, safe="")
    return Response(body, content_type="application/octet-stream",
                    headers={"Content-Disposition": "attachment; filename*=UTF-8''" + quoted}, **kw)


@contextlib.contextmanager
def small_file_system(path, options):
    """A tmpfs of its own at path (root only: elsewhere the test is skipped)."""
    os.makedirs(path)
    if os.geteuid() != 0:
        raise unittest.SkipTest("mounting a file system of its own needs root")
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], check=False)


class DragSource:
    """A window of another program that the user drags URIs from (support/dragsource.py)."""

    def __init__(self, session, uris, x=1000, y=850):
        self.session = session
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "dragsource.py"),
                                      str(x), str(y), *uris], env=session.env(),
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready"
        self.window = wait_until(lambda: [w for w, _ in session.windows("Drag source")], 10)[0]

    def drag_to(self, x, y):
        """A real drag with the mouse: pressed on the source, moved in steps, released."""
        sx, sy, w, h = self.session.geometry(self.window)
        sx, sy = sx + w // 2, sy + h // 2
        self.session.xdotool("mousemove", "--sync", sx, sy)
        self.session.xdotool("mousedown", "1")
        steps = 20
        for i in range(1, steps + 1):
            self.session.xdotool("mousemove", sx + (x - sx) * i // steps, sy + (y - sy) * i // steps)
            time.sleep(0.02)  # the pace of a hand: each step is a motion event of its own
        # A moment over the target, as a hand lingers: the page answers each motion in turn.
        for dx in (1, 0, 1, 0):
            self.session.xdotool("mousemove", x + dx, y)
            time.sleep(0.05)
        self.session.xdotool("mouseup", "1")
        # The drop target asks for the data once it has the drop; a refused drop is over only
        # once the source has heard so.
        said = []
        while not said or said[-1] != "ended":
            said.append(self.proc.stdout.readline().strip())
            assert said[-1] in ("sent", "ended"), said
        assert "sent" in said, said

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()
        gone(self.session, self.window)


class BrowserLimits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(LabServer(routes={
            "/elsewhere": Response("<title>Elsewhere</title>"),
            "/files/long": attachment(LONG_NAME, BODY),
            "/files/report.bin": attachment("report.bin", BODY),
            "/files/unsized.bin": attachment("unsized.bin", BODY, chunk_size=64 * 1024),
        }))
        cls.app = cls.session.start_program(report_host=cls.server.host, env={
            "TELVANE_TEST_WEB_MEMORY_MB": str(MEMORY_LIMIT_MB),
            # The file chooser keeps its settings in GSettings: in memory here.
            "GSETTINGS_BACKEND": "memory"})
        wait_loaded(cls.app, title="Browser lab")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        cls.home = cls.session.home

    def setUp(self):
        wait_loaded(self.app, title="Browser lab", errorPage="")

    def only_main_window(self):
        # A finished download's notice is read and closed first: it says the file is there.
        for notice, _ in self.session.windows(text("Download Complete")):
            self.session.send_delete(notice)
            gone(self.session, notice)
        # Not counted: the 1x1 windows off screen that the toolkit keeps for drag and drop.
        shown = [w for w, _ in self.session.windows()
                 if not self.session.window(w).get_attributes().override_redirect]
        self.assertEqual(shown, [self.main], self.session.windows())

    def page_answers(self):
        """A round trip through the page: it still runs, and what it was doing has been done.
        Returns what its text field holds."""
        mark = self.server.mark()
        self.server.command("value")
        return self.server.wait_answer("value", mark)

    # --- memory ---------------------------------------------------------------------------

    def test_1_a_page_that_takes_memory_without_end_is_stopped_and_reload_brings_it_back(self):
        self.assertEqual(pane(self.app)["memoryLimitMB"], MEMORY_LIMIT_MB)
        # In steps between which the page's event loop runs, and in one loop that never
        # returns (where the engine's own measurement, on the page's thread, cannot run).
        for mode in ("steps", "loop"):
            with self.subTest(mode):
                before = set(web_processes(self.app.pid))
                mark = self.server.mark()
                self.server.command("hog " + mode)
                self.server.wait_answer("hog", mark)
                web = wait_loaded(self.app, 60, errorPage="memory", title="The page stopped")
                self.assertTrue(web["uri"].endswith("/Vantrel"), web["uri"])
                self.assertFalse(before & set(web_processes(self.app.pid)),
                                 "the page's process is gone")
                self.only_main_window()
                # Reload, by the page's one button.
                self.session.xdotool("windowactivate", "--sync", self.main)
                wait_until(lambda: pane(self.app)["viewFocus"], 10)
                mark = self.server.mark()
                self.session.key("Return")
                self.server.wait_answer("loaded", mark)
                wait_loaded(self.app, title="Browser lab", errorPage="")
        self.assertTrue(self.app.running(), self.app.stderr())

    def test_1_the_page_says_so_in_the_users_language(self):
        env = {name: None for name in os.environ if name.startswith("LC_")}
        env.update({"LANG": "zh_CN.UTF-8", "LANGUAGE": None,
                    "TELVANE_TEST_WEB_MEMORY_MB": str(MEMORY_LIMIT_MB),
                    # Beside the class's copy, as from another desktop session.
                    "TELVANE_TEST_APP_ID_SUFFIX": "Other" + self.session.app_id_suffix})
        # A server of its own: the other copy's page would take commands from this one's.
        server = self.enterContext(LabServer())
        app = self.session.start_program(report_host=server.host, env=env)
        try:
            wait_loaded(app, title="Browser lab")
            words = gettext.translation("telvane", os.path.join(os.path.dirname(BINARY), "locale"),
                                        languages=["zh_CN"])
            title = words.gettext("The page stopped")
            self.assertNotEqual(title, "The page stopped")
            server.command("hog loop")
            server.wait_answer("hog")
            wait_loaded(app, 60, errorPage="memory", title=title)
            self.assertEqual(pane(self.app)["errorPage"], "", "the other copy goes on")
        finally:
            app.kill()

    # --- drops ----------------------------------------------------------------------------

    def test_2_drops_leave_the_page_and_only_its_file_field_takes_a_file(self):
        local = os.path.join(self.session.tmp, "dropped.html")
        script = "<title>Dropped</title><script>document.title = 'Dropped file ran'</script>"
        with open(local, "w") as f:
            f.write(script)
        web = pane(self.app)
        left, top = web["x"] + 2, web["y"] + 2
        anywhere, file_field = (left + 400, top + 500), (left + 790, top + 170)
        cases = [("an address", self.server.url("/elsewhere"), anywhere),
                 ("a local page", "file://" + local, anywhere),
                 ("a local page on the text field", "file://" + local, (left + 100, top + 150)),
                 ("a local page on the file field", "file://" + local, file_field)]
        for what, uri, (x, y) in cases:
            with self.subTest(what):
                mark = self.server.mark()
                source = DragSource(self.session, [uri])
                try:
                    source.drag_to(x, y)
                finally:
                    source.close()
                if (x, y) == file_field:
                    self.assertEqual(self.server.wait_answer("file", mark),
                                     "dropped.html %d" % len(script))
                    self.assertEqual(self.server.wait_answer("file-text", mark), script)
                self.assertEqual(self.page_answers(), "", "nothing was typed into the field")
                web = wait_loaded(self.app)
                self.assertEqual((web["uri"], web["title"], web["errorPage"]),
                                 (self.server.url("/Vantrel"), "Browser lab", ""))
                self.assertEqual(self.server.matching("GET", "/elsewhere", mark), [])
                if (x, y) != file_field:
                    self.assertEqual(self.server.answers("file", mark), [])
        self.only_main_window()

    # --- downloads ------------------------------------------------------------------------

    def start_download(self, path):
        self.server.command("goto " + path)
        found = new_windows(self.session, {self.main}, "Save As")
        self.assertEqual(len(found), 1)
        return found[0][0]

    def choose(self, chooser, path):
        """Types the whole path into the save dialog's name and saves."""
        self.session.xdotool("windowactivate", "--sync", chooser)
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "10", path)
        self.session.key("Return")
        gone(self.session, chooser)

    def problem(self, known):
        """The box that says what went wrong and offers another place."""
        box = new_windows(self.session, known, "File Download")[0][0]
        _, _, width, _ = self.session.geometry(box)
        self.assertLess(width, 800, "long names wrap")
        return box

    def wait_idle(self):
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["downloads"] == 0, 30,
                          "the download to end")

    def files(self, folder):
        return sorted(os.listdir(folder))

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_3_a_name_too_long_for_the_file_system_is_saved_shortened(self):
        chooser = self.start_download("/files/long")
        self.session.xdotool("windowactivate", "--sync", chooser)
        self.session.key("Return")
        gone(self.session, chooser)
        self.wait_idle()
        saved = [n for n in self.files(self.home) if n.endswith(".pdf")]
        self.assertEqual(len(saved), 1, self.files(self.home))
        name = saved[0]
        self.assertLessEqual(len(name.encode()), 255)
        self.assertGreater(len(name.encode()), 255 - 4)
        self.assertTrue(LONG_NAME.startswith(name[:-4]))
        self.assertEqual(self.read(os.path.join(self.home, name)), BODY)
        self.assertEqual([n for n in self.files(self.home) if n.endswith(".part")], [])
        self.only_main_window()
        os.unlink(os.path.join(self.home, name))

    def test_4_a_folder_that_cannot_be_written_offers_another(self):
        locked = os.path.join(self.session.tmp, "locked")
        other = os.path.join(self.session.tmp, "other")
        os.makedirs(other)
        with small_file_system(locked, "ro,size=1m"):
            chooser = self.start_download("/files/long")
            # A long name of its own, typed: the box that says why must still fit on the screen.
            self.choose(chooser, os.path.join(locked, "r" * 240 + ".pdf"))
            box = self.problem({self.main})
            self.session.xdotool("windowactivate", "--sync", box)
            self.session.key("Return")  # Save As...
            chooser = new_windows(self.session, {self.main}, "Save As")[0][0]
            self.choose(chooser, os.path.join(other, "kept.pdf"))
            self.wait_idle()
            self.assertEqual(self.files(other), ["kept.pdf"])
            self.assertEqual(self.read(os.path.join(other, "kept.pdf")), BODY)
        self.only_main_window()

    def test_5_too_little_space_is_said_before_the_download_starts(self):
        small = os.path.join(self.session.tmp, "small")
        other = os.path.join(self.session.tmp, "roomy")
        os.makedirs(other)
        with small_file_system(small, "size=1m"):
            mark = self.server.mark()
            chooser = self.start_download("/files/report.bin")
            self.choose(chooser, os.path.join(small, "report.bin"))
            box = self.problem({self.main})
            self.assertEqual(self.files(small), [], "nothing was written there")
            self.session.xdotool("windowactivate", "--sync", box)
            self.session.key("Return")
            chooser = new_windows(self.session, {self.main}, "Save As")[0][0]
            self.choose(chooser, os.path.join(other, "report.bin"))
            self.wait_idle()
            self.assertEqual(self.read(os.path.join(other, "report.bin")), BODY)
            self.assertEqual(self.server.count("GET", "/files/report.bin", mark), 1)
        self.only_main_window()

    def test_6_a_disk_too_small_for_the_data_offers_another_folder_and_keeps_the_data(self):
        small = os.path.join(self.session.tmp, "filling")
        other = os.path.join(self.session.tmp, "spacious")
        os.makedirs(other)
        with small_file_system(small, "size=1m"):
            mark = self.server.mark()
            # No size given: nothing to check before the data comes.
            chooser = self.start_download("/files/unsized.bin")
            self.choose(chooser, os.path.join(small, "unsized.bin"))
            box = self.problem({self.main})
            self.assertEqual(self.files(small), [], "the broken file is not left behind")
            self.session.xdotool("windowactivate", "--sync", box)
            self.session.key("Return")
            chooser = new_windows(self.session, {self.main}, "Save As")[0][0]
            self.choose(chooser, os.path.join(other, "unsized.bin"))
            self.wait_idle()
            self.assertEqual(self.read(os.path.join(other, "unsized.bin")), BODY)
            # The data waited in the program's own folder: it is not asked for again.
            self.assertEqual(self.server.count("GET", "/files/unsized.bin", mark), 1)
        self.only_main_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
