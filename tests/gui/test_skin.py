#!/usr/bin/python3
"""The stored skin on the program's windows, under openbox: both windows draw the skin's frame and
title bar instead of the window manager's, the dialog is skinned each time it opens, its buttons
take the skin's looks, the status bar and the page keep their own, and the skin's frame works
(caption buttons, moving, resizing, maximising by double-click). Every other window of the
program (the page's message boxes, the login, print, find and save dialogs, the page's own new
window) wears the same frame and still answers keys and clicks.

TELVANE_TEST_SCREENSHOTS, when set, names a folder that receives the screenshots."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import Session, Timeout, wait_until  # noqa: E402
from reportserver import ReportServer, Response  # noqa: E402
from test_browser_support import LabServer, new_windows, gone, wait_loaded  # noqa: E402
from texts import text  # noqa: E402
from Xlib import X  # noqa: E402

SKIN_SOURCES = os.environ.get("TELVANE_SKIN_SOURCES", "")
SHOTS = os.environ.get("TELVANE_TEST_SCREENSHOTS", "")


# --- the skin the build packed -------------------------------------------------------------

def read_ini(path):
    sections, current = {}, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("["):
                current = sections.setdefault(line.strip("[]").lower(), {})
            elif "=" in line and current is not None:
                k, v = line.split("=", 1)
                current[k.strip().lower()] = v.strip()
    return sections


def read_bmp(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of an uncompressed 24- or 32-bit bitmap."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bpp = struct.unpack_from("<H", data, 28)[0]
    assert bpp in (24, 32), f"{path}: {bpp} bits"
    stride = (width * bpp // 8 + 3) & ~3
    bottom_up = height > 0
    height = abs(height)

    def pixel(x, y):
        row = height - 1 - y if bottom_up else y
        p = offset + row * stride + x * (bpp // 8)
        b, g, r = data[p], data[p + 1], data[p + 2]
        return (r, g, b)
    return width, height, pixel


def hex_colour(text):
    text = text.strip()
    if text.startswith("#"):
        return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
    return tuple(int(p) for p in text.split(","))


class StoredSkin:
    def __init__(self, folder):
        inis = [n for n in os.listdir(folder) if ".ini" in n.lower()]
        self.folder = folder
        self.ini = read_ini(os.path.join(folder, sorted(inis)[0]))
        self.face = hex_colour(self.ini["colours"]["buttonface"])
        self.title_height = int(self.ini["title"]["height"])

    def bitmap(self, section, key):
        return read_bmp(os.path.join(self.folder, self.ini[section][key].lower()))


# --- reading the program and the screen ----------------------------------------------------

def manager(state):
    skin = state.component("Form_Main", "SkinData_Main")
    return skin["manager"] if skin and "manager" in skin else {"forms": []}


def skinned(state, form):
    for f in manager(state)["forms"]:
        if f["name"] == form:
            return f
    return None


def framed(form):
    def check(state):
        f = skinned(state, form)
        return f if f and f.get("framed") else None
    return check


def control(form_info, name):
    return next(c for c in form_info["controls"] if c["name"] == name)


def near(a, b, tolerance=10):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def settled(session, wid, test, message):
    """The window's geometry once it passes the test and two reads in a row agree: a move or
    resize that the window manager is still applying gives a place or size on its way, and a
    drag started from there misses the border."""
    last = [None]

    def check():
        g = session.geometry(wid)
        done = test(g) and g == last[0]
        last[0] = g
        return g if done else None
    try:
        return wait_until(check, 10, interval=0.2, message=message)
    except Timeout as e:
        raise AssertionError(f"{e}; last geometry {last[0]}") from None


def drag(session, wid, start, end, test, message, steps=5):
    """Presses at start, moves to end in steps and holds the button until the window's geometry
    passes the test; then the settled geometry. A slow build can take the press so late that
    the window manager starts the move or resize after an early release, and then waits for
    motion that never comes: so the button is held, and the pointer nudged, until it has."""
    (x0, y0), (x1, y1) = start, end
    session.xdotool("mousemove", "--sync", x0, y0)
    session.xdotool("mousedown", 1)
    try:
        for step in range(1, steps + 1):
            session.xdotool("mousemove", "--sync", x0 + (x1 - x0) * step // steps,
                            y0 + (y1 - y0) * step // steps)

        def applied():
            if test(session.geometry(wid)):
                return True
            session.xdotool("mousemove", "--sync", x1 + 1, y1)
            session.xdotool("mousemove", "--sync", x1, y1)
            return False
        wait_until(applied, 10, interval=0.2, message=message + " (button held)")
    finally:
        session.xdotool("mouseup", 1)
    return settled(session, wid, test, message)


class SkinTest(unittest.TestCase):
    """One program under openbox, shared by the tests of a class, which run in name order."""

    @classmethod
    def start(cls, overrides=()):
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(ReportServer())
        cls.app = cls.session.start_program(report_host=cls.server.host, overrides=overrides)

    def pixel(self, x, y):
        root = self.session.disp.screen().root
        raw = root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (raw[2], raw[1], raw[0])

    def assert_pixel(self, x, y, expected, message):
        """The pixel at (x, y) comes near the expected colour: a window just mapped is drawn in
        the inactive look until the window manager has given it the focus."""
        seen = []
        try:
            wait_until(lambda: seen.append(self.pixel(x, y)) or near(seen[-1], expected), 10,
                       interval=0.1, message=message)
        except Timeout:
            self.fail(f"{message}: {seen[-1]}, not {expected}")

    def shot(self, name, wid=None):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            self.session.screenshot(os.path.join(SHOTS, name + ".png"), wid)

    def main_window(self):
        return wait_until(lambda: [w for w, _ in self.session.windows("Telvane")], 20,
                          message="the main window")[0]

    def open_dialog(self):
        """The close question, asked through the window manager's close request."""
        before = {w for w, _ in self.session.windows("Telvane")}
        self.session.send_delete(self.main_wid)
        info = self.app.wait_for(framed("Form_MessageBox"), message="the dialog skinned")
        wid = wait_until(lambda: [w for w, _ in self.session.windows("Telvane") if w not in before],
                         20, message="the dialog's window")[0]
        return info, wid

    def answer_cancel(self):
        self.session.key("Escape")
        self.app.wait_for(lambda st: not st.form("Form_MessageBox"), message="the dialog gone")
        self.assertTrue(self.app.running())
        self.assertTrue(self.app.probe().form("Form_Main", visible=True))

    def look(self, name):
        info = skinned(self.app.probe(), "Form_MessageBox")
        return control(info, name)["look"]

    def wait_look(self, name, look):
        self.app.wait_for(lambda st: control(skinned(st, "Form_MessageBox"), name)["look"] == look,
                          message=f"{name} in the {look} look")


