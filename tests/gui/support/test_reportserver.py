#!/usr/bin/python3
"""Checks the recording server over real HTTP on loopback."""

import base64
import http.client
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import unittest.mock
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reportserver import ReportServer, Response  # noqa: E402

# No proxy from the environment may stand between the tests and loopback.
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch(url, data=None, headers=None, method=None, timeout=10):
    req = urllib.request.Request(url, data=data, headers=headers or {}, method=method)
    try:
        with OPENER.open(req, timeout=timeout) as resp:
            return resp.status, resp.headers, resp.read()
    except urllib.error.HTTPError as err:
        return err.code, err.headers, err.read()


class RecordingTest(unittest.TestCase):
    def setUp(self):
        self.srv = ReportServer().start()
        self.addCleanup(self.srv.stop)

    def test_records_method_path_headers_body_in_order(self):
        fetch(self.srv.url("/Vantrel"))
        fetch(self.srv.url("/save?id=7"), data=b"name=%E6%A3%80&x=1",
              headers={"X-Probe": "one", "Content-Type": "application/x-www-form-urlencoded"})
        fetch(self.srv.url("/Vantrel"), method="HEAD")

        reqs = self.srv.requests
        self.assertEqual([(r.method, r.path) for r in reqs],
                         [("GET", "/Vantrel"), ("POST", "/save?id=7"), ("HEAD", "/Vantrel")])
        post = reqs[1]
        self.assertEqual(post.route, "/save")
        self.assertEqual(post.query, {"id": ["7"]})
        self.assertEqual(post.headers["x-probe"], "one")
        self.assertEqual(post.body, b"name=%E6%A3%80&x=1")
        self.assertEqual(post.form["name"], ["\u68c0"])
        self.assertLessEqual(reqs[0].time, reqs[1].time)
        self.assertLessEqual(reqs[1].time, reqs[2].time)

    def test_count_matches_query_only_when_given(self):
        for path in ("/a", "/a?x=1", "/a?x=2", "/b"):
            fetch(self.srv.url(path))
        fetch(self.srv.url("/a"), data=b"")
        cases = [
            ("GET", "/a", 3),
            ("GET", "/a?x=1", 1),
            ("POST", "/a", 1),
            (None, "/a", 4),
            ("GET", "/b", 1),
            ("GET", "/c", 0),
        ]
        for method, path, expected in cases:
            with self.subTest(method=method, path=path):
                self.assertEqual(self.srv.count(method, path), expected)
        mark = self.srv.mark()
        fetch(self.srv.url("/a"))
        self.assertEqual(self.srv.count("GET", "/a", after=mark), 1)

    def test_default_page_and_unknown_path(self):
        status, headers, body = fetch(self.srv.url("/Vantrel"))
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["Content-Type"])
        self.assertIn(b'id="field"', body)
        self.assertEqual(fetch(self.srv.url("/nowhere"))[0], 404)
        self.assertEqual(self.srv.count("GET", "/nowhere"), 1)

    def test_wait_for_request_sees_a_later_request_and_times_out_otherwise(self):
        threading.Timer(0.2, fetch, [self.srv.url("/late")]).start()
        req = self.srv.wait_for_request("/late", timeout=10)
        self.assertEqual(req.path, "/late")

        started = time.monotonic()
        with self.assertRaises(TimeoutError) as ctx:
            self.srv.wait_for_request("/never", timeout=0.3)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertIn("/late", str(ctx.exception))

    def test_keep_alive_connection_is_reused(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.srv.port, timeout=10)
        self.addCleanup(conn.close)
        for _ in range(3):
            conn.request("GET", "/Vantrel")
            resp = conn.getresponse()
            resp.read()
            self.assertEqual(resp.status, 200)
        self.assertEqual(len({r.client for r in self.srv.requests}), 1)


