#!/usr/bin/python3
"""A download once it has ended: its notice (name, folder, size) with Open, which hands the file to
the desktop's default application and never runs it, and Show in Folder, which asks the file
manager to show it; the downloads window listing them across a restart, a file deleted meanwhile
shown as such; and the user's own downloads in quick succession never taken for the page's
flood of dialogs, while the page's own are."""
import locale
import os
import stat
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, gone, new_windows, pane, wait_loaded  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from fake_desktop import FakeDesktop  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402

import gi  # noqa: E402

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

# GLib's own words for sizes ("64 字节") in the language the program runs in.
locale.setlocale(locale.LC_ALL, "")


def attachment(name, body):
    quoted = urllib.parse.quote(name)
    return Response(body, content_type="application/octet-stream",
                    headers={"Content-Disposition": f"attachment; filename*=UTF-8''{quoted}"})


def uri_of(path):
    return GLib.filename_to_uri(path, None)


class FinishedDownloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.home = cls.session.home
        cls.ran = os.path.join(cls.home, "a file was run")
        cls.app_ran = os.path.join(cls.home, "the viewer was started by its Exec line")
        # A "report" that, were it ever run, would leave a mark.
        cls.script = b"#!/bin/sh\ntouch '%s'\n" % cls.ran.encode()
        cls.files = {}
        cls.held = threading.Event()
        cls.addClassCleanup(cls.held.set)
        cls.server = cls.enterClassContext(LabServer("download-clerk.html", routes={
            "/files/first": lambda r: attachment(*cls.files["first"]),
            "/files/second": lambda r: attachment(*cls.files["second"]),
            "/files/page-1.bin": attachment("page-1.bin", b"one\n"),
            "/files/page-2.bin": attachment("page-2.bin", b"two\n"),
            "/files/held": lambda r: Response(
                b"x" * (1 << 20), chunk_size=65536, hold_body=cls.held,
                content_type="application/octet-stream",
                headers={"Content-Disposition": "attachment; filename=held.bin"}),
        }))
        FakeDesktop.install_app(cls.home, ["application/pdf", "application/x-shellscript",
                                           "text/plain", "application/vnd.ms-excel",
                                           "inode/directory"], cls.app_ran)

    def start(self, file_manager=True):
        self.desk = self.enterContext(FakeDesktop(file_manager))
        self.app = self.session.start_program(
            report_host=self.server.host,
            env={"GSETTINGS_BACKEND": "memory", "DBUS_SESSION_BUS_ADDRESS": self.desk.address})
        self.addCleanup(self.app.kill)
        wait_loaded(self.app, title="Reports")
        self.main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20)[0]

    def web(self, st=None):
        return (st or self.app.probe()).component("Form_Main", "WebBrowser")

    def click_link(self, top):
        self.session.xdotool("windowactivate", "--sync", self.main)
        web = pane(self.app)
        self.session.click(web["x"] + 150, web["y"] + top + 40)

    def save_dialog(self):
        """The shown Save As (as the page's dialogs list it), once it stays where it is: the
        file chooser lays out as it reads its folder."""
        last = [None]

        def steady(st):
            d = next((d for d in self.web(st)["pageDialogs"]
                      if d["shown"] and d["mapped"] and d["title"] == text("Save As")), None)
            where = d and (d["x"], d["y"], d["width"], d["height"])
            same, last[0] = where == last[0], where
            return d if same and d else None
        return self.app.wait_for(steady, message="the Save As dialog")

    def save(self, top, name, body):
        """The user clicks a link and saves the file under its proposed name at home."""
        self.files["first" if top == 0 else "second"] = (name, body)
        self.click_link(top)
        dialog = self.save_dialog()
        self.session.key("Return")
        self.app.wait_for(lambda st: not self.web(st)["pageDialogs"], message="Save As closed")
        return dialog

    def notice(self, name):
        return self.app.wait_for(
            lambda st: next((n for n in self.web(st)["downloadNotices"] if n["name"] == name),
                            None), 30, f"the notice of {name}")

    def press_in(self, title, keys):
        wid = wait_until(lambda: [w for w, _ in self.session.windows(title)], 20,
                         message=f"the window {title!r}")[0]
        self.session.xdotool("windowactivate", "--sync", wid)
        self.session.key(keys)
        return wid

    def test_a_finished_download_is_announced_and_opened_by_the_desktop_never_run(self):
        self.start()
        name = "月度报表 2026年12月.pdf"
        path = os.path.join(self.home, name)
        self.save(0, name, self.script)
        n = self.notice(name)
        self.assertEqual(n["title"], text("Download Complete"))
        self.assertEqual(n["folder"], self.home)
        self.assertEqual(n["size"], GLib.format_size(len(self.script)))
        self.session.screenshot(os.path.join(self.home, "notice.png"))
        # The worst case: the file is a program the user can run.
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

        wid = self.press_in(text("Download Complete"), "alt+o")
        self.assertEqual(self.desk.wait_for("open")["uris"], [uri_of(path)])
        gone(self.session, wid)

        # The second, clicked right after: its Save As is the user's, without the page's stop
        # box; Show in Folder asks the file manager for the file itself.
        second = "清单.xlsx"
        self.files["second"] = (second, b"table\n")
        self.click_link(90)
        self.assertIsNone(self.save_dialog()["stop"], "the user's own second download")
        self.session.key("Return")
        self.notice(second)
        self.press_in(text("Download Complete"), "alt+f")
        self.assertEqual(self.desk.wait_for("show-items")["uris"],
                         [uri_of(os.path.join(self.home, second))])

        # The viewer was asked on the bus; nothing was run.
        self.assertEqual(len(self.desk.find("open")), 1)
        self.assertFalse(os.path.exists(self.ran), "the downloaded file was run")
        self.assertFalse(os.path.exists(self.app_ran), "the viewer was started, not asked")

    def test_show_in_folder_opens_the_folder_where_no_file_manager_shows_items(self):
        self.start(file_manager=False)
        name = "无文件管理器.pdf"
        self.save(0, name, b"%PDF-1.4\n")
        self.notice(name)
        self.press_in(text("Download Complete"), "alt+f")
        self.assertEqual(self.desk.wait_for("open")["uris"], [uri_of(self.home)])
        self.assertFalse(os.path.exists(self.app_ran), "the application was started, not asked")

    def test_the_users_quick_second_download_is_not_a_flood_but_the_pages_are(self):
        self.start()
        # Twice the user's own: a click, Save As cancelled, a click again at once.
        self.files["first"] = ("甲.txt", b"a\n")
        self.files["second"] = ("乙.txt", b"b\n")
        for attempt in range(3):
            self.click_link(0)
            self.assertIsNone(self.save_dialog()["stop"])
            self.session.key("Escape")
            self.app.wait_for(lambda st: not self.web(st)["pageDialogs"], message="closed")
            closed = time.monotonic()
            self.click_link(90)
            second = self.save_dialog()
            quick = time.monotonic() - closed < 2.5
            self.session.key("Escape")
            self.app.wait_for(lambda st: not self.web(st)["pageDialogs"], message="closed")
            self.assertIsNone(second["stop"], "the user's second download offers no stop")
            if quick:
                break
        else:
            self.skipTest("the machine was too slow to click twice within the page's 3 s")
        self.assertFalse(self.web()["dialogsStopped"])

        # The page's own two, with no click in between: the second, which comes while the first
        # is open and waits its turn, offers the stop.
        self.server.command("two downloads")
        both = self.app.wait_for(lambda st: len(d := self.web(st)["pageDialogs"]) == 2 and d,
                                 message="the page's second download waiting")
        self.assertTrue(both[0]["shown"])
        self.assertIsNotNone(both[1]["stop"], "the page's second download offers the stop")
        self.session.key("Escape")
        self.app.wait_for(lambda st: len(self.web(st)["pageDialogs"]) == 1,
                          message="the page's first Save As closed")
        d = self.save_dialog()
        self.assertIsNotNone(d["stop"])
        self.session.key("Escape")
        self.app.wait_for(lambda st: not self.web(st)["pageDialogs"], message="closed")

    def test_the_downloads_window_lists_them_across_a_restart(self):
        self.start()
        kept, deleted = "保留的报表.pdf", "已删除的报表.pdf"
        self.save(0, deleted, b"%PDF-1.4 gone\n")
        self.notice(deleted)
        self.save(90, kept, b"%PDF-1.4 kept\n")
        self.notice(kept)
        # One the user cancels while it comes.
        self.click_link(180)
        self.save_dialog()
        self.session.key("Return")
        progress = self.press_in(text("File Download"), "Escape")
        gone(self.session, progress)
        self.app.wait_for(lambda st: self.web(st)["downloads"] == 0, message="the cancel")
        self.app.kill()
        os.unlink(os.path.join(self.home, deleted))

        self.start()
        self.session.xdotool("windowactivate", "--sync", self.main)
        self.session.key("ctrl+j")
        win = self.app.wait_for(lambda st: self.web(st)["downloadsWindow"],
                                message="the downloads window")
        self.assertEqual(win["title"], text("Downloads"))
        rows = {r["name"]: r for r in win["rows"]}
        self.assertEqual(rows[kept]["state"], "done")
        self.assertEqual(rows[kept]["folder"], self.home)
        self.assertEqual(rows[deleted]["state"], "missing")
        self.assertEqual(rows[deleted]["stateText"], text("Moved or deleted"))
        self.assertEqual(rows["held.bin"]["state"], "cancelled")
        self.assertEqual(rows["held.bin"]["stateText"], text("Cancelled"))
        names = [r["name"] for r in win["rows"]]
        self.assertLess(names.index(kept), names.index(deleted), "the newest first")

        self.session.screenshot(os.path.join(self.home, "downloads-window.png"))

        # The newest (the cancelled one) is selected; the next one down is opened.
        self.assertEqual(names[:2], ["held.bin", kept])
        self.press_in(text("Downloads"), "Down")
        self.session.key("alt+o")
        self.assertEqual(self.desk.wait_for("open")["uris"],
                         [uri_of(os.path.join(self.home, kept))])
        self.session.key("Escape")
        self.app.wait_for(lambda st: self.web(st)["downloadsWindow"] is None,
                          message="the downloads window closed")


if __name__ == "__main__":
    unittest.main()
