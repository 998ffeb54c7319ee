#!/usr/bin/python3
"""Stored skins that do not load, and the tag rules, each in a program of its own under openbox:
an older skin shows its message once and the program runs in the system look; a damaged skin
says what is wrong on stderr; no skin says nothing; Tag settings keep a control or the dialog out
of the skin."""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from harness import wait_until  # noqa: E402
from test_skin import SkinTest, control, framed, manager, skinned  # noqa: E402

STORED = os.environ.get("TELVANE_STORED_SKIN", "")
SKINPACK = os.environ.get("TELVANE_SKINPACK", "")
OLDER_TEXT = "This is Older Skin File\rPlease update to new version !"


def older_skin(folder, version=19999):
    """The packed skin with its archive's version word changed, repacked with skinpack."""
    with open(STORED, "rb") as f:
        stored = f.read()
    paths = {n: os.path.join(folder, n) for n in ("file", "archive", "repacked", "older")}
    with open(paths["file"], "wb") as f:
        f.write(stored[4:4 + struct.unpack_from("<i", stored)[0]])
    subprocess.run([SKINPACK, "lzh-decode", paths["file"], paths["archive"]], check=True)
    with open(paths["archive"], "r+b") as f:
        assert struct.unpack("<I", f.read(4))[0] == 20000
        f.seek(0)
        f.write(struct.pack("<I", version))
    subprocess.run([SKINPACK, "lzh-encode", paths["archive"], paths["repacked"]], check=True)
    with open(paths["repacked"], "rb") as f:
        packed = f.read()
    with open(paths["older"], "wb") as f:
        f.write(struct.pack("<i", len(packed)) + packed)
    return paths["older"]


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def skin_data(state):
    return state.component("Form_Main", "SkinData_Main")


class UnskinnedProgram(SkinTest):
    """What every program whose stored skin did not load shows: the system look throughout."""

    @classmethod
    def skin_folder(cls):
        """A folder for the skin files; removed after the program that reads them has ended."""
        cls.tmp = tempfile.mkdtemp(prefix="telvane-skin-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        return cls.tmp

    def assert_system_look(self):
        state = self.app.wait_for(lambda st: st.form("Form_Main", visible=True) and st,
                                  message="main")
        data = skin_data(state)
        self.assertFalse(data["loaded"])
        self.assertTrue(data["active"], "FormCreate set it back to true")
        self.assertFalse(skinned(state, "Form_Main")["skinned"])
        self.main_wid = self.main_window()
        wait_until(lambda: self.session.frame_extents(self.main_wid) != (0, 0, 0, 0), 10,
                   message="the window manager's frame")
        # The close question still works, in the system look.
        before = {w for w, _ in self.session.windows("Telvane")}
        self.session.send_delete(self.main_wid)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True), message="the dialog")
        dialog = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")
                                     if w not in before], 20, message="the dialog's window")[0]
        wait_until(lambda: self.session.frame_extents(dialog) != (0, 0, 0, 0), 10,
                   message="the dialog's window-manager frame")
        state = self.app.probe()
        self.assertFalse(skinned(state, "Form_MessageBox")["skinned"])
        cancel = state.component("Form_MessageBox", "RzBitBtn_Cancel")
        self.assertFalse(cancel["skinPainter"], "the button draws itself")
        self.shot(self.__class__.__name__ + "-dialog")
        self.answer_cancel()


class OlderSkinProgram(UnskinnedProgram):
    """A program whose stored skin is of an older version."""

    @classmethod
    def setUpClass(cls):
        path = older_skin(cls.skin_folder())
        cls.start(overrides=[f"SkinData_Main.SkinStream = @file:{path}"])


@unittest.skipUnless(STORED and SKINPACK, "needs the packed skin and skinpack")
class OlderSkin(OlderSkinProgram):
    def test_message_once_then_system_look(self):
        # The message waits while the main window is being created.
        state = self.app.wait_for(
            lambda st: skin_data(st) and skin_data(st)["messageShowing"] and st,
            message="the older-skin message")
        self.assertEqual(skin_data(state)["messageShowing"], OLDER_TEXT)
        self.assertFalse(state.form("Form_Main")["visible"])
        windows = wait_until(lambda: self.session.windows("Telvane"), 20, message="its window")
        self.assertEqual(len(windows), 1, "only the message is on screen")
        self.assertNotEqual(self.session.frame_extents(windows[0][0]), (0, 0, 0, 0),
                            "the message keeps the window manager's frame")
        self.shot("older-skin-message", windows[0][0])
        self.session.key("Return")
        self.assert_system_look()
        state = self.app.probe()
        self.assertEqual(skin_data(state)["messagesShown"], [OLDER_TEXT], "shown exactly once")
        self.assertNotIn("not loaded", self.app.stderr())