class RouteTest(unittest.TestCase):
    def setUp(self):
        self.srv = ReportServer().start()
        self.addCleanup(self.srv.stop)

    def test_spec_forms(self):
        self.srv.route("/text", "<p>hi</p>")
        self.srv.route("/bytes", b"\x00\x01")
        self.srv.route("/status", 204)
        self.srv.route("/dict", {"body": "x", "status": 201, "headers": {"X-A": "b"}})
        self.srv.route("/echo", lambda req: Response(req.body[::-1], content_type="text/plain"))
        cases = [
            ("/text", None, 200, "text/html; charset=utf-8", b"<p>hi</p>"),
            ("/bytes", None, 200, "application/octet-stream", b"\x00\x01"),
            ("/status", None, 204, "application/octet-stream", b""),
            ("/dict", None, 201, "text/html; charset=utf-8", b"x"),
            ("/echo", b"abc", 200, "text/plain", b"cba"),
        ]
        for path, data, status, ctype, body in cases:
            with self.subTest(path=path):
                got_status, headers, got_body = fetch(self.srv.url(path), data=data)
                self.assertEqual((got_status, headers["Content-Type"], got_body),
                                 (status, ctype, body))
        self.assertEqual(fetch(self.srv.url("/dict"))[1]["X-A"], "b")

    def test_cookies_are_set_and_read_back(self):
        self.srv.route("/set", Response("ok", cookies={"sid": "s1"}))
        self.srv.route("/keep", Response("ok", cookies=["keep=k1; Path=/; Max-Age=3600"]))
        _, h1, _ = fetch(self.srv.url("/set"))
        _, h2, _ = fetch(self.srv.url("/keep"))
        self.assertEqual(h1.get_all("Set-Cookie"), ["sid=s1; Path=/"])
        self.assertEqual(h2.get_all("Set-Cookie"), ["keep=k1; Path=/; Max-Age=3600"])
        fetch(self.srv.url("/Vantrel"), headers={"Cookie": "sid=s1; keep=k1"})
        self.assertEqual(self.srv.requests[-1].cookies, {"sid": "s1", "keep": "k1"})

    def test_delay_holds_the_answer(self):
        self.srv.route("/slow", Response("late", delay=0.5))
        started = time.monotonic()
        status, _, body = fetch(self.srv.url("/slow"))
        self.assertEqual((status, body), (200, b"late"))
        self.assertGreaterEqual(time.monotonic() - started, 0.5)

    def test_hold_answers_only_after_release(self):
        gate = threading.Event()
        self.srv.route("/held", Response("done", hold=gate))
        result = {}
        t = threading.Thread(target=lambda: result.update(r=fetch(self.srv.url("/held"))))
        t.start()
        self.srv.wait_for_request("/held")
        t.join(0.3)
        self.assertTrue(t.is_alive(), "answered before the gate opened")
        gate.set()
        t.join(10)
        self.assertEqual(result["r"][2], b"done")

    def test_drop_closes_without_answer(self):
        for mode in (True, "reset"):
            with self.subTest(mode=mode):
                self.srv.route("/drop", Response("never", drop=mode))
                conn = http.client.HTTPConnection("127.0.0.1", self.srv.port, timeout=10)
                self.addCleanup(conn.close)
                conn.request("GET", "/drop")
                with self.assertRaises((http.client.RemoteDisconnected, ConnectionResetError)):
                    conn.getresponse()
        self.assertEqual(self.srv.count("GET", "/drop"), 2)

    def test_chunked_body_arrives_whole_and_in_pieces(self):
        body = bytes(range(256)) * 40
        gate = threading.Event()
        self.srv.route("/file", Response(body, chunk_size=1000, chunk_delay=0.01, hold_body=gate,
                                         headers={"Content-Disposition":
                                                  'attachment; filename="r.bin"'}))
        conn = http.client.HTTPConnection("127.0.0.1", self.srv.port, timeout=10)
        self.addCleanup(conn.close)
        conn.request("GET", "/file")
        resp = conn.getresponse()
        self.assertEqual(resp.getheader("Transfer-Encoding"), "chunked")
        self.assertEqual(resp.getheader("Content-Disposition"), 'attachment; filename="r.bin"')
        # The first piece comes before the gate opens; the rest only after.
        self.assertEqual(resp.read1(1000), body[:1000])
        readable, _, _ = select.select([conn.sock], [], [], 0.3)
        self.assertEqual(readable, [], "the body went on before the gate opened")
        gate.set()
        self.assertEqual(resp.read(), body[1000:])


class AuthTest(unittest.TestCase):
    def test_basic_auth(self):
        with ReportServer({"/secret": "inside"}) as srv:
            srv.require_basic_auth("/secret", "inspector", "pa:ss", realm="Reports")

            def auth(user, password):
                token = base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
                return {"Authorization": "Basic " + token}

            status, headers, _ = fetch(srv.url("/secret"))
            self.assertEqual(status, 401)
            self.assertEqual(headers["WWW-Authenticate"], 'Basic realm="Reports"')
            self.assertEqual(fetch(srv.url("/secret"), headers=auth("inspector", "wrong"))[0], 401)
            self.assertEqual(fetch(srv.url("/secret?q=1"), headers=auth("inspector", "pa:ss")),
                             (200, unittest.mock.ANY, b"inside"))
            self.assertEqual(fetch(srv.url("/Vantrel"))[0], 200)
            self.assertEqual(srv.count("GET", "/secret"), 3)


class DownUpTest(unittest.TestCase):
    def test_down_refuses_and_up_serves_on_the_same_port(self):
        with ReportServer() as srv:
            port = srv.port
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            self.addCleanup(conn.close)
            conn.request("GET", "/Vantrel")
            conn.getresponse().read()

            srv.down()
            self.assertFalse(srv.is_up)
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("127.0.0.1", port), timeout=5).close()
            # A kept-alive connection is ended too, not left serving.
            with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
                conn.request("GET", "/Vantrel")
                conn.getresponse()

            srv.up()
            self.assertEqual(srv.port, port)
            self.assertEqual(fetch(srv.url("/Vantrel"))[0], 200)
            self.assertEqual(srv.count("GET", "/Vantrel"), 2)

    def test_stop_wakes_a_held_answer(self):
        srv = ReportServer({"/held": Response("x", hold=threading.Event())}).start()
        t = threading.Thread(target=fetch, args=(srv.url("/held"),), daemon=True)
        t.start()
        srv.wait_for_request("/held")
        srv.stop()
        t.join(10)
        self.assertFalse(t.is_alive())


class CommandLineTest(unittest.TestCase):
    def test_port_file_log_and_sigterm(self):
        with tempfile.TemporaryDirectory() as tmp:
            port_file = os.path.join(tmp, "port")
            log_file = os.path.join(tmp, "log")
            proc = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(
                os.path.abspath(__file__)), "reportserver.py"), "--port-file", port_file,
                "--log", log_file])
            self.addCleanup(proc.kill)
            deadline = time.monotonic() + 10
            while not os.path.exists(port_file):
                self.assertIsNone(proc.poll(), "server exited early")
                self.assertLess(time.monotonic(), deadline, "no port file")
                time.sleep(0.02)
            with open(port_file) as f:
                port = int(f.read())
            self.assertEqual(fetch("http://127.0.0.1:%d/Vantrel?x=1" % port)[0], 200)
            proc.terminate()
            self.assertEqual(proc.wait(10), 0)
            with open(log_file) as f:
                self.assertRegex(f.read(), r"GET /Vantrel\?x=1\n")


if __name__ == "__main__":
    unittest.main()
