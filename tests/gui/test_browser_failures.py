#!/usr/bin/python3
"""Failures the browser control handles by itself: an unreachable server, HTTP errors, a web
process that dies, an untrusted certificate, HTTP authentication and refused permissions. The
program adds no message of its own and retries nothing."""
import http.server
import os
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_browser_support import (LabServer, gone, new_windows, page, pane,  # noqa: E402
                                  wait_loaded, web_processes)
from harness import Session, wait_until  # noqa: E402
from reportserver import Response  # noqa: E402
from texts import text  # noqa: E402


class SelfSignedServer:
    """An HTTPS server on 127.0.0.1 whose certificate nobody trusts."""

    def __init__(self):
        self.requests = 0
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        # The key is on disk only until the server has read it.
        with tempfile.TemporaryDirectory(prefix="telvane-tls-") as folder:
            key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                            "1", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                           check=True, capture_output=True)
            ctx.load_cert_chain(cert, key)

        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *a):
                pass

            def do_GET(self):
                owner.requests += 1
                body = b"<title>Untrusted</title>"
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = "https://127.0.0.1:%d/" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BrowserFailures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(LabServer(routes={
            "/missing": Response("<h1>404</h1>", status=404),
            "/broken": Response("<html><body>" + "The server's own words. " * 40 + "</body></html>",
                                status=500),
            "/secret": Response(page("secret.html")),
        }))
        cls.server.require_basic_auth("/secret", "inspector", "s3cret")
        cls.tls = SelfSignedServer()
        cls.addClassCleanup(cls.tls.close)
        # Nobody listens when the program starts.
        cls.server.down()
        cls.app = cls.session.start_program(report_host=cls.server.host)
        cls.main = wait_until(lambda: [w for w, _ in cls.session.windows("Telvane")], 20)[0]

    def only_main_window(self):
        self.assertEqual([w for w, _ in self.session.windows()], [self.main],
                         "the program showed no window of its own")

    def press_in_page(self, key="Return"):
        """Keys for the page: the error pages put the focus on their one button."""
        self.session.xdotool("windowactivate", "--sync", self.main)
        wait_until(lambda: pane(self.app)["viewFocus"], 10)
        self.session.key(key)

    def back_to_lab(self):
        # The page may come back from the engine's page cache, without a request.
        self.press_in_page("alt+Left")
        wait_loaded(self.app, path="/Vantrel", title="Browser lab")

    def test_1_unreachable_server_shows_the_error_page_and_retry_loads_once_it_is_up(self):
        web = wait_loaded(self.app, errorPage="load-failed")
        self.assertTrue(web["uri"].endswith("/Vantrel"))
        self.only_main_window()
        self.server.up()
        # The user's Retry, or the program's own try if it comes first: one request either way.
        self.press_in_page("Return")
        wait_loaded(self.app, title="Browser lab", errorPage="")
        self.server.wait_answer("loaded")
        self.assertEqual(self.server.count("GET", "/Vantrel"), 1)

    def test_2_small_http_error_answer_gives_the_error_page_with_retry(self):
        mark = self.server.mark()
        self.server.command("goto /missing")
        wait_loaded(self.app, path="/missing", errorPage="http-error")
        self.assertEqual(self.server.count("GET", "/missing", mark), 1)
        self.press_in_page("Return")
        self.server.wait_for(lambda rs: self.server.count("GET", "/missing", mark) == 2)
        wait_loaded(self.app, path="/missing", errorPage="http-error")
        self.only_main_window()
        self.back_to_lab()

    def test_2_server_error_page_with_its_own_words_is_shown_as_it_is(self):
        mark = self.server.mark()
        self.server.command("goto /broken")
        wait_loaded(self.app, path="/broken", errorPage="")
        self.assertEqual(self.server.count("GET", "/broken", mark), 1)
        self.back_to_lab()

    def test_3_killed_web_process_gives_the_reload_page_and_reload_works(self):
        wait_loaded(self.app, title="Browser lab")
        procs = wait_until(lambda: web_processes(self.app.pid), 10, message="a web process")
        mark = self.server.mark()
        for p in procs:
            os.kill(p, signal.SIGKILL)
        web = wait_loaded(self.app, errorPage="stopped")
        self.assertTrue(web["uri"].endswith("/Vantrel"), web["uri"])
        self.only_main_window()
        # Reload, unless the program's own try came first.
        self.press_in_page("Return")
        self.server.wait_for_request("/Vantrel", after=mark)
        wait_loaded(self.app, title="Browser lab", errorPage="")
        self.server.wait_answer("loaded", mark)

    def test_4_untrusted_certificate_fails_closed(self):
        self.server.command("goto " + self.tls.url)
        web = wait_loaded(self.app, path=self.tls.url[-1:], errorPage="certificate")
        self.assertEqual(web["uri"], self.tls.url)
        self.assertNotEqual(web["title"], "Untrusted")
        # Enter on the page finds no way past it.
        self.press_in_page("Return")
        self.assertEqual(pane(self.app)["errorPage"], "certificate")
        self.back_to_lab()

    def test_5_http_authentication_through_a_dialog(self):
        # Cancelled first: the page stays as it was and the program goes on.
        self.server.command("goto /secret")
        dlg = new_windows(self.session, {self.main}, text("Authentication Required"))[0][0]
        self.session.key("Escape")
        gone(self.session, dlg)
        self.assertTrue(self.app.running(), self.app.stderr())
        wait_loaded(self.app)

        mark = self.server.mark()
        self.server.command("goto /secret")
        dlg = new_windows(self.session, {self.main}, text("Authentication Required"))[0][0]
        self.session.key("ctrl+a")
        self.session.xdotool("type", "--delay", "20", "inspector")
        self.session.key("Tab")
        self.session.xdotool("type", "--delay", "20", "s3cret")
        self.session.key("Return")
        gone(self.session, dlg)
        wait_loaded(self.app, path="/secret", title="Secret page")
        granted = [r for r in self.server.matching("GET", "/secret", mark)
                   if r.headers.get("Authorization")]
        self.assertEqual(len(granted), 1)
        self.back_to_lab()

    def test_5_addresses_of_other_programs_leave_the_page_as_it_is(self):
        wait_loaded(self.app, title="Browser lab")
        for uri in ("mailto:inspector@example.com", "tel:+861012345678", "ms-settings:network",
                    "foo:bar", "view-source:" + self.server.url("/Vantrel"),
                    "ftp://127.0.0.1/report.pdf"):
            with self.subTest(uri=uri):
                # Asked for by a script: refused without a word.
                mark = self.server.mark()
                self.server.command("goto " + uri)
                self.server.command("oddlink " + uri)
                self.assertEqual(self.server.wait_answer("oddlink", mark), uri)
                self.only_main_window()
                web = pane(self.app)
                self.assertEqual((web["errorPage"], web["title"]), ("", "Browser lab"))
                # Clicked by the user: the program says why, and the page stays.
                self.session.xdotool("windowactivate", "--sync", self.main)
                web = pane(self.app)
                self.session.click(web["x"] + 2 + 790, web["y"] + 2 + 60)
                notice = new_windows(self.session, {self.main})[0][0]
                self.session.key("Escape")
                gone(self.session, notice)
                web = wait_loaded(self.app)
                self.assertEqual((web["errorPage"], web["title"]), ("", "Browser lab"))
                self.assertEqual(self.server.matching("GET", "/report.pdf", mark), [])

    def test_6_permission_requests_are_refused(self):
        wait_loaded(self.app, title="Browser lab")
        # A camera or microphone request needs a device before it asks; this machine has none.
        for command, expected in (("geolocation", "refused 1"), ("notification", "denied")):
            with self.subTest(command):
                mark = self.server.mark()
                self.server.command(command)
                self.assertEqual(self.server.wait_answer(command, mark), expected)
        self.only_main_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