@unittest.skipUnless(STORED and SKINPACK, "needs the packed skin and skinpack")
class OlderSkinEndedBySignal(OlderSkinProgram):
    def test_a_termination_signal_ends_the_message_and_the_program_with_0(self):
        self.app.wait_for(lambda st: skin_data(st) and skin_data(st)["messageShowing"],
                          message="the older-skin message")
        wait_until(lambda: self.session.windows("Telvane"), 20, message="its window")
        os.kill(self.app.pid, signal.SIGTERM)
        self.assertEqual(self.app.wait_exit(), 0, self.app.stderr())


@unittest.skipUnless(STORED, "needs the packed skin")
class DamagedSkin(UnskinnedProgram):
    @classmethod
    def setUpClass(cls):
        cls.skin_folder()
        with open(STORED, "rb") as f:
            stored = f.read()
        # The length word promises more than follows.
        path = write(cls.tmp, "short", stored[:len(stored) // 2])
        cls.start(overrides=[f"SkinData_Main.SkinStream = @file:{path}"])

    def test_one_line_on_stderr_then_system_look(self):
        self.assert_system_look()
        state = self.app.probe()
        self.assertEqual(skin_data(state)["messagesShown"], [])
        lines = [l for l in self.app.stderr().splitlines() if "skin" in l and "not loaded" in l]
        self.assertEqual(len(lines), 1, self.app.stderr())


class NoSkin(UnskinnedProgram):
    @classmethod
    def setUpClass(cls):
        path = write(cls.skin_folder(), "none", struct.pack("<i", 0))
        cls.start(overrides=[f"SkinData_Main.SkinStream = @file:{path}"])

    def test_nothing_said_and_system_look(self):
        self.assert_system_look()
        self.assertEqual(skin_data(self.app.probe())["messagesShown"], [])
        self.assertNotIn("skin", self.app.stderr().lower())


class TagRules(SkinTest):
    """DisableTag 99: a control whose Tag mod 100 is 99 stays out; a form only with Tag 99 itself.
    OK is disabled here as well, for the painter's disabled look."""

    @classmethod
    def setUpClass(cls):
        cls.start(overrides=["RzBitBtn_Cancel.Tag = 199", "RzBitBtn_Ok.Tag = -99",
                             "Form_MessageBox.Tag = 199", "RzBitBtn_Ok.Enabled = False"])
        cls.app.wait_for(framed("Form_Main"), message="the main window skinned")
        cls.main_wid = cls.main_window(cls)

    def test_1_control_tags(self):
        info, wid = self.open_dialog()  # form Tag 199: skinned
        self.assertEqual(self.session.frame_extents(wid), (0, 0, 0, 0))
        cancel, ok = control(info, "RzBitBtn_Cancel"), control(info, "RzBitBtn_Ok")
        self.assertEqual((cancel["reason"], cancel["painted"]), ("tag", False))
        self.assertEqual((ok["painter"], ok["painted"]), ("bitbtn", True))
        self.assertEqual(ok["look"], "disabled")
        self.shot("dialog-ok-disabled-cancel-unskinned")
        self.assertFalse(self.app.probe().component("Form_MessageBox", "RzBitBtn_Cancel")["skinPainter"])
        self.answer_cancel()


class FormTag99(SkinTest):
    @classmethod
    def setUpClass(cls):
        cls.start(overrides=["Form_MessageBox.Tag = 99"])
        cls.app.wait_for(framed("Form_Main"), message="the main window skinned")
        cls.main_wid = cls.main_window(cls)

    def test_dialog_left_unskinned(self):
        before = {w for w, _ in self.session.windows("Telvane")}
        self.session.send_delete(self.main_wid)
        self.app.wait_for(lambda st: st.form("Form_MessageBox", visible=True, active=True),
                          message="the dialog active")
        dialog = wait_until(lambda: [w for w, _ in self.session.windows("Telvane")
                                     if w not in before], 20, message="the dialog's window")[0]
        wait_until(lambda: self.session.frame_extents(dialog) != (0, 0, 0, 0), 10,
                   message="the window manager's frame")
        state = self.app.probe()
        self.assertFalse(skinned(state, "Form_MessageBox")["skinned"])
        self.assertTrue(skinned(state, "Form_Main")["skinned"])
        self.assertEqual(manager(state)["forms"][0]["name"], "Form_Main")
        self.answer_cancel()


if __name__ == "__main__":
    unittest.main(verbosity=2)