class OneProgramTest(SkinTest):
    """Tests that share one program: whatever window a test leaves open is closed after it."""

    def setUp(self):
        self.known = {w for w, _ in self.session.windows()}

    def tearDown(self):
        # A failed test must not leave its dialog over the next test's page.
        for wid, _ in self.session.windows():
            if wid not in self.known:
                try:
                    self.session.send_delete(wid)
                except Exception:  # gone meanwhile
                    pass
        wait_until(lambda: not [w for w, _ in self.session.windows() if w not in self.known], 10,
                   message="the test's windows closed")


@unittest.skipUnless(SKIN_SOURCES, "TELVANE_SKIN_SOURCES names the packed skin's sources")
class SkinnedWindows(OneProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.skin = StoredSkin(SKIN_SOURCES)
        cls.start()
        cls.app.wait_for(framed("Form_Main"), message="the main window skinned")
        cls.app.wait_for(lambda st: st.form("Form_Main", state="maximized"), message="maximised")
        cls.main_wid = cls.main_window(cls)

    def assert_skin_frame(self, wid, form_name):
        """No window-manager frame; the skin's title bar and border drawn inside the window."""
        self.assertEqual(self.session.frame_extents(wid), (0, 0, 0, 0))

        def settled(st):
            # A window just maximised or resized lays its client area out a moment later.
            f, i = st.form(form_name), skinned(st, form_name)
            if not f or not i:
                return None
            left, top, right, bottom = i["insets"]
            fits = (f["clientWidth"], f["clientHeight"]) == (f["width"] - left - right,
                                                            f["height"] - top - bottom)
            return st if fits else None

        try:
            state = self.app.wait_for(settled, 10, f"{form_name}'s client area laid out")
        except Timeout:
            state = self.app.probe()  # the assertions below say what differs
        form, info = state.form(form_name), skinned(state, form_name)
        self.assertEqual(info["insets"], info["skinInsets"])
        left, top, right, bottom = info["insets"]
        self.assertGreaterEqual(top, self.skin.title_height)
        self.assertEqual((form["clientX"], form["clientY"]), (left, top))
        self.assertEqual(form["clientWidth"], form["width"] - left - right)
        self.assertEqual(form["clientHeight"], form["height"] - top - bottom)
        x, y, w, h = self.session.geometry(wid)
        self.assertEqual((w, h), (form["width"], form["height"]), "the frame is inside the window")
        # The title bar shows the skin's title image (its middle is stretched, so compare the
        # middle column; the caption text sits at the left).
        tw, th, title = self.skin.bitmap("title", "active")
        row = self.skin.title_height - 3
        self.assert_pixel(x + w // 2, y + row, title(tw // 2, row * th // self.skin.title_height),
                          "title bar pixel")
        # The left border shows the skin's border image.
        bw, bh, border = self.skin.bitmap("border", "active")
        self.assert_pixel(x, y + h // 2, border(0, bh // 2), "border pixel")
        self.assertEqual(info["color"], "#%02X%02X%02X" % self.skin.face)
        return form, info

    def test_1_main_window(self):
        form, info = self.assert_skin_frame(self.main_wid, "Form_Main")
        kinds = [b["kind"] for b in info["captionButtons"]]
        self.assertEqual(kinds, ["close", "restore", "minimize"], "maximised: restore, not maximise")
        for b in info["captionButtons"]:
            self.assertEqual(b["look"], "normal")
            self.assertLess(b["y"] + b["height"], info["insets"][1] + 1, "inside the title bar")
        self.assertEqual(form["caption"], "Telvane")
        self.shot("main-window")

    def test_2_status_bar_and_page_keep_their_look(self):
        state = self.app.probe()
        info = skinned(state, "Form_Main")
        for name in ("StatusBar_Main", "WebBrowser"):
            c = control(info, name)
            self.assertFalse(c["painted"], name)
            self.assertEqual(c["painter"], "none", name)
        form = state.form("Form_Main")
        bar = state.component("Form_Main", "StatusBar_Main")
        web = state.component("Form_Main", "WebBrowser")
        # Both lie inside the frame, the bar along the bottom of the client area.
        self.assertEqual(bar["x"], form["x"] + form["clientX"])
        self.assertEqual(bar["y"] + bar["height"], form["y"] + form["clientY"] + form["clientHeight"])
        self.assertEqual(web["y"], form["y"] + form["clientY"])
        self.assertEqual(web["width"], form["clientWidth"])

    def test_3_dialog_and_its_buttons(self):
        info, wid = self.open_dialog()
        self.assert_skin_frame(wid, "Form_MessageBox")
        self.assertEqual(info["captionButtons"], [], "no border icons, no caption buttons")
        for name in ("RzLabel1", "Label_Tip"):
            self.assertFalse(control(info, name)["painted"], name)
        for name in ("RzBitBtn_Ok", "RzBitBtn_Cancel"):
            c = control(info, name)
            self.assertEqual((c["painter"], c["painted"]), ("bitbtn", True), name)
        self.assertEqual(self.app.probe().form("Form_MessageBox")["activeControl"], "RzBitBtn_Cancel")
        # Cancel has the focus as the dialog opens: hot; OK is idle.
        self.wait_look("RzBitBtn_Cancel", "hot")
        self.assertEqual(self.look("RzBitBtn_Ok"), "normal")
        self.shot("dialog-cancel-focused")
        # Focus on OK: Cancel, idle and unfocused, shows the default look.
        self.session.key("Tab")
        self.wait_look("RzBitBtn_Cancel", "default")
        self.assertEqual(self.look("RzBitBtn_Ok"), "hot")
        self.shot("dialog-cancel-default")
        # The pointer over Cancel makes it hot; leaving it gives the default look back.
        cancel = self.app.probe().component("Form_MessageBox", "RzBitBtn_Cancel")
        cx, cy = cancel["x"] + cancel["width"] // 2, cancel["y"] + cancel["height"] // 2
        self.session.xdotool("mousemove", "--sync", cx, cy)
        self.wait_look("RzBitBtn_Cancel", "hot")
        self.shot("dialog-cancel-hover")
        self.session.xdotool("mousemove", "--sync", cx, cancel["y"] - 40)
        self.wait_look("RzBitBtn_Cancel", "default")
        # Held down it is pressed; released over it, it answers Cancel.
        self.session.xdotool("mousemove", "--sync", cx, cy)
        self.session.xdotool("mousedown", 1)
        self.wait_look("RzBitBtn_Cancel", "pressed")
        self.shot("dialog-cancel-pressed")
        self.session.xdotool("mouseup", 1)
        self.app.wait_for(lambda st: not st.form("Form_MessageBox"), message="the dialog gone")
        self.assertTrue(self.app.probe().form("Form_Main", visible=True))

    def test_4_dialog_skinned_again(self):
        for _ in range(2):
            info, wid = self.open_dialog()
            self.assert_skin_frame(wid, "Form_MessageBox")
            self.wait_look("RzBitBtn_Cancel", "hot")
            self.answer_cancel()

    def test_5_skin_close_button_asks(self):
        info = skinned(self.app.probe(), "Form_Main")
        close = next(b for b in info["captionButtons"] if b["kind"] == "close")
        x, y = close["rootX"] + close["width"] // 2, close["rootY"] + close["height"] // 2
        # Along the title bar onto the button (the window learns where the pointer is).
        self.session.xdotool("mousemove", "--sync", x - 200, y)
        self.session.xdotool("mousemove", "--sync", x, y)
        self.app.wait_for(lambda st: next(b for b in skinned(st, "Form_Main")["captionButtons"]
                                          if b["kind"] == "close")["look"] == "hot",
                          message="the close button hot")
        self.shot("main-close-hot")
        self.session.xdotool("click", 1)
        self.app.wait_for(framed("Form_MessageBox"), message="the close question")
        self.answer_cancel()
        # The hover highlight goes once the pointer has left the button.
        self.session.xdotool("mousemove", "--sync", 600, 500)
        self.app.wait_for(lambda st: all(b["look"] == "normal"
                                         for b in skinned(st, "Form_Main")["captionButtons"]),
                          message="no caption button hot")
        # The window manager's keys still reach the undecorated window.
        self.session.key("alt+F4")
        self.app.wait_for(framed("Form_MessageBox"), message="the close question from Alt+F4")
        self.answer_cancel()

    def test_6_double_click_move_and_resize(self):
        info = skinned(self.app.probe(), "Form_Main")
        top = info["insets"][1]
        self.session.xdotool("mousemove", "--sync", 400, top // 2)
        self.session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        state = self.app.wait_for(lambda st: st.form("Form_Main", state="normal"),
                                  message="restored by a double-click")
        self.app.wait_for(lambda st: [b["kind"] for b in skinned(st, "Form_Main")["captionButtons"]]
                          == ["close", "maximize", "minimize"], message="the maximise button back")
        x0, y0, w0, h0 = settled(self.session, self.main_wid, lambda g: g[2] < 1280, "smaller")
        self.assertEqual(self.session.frame_extents(self.main_wid), (0, 0, 0, 0))
        # Dragging the title bar moves the window.
        moved = drag(self.session, self.main_wid, (x0 + 300, y0 + top // 2),
                     (x0 + 250, y0 + top // 2 + 40), lambda g: (g[0], g[1]) != (x0, y0),
                     "the window moved")
        self.assertEqual((moved[2], moved[3]), (w0, h0))
        # Dragging the right border makes it wider; the minimum size still holds.
        x1, y1, w1, h1 = moved
        wider = drag(self.session, self.main_wid, (x1 + w1 - 1, y1 + h1 // 2),
                     (x1 + w1 + 39, y1 + h1 // 2), lambda g: g[2] > w1, "the window wider")
        self.assertEqual(wider[3], h1)
        self.shot("main-restored")
        # A double-click maximises it again.
        self.session.xdotool("mousemove", "--sync", wider[0] + 300, wider[1] + top // 2)
        self.session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        self.app.wait_for(lambda st: st.form("Form_Main", state="maximized"), message="maximised")
        del state

    def test_7_popup_menu_gets_the_skin_frame(self):
        before = manager(self.app.probe())["menusFramed"]
        web = self.app.probe().component("Form_Main", "WebBrowser")
        self.session.click(web["x"] + 400, web["y"] + 300, 3)
        after = self.app.wait_for(lambda st: manager(st)["menusFramed"] > before and manager(st),
                                  message="the page's context menu framed")
        self.assertGreater(after["lastMenuWidth"], 0)
        self.shot("context-menu")
        self.session.key("Escape")


def secret(request):
    """A page behind HTTP login: any name with the password "s3cret"."""
    import base64
    auth = request.headers.get("Authorization") or ""
    if auth.startswith("Basic ") and base64.b64decode(auth[6:]).decode().endswith(":s3cret"):
        return Response("<title>Inside</title><p>Welcome</p>")
    return Response("<title>Locked</title>", status=401,
                    headers={"WWW-Authenticate": 'Basic realm="reports"'})



POPUP = "<title>Report window</title><p>A window the page opened.</p>"


@unittest.skipUnless(SKIN_SOURCES, "TELVANE_SKIN_SOURCES names the packed skin's sources")
class SkinnedDialogs(OneProgramTest):
    """The windows that the toolkit and the engine make for the program: one frame, the skin's,
    with the caption and the caption buttons their hints allow; keys and clicks reach them."""

    @classmethod
    def setUpClass(cls):
        cls.skin = StoredSkin(SKIN_SOURCES)
        cls.session = cls.enterClassContext(Session(wm=True))
        cls.server = cls.enterClassContext(LabServer(routes={
            "/secret": secret,
            "/popup": Response(POPUP),
            "/files/report.txt": Response(b"report\n", content_type="application/octet-stream",
                                          headers={"Content-Disposition":
                                                   'attachment; filename="report.txt"'}),
        }))
        # As GNOME's settings have it: dialogs with their buttons in a title bar of their own,
        # which the skin's title bar would sit above.
        gtk = os.path.join(cls.session.home, ".config", "gtk-3.0")
        os.makedirs(gtk, exist_ok=True)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-dialogs-use-header=true\n")
        cls.app = cls.session.start_program(report_host=cls.server.host)
        wait_loaded(cls.app)
        cls.app.wait_for(framed("Form_Main"), message="the main window skinned")
        cls.main_wid = cls.main_window(cls)

    def adopted(self, title):
        """The probe's account of the skinned window with this caption, once framed."""
        def check(st):
            found = [w for w in manager(st)["windows"] if w["caption"] == title and w["framed"]]
            return found[-1] if found else None
        return self.app.wait_for(check, message=f"{title!r} skinned")

    def open(self, title, *, command=None, keys=()):
        mark = len(self.server.requests)
        if command:
            self.server.command(command)
        if keys:
            self.session.key(*keys)
        wid = new_windows(self.session, self.known, title)[0][0]
        return wid, mark

    def assert_skinned(self, wid, title, buttons=("close",), face=True):
        """No window-manager frame; the skin's title bar, border and caption buttons inside."""
        info = self.adopted(title)
        self.assertEqual(self.session.frame_extents(wid), (0, 0, 0, 0), title)
        self.assertEqual(info["insets"], info["skinInsets"])
        self.assertEqual([b["kind"] for b in info["captionButtons"]], list(buttons), title)
        left, top, _, _ = info["insets"]
        tw, th, image = self.skin.bitmap("title", "active")
        row = self.skin.title_height - 3
        # A dialog still laying itself out (GTK's print dialog as its printer's options come in)
        # may move and grow meanwhile: its place is read again for a second look.
        for attempt in range(2):
            x, y, w, h = wait_until(lambda: (lambda g: g if g[2] > 1 else None)(
                self.session.geometry(wid)), 10, message="the window placed")
            # Left of the caption buttons, right of a short caption.
            at = min(b["x"] for b in info["captionButtons"]) - 6
            try:
                self.assert_pixel(x + at, y + row,
                                  image(tw // 2, row * th // self.skin.title_height),
                                  f"{title}: title bar pixel")
                break
            except AssertionError:
                if attempt == 1:
                    raise
                info = self.adopted(title)
        bw, bh, border = self.skin.bitmap("border", "active")
        self.assert_pixel(x, y + h // 2, border(0, bh // 2), f"{title}: border pixel")
        if face:
            self.assert_pixel(x + left + 1, y + top + 1, self.skin.face, f"{title}: background")
        return info, (x, y, w, h)

    def press(self, info, kind):
        b = next(b for b in info["captionButtons"] if b["kind"] == kind)
        self.session.click(b["rootX"] + b["width"] // 2, b["rootY"] + b["height"] // 2)

    def test_1_page_message_boxes(self):
        # alert: answered by the skin's close button.
        wid, mark = self.open("Telvane", command="alert")
        info, (x, y, w, h) = self.assert_skinned(wid, "Telvane")
        mx, my, mw, mh = self.session.geometry(self.main_wid)
        self.assertLessEqual(abs((x + w // 2) - (mx + mw // 2)), 2, "centred on the main window")
        self.assertLessEqual(abs((y + h // 2) - (my + mh // 2)), 2, "centred on the main window")
        self.shot("alert", wid)
        self.press(info, "close")
        self.assertEqual(self.server.wait_answer("alert", mark), "returned")
        gone(self.session, wid)
        # confirm: Esc answers it as the window manager's close would.
        wid, mark = self.open("Telvane", command="confirm")
        self.assert_skinned(wid, "Telvane")
        self.session.key("Escape")
        self.assertEqual(self.server.wait_answer("confirm", mark), "false")
        gone(self.session, wid)
        # prompt: typing reaches its field, its context menu gets the skin's menu frame, Enter
        # answers.
        wid, mark = self.open("Telvane", command="prompt")
        self.assert_skinned(wid, "Telvane")
        menus = manager(self.app.probe())["menusFramed"]
        self.session.key("shift+F10")
        self.app.wait_for(lambda st: manager(st)["menusFramed"] > menus,
                          message="the field's context menu framed")
        self.shot("prompt-menu")
        self.session.key("Escape")
        self.session.key("ctrl+a", "m", "e", "Return")
        self.assertEqual(self.server.wait_answer("prompt", mark), "me")
        gone(self.session, wid)

    def test_2_leave_page_question(self):
        mark = len(self.server.requests)
        self.server.command("guard")
        self.server.wait_answer("guard", mark)
        # A page may ask only once the user has worked in it.
        self.server.command("focus")
        self.server.wait_answer("focus", mark)
        self.session.key("x")
        wid, _ = self.open("Telvane", command="goto /popup")
        self.assert_skinned(wid, "Telvane")
        self.shot("leave-page", wid)
        self.session.key("Escape")  # stay
        gone(self.session, wid)
        self.assertTrue(self.app.probe().component("Form_Main", "WebBrowser")["uri"].endswith("/Vantrel"))
        mark = len(self.server.requests)
        self.server.command("unguard")
        self.server.wait_answer("unguard", mark)

    def test_3_login_dialog(self):
        title = text("Authentication Required")
        wid, _ = self.open(title, command="goto /secret")
        self.assert_skinned(wid, title)
        self.shot("login", wid)
        self.session.key("c", "l", "e", "r", "k", "Tab", "s", "3", "c", "r", "e", "t", "Return")
        wait_loaded(self.app, path="/secret", title="Inside")
        gone(self.session, wid)
        self.server.command("")  # the lab page is gone; go back to it for the next tests
        self.session.key("alt+Left")
        wait_loaded(self.app, path="/Vantrel")

    def test_4_print_dialog_resizes_from_the_skin_frame(self):
        title = text("Print", "gtk30")
        wid, _ = self.open(title, keys=("ctrl+p",))
        # Measured once its printer is chosen: the printer's options can make it grow.
        wait_until(lambda: any(d.get("print", {}).get("printer")
                               for d in self.app.probe().component("Form_Main", "WebBrowser")
                               .get("pageDialogs", [])), 30, message="the printer chosen")
        info, (x0, y0, w, h) = self.assert_skinned(wid, title, face=False)
        self.shot("print", wid)
        # It moves by its title bar...
        x, y, _, _ = drag(self.session, wid, (x0 + 100, y0 + 10), (x0 + 60, y0 + 40),
                          lambda g: (g[0], g[1]) == (x0 - 40, y0 + 30), "the print dialog moved")
        # Wider by the right border of the skin's frame (by enough that the narrowing below has
        # room even where the printer's options made the dialog's minimum grow)...
        far = min(x + w + 199, self.session.disp.screen().width_in_pixels - 2)
        wider = drag(self.session, wid, (x + w - 1, y + h // 2), (far, y + h // 2),
                     lambda g: g[2] > w, "the print dialog wider")
        self.assertEqual(wider[3], h)
        # ...and never narrower than its content allows.
        right = wider[0] + wider[2] - 1
        try:
            narrow = drag(self.session, wid, (right, y + h // 2), (right - 600, y + h // 2),
                          lambda g: g[2] < wider[2], "the print dialog narrower")
        except Timeout:
            # Its printer's options, come in meanwhile, took its minimum up to this width: the
            # border held it there, which is what is checked.
            narrow = settled(self.session, wid, lambda g: True, "the print dialog held")
        self.assertGreaterEqual(narrow[2], w - 60, "its minimum width holds")
        self.session.key("Escape")
        gone(self.session, wid)

    def test_5_find_and_save_dialogs(self):
        title = text("Find", context="dialog title")
        wid, _ = self.open(title, keys=("ctrl+f",))
        self.assert_skinned(wid, title)
        self.session.key("V", "a", "n")
        self.session.key("Escape")
        gone(self.session, wid)
        title = text("Save As")
        wid, _ = self.open(title, command="goto /files/report.txt")
        self.assert_skinned(wid, title, face=False)
        self.shot("save-as", wid)
        self.session.key("Escape")
        gone(self.session, wid)

    def test_6_page_window_maximises_and_closes_by_the_skin(self):
        web = self.app.probe().component("Form_Main", "WebBrowser")
        self.session.click(web["x"] + 100, web["y"] + 50)
        wid = new_windows(self.session, self.known, "Report window")[0][0]
        info, _ = self.assert_skinned(wid, "Report window", buttons=("close", "maximize", "minimize"),
                                      face=False)
        self.press(info, "maximize")
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in self.session.net_wm_state(wid), 10,
                   message="the page's window maximised")
        info = self.app.wait_for(lambda st: next(
            (w for w in manager(st)["windows"] if w["caption"] == "Report window"
             and [b["kind"] for b in w["captionButtons"]] == ["close", "restore", "minimize"]), None),
            message="restore in place of maximise")
        self.shot("page-window", wid)
        self.press(info, "close")
        gone(self.session, wid)


if __name__ == "__main__":
    unittest.main(verbosity=2)
