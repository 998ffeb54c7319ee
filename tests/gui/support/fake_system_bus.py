#!/usr/bin/python3
"""A stand-in for the machine's system bus with the two services the program listens to there:
the network manager (its connectivity, which GLib's network monitor follows) and the login
manager (its PrepareForSleep signal). Run by FakeSystemBus under a private dbus-run-session,
whose bus the program is then given as its system bus; it takes commands on stdin and reports
on stdout."""
import json
import os
import sys

HERE = os.path.abspath(__file__)
sys.path.insert(0, os.path.dirname(HERE))
from bus_fake import BusFake  # noqa: E402
MARK = "fake-system-bus: "
CONNECTIVITY_NONE, CONNECTIVITY_FULL = 1, 4

NM_XML = """<node><interface name="org.freedesktop.NetworkManager">
  <property name="Connectivity" type="u" access="read"/>
  <property name="State" type="u" access="read"/>
  <property name="Metered" type="u" access="read"/>
  <property name="NetworkingEnabled" type="b" access="read"/>
  <property name="PrimaryConnection" type="o" access="read"/>
</interface></node>"""
LOGIN_XML = """<node><interface name="org.freedesktop.login1.Manager">
  <signal name="PrepareForSleep"><arg name="start" type="b"/></signal>
</interface></node>"""


def serve():
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    state = {"connectivity": CONNECTIVITY_NONE}

    def emit(event, **fields):
        sys.stdout.write(MARK + json.dumps(dict(event=event, **fields)) + "\n")
        sys.stdout.flush()

    def nm_properties():
        online = state["connectivity"] == CONNECTIVITY_FULL
        return {
            "Connectivity": GLib.Variant("u", state["connectivity"]),
            "State": GLib.Variant("u", 70 if online else 20),  # connected global / disconnected
            "Metered": GLib.Variant("u", 4),  # guessed no
            "NetworkingEnabled": GLib.Variant("b", True),
            "PrimaryConnection": GLib.Variant("o", "/org/freedesktop/NetworkManager/ActiveConnection/1"
                                              if online else "/"),
        }

    def nm_get(conn, sender, path, iface, name):
        return nm_properties()[name]

    nm = Gio.DBusNodeInfo.new_for_xml(NM_XML).interfaces[0]
    bus.register_object("/org/freedesktop/NetworkManager", nm, None, nm_get, None)
    login = Gio.DBusNodeInfo.new_for_xml(LOGIN_XML).interfaces[0]
    bus.register_object("/org/freedesktop/login1", login, None, None, None)

    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        cmd = json.loads(line)
        if cmd["cmd"] == "connectivity":
            state["connectivity"] = cmd["value"]
            changed = {k: v for k, v in nm_properties().items()}
            bus.emit_signal(None, "/org/freedesktop/NetworkManager",
                            "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            GLib.Variant("(sa{sv}as)",
                                         ("org.freedesktop.NetworkManager", changed, [])))
            bus.flush_sync(None)
            emit("connectivity", value=cmd["value"])
        elif cmd["cmd"] == "sleep":
            bus.emit_signal(None, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                            "PrepareForSleep", GLib.Variant("(b)", (cmd["value"],)))
            bus.flush_sync(None)
            emit("sleep", value=cmd["value"])
        elif cmd["cmd"] == "impostor-wake":
            # The same signal from a connection that is not the login manager.
            other = Gio.DBusConnection.new_for_address_sync(
                os.environ["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            other.emit_signal(None, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                              "PrepareForSleep", GLib.Variant("(b)", (False,)))
            other.flush_sync(None)
            other.close_sync(None)
            emit("impostor-wake")
        return True

    names = {"owned": 0}

    def on_name(*_):
        names["owned"] += 1
        if names["owned"] == 2:
            emit("ready", address=os.environ["DBUS_SESSION_BUS_ADDRESS"])

    def on_lost(_conn, name):
        emit("lost", name=name)
        loop.quit()

    for name in ("org.freedesktop.NetworkManager", "org.freedesktop.login1"):
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
    loop.run()


class FakeSystemBus(BusFake):
    """Starts the fake under its own dbus-run-session; env() is what the program needs to use
    it as its system bus."""

    def __init__(self):
        super().__init__(HERE, MARK, "fake system bus")

    def env(self):
        # GLib picks the network manager's monitor by itself when the service is there; named
        # so that a test fails plainly rather than fall back to the kernel's routes.
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.address,
                "GIO_USE_NETWORK_MONITOR": "networkmanager"}

    def _command(self, event, **cmd):
        """Sends the command and waits until the fake has carried it out."""
        count = len(self.find(event))
        self._send(**cmd)
        self.wait_for(event, count=count + 1)

    def connectivity(self, full):
        self._command("connectivity", cmd="connectivity",
                      value=CONNECTIVITY_FULL if full else CONNECTIVITY_NONE)

    def prepare_for_sleep(self, start):
        self._command("sleep", cmd="sleep", value=start)

    def impostor_wake(self):
        self._command("impostor-wake", cmd="impostor-wake")


if __name__ == "__main__":
    serve()
