#!/usr/bin/python3
"""A download into a folder that someone else can write follows none of the links they plant:
not at a partial file's name, not at the engine's own temporary name, not at the chosen name
itself. The clerk's other files stay as they were, the download lands in a regular file of its
own (under a free name when the chosen one was taken meanwhile), and nothing is left behind."""
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, new_windows, gone  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402

BODY = os.urandom(512 * 1024)
SETTINGS = b"the clerk's own settings\n"
NOBODY = 65534


class HeldFile:
    """Serves one download: its first part at once, the rest once released."""

    def __init__(self, name):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.url = "http://127.0.0.1:%d/%s" % (self.sock.getsockname()[1], name)
        self.name = name
        self.release = threading.Event()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        conn, _ = self.sock.accept()
        with conn:
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         b"Content-Disposition: attachment; filename=\"%s\"\r\n"
                         b"Content-Length: %d\r\n\r\n" % (self.name.encode(), len(BODY)))
            conn.sendall(BODY[:4096])
            if self.release.wait(60):
                conn.sendall(BODY[4096:])

    def close(self):
        self.release.set()
        self.sock.close()


def plant(links, as_user):
    """Makes the symbolic links (name -> target) in place of whatever is at the name, as another
    user when given one."""
    code = ("import os, sys\n"
            "for i in range(1, len(sys.argv), 2):\n"
            "    if os.path.lexists(sys.argv[i + 1]): os.unlink(sys.argv[i + 1])\n"
            "    os.symlink(sys.argv[i], sys.argv[i + 1])\n")
    args = ["/usr/bin/python3", "-c", code]
    for name, target in links:
        args += [target, name]
    kw = {"user": as_user, "group": as_user, "extra_groups": []} if as_user is not None else {}
    subprocess.run(args, check=True, **kw)


class DownloadLinks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(LabServer())
        cls.app = cls.session.start_program(report_host=cls.server.host,
                                            env={"GSETTINGS_BACKEND": "memory"})
        cls.addClassCleanup(cls.app.kill)
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]
        cls.server.wait_answer("loaded", 0, 30)
        cls.home = cls.session.home
        cls.private = os.path.join(cls.home, ".cache/telvane/downloads")

    def folder(self, shared):
        """The folder saved into: the clerk's own, or a group's shared one that anybody may
        write (0777, no sticky bit), as offices keep for reports."""
        if not shared:
            path = tempfile.mkdtemp(prefix="reports-", dir=self.home)
        else:
            # Where the other user can reach it: the test's own folders are the clerk's alone.
            path = tempfile.mkdtemp(prefix="telvane-shared-", dir="/var/tmp")
            os.chmod(path, 0o777)
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def private_files(self):
        return glob.glob(os.path.join(self.private, "*", "*"))

    def download(self, folder, name, while_arriving):
        held = HeldFile(name)
        self.addCleanup(held.close)
        self.server.route("/files/" + name, Response(status=302, headers={"Location": held.url}))
        self.server.command("goto /files/" + name)
        chooser = new_windows(self.session, {self.main}, text("Save As"))[0][0]
        self.session.xdotool("windowactivate", "--sync", chooser)
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "10", os.path.join(folder, name))
        self.session.key("Return")
        gone(self.session, chooser)
        # The data arriving: in the program's own folder, or anywhere in the chosen one.
        wait_until(lambda: self.private_files() or os.listdir(folder), 20,
                   message="the data to start arriving")
        while_arriving()
        held.release.set()
        self.app.wait_for(lambda st: st.component("Form_Main", "WebBrowser")["downloads"] == 0,
                          30, "the download to end")

    def check(self, where, case, as_user):
        shared = where == "shared"
        folder = self.folder(shared)
        settings = os.path.join(self.home, ".bashrc")
        with open(settings, "wb") as f:
            f.write(SETTINGS)
        name = "report-%s-%s.txt" % (where, case.replace(" ", "-"))
        stem = name[:-4]
        planted = {}
        seen = []

        def links(pairs):
            planted.update(pairs)
            plant(list(pairs.items()), as_user)

        if case == "engine name":
            # The engine writes under the destination's name with ".wkdownload" added.
            links({os.path.join(folder, name + ".wkdownload"): settings})

        def while_arriving():
            # What an attacker watching the folder would replace with a link: nothing there.
            seen.extend(os.listdir(folder))
            if case == "partial file":
                links({os.path.join(folder, n): settings for n in seen})
                links({os.path.join(folder, name + ".part"): settings})
            elif case == "chosen name":
                links({os.path.join(folder, name): settings})

        self.download(folder, name, while_arriving)
        self.assertEqual([n for n in seen if n not in map(os.path.basename, planted)], [],
                         "nothing of the download is in the folder while it arrives")
        with open(settings, "rb") as f:
            self.assertEqual(f.read(), SETTINGS, "the clerk's other file is untouched")
        for link, target in planted.items():
            self.assertEqual(os.readlink(link), target, "a planted link is left as it was")
        saved = os.path.join(folder, stem + (" (2).txt" if case == "chosen name" else ".txt"))
        self.assertFalse(os.path.islink(saved))
        self.assertTrue(os.path.isfile(saved))
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), BODY)
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted([os.path.basename(saved)] + [os.path.basename(p) for p in planted]),
                         "nothing else is left in the folder")
        self.assertEqual(os.listdir(self.private), [], "nothing is left in the cache")

    def test_links_planted_in_the_folder_are_not_followed(self):
        for where in ("own", "shared"):
            for case in ("partial file", "engine name", "chosen name"):
                with self.subTest(where=where, case=case):
                    as_user = None
                    if where == "shared":
                        if os.geteuid() != 0:
                            self.skipTest("a second user needs root to act as one")
                        as_user = NOBODY
                    self.check(where, case, as_user)


if __name__ == "__main__":
    unittest.main(verbosity=2)
