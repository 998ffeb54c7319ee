#!/usr/bin/env python3
"""Demo inspection-report service for trying the program out: python3 demo/server.py

Serves /Vantrel on 127.0.0.1:8770 (the program's default report host).  The reports live
in memory and are demo data only.  Standard library only.
"""

import argparse
import csv
import html
import io
import os
import secrets
import signal
import string
import sys
import threading
import time
import urllib.parse
from http import HTTPStatus
from http.cookies import SimpleCookie
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

WWW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "www")
STATIC = {"style.css": "text/css; charset=utf-8", "app.js": "text/javascript; charset=utf-8"}
KINDS = ["进货检验", "过程检验", "出厂检验"]
VERDICTS = ["合格", "不合格", "待复检"]
YEAR = 365 * 24 * 3600


class Reports:
    """The demo's report book, kept in memory."""

    def __init__(self):
        self._lock = threading.Lock()
        self._rows = []
        seed = [
            ("铝合金壳体 A3", "B240501", "进货检验", "王建国", "合格", "外观、尺寸均符合图纸要求。"),
            ("精密轴承 6204", "B240502", "进货检验", "李秀英", "合格", "抽检 32 件，游隙合格。"),
            ("注塑面板 P7", "B240503", "过程检验", "张伟", "不合格", "表面缩痕 3 处，已通知车间返工。"),
            ("电源模块 PM-12", "B240504", "出厂检验", "刘洋", "合格", "老化 48 小时无异常。"),
            ("橡胶密封圈 O-28", "B240505", "进货检验", "陈静", "待复检", "硬度偏高，送第三方复测。"),
            ("控制主板 MB-2", "B240506", "过程检验", "杨帆", "合格", "ICT 测试全部通过。"),
            ("不锈钢支架 S5", "B240507", "出厂检验", "赵磊", "合格", "盐雾试验 72 小时合格。"),
            ("液晶屏组件 L10", "B240508", "进货检验", "黄敏", "不合格", "坏点超标，整批退货。"),
            ("线束总成 W-40", "B240509", "过程检验", "周强", "合格", "导通与耐压测试合格。"),
            ("包装纸箱 K3", "B240510", "进货检验", "吴芳", "合格", "耐破强度符合标准。"),
        ]
        for i, (product, batch, kind, inspector, verdict, notes) in enumerate(seed):
            self._rows.append({
                "id": i + 1, "product": product, "batch": batch, "kind": kind,
                "inspector": inspector, "verdict": verdict, "notes": notes,
                "date": "2024-05-%02d" % (6 + i),
            })

    def all(self):
        with self._lock:
            return [dict(r) for r in self._rows]

    def get(self, report_id):
        with self._lock:
            return next((dict(r) for r in self._rows if r["id"] == report_id), None)

    def add(self, fields):
        with self._lock:
            row = dict(fields, id=len(self._rows) + 1, date=time.strftime("%Y-%m-%d"))
            self._rows.append(row)
            return row["id"]


def number(row):
    return "QC-2024-%04d" % row["id"]


def page(name, **values):
    with open(os.path.join(WWW, name), encoding="utf-8") as f:
        return string.Template(f.read()).substitute(values)


def esc(text):
    return html.escape(str(text), quote=True)


