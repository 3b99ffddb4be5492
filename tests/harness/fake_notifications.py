#!/usr/bin/python3
"""A stand-in notification daemon for tests: owns org.freedesktop.Notifications on the session bus and
prints each notification as one JSON line {"app", "icon", "desktop_entry", "summary", "body", "id"}.

    /usr/bin/python3 tests/harness/fake_notifications.py   # runs until killed
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""

last_id = 0


def on_call(connection, sender, path, interface, method, params, invocation):
    global last_id
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake-notifications", "vellumtide-tests", "1.0", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, _actions, hints, _timeout = params.unpack()
        last_id = replaces or last_id + 1
        print(json.dumps({"app": app, "icon": icon, "desktop_entry": hints.get("desktop-entry"), "summary": summary,
                          "body": body, "id": last_id}), flush=True)
        invocation.return_value(GLib.Variant("(u)", (last_id,)))
    elif method == "CloseNotification":
        connection.emit_signal(None, path, interface, "NotificationClosed",
                               GLib.Variant("(uu)", (params.unpack()[0], 3)))
        invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda c, n: print("READY", flush=True), lambda c, n: sys.exit(1))
GLib.MainLoop().run()
