#!/usr/bin/python3
"""A stand-in for what GNOME runs beside its compositor, for tests under mutter: owns
org.gnome.SessionManager and keeps its InhibitedActions from the inhibits it holds, as gnome-session
does (printing "inhibit FLAGS" and "uninhibit" lines as they come; an inhibit ends with its caller's
connection), and, as gnome-settings-daemon's power plugin blanks the screen, adds an idle watch to
mutter's idle monitor when a line "watch MS" arrives on standard input, printing "idle" when it fires.

    /usr/bin/python3 tests/harness/fake_gnome_session.py
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
XML = """<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
    <property name="InhibitedActions" type="u" access="read"/>
  </interface>
</node>"""
IDLE_MONITOR = ("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor")

bus = []
inhibits = {}  # cookie: (caller, flags)
watches = set()


def inhibited_actions():
    actions = 0
    for _caller, flags in inhibits.values():
        actions |= flags
    return actions


def announce():
    changed = {"InhibitedActions": GLib.Variant("u", inhibited_actions())}
    bus[0].emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                       GLib.Variant("(sa{sv}as)", (NAME, changed, [])))


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "Inhibit":
        cookie = max(inhibits, default=0) + 1
        inhibits[cookie] = (sender, params[3])
        print("inhibit", params[3], flush=True)
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    else:
        inhibits.pop(params[0], None)
        print("uninhibit", flush=True)
        invocation.return_value(None)
    announce()


def on_get(connection, sender, path, interface, name):
    return GLib.Variant("u", inhibited_actions())


def on_owner_changed(connection, sender, path, interface, signal, params):
    name, _old, new = params
    gone = [cookie for cookie, (caller, _flags) in inhibits.items() if caller == name and not new]
    for cookie in gone:
        del inhibits[cookie]
    if gone:
        announce()


def on_watch_fired(connection, sender, path, interface, signal, params):
    if params[0] in watches:
        print("idle", flush=True)


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        return False
    key, _, value = line.strip().partition(" ")
    if key == "watch":
        reply = bus[0].call_sync(IDLE_MONITOR[0], IDLE_MONITOR[1], IDLE_MONITOR[2], "AddIdleWatch",
                                 GLib.Variant("(t)", (int(value),)), GLib.VariantType("(u)"),
                                 Gio.DBusCallFlags.NONE, 2000, None)
        watches.add(reply[0])
        print("watching", flush=True)
    return True


def on_bus(connection, name):
    bus.append(connection)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object(PATH, info, on_call, on_get, None)
    connection.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, on_owner_changed)
    connection.signal_subscribe(None, IDLE_MONITOR[2], "WatchFired", IDLE_MONITOR[1], None,
                                Gio.DBusSignalFlags.NONE, on_watch_fired)


GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda c, n: print("READY", flush=True), lambda c, n: sys.exit(1))
GLib.MainLoop().run()
