#!/usr/bin/python3
"""The user's language: what the program writes itself (its error page, its find dialog) comes
from its catalogues under zh_CN and zh_TW and in the English source under other languages, while
the texts of the forms (the exit question, the status bar, the clock's pattern, the title) stay
the same in every language."""
import contextlib
import gettext
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import BINARY, Session, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from test_browser_support import new_windows, pane, wait_loaded  # noqa: E402

LOCALE_DIR = os.environ.get("TELVANE_LOCALE_DIR") or os.path.join(os.path.dirname(BINARY), "locale")
MAKER_URL = os.environ.get("TELVANE_MAKER_URL", "www.kestrune.example")
EMAIL = os.environ.get("TELVANE_CONTACT_EMAIL", "support@kestrune.example")
QQ = os.environ.get("TELVANE_CONTACT_QQ", "10000000")
CLOCK = re.compile(r"^\d{4}年\d{1,2}月\d{1,2}日 \d\d:\d\d:\d\d$")
CJK = re.compile(r"[\u4e00-\u9fff]")

# LANG, and the catalogue the program's own texts come from there (None: the English source).
TRANSLATED = [
    ("zh_CN.UTF-8", "zh_CN"),
    ("zh_TW.UTF-8", "zh_TW"),
    ("de_DE.UTF-8", None),
    ("en_US.UTF-8", None),
    ("C.UTF-8", None),
]
FIXED_IN = ["zh_CN.UTF-8", "zh_TW.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "C"]


def generated_locales():
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout.split()
    # locale -a writes zh_CN.utf8 for zh_CN.UTF-8.
    return {re.sub(r"\.utf-?8$", ".UTF-8", n, flags=re.I) for n in names}


def language_env(lang):
    """LANG alone decides: every LC_ variable and LANGUAGE removed."""
    env = {name: None for name in os.environ if name.startswith("LC_")}
    env.update({"LANG": lang, "LANGUAGE": None})
    return env


def catalogue(name):
    if name is None:
        return gettext.NullTranslations()
    # Fails when the build has not compiled the catalogue.
    return gettext.translation("telvane", LOCALE_DIR, languages=[name])


class Language(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wanted = {lang for lang, _ in TRANSLATED} | set(FIXED_IN)
        missing = sorted(wanted - generated_locales() - {"C"})
        if missing:
            raise AssertionError(
                "these locales are not generated on this system: " + ", ".join(missing) +
                " (scripts/test generates them; see telvane_ensure_locales in scripts/lib.sh)")
        cls.session = cls.enterClassContext(Session(wm=True))
        # Nobody listens: the program shows its own error page.
        cls.server = cls.enterClassContext(ReportServer())
        cls.server.down()

    @contextlib.contextmanager
    def running(self, lang):
        """The program under LANG=lang, with its main window on screen; ended afterwards."""
        app = self.session.start_program(report_host=self.server.host, env=language_env(lang))
        try:
            main = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20,
                              message=f"the main window under {lang}")[0]
            yield app, main
        finally:
            app.kill()
            # The next language's windows must not be confused with these.
            wait_until(lambda: not self.session.windows("Telvane"), 10,
                       message="the program's windows to go")

    def test_own_texts_follow_the_language(self):
        for lang, name in TRANSLATED:
            with self.subTest(lang=lang):
                words = catalogue(name)
                title = words.gettext("Cannot display the page")
                find = words.pgettext("dialog title", "Find")
                if name:
                    for text in (title, find):
                        self.assertRegex(text, CJK, f"the {name} catalogue translates it")
                with self.running(lang) as (app, main):
                    wait_loaded(app, errorPage="load-failed")
                    # The engine may report the title after the load.
                    shown = wait_until(lambda: pane(app)["title"], 10, message="the page's title")
                    self.assertEqual(shown, title)
                    # The find dialog, as Ctrl+F in the page opens it.
                    self.session.xdotool("windowactivate", "--sync", main)
                    wait_until(lambda: pane(app)["viewFocus"], 10, message="the focus in the page")
                    self.session.key("ctrl+f")
                    new_windows(self.session, {main}, find)

    def test_error_page_explains_each_failure_in_the_language(self):
        # Each failure from a real server; the page's explanation is the program's own, with no
        # English sentence of the engine's left.
        redirect = Response("", status=302, headers={"Location": "/Vantrel"})
        failures = [
            ("refused", None, "The server refused the connection"),
            ("reset", Response(drop="reset"), "The connection to the server was broken off"),
            ("closed", Response(drop=True), "The connection to the server was broken off"),
            ("redirects", redirect, "The server sent the page on to other addresses"),
            ("no such host", "telvane-test.invalid", "The server's name could not be found"),
        ]
        for lang, name in (("zh_CN.UTF-8", "zh_CN"), ("zh_TW.UTF-8", "zh_TW")):
            words = catalogue(name)
            for kind, answer, sentence in failures:
                with self.subTest(lang=lang, kind=kind), \
                        ReportServer({"/Vantrel": answer} if isinstance(answer, Response)
                                     else {}) as srv:
                    if answer is None:
                        srv.down()
                    host = answer if isinstance(answer, str) else srv.host
                    app = self.session.start_program(report_host=host, env=language_env(lang))
                    try:
                        web = wait_loaded(app, errorPage="load-failed")
                        lines = web["errorLines"]
                        expected = next(m for m in self.messages() if m.startswith(sentence))
                        self.assertEqual(lines[0], words.gettext(expected))
                        for line in lines:
                            self.assertRegex(line, CJK)
                            self.assertNotRegex(line, r"[A-Za-z]{2,}", "no English left")
                    finally:
                        app.kill()

    @staticmethod
    def messages():
        """The English sources of the program's texts (the catalogue's keys)."""
        t = gettext.translation("telvane", LOCALE_DIR, languages=["zh_CN"])
        return [k for k in t._catalog if isinstance(k, str) and k]

    def test_fixed_texts_stay_in_every_language(self):
        for lang in FIXED_IN:
            with self.subTest(lang=lang), self.running(lang) as (app, main):
                def bar():
                    return app.probe().component("Form_Main", "StatusBar_Main")

                clock = wait_until(lambda: bar()["panels"][4]["text"], 10, message="the clock")
                self.assertRegex(clock, CLOCK)
                self.assertEqual([p["text"] for p in bar()["panels"][:4]],
                                 ["", "Kestrune", MAKER_URL, f"E_Mail\uff1a{EMAIL}\u3000QQ\uff1a{QQ}"])

                self.session.send_delete(main)
                st = app.wait_for(lambda st: st.form("Form_MessageBox", visible=True) and st,
                                  message="the exit question")
                form = st.form("Form_MessageBox")
                c = {x["name"]: x for x in form["components"]}
                self.assertEqual(form["caption"], "Telvane")
                self.assertEqual(c["Label_Tip"]["caption"], "确认退出系统？")
                self.assertEqual(c["RzLabel1"]["caption"], "提示：")
                self.assertEqual((c["RzBitBtn_Ok"]["caption"], c["RzBitBtn_Cancel"]["caption"]),
                                 ("确定", "取消"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
