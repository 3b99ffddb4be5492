#!/usr/bin/python3
"""A stand-in screen locker for tests: owns org.freedesktop.ScreenSaver on the session bus, answers
GetActive, Inhibit and UnInhibit (printing "inhibit" and "uninhibit" lines as they come), and emits
ActiveChanged when a line "active true" or "active false" arrives on standard input.

    /usr/bin/python3 tests/harness/fake_screensaver.py [--active]
"""
import argparse
import sys
import threading

from gi.repository import Gio, GLib

NAME = "org.freedesktop.ScreenSaver"
PATH = "/org/freedesktop/ScreenSaver"
XML = """<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/></method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>"""

parser = argparse.ArgumentParser()
parser.add_argument("--active", action="store_true")
args = parser.parse_args()
bus = []


def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "GetActive":
        invocation.return_value(GLib.Variant("(b)", (args.active,)))
    elif method == "Inhibit":
        print("inhibit", flush=True)
        invocation.return_value(GLib.Variant("(u)", (1,)))
    else:
        print("uninhibit", flush=True)
        invocation.return_value(None)


def set_active(active):
    args.active = active
    bus[0].emit_signal(None, PATH, NAME, "ActiveChanged", GLib.Variant("(b)", (active,)))
    print("active", active, flush=True)


def read_commands():
    for line in sys.stdin:
        key, _, value = line.strip().partition(" ")
        if key == "active":
            GLib.idle_add(set_active, value == "true")


def on_bus(connection, name):
    bus.append(connection)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object(PATH, info, on_call, None, None)


threading.Thread(target=read_commands, daemon=True).start()
Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda c, n: print("READY", flush=True), lambda c, n: sys.exit(1))
GLib.MainLoop().run()
