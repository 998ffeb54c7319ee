#!/usr/bin/python3
"""Downloads: the user is asked where to save, an existing file is replaced only when the user
confirms it, a long download shows its progress, a broken one says so, and nothing is opened."""
import glob
import os
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, gone, new_windows, pane, wait_loaded  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402

REPORT = b"inspection report, new version\n"
BIG = os.urandom(3 * 1024 * 1024)


def attachment(name, body, **kw):
    return Response(body, content_type="application/octet-stream",
                    headers={"Content-Disposition": 'attachment; filename="%s"' % name}, **kw)


class HeldDownload:
    """Answers one download with its first part, then, once released, with the rest, or hangs up
    instead when it is to break off."""

    def __init__(self, name, body, first=65536, breaks=False):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.url = "http://127.0.0.1:%d/%s" % (self.sock.getsockname()[1], name)
        self.name, self.body, self.first, self.breaks = name, body, first, breaks
        self.release = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        conn, _ = self.sock.accept()
        with conn:
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         b"Content-Disposition: attachment; filename=\"%s\"\r\n"
                         b"Content-Length: %d\r\n\r\n" % (self.name.encode(), len(self.body)))
            conn.sendall(self.body[:self.first])
            if self.release.wait(60) and not self.breaks:
                conn.sendall(self.body[self.first:])

    def close(self):
        self.release.set()
        self.sock.close()


WINDOW_PAGE = """<!DOCTYPE html><title>Download window</title>
<style>body { margin: 0 } a { position: fixed; left: 0; top: 0; width: 300px; height: 100px }</style>
<a href="%s">the held file</a>"""


class BrowserDownloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.breaking = HeldDownload("broken.bin", b"x" * 1000000, first=4096, breaks=True)
        cls.addClassCleanup(cls.breaking.close)
        cls.held = HeldDownload("held.bin", BIG)
        cls.addClassCleanup(cls.held.close)
        cls.last = HeldDownload("last.bin", BIG)
        cls.addClassCleanup(cls.last.close)
        cls.server = cls.enterClassContext(LabServer("download.html", routes={
            "/files/report.txt": attachment("report.txt", REPORT),
            # Long enough to outlast the moment before progress is shown, even on a busy machine
            # where the data arrives while the file chooser is still open.
            "/files/big.bin": attachment("big.bin", BIG, chunk_size=64 * 1024, chunk_delay=0.1),
            "/files/broken.bin": Response(status=302, headers={"Location": cls.breaking.url}),
            "/download-window": Response(WINDOW_PAGE % cls.held.url),
            "/files/last.bin": Response(status=302, headers={"Location": cls.last.url}),
        }))
        # The file chooser keeps its settings in GSettings: in memory here, not in a desktop's.
        cls.app = cls.session.start_program(report_host=cls.server.host,
                                            env={"GSETTINGS_BACKEND": "memory"})
        wait_loaded(cls.app, title="Downloads")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        cls.home = cls.session.home

    def click_link(self, top):
        self.session.xdotool("windowactivate", "--sync", self.main)
        web = pane(self.app)
        self.session.click(web["x"] + 2 + 150, web["y"] + 2 + top + 50)

    def save_dialog(self):
        found = new_windows(self.session, {self.main}, text("Save As"))
        self.assertEqual(len(found), 1)
        return found[0][0]

    def partial_files(self):
        """The data of downloads under way (in the program's private folder), and anything
        partial beside the chosen file."""
        return (glob.glob(os.path.join(self.home, ".cache/telvane/downloads/*/*"))
                + glob.glob(os.path.join(self.home, "*.part"))
                + glob.glob(os.path.join(self.home, "*.wkdownload")))

    def wait_idle(self):
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["downloads"] == 0, 30,
                          "the download to end")

    def read(self, name):
        with open(os.path.join(self.home, name), "rb") as f:
            return f.read()

    def test_1_existing_file_is_kept_unless_replacing_is_confirmed(self):
        target = os.path.join(self.home, "report.txt")
        with open(target, "wb") as f:
            f.write(b"the old report\n")

        # The dialog proposes the server's name in the home folder: saving it there collides.
        self.click_link(0)
        chooser = self.save_dialog()
        self.session.key("Return")
        confirm = new_windows(self.session, {self.main, chooser})[0][0]
        self.session.key("Escape")  # do not replace
        gone(self.session, confirm)
        self.session.key("Escape")  # and do not save
        gone(self.session, chooser)
        self.wait_idle()
        self.assertEqual(self.read("report.txt"), b"the old report\n")
        self.assertEqual(self.partial_files(), [])

        self.click_link(0)
        chooser = self.save_dialog()
        self.session.key("Return")
        confirm = new_windows(self.session, {self.main, chooser})[0][0]
        self.session.key("Return")  # replace
        gone(self.session, chooser)
        wait_until(lambda: self.read("report.txt") == REPORT, 20, message="the new report")
        self.wait_idle()
        self.assertEqual(self.partial_files(), [])
        self.assertEqual(pane(self.app)["popups"], [])
        # Only its notice says it is done; the file itself is not opened.
        notice = new_windows(self.session, {self.main}, text("Download Complete"))[0][0]
        self.assertEqual([w for w, _ in self.session.windows()], [self.main, notice],
                         "nothing was opened")
        self.session.xdotool("windowactivate", "--sync", notice)
        self.session.key("Escape")
        gone(self.session, notice)

    def test_2_long_download_shows_progress_and_lands_complete(self):
        self.click_link(110)
        chooser = self.save_dialog()
        self.session.key("Return")
        gone(self.session, chooser)
        progress = new_windows(self.session, {self.main}, text("File Download"))[0][0]
        self.assertEqual(self.session.frame_extents(progress), (0, 0, 0, 0), "the skin's frame only")
        self.assertFalse(os.path.exists(os.path.join(self.home, "big.bin")),
                         "the chosen name is filled only when the data is complete")
        gone(self.session, progress, 60)
        self.wait_idle()
        self.assertEqual(self.read("big.bin"), BIG)
        self.assertEqual(self.partial_files(), [])

    def test_3_broken_download_says_so_and_leaves_nothing(self):
        mark = self.server.mark()
        self.click_link(220)
        chooser = self.save_dialog()
        self.session.key("Return")
        gone(self.session, chooser)
        self.server.wait_for_request("/files/broken.bin", after=mark)
        wait_until(self.partial_files, 20, message="the data to start arriving")
        self.breaking.release.set()  # the connection breaks off mid-file
        self.wait_idle()
        message = new_windows(self.session, {self.main}, text("File Download"))[0][0]
        self.assertEqual(self.session.frame_extents(message), (0, 0, 0, 0), "the skin's frame only")
        self.assertFalse(os.path.exists(os.path.join(self.home, "broken.bin")))
        self.assertEqual(self.partial_files(), [])
        self.session.key("Return")
        gone(self.session, message)

    def test_4_download_outlives_the_window_that_started_it(self):
        self.click_link(330)
        window = new_windows(self.session, {self.main}, "Download window")[0][0]
        self.session.xdotool("windowactivate", "--sync", window)
        x, y, _, _ = self.session.geometry(window)
        self.session.click(x + 150, y + 50)
        chooser = self.save_dialog()
        self.session.key("Return")
        gone(self.session, chooser)
        progress = new_windows(self.session, {self.main, window}, text("File Download"))[0][0]

        # The window goes while the data is still to come; its progress stays on screen.
        self.session.send_delete(window)
        gone(self.session, window)
        wait_until(lambda: pane(self.app)["popups"] == [], 10, message="the window to be gone")
        self.assertIn(progress, [w for w, _ in self.session.windows(text("File Download"))])
        self.assertEqual(self.app.probe().component("Form_Main", "WebBrowser")["downloads"], 1)

        self.held.release.set()
        gone(self.session, progress, 60)
        self.wait_idle()
        self.assertEqual(self.read("held.bin"), BIG)
        self.assertEqual(self.partial_files(), [])
        self.assertTrue(self.app.running(), self.app.stderr())

    def test_5_ending_the_program_mid_download_asks_nothing_new_and_leaves_nothing(self):
        self.click_link(440)
        chooser = self.save_dialog()
        self.session.key("Return")
        gone(self.session, chooser)
        progress = new_windows(self.session, {self.main}, text("File Download"))[0][0]
        self.assertTrue(self.partial_files())
        self.session.send_delete(self.main)
        question = new_windows(self.session, {self.main, progress}, "Telvane")[0][0]
        self.session.xdotool("windowactivate", "--sync", question)
        self.session.key("Tab", "Return")
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())
        self.assertEqual(self.partial_files(), [])
        self.assertFalse(os.path.exists(os.path.join(self.home, "last.bin")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
