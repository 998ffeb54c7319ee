#!/usr/bin/python3
"""The start after something outside went wrong: a damaged cookie database is moved aside and
the login asked for again (the clerk told once), home and XDG folders that name a file or an
unwritable place give a window and a message (never a signal), and the program's data and cache
folders are private whatever the umask."""
import glob
import os
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, page, pane, wait_loaded  # noqa: E402
from harness import Session  # noqa: E402
from reportserver import Response  # noqa: E402

# A place nothing can be made in, for root too.
UNWRITABLE = "/proc/telvane-nowhere" if os.geteuid() == 0 else "/"


def notices(app):
    return [n["text"] for n in app.probe().data["notices"] if n["visible"]]


class StartChecks(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer())
        self.server.route("/Vantrel", lambda r: Response(page("lab.html"), cookies=[
            "login=%s; Path=/; Max-Age=86400" % ("again" if r.cookies.get("login") else "first")]))

    def start(self, env=None):
        app = self.session.start_program(report_host=self.server.host, env=env)
        wait_loaded(app, title="Browser lab")
        return app

    def stop(self, app):
        os.kill(app.pid, signal.SIGTERM)
        self.assertEqual(app.wait_exit(30), 0, app.stderr())

    def sent_login(self, mark):
        return self.server.matching("GET", "/Vantrel", mark)[0].cookies.get("login")

    def test_damaged_cookie_database(self):
        def garbage(path):
            with open(path, "wb") as f:
                f.write(b"not a database at all\n" * 300)

        def folder(path):
            os.remove(path)
            os.makedirs(os.path.join(path, "inside"))

        def empty(path):
            open(path, "wb").close()

        def truncated(path):
            size = os.path.getsize(path)
            with open(path, "r+b") as f:
                f.truncate(size // 2)

        def read_only(path):
            os.chmod(path, 0o444)

        zh = {"LANG": "zh_CN.UTF-8", "LC_ALL": None, "LANGUAGE": None}
        # damage, whether the login survives (the file was sound, only not writable), the
        # language, a word the clerk reads in the notice
        cases = [(garbage, False, zh, "\u767b\u5f55"), (folder, False, None, "login"),
                 (empty, False, None, "login"), (truncated, False, None, "login"),
                 (read_only, True, None, None)]
        for damage, survives, env, word in cases:
            with self.subTest(damage.__name__):
                first = self.start(env)
                cookies = pane(first)["cookieFile"]
                self.stop(first)
                with sqlite3.connect(cookies) as db:
                    self.assertEqual(db.execute("SELECT value FROM moz_cookies WHERE name='login'")
                                     .fetchall(), [("first",)])
                damage(cookies)
                before = set(glob.glob(cookies + ".damaged-*"))

                mark = self.server.mark()
                second = self.start(env)
                if survives:
                    self.assertEqual(self.sent_login(mark), "first")
                    self.assertEqual(notices(second), [])
                    self.assertTrue(os.stat(cookies).st_mode & stat.S_IWUSR)
                else:
                    self.assertIsNone(self.sent_login(mark))
                    kept = set(glob.glob(cookies + ".damaged-*")) - before
                    self.assertEqual(len(kept), 1, "the damaged file is kept beside")
                    kept = kept.pop()
                    told = second.wait_for(lambda st: notices(second), message="the notice")
                    self.assertEqual(len(told), 1, told)
                    self.assertIn(kept, told[0])
                    self.assertIn(word, told[0])
                self.stop(second)

                # The fresh database keeps the login given again, and nothing more is told.
                mark = self.server.mark()
                third = self.start(env)
                self.assertIn(self.sent_login(mark), ("first", "again"))
                self.assertEqual(notices(third), [])
                self.stop(third)
                # The next case starts from no database.
                for p in glob.glob(cookies + "*"):
                    shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)

    def test_unusable_folders_give_a_window_and_a_message(self):
        home = self.session.home
        a_file = os.path.join(self.session.tmp, "a-file")
        with open(a_file, "w") as f:
            f.write("no folder\n")
        data = os.path.join(home, ".local/share")
        # environment, the variable the message names (None: none), where the data is kept
        cases = [
            ({"XDG_DATA_HOME": a_file}, "XDG_DATA_HOME", os.path.join(home, ".local/share")),
            ({"XDG_CACHE_HOME": a_file}, "XDG_CACHE_HOME", data),
            ({"XDG_CONFIG_HOME": a_file}, "XDG_CONFIG_HOME", data),
            ({"XDG_RUNTIME_DIR": a_file}, "XDG_RUNTIME_DIR", data),
            ({"HOME": a_file}, "HOME", data),
            ({"XDG_DATA_HOME": UNWRITABLE}, "XDG_DATA_HOME", os.path.join(home, ".local/share")),
            ({"XDG_RUNTIME_DIR": os.path.join(self.session.tmp, "missing")}, "XDG_RUNTIME_DIR",
             data),
            # Missing below a usable folder: made, nothing to tell.
            ({"XDG_DATA_HOME": os.path.join(self.session.tmp, "new/data")}, None,
             os.path.join(self.session.tmp, "new/data")),
            # No usable folder at all: the run keeps nothing, and says so.
            ({"HOME": UNWRITABLE, "XDG_DATA_HOME": None, "XDG_CACHE_HOME": None,
              "XDG_CONFIG_HOME": None}, "XDG_DATA_HOME", None),
        ]
        for env, named, kept_in in cases:
            with self.subTest(env=env):
                app = self.start(env)
                self.assertTrue(app.probe().form("Form_Main", visible=True))
                if named:
                    told = app.wait_for(lambda st: [n for n in notices(app) if named in n],
                                        message="the notice")
                    self.assertIn(named, app.stderr())
                    self.assertEqual(len(told), 1, told)
                else:
                    self.assertEqual(notices(app), [])
                data_dir = pane(app)["dataDirectory"]
                if kept_in:
                    self.assertEqual(data_dir, os.path.join(kept_in, "telvane/web"))
                else:
                    self.assertEqual(data_dir, "", "nothing kept")
                self.stop(app)

    def test_data_and_cache_folders_are_private_under_umask_022(self):
        old = os.umask(0o022)
        self.addCleanup(os.umask, old)
        roots = [os.path.join(self.session.home, ".local/share/telvane"),
                 os.path.join(self.session.home, ".cache/telvane")]
        folders = roots + [os.path.join(r, "web") for r in roots]
        for prepared in (False, True):
            with self.subTest(wider_before=prepared):
                if prepared:
                    for f in folders:
                        os.chmod(f, 0o755)
                app = self.start()
                for f in folders:
                    self.assertEqual(stat.S_IMODE(os.stat(f).st_mode), 0o700, f)
                self.stop(app)

    def processes_with_home(self):
        """Processes that run with this session's home: the program and all it started (the
        window manager aside)."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != self.session.wm.pid:
                try:
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if ("HOME=%s\0" % self.session.home).encode() in f.read():
                            found.append(int(entry))
                except OSError:
                    pass
        return found

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("mount"), "mounting needs root")
    def test_full_disks(self):
        def full_tmpfs(name):
            where = os.path.join(self.session.tmp, name)
            os.makedirs(where)
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "tmpfs",
                               where]).returncode != 0:
                self.skipTest("tmpfs cannot be mounted here")
            self.addCleanup(subprocess.run, ["umount", "-l", where])
            return where

        def fill(where):
            with open(os.path.join(where, "filler"), "wb", buffering=0) as f:
                try:
                    while True:
                        f.write(b"\0" * 4096)
                except OSError:
                    pass

        with self.subTest("runtime folder full"):
            runtime = full_tmpfs("runtime-full")
            fill(runtime)
            app = self.start({"XDG_RUNTIME_DIR": runtime})
            told = app.wait_for(lambda st: [n for n in notices(app) if "XDG_RUNTIME_DIR" in n],
                                message="the notice")
            self.assertIn(runtime, told[0])
            self.stop(app)

        with self.subTest("data folder full"):
            data = full_tmpfs("data-full")
            first = self.start({"XDG_DATA_HOME": data})
            self.stop(first)
            fill(data)
            mark = self.server.mark()
            second = self.start({"XDG_DATA_HOME": data})
            self.assertEqual(self.sent_login(mark), "first", "the saved login still works")
            told = second.wait_for(lambda st: [n for n in notices(second) if data in n],
                                   message="the notice")
            self.assertIn("XDG_DATA_HOME", told[0])
            self.stop(second)

        # Nothing the program started outlives it.
        from harness import wait_until
        wait_until(lambda: not self.processes_with_home(), 20,
                   message="the program's processes to end")


class SecondStart(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session(wm=True))
        self.server = self.enterContext(LabServer())

    def main_window(self, app):
        caption = app.probe().form("Form_Main")["caption"]
        return [w for w, _ in self.session.windows(caption)]

    def test_a_second_start_brings_the_running_window_to_the_front(self):
        first = self.session.start_program(report_host=self.server.host)
        wait_loaded(first, title="Browser lab")
        first.wait_for(lambda st: st.data["primaryCopy"], message="the first copy registered")
        [wid] = self.main_window(first)
        state = first.probe().form("Form_Main")["state"]
        self.session.xdotool("windowminimize", "--sync", wid)
        first.wait_for(lambda st: st.form("Form_Main", state="minimized"), message="minimized")
        requests = self.server.mark()

        second = self.session.start_program(report_host=self.server.host)
        self.assertEqual(second.wait_exit(30), 0, second.stderr())
        self.assertNotIn("WARNING", second.stderr())
        first.wait_for(lambda st: st.form("Form_Main", state=state, active=True),
                       message="the first copy's window in front")
        self.assertEqual(self.main_window(first), [wid], "one window")
        self.assertEqual(self.server.matching("GET", "/Vantrel", requests), [],
                         "the second start loads nothing")
        data = os.path.dirname(pane(first)["dataDirectory"])
        self.assertEqual(sorted(os.listdir(data)), ["web"], "no second profile")
        os.kill(first.pid, signal.SIGTERM)
        self.assertEqual(first.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
