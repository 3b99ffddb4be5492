#!/usr/bin/python3
"""A stand-in media player for tests: owns org.mpris.MediaPlayer2.NAME on the session bus and answers
the MPRIS properties with what the command line says.

    /usr/bin/python3 tests/harness/fake_mpris_player.py NAME --title T --artist A --artist B \
        [--identity "Test Player"] [--status Playing|Paused|Stopped] [--hang]

With --hang it takes every call and never answers, as a player that hangs. A line "status S" or
"title T" on standard input changes what it reports.
"""
import argparse
import sys
import threading

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
</node>"""

parser = argparse.ArgumentParser()
parser.add_argument("name")
parser.add_argument("--title", default="")
parser.add_argument("--artist", action="append", default=[])
parser.add_argument("--identity", default="")
parser.add_argument("--status", default="Playing")
parser.add_argument("--hang", action="store_true")
args = parser.parse_args()
held = []  # unanswered calls of a hung player


def properties(interface):
    if interface == "org.mpris.MediaPlayer2":
        return {"Identity": GLib.Variant("s", args.identity)} if args.identity else {}
    if interface == "org.mpris.MediaPlayer2.Player":
        metadata = {"xesam:title": GLib.Variant("s", args.title),
                    "xesam:artist": GLib.Variant("as", args.artist)}
        return {"PlaybackStatus": GLib.Variant("s", args.status), "Metadata": GLib.Variant("a{sv}", metadata)}
    return {}


def on_call(connection, sender, path, interface, method, params, invocation):
    if args.hang:
        held.append(invocation)
        return
    if method == "GetAll":
        invocation.return_value(GLib.Variant("(a{sv})", (properties(params.unpack()[0]),)))
    elif method == "Get":
        interface_name, prop = params.unpack()
        value = properties(interface_name).get(prop)
        if value is None:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownProperty", prop)
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))


def read_commands():
    for line in sys.stdin:
        key, _, value = line.strip().partition(" ")
        if key in ("status", "title"):
            GLib.idle_add(setattr, args, key, value)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/mpris/MediaPlayer2", info, on_call, None, None)


threading.Thread(target=read_commands, daemon=True).start()
Gio.bus_own_name(Gio.BusType.SESSION, "org.mpris.MediaPlayer2." + args.name, Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda c, n: print("READY", flush=True), lambda c, n: sys.exit(1))
GLib.MainLoop().run()
