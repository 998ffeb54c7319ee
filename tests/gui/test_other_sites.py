#!/usr/bin/python3
"""A page from a host other than the report host is shown as such: in the main window a bar of
the program's over the page names the host (and goes when the report host's page is back); a
window of another site says the host in its title. A redirect from the report host to another
host (127.0.0.2 here) is followed, as a browser does, and named the same way."""
import http.server
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import LabServer, new_windows, pane, wait_loaded  # noqa: E402
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402

FAKE_LOGIN = (b"<!DOCTYPE html><title>Please log in again</title>"
              b"<form><input name=user><input type=password name=pw></form>")


class OtherHost:
    """A plain web server on 127.0.0.2: another host to the program."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(FAKE_LOGIN)))
                self.end_headers()
                self.wfile.write(FAKE_LOGIN)

            def log_message(self, *args):
                pass
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.2", 0), Handler)
        self.url = "http://127.0.0.2:%d/login" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class OtherSites(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.other = OtherHost()
        cls.addClassCleanup(cls.other.close)
        cls.server = cls.enterClassContext(LabServer(routes={
            "/away": Response(status=302, headers={"Location": cls.other.url}),
            "/popup": Response(status=302, headers={"Location": cls.other.url}),
        }))
        cls.app = cls.session.start_program(report_host=cls.server.host)
        cls.addClassCleanup(cls.app.kill)
        wait_loaded(cls.app, title="Browser lab")
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]

    def test_1_the_report_hosts_page_has_no_bar(self):
        self.assertEqual(pane(self.app)["otherSite"], "")

    def test_2_a_redirect_to_another_host_is_shown_with_the_bar(self):
        for way in ("redirect", "script"):
            with self.subTest(way=way):
                target = "/away" if way == "redirect" else self.other.url
                self.server.command("goto " + target)
                web = wait_loaded(self.app, title="Please log in again")
                self.assertEqual(web["otherSite"], "127.0.0.2")
                self.assertEqual([w for w, _ in self.session.windows("Telvane")], [self.main],
                                 "the main window keeps its title; the bar says whose it is")
                self.session.screenshot(os.path.join(self.session.tmp, "bar.png"))
                # Back on the report host's page, the bar goes.
                self.session.xdotool("windowactivate", "--sync", self.main)
                self.session.key("alt+Left")
                web = wait_loaded(self.app, title="Browser lab")
                self.assertEqual(web["otherSite"], "")

    def test_3_a_window_of_another_site_names_it_in_its_title(self):
        # The page's link opens /popup in a new window; the report host sends it elsewhere.
        self.session.xdotool("windowactivate", "--sync", self.main)
        web = pane(self.app)
        self.session.click(web["x"] + 150, web["y"] + 60)
        title = text("%s (from %s)") % ("Please log in again", "127.0.0.2")
        found = new_windows(self.session, {self.main}, title)
        self.assertEqual(len(found), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
