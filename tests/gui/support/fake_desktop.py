#!/usr/bin/python3
"""Stand-ins for the desktop's file manager and for a default application, on a private session
bus: org.freedesktop.FileManager1 (ShowItems, ShowFolders; left out on request) and a D-Bus activatable application
(org.freedesktop.Application: Activate, Open, ActivateAction) under the name APP_ID, which GIO
calls for a file type whose default application's desktop file says DBusActivatable=true.

    with FakeDesktop() as desk:                 # dbus-run-session -- this script
        desk.install_app(home, ["application/pdf"])
        app = session.start_program(env={"DBUS_SESSION_BUS_ADDRESS": desk.address})
        desk.wait_for("open", uris=[uri])
        desk.wait_for("show-items", uris=[uri])

Each call is reported as a marked JSON line ({"event": "open", "uris": [...]}).
"""

import json
import os
import sys

HERE = os.path.abspath(__file__)
sys.path.insert(0, os.path.dirname(HERE))
from bus_fake import BusFake  # noqa: E402

APP_ID = "org.example.ReportViewer"
MARK = "fake-desktop: "

FILE_MANAGER_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
"""

APPLICATION_XML = """
<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate">
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>
"""


def serve():
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()

    def emit(event, **fields):
        sys.stdout.write(MARK + json.dumps(dict(event=event, **fields)) + "\n")
        sys.stdout.flush()

    def on_file_manager(conn, sender, path, iface, method, params, invocation):
        uris, startup = params.unpack()
        invocation.return_value(None)
        emit({"ShowItems": "show-items", "ShowFolders": "show-folders"}.get(method, method),
             uris=uris, startup=startup)

    def on_application(conn, sender, path, iface, method, params, invocation):
        invocation.return_value(None)
        if method == "Open":
            emit("open", uris=params.unpack()[0])
        else:
            emit(method.lower())

    bus.register_object("/org/freedesktop/FileManager1",
                        Gio.DBusNodeInfo.new_for_xml(FILE_MANAGER_XML).interfaces[0],
                        on_file_manager, None, None)
    bus.register_object("/" + APP_ID.replace(".", "/"),
                        Gio.DBusNodeInfo.new_for_xml(APPLICATION_XML).interfaces[0],
                        on_application, None, None)

    names = [APP_ID] if "--no-file-manager" in sys.argv else [
        "org.freedesktop.FileManager1", APP_ID]
    owned = set()

    def on_name(_conn, name):
        owned.add(name)
        if len(owned) == len(names):
            emit("ready", address=os.environ["DBUS_SESSION_BUS_ADDRESS"])

    def on_lost(_conn, name):
        emit("error", message="could not own " + name)
        loop.quit()

    for name in names:
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_name, on_lost)

    def on_command(channel, condition):
        if not sys.stdin.readline():
            loop.quit()
            return False
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
    loop.run()


class FakeDesktop(BusFake):
    def __init__(self, file_manager=True):
        """file_manager=False: a desktop whose file manager does not show items on the bus."""
        super().__init__(HERE, MARK, "fake desktop")
        self.args = () if file_manager else ("--no-file-manager",)

    @staticmethod
    def install_app(home, mime_types, ran_marker):
        """The fake application as the default for mime_types in home. Started the ordinary way
        (its Exec line) instead of on the bus, it leaves ran_marker behind."""
        apps = os.path.join(home, ".local/share/applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, APP_ID + ".desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Report Viewer\n"
                    f"Exec=/usr/bin/touch {ran_marker}\nDBusActivatable=true\n"
                    f"MimeType={';'.join(mime_types)};\n")
        config = os.path.join(home, ".config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for t in mime_types:
                f.write(f"{t}={APP_ID}.desktop\n")


if __name__ == "__main__":
    serve()