class Handler(BaseHTTPRequestHandler):
    server_version = "VantrelDemo/1.0"
    protocol_version = "HTTP/1.1"

    # --- plumbing ---------------------------------------------------------------------------

    def log_request(self, code="-", size="-"):
        code = code.value if isinstance(code, HTTPStatus) else code
        sys.stderr.write("%s %s %s %s %s %s\n" % (time.strftime("%Y-%m-%d %H:%M:%S"),
                                                  self.client_address[0], self.command,
                                                  self.path, code, size))

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s %s\n" % (time.strftime("%Y-%m-%d %H:%M:%S"),
                                         self.client_address[0], fmt % args))

    def send(self, status, body, content_type="text/html; charset=utf-8", headers=()):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response_only(status)
        self.log_request(status, len(data))
        self.send_header("Server", self.version_string())
        self.send_header("Date", self.date_time_string())
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def redirect(self, location, headers=()):
        self.send(HTTPStatus.SEE_OTHER, "", headers=[("Location", location)] + list(headers))

    def cookies(self):
        jar = SimpleCookie()
        try:
            jar.load(self.headers.get("Cookie", ""))
        except Exception:
            pass
        return {k: m.value for k, m in jar.items()}

    def visit(self):
        """The visitor line and the cookies that keep it: one per session, one persistent."""
        jar = self.cookies()
        fresh_session = "vantrel_session" not in jar
        session = jar.get("vantrel_session") or secrets.token_hex(4)
        visitor = jar.get("vantrel_visitor") or secrets.token_hex(4)
        since = jar.get("vantrel_since") or time.strftime("%Y-%m-%d_%H:%M")
        try:
            visits = int(jar.get("vantrel_visits", "0")) + 1
        except ValueError:
            visits = 1
        keep = "Path=/; Max-Age=%d; SameSite=Lax" % YEAR
        headers = [
            ("Set-Cookie", "vantrel_session=%s; Path=/; HttpOnly; SameSite=Lax" % session),
            ("Set-Cookie", "vantrel_visitor=%s; %s" % (visitor, keep)),
            ("Set-Cookie", "vantrel_since=%s; %s" % (since, keep)),
            ("Set-Cookie", "vantrel_visits=%d; %s" % (visits, keep)),
        ]
        line = "访客 V-%s（自 %s 起）· 第 %d 次访问 · 会话 S-%s%s" % (
            esc(visitor), esc(since.replace("_", " ")), visits, esc(session),
            "（新会话）" if fresh_session else "")
        return line, headers

    # --- routes -----------------------------------------------------------------------------

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        if path == "/":
            self.redirect("/Vantrel")
        elif path in ("/Vantrel", "/Vantrel/"):
            self.index(query)
        elif path == "/Vantrel/report":
            self.report(query)
        elif path == "/Vantrel/export.csv":
            self.export()
        elif path.startswith("/Vantrel/static/") and path[16:] in STATIC:
            with open(os.path.join(WWW, path[16:]), "rb") as f:
                self.send(HTTPStatus.OK, f.read(), STATIC[path[16:]])
        elif path == "/favicon.ico":
            self.send(HTTPStatus.NO_CONTENT, b"", "image/x-icon")
        else:
            self.not_found()

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path != "/Vantrel/reports":
            self.not_found()
            return
        length = int(self.headers.get("Content-Length") or 0)
        if length > 64 * 1024:
            self.send(HTTPStatus.REQUEST_ENTITY_TOO_LARGE, "<h1>413</h1>")
            return
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))

        def field(name, choices=None):
            value = (form.get(name) or [""])[0].strip()[:200 if name != "notes" else 2000]
            return value if choices is None or value in choices else choices[0]

        fields = {
            "product": field("product") or "未命名产品",
            "batch": field("batch") or "—",
            "kind": field("kind", KINDS),
            "inspector": field("inspector") or "—",
            "verdict": field("verdict", VERDICTS),
            "notes": field("notes"),
        }
        saved = self.server.reports.add(fields)
        self.redirect("/Vantrel?saved=%d#notice" % saved)

    def not_found(self):
        self.send(HTTPStatus.NOT_FOUND, page("notfound.html", path=esc(self.path)))

    def index(self, query):
        reports = self.server.reports.all()
        rows = "\n".join(
            '<tr><td><a href="/Vantrel/report?id={id}" target="_blank">{no}</a></td>'
            "<td>{product}</td><td>{batch}</td><td>{kind}</td><td>{inspector}</td>"
            '<td>{date}</td><td><span class="verdict v{v}">{verdict}</span></td></tr>'.format(
                id=r["id"], no=number(r), product=esc(r["product"]), batch=esc(r["batch"]),
                kind=esc(r["kind"]), inspector=esc(r["inspector"]), date=esc(r["date"]),
                v=VERDICTS.index(r["verdict"]), verdict=esc(r["verdict"]))
            for r in reversed(reports))
        notice = ""
        saved = (query.get("saved") or [""])[0]
        if saved.isdigit() and self.server.reports.get(int(saved)):
            notice = ('<p id="notice" class="notice">已保存：报告 %s 已加入列表。</p>'
                      % number({"id": int(saved)}))
        visitor, headers = self.visit()
        options = lambda items: "".join("<option>%s</option>" % i for i in items)  # noqa: E731
        self.send(HTTPStatus.OK, page(
            "index.html", rows=rows, notice=notice, visitor=visitor, count=len(reports),
            kinds=options(KINDS), verdicts=options(VERDICTS),
            first=reports[-1]["id"] if reports else 1), headers=headers)

    def report(self, query):
        report_id = (query.get("id") or [""])[0]
        row = self.server.reports.get(int(report_id)) if report_id.isdigit() else None
        if row is None:
            self.not_found()
            return
        self.send(HTTPStatus.OK, page(
            "report.html", no=number(row), product=esc(row["product"]), batch=esc(row["batch"]),
            kind=esc(row["kind"]), inspector=esc(row["inspector"]), date=esc(row["date"]),
            verdict=esc(row["verdict"]), notes=esc(row["notes"]) or "（无）"))

    def export(self):
        out = io.StringIO()
        writer = csv.writer(out, lineterminator="\r\n")
        writer.writerow(["报告编号", "产品名称", "批次号", "检验类型", "检验员", "检验日期", "结论",
                         "备注"])
        for r in self.server.reports.all():
            writer.writerow([number(r), r["product"], r["batch"], r["kind"], r["inspector"],
                             r["date"], r["verdict"], r["notes"]])
        # The byte order mark lets spreadsheet programs read the file as UTF-8.
        self.send(HTTPStatus.OK, "\ufeff" + out.getvalue(), "text/csv; charset=utf-8",
                  headers=[("Content-Disposition", 'attachment; filename="reports.csv"')])


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="Demo inspection-report service.")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", type=int, default=8770, help="port to listen on")
    parser.add_argument("--ready-file", help="created once the server listens")
    args = parser.parse_args()

    try:
        httpd = Server((args.host, args.port), Handler)
    except OSError as err:
        sys.exit("cannot listen on %s:%d: %s" % (args.host, args.port, err.strerror))
    httpd.reports = Reports()

    def stop(_signum, _frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    if args.ready_file:
        open(args.ready_file, "w").close()
    sys.stderr.write("demo report server on http://%s:%d/Vantrel (Ctrl+C to stop)\n"
                     % (args.host, args.port))
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        httpd.server_close()
        sys.stderr.write("demo report server stopped\n")


if __name__ == "__main__":
    main()
