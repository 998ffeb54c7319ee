#!/usr/bin/python3
"""A stand-in for the desktop's session manager on a private session bus: the parts of
org.gnome.SessionManager that GTK's GtkApplication speaks (RegisterClient, Inhibit, Uninhibit,
IsInhibited, GetClients; the client object's ClientPrivate signals QueryEndSession, EndSession,
CancelEndSession, Stop and its EndSessionResponse method; Client.GetUnixProcessId).

Run it under its own bus, one per test:

    with FakeSessionManager() as sm:            # dbus-run-session -- this script
        app = session.start_program(env={"DBUS_SESSION_BUS_ADDRESS": sm.address})
        client = sm.wait_for("register")
        sm.query_end_session()                  # QueryEndSession to every client
        sm.wait_for("response", phase="query")
        ...

The script itself talks JSON lines (marked, see MARK): it prints {"event": "ready", ...} once it owns
the name, then one line per thing a client did; it reads commands ({"cmd": "query"}) from stdin
and ends when stdin closes. A logout goes ahead, as with the real manager, when every client has
answered the query and no client holds a logout inhibitor, or when the last inhibitor that held
it up goes away: then EndSession is sent to each.
"""

import json
import os
import subprocess
import sys

HERE = os.path.abspath(__file__)
sys.path.insert(0, os.path.dirname(HERE))
from bus_fake import BusFake  # noqa: E402

MANAGER_XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="s" name="client_startup_id" direction="in"/>
      <arg type="o" name="client_id" direction="out"/>
    </method>
    <method name="UnregisterClient">
      <arg type="o" name="client_id" direction="in"/>
    </method>
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="inhibit_cookie" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg type="u" name="inhibit_cookie" direction="in"/>
    </method>
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="is_inhibited" direction="out"/>
    </method>
    <method name="GetClients">
      <arg type="ao" name="clients" direction="out"/>
    </method>
  </interface>
</node>
"""

CLIENT_XML = """
<node>
  <interface name="org.gnome.SessionManager.Client">
    <method name="GetAppId"><arg type="s" direction="out"/></method>
    <method name="GetUnixProcessId"><arg type="u" direction="out"/></method>
  </interface>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse">
      <arg type="b" name="is_ok" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
    </method>
    <signal name="Stop"/>
    <signal name="QueryEndSession"><arg type="u" name="flags"/></signal>
    <signal name="EndSession"><arg type="u" name="flags"/></signal>
    <signal name="CancelEndSession"/>
  </interface>
</node>
"""

LOGOUT = 1
# Services the bus starts write to the same output: the fake's own lines carry this mark.
MARK = "fake-session-manager: "


def serve():
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    clients = {}  # path -> {"app_id", "pid", "sender", "answered"}
    inhibitors = {}  # cookie -> flags
    state = {"next_client": 1, "next_cookie": 1, "phase": None}

    def emit(event, **fields):
        sys.stdout.write(MARK + json.dumps(dict(event=event, **fields)) + "\n")
        sys.stdout.flush()

    def pid_of(sender):
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)),
                              GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    def signal_clients(name, args=None):
        for path in clients:
            bus.emit_signal(None, path, "org.gnome.SessionManager.ClientPrivate", name, args)

    def maybe_end():
        if state["phase"] not in ("query", "held") or not all(c["answered"] for c in clients.values()):
            return
        held = [c for c, f in inhibitors.items() if f & LOGOUT]
        if held:
            if state["phase"] == "query":
                emit("inhibited", cookies=held)
            state["phase"] = "held"
            return
        state["phase"] = "end"
        for c in clients.values():
            c["answered"] = False
        emit("end-session")
        signal_clients("EndSession", GLib.Variant("(u)", (0,)))

    def on_client_call(conn, sender, path, iface, method, params, invocation):
        client = clients.get(path)
        if method == "GetAppId":
            invocation.return_value(GLib.Variant("(s)", (client["app_id"],)))
        elif method == "GetUnixProcessId":
            invocation.return_value(GLib.Variant("(u)", (client["pid"],)))
        elif method == "EndSessionResponse":
            ok, reason = params.unpack()
            invocation.return_value(None)
            emit("response", client=path, ok=ok, reason=reason, phase=state["phase"])
            client["answered"] = True
            if state["phase"] == "query":
                maybe_end()
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    client_nodes = Gio.DBusNodeInfo.new_for_xml(CLIENT_XML)

    def on_manager_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterClient":
            app_id, startup_id = params.unpack()
            path = f"/org/gnome/SessionManager/Client{state['next_client']}"
            state["next_client"] += 1
            for info in client_nodes.interfaces:
                bus.register_object(path, info, on_client_call, None, None)
            clients[path] = {"app_id": app_id, "pid": pid_of(sender), "sender": sender,
                             "answered": False}
            invocation.return_value(GLib.Variant("(o)", (path,)))
            emit("register", app_id=app_id, startup_id=startup_id, path=path,
                 pid=clients[path]["pid"])
        elif method == "UnregisterClient":
            (path,) = params.unpack()
            clients.pop(path, None)
            invocation.return_value(None)
            emit("unregister", path=path)
        elif method == "Inhibit":
            app_id, xid, reason, flags = params.unpack()
            cookie = state["next_cookie"]
            state["next_cookie"] += 1
            inhibitors[cookie] = flags
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
            emit("inhibit", cookie=cookie, app_id=app_id, xid=xid, reason=reason, flags=flags)
        elif method == "Uninhibit":
            (cookie,) = params.unpack()
            inhibitors.pop(cookie, None)
            invocation.return_value(None)
            emit("uninhibit", cookie=cookie)
            # A logout held up only by inhibitors goes ahead once the last of them is gone.
            maybe_end()
        elif method == "IsInhibited":
            (flags,) = params.unpack()
            invocation.return_value(
                GLib.Variant("(b)", (any(f & flags for f in inhibitors.values()),)))
        elif method == "GetClients":
            invocation.return_value(GLib.Variant("(ao)", (list(clients),)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    manager = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0]
    bus.register_object("/org/gnome/SessionManager", manager, on_manager_call, None, None)

    def on_command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        cmd = json.loads(line)["cmd"]
        if cmd == "query":
            state["phase"] = "query"
            for c in clients.values():
                c["answered"] = False
            emit("query-sent", clients=list(clients))
            signal_clients("QueryEndSession", GLib.Variant("(u)", (0,)))
        elif cmd == "cancel":
            state["phase"] = None
            signal_clients("CancelEndSession")
        elif cmd == "stop":
            signal_clients("Stop")
        return True

    def on_name(*_):
        emit("ready", address=os.environ["DBUS_SESSION_BUS_ADDRESS"])

    def on_lost(*_):
        emit("error", message="could not own org.gnome.SessionManager")
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.gnome.SessionManager", Gio.BusNameOwnerFlags.NONE,
                                   on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_command)
    loop.run()


class FakeSessionManager(BusFake):
    """Starts the fake under its own dbus-run-session and follows what it reports."""

    def __init__(self):
        super().__init__(HERE, MARK, "session manager")

    def query_end_session(self):
        self._send(cmd="query")

    def stop(self):
        """The manager's order to every client to end at once (Stop)."""
        self._send(cmd="stop")


if __name__ == "__main__":
    serve()
