#!/usr/bin/python3
"""A local HTTP server for the GUI tests that records every request it gets.

    with ReportServer() as srv:
        run_program(report_host=srv.host)
        req = srv.wait_for_request("/Vantrel", timeout=20)
        assert srv.count("GET", "/Vantrel") == 1

Routes map a path (with or without its query) to a Response, to anything that
Response.of() accepts (str, bytes, int status, dict of Response fields), or to a
callable(Request) returning one of those.  Unknown paths get 404; all requests,
answered or not, are recorded in arrival order.

Also runnable for scripts: reportserver.py --port-file FILE [--log FILE].
"""

import argparse
import base64
import http.cookies
import http.server
import os
import signal
import socket
import sys
import threading
import time
import urllib.parse

__all__ = ["ReportServer", "Request", "Response", "DEFAULT_PAGE"]

DEFAULT_PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>Vantrel test page</title></head>
<body>
<h1 id="heading">Vantrel test page</h1>
<p><input type="text" id="field" name="field" size="40"></p>
<div id="tall" style="height: 4000px; background: linear-gradient(#fff, #ccd);"></div>
<p id="bottom">bottom</p>
</body>
</html>
"""


class Request:
    """One request as it arrived on the wire."""

    def __init__(self, method, target, headers, body, time_, client):
        self.method = method
        self.path = target  # with the query, as sent
        self.headers = headers  # email.message.Message: case-insensitive, repeatable
        self.body = body
        self.time = time_  # time.monotonic() when the request head had been read
        self.client = client

    @property
    def route(self):
        """The path without query or fragment."""
        return urllib.parse.urlsplit(self.path).path

    @property
    def query(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)

    @property
    def cookies(self):
        jar = http.cookies.SimpleCookie()
        for value in self.headers.get_all("Cookie") or []:
            jar.load(value)
        return {name: morsel.value for name, morsel in jar.items()}

    @property
    def form(self):
        """The body decoded as application/x-www-form-urlencoded."""
        return urllib.parse.parse_qs(self.body.decode("utf-8", "replace"))

    def matches(self, method, path):
        """True if method (None = any) and path agree; a path without '?' ignores the query."""
        if method is not None and self.method != method.upper():
            return False
        return self.path == path or ("?" not in path and self.route == path)

    def __repr__(self):
        return "<Request %s %s +%d bytes>" % (self.method, self.path, len(self.body))


class Response:
    """What the server answers.

    status, headers (dict or list of pairs), body (str is sent as UTF-8),
    content_type (default text/html for str bodies, else application/octet-stream),
    cookies (dict name -> value, or list of full Set-Cookie values),
    delay: seconds to wait before answering,
    hold: a threading.Event to wait for before answering,
    drop: close the connection without answering (True: orderly close, "reset": RST),
    chunk_size: send the body chunked in pieces of this size,
    chunk_delay: seconds between pieces,
    hold_body: a threading.Event to wait for after the head and the first piece.
    """

    def __init__(self, body=b"", status=200, headers=None, content_type=None, cookies=None,
                 delay=0.0, hold=None, drop=False, chunk_size=None, chunk_delay=0.0,
                 hold_body=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
            content_type = content_type or "text/html; charset=utf-8"
        self.body = body
        self.status = status
        self.headers = list(headers.items()) if isinstance(headers, dict) else list(headers or [])
        self.content_type = content_type or "application/octet-stream"
        if isinstance(cookies, dict):
            cookies = ["%s=%s; Path=/" % item for item in cookies.items()]
        self.cookies = list(cookies or [])
        self.delay = delay
        self.hold = hold
        self.drop = drop
        self.chunk_size = chunk_size
        self.chunk_delay = chunk_delay
        self.hold_body = hold_body

    @classmethod
    def of(cls, answer):
        if isinstance(answer, Response):
            return answer
        if isinstance(answer, (str, bytes)):
            return cls(answer)
        if isinstance(answer, int):
            return cls(status=answer)
        if isinstance(answer, dict):
            return cls(**answer)
        raise TypeError("not a response: %r" % (answer,))


def _not_found(_request):
    return Response("<h1>404</h1>", status=404)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "reportserver/1"

    def setup(self):
        super().setup()
        self.server.owner._track(self.connection, True)

    def finish(self):
        try:
            super().finish()
        finally:
            self.server.owner._track(self.connection, False)

    def log_message(self, fmt, *args):
        pass  # each request is logged once, when recorded

    def log_error(self, fmt, *args):
        self.server.owner._log("error: " + fmt % args)

    def _read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _handle(self):
        arrived = time.monotonic()
        owner = self.server.owner
        body = self._read_body()
        request = Request(self.command, self.path, self.headers, body, arrived,
                          self.client_address)
        owner._record(request)
        response = Response.of(owner._respond(request))

        if response.hold is not None:
            owner._wait(response.hold)
        if response.delay:
            owner._stopping.wait(response.delay)
        if response.drop:
            self._drop(response.drop == "reset")
            return

        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        for value in response.cookies:
            self.send_header("Set-Cookie", value)
        for name, value in response.headers:
            self.send_header(name, value)
        chunked = response.chunk_size is not None
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(response.body)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if not chunked:
            self.wfile.write(response.body)
            return
        step = max(1, int(response.chunk_size))
        for offset in range(0, len(response.body), step):
            if offset and response.chunk_delay:
                if owner._stopping.wait(response.chunk_delay):
                    return
            piece = response.body[offset:offset + step]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.flush()
            if offset == 0 and response.hold_body is not None:
                owner._wait(response.hold_body)
        self.wfile.write(b"0\r\n\r\n")

    def _drop(self, reset):
        self.close_connection = True
        try:
            if reset:
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           b"\x01\x00\x00\x00\x00\x00\x00\x00")
                self.connection.close()
            else:
                self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_PATCH = _handle


class _HTTPServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client hanging up mid-answer is routine here (drops, down(), closed windows).
        if not isinstance(sys.exc_info()[1], (ConnectionError, BrokenPipeError)):
            super().handle_error(request, client_address)


class ReportServer:
    """A recording HTTP server on 127.0.0.1, serving on a background thread."""

    def __init__(self, routes=None, port=0, log=None):
        self.routes = {"/Vantrel": Response(DEFAULT_PAGE)}
        self.routes.update(routes or {})
        self._auth = {}
        self._port = port
        self._log_file = log
        self._requests = []
        self._cond = threading.Condition()
        self._connections = set()
        self._conn_lock = threading.Lock()
        self._httpd = None
        self._thread = None
        self._stopping = threading.Event()

    # --- life cycle -------------------------------------------------------------------------

    def start(self):
        """Bind and serve; the port, once chosen, stays the same across down() and up()."""
        if self._httpd is not None:
            return self
        self._stopping.clear()
        self._httpd = _HTTPServer(("127.0.0.1", self._port), _Handler)
        self._httpd.owner = self
        self._port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever,
                                        kwargs={"poll_interval": 0.05},
                                        name="reportserver:%d" % self._port, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        """Stop listening, end open connections and wake held or delayed answers."""
        self._stopping.set()
        if self._httpd is not None:
            self._httpd.shutdown()
            self._httpd.server_close()
            self._thread.join()
            self._httpd = None
            self._thread = None
        with self._conn_lock:
            for conn in list(self._connections):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def down(self):
        """Stop accepting: close the listening socket and open connections."""
        self.stop()

    def up(self):
        """Listen again on the same port."""
        return self.start()

    @property
    def is_up(self):
        return self._httpd is not None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # --- addresses --------------------------------------------------------------------------

    @property
    def port(self):
        return self._port

    @property
    def host(self):
        return "127.0.0.1:%d" % self._port

    def url(self, path="/Vantrel"):
        return "http://%s%s" % (self.host, path)

    # --- routes -----------------------------------------------------------------------------

    def route(self, path, answer):
        """Set (or replace) what path answers; answer as in Response.of() or a callable."""
        self.routes[path] = answer

    def require_basic_auth(self, path, user, password, realm="Telvane"):
        """Answer 401 on path unless the request carries these Basic credentials."""
        token = base64.b64encode(("%s:%s" % (user, password)).encode("utf-8")).decode("ascii")
        self._auth[path] = ("Basic " + token, realm)

    def _respond(self, request):
        auth = self._auth.get(request.path) or self._auth.get(request.route)
        if auth is not None and request.headers.get("Authorization") != auth[0]:
            return Response("<h1>401</h1>", status=401,
                            headers={"WWW-Authenticate": 'Basic realm="%s"' % auth[1]})
        answer = self.routes.get(request.path)
        if answer is None:
            answer = self.routes.get(request.route, _not_found)
        return answer(request) if callable(answer) else answer

    # --- the record -------------------------------------------------------------------------

    def _record(self, request):
        with self._cond:
            self._requests.append(request)
            self._cond.notify_all()
        self._log("%.6f %s %s" % (request.time, request.method, request.path))

    @property
    def requests(self):
        """A snapshot of the requests so far, in arrival order."""
        with self._cond:
            return list(self._requests)

    def mark(self):
        """The number of requests so far, to pass as after= to the wait and count methods."""
        with self._cond:
            return len(self._requests)

    def clear(self):
        with self._cond:
            self._requests.clear()

    def matching(self, method, path, after=0):
        return [r for r in self.requests[after:] if r.matches(method, path)]

    def count(self, method, path, after=0):
        return len(self.matching(method, path, after))

    def wait_for(self, predicate, timeout=10.0):
        """Wait until predicate(requests) is truthy and return its value; TimeoutError if not."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                result = predicate(list(self._requests))
                if result:
                    return result
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = ", ".join("%s %s" % (r.method, r.path) for r in self._requests)
                    raise TimeoutError("condition not met within %.1f s; requests: [%s]"
                                       % (timeout, seen))
                self._cond.wait(left)

    def wait_for_request(self, path, timeout=10.0, method="GET", after=0):
        """Wait for the first request to path (see Request.matches) after index after."""
        def first(requests):
            return next((r for r in requests[after:] if r.matches(method, path)), None)
        try:
            return self.wait_for(first, timeout)
        except TimeoutError as err:
            raise TimeoutError("no %s %s: %s" % (method or "request", path, err)) from None

    # --- internals --------------------------------------------------------------------------

    def _wait(self, event):
        while not event.wait(0.05):
            if self._stopping.is_set():
                return

    def _track(self, conn, alive):
        with self._conn_lock:
            (self._connections.add if alive else self._connections.discard)(conn)

    def _log(self, line):
        if self._log_file is not None:
            self._log_file.write(line + "\n")
            self._log_file.flush()


def main(argv=None):
    parser = argparse.ArgumentParser(description="Recording HTTP server on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0, help="port to bind (default: a free one)")
    parser.add_argument("--port-file", required=True, help="file to write the port to")
    parser.add_argument("--log", help="file to log one line per request to")
    args = parser.parse_args(argv)

    log = open(args.log, "a", encoding="utf-8") if args.log else None
    srv = ReportServer(port=args.port, log=log).start()
    # Written whole under another name first, so a reader never sees half a number.
    tmp = args.port_file + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("%d\n" % srv.port)
    os.replace(tmp, args.port_file)

    done = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: done.set())
    while not done.wait(3600):
        pass
    srv.stop()
    if log:
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
