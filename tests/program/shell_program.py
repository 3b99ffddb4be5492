"""Helpers for the whole-program tests of the shell: the program's files, its tray over D-Bus, its
main window on the desktop, and the stand-in tray watcher and notification daemon."""
import json
import re
from pathlib import Path

import dbus

from conftest import ROOT, program, wait_until

HARNESS = ROOT / "tests" / "harness"
APP_ID = "com.vellumtide.desktop"


def config_dir(desktop):
    return Path(desktop.env["XDG_CONFIG_HOME"]) / APP_ID


def write_settings(desktop, settings):
    folder = config_dir(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.json").write_text(json.dumps(settings))


def read_settings(desktop):
    return json.loads((config_dir(desktop) / "settings.json").read_text())


def start_helper(desktop, script):
    """Starts a stand-in service and waits until it owns its bus name."""
    process = desktop.start(["/usr/bin/python3", str(HARNESS / script)], log_name=f"{script}.log")
    wait_until(lambda: "READY" in process.log_path.read_text(), what=f"{script} to be ready")
    return process


def start_program(desktop, args=(), log_name="vellumtide.log", env=None):
    process = desktop.start([program("vellumtide"), *args], log_name=log_name, env=env)
    wait_until(lambda: tray_name(desktop, process.pid) or process.poll() is not None, timeout=20,
               what="the tray icon")
    assert process.poll() is None, process.log_path.read_text()
    return process


def session_bus(desktop):
    return dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])


def tray_name(desktop, pid):
    name = f"org.kde.StatusNotifierItem-{pid}-1"
    return name if session_bus(desktop).name_has_owner(name) else None


class Tray:
    """The program's StatusNotifierItem and its dbusmenu, read as a tray host would."""

    def __init__(self, desktop, pid):
        self.bus = session_bus(desktop)
        self.name = f"org.kde.StatusNotifierItem-{pid}-1"

    def tooltip(self):
        item = self.bus.get_object(self.name, "/StatusNotifierItem")
        value = item.Get("org.kde.StatusNotifierItem", "ToolTip", dbus_interface=dbus.PROPERTIES_IFACE)
        return str(value[2])

    def activate(self):
        item = self.bus.get_object(self.name, "/StatusNotifierItem")
        item.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")

    def layout(self):
        """The menu's entries; empty while the menu is not exported yet."""
        menu = self.bus.get_object(self.name, "/MenuBar")
        try:
            _revision, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                             dbus_interface="com.canonical.dbusmenu")
        except dbus.exceptions.DBusException:
            return []
        return [self._entry(child) for child in root[2]]

    def _entry(self, node):
        number, props, children = node
        props = {str(k): v for k, v in props.items()}
        if props.get("type") == "separator":
            return {"separator": True}
        entry = {"number": int(number), "label": str(props.get("label", "")),
                 "enabled": bool(props.get("enabled", True))}
        if props.get("toggle-type") == "checkmark":
            entry["checked"] = int(props.get("toggle-state", 0)) == 1
        if children:
            entry["children"] = [self._entry(child) for child in children]
        return entry

    def click(self, label):
        """Chooses the entry with this label, looking into submenus too."""
        def find(entries):
            for entry in entries:
                if entry.get("label") == label:
                    return entry
                found = find(entry.get("children", []))
                if found:
                    return found
            return None
        entry = find(self.layout())
        assert entry, f"no menu entry {label!r}"
        menu = self.bus.get_object(self.name, "/MenuBar")
        menu.Event(dbus.Int32(entry["number"]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface="com.canonical.dbusmenu")


def visible_windows(desktop, title="Vellumtide"):
    """The shown windows titled exactly `title`, each once. xdotool matches names regardless of case, and GTK
    names a tooltip window after the program ("vellumtide"), so every name found is read back."""
    found = desktop.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"]).stdout.split()
    # While a window manager reparents a window, xdotool's walk of the tree can meet it twice.
    return [xid for xid in dict.fromkeys(found)
            if desktop.run(["xdotool", "getwindowname", xid]).stdout.rstrip("\n") == title]


def send_until(desktop, request, shows, what):
    """Sends a window-manager request (xdotool's arguments) until `shows()` is true, within 30 s. Openbox
    loses a request that comes while it is still busy with the window, and xdotool's --sync does not wait
    for a minimise at all, so each request is checked by its effect."""
    def done():
        if shows():
            return True
        desktop.run(["xdotool", *request])
        return False

    wait_until(done, timeout=30, step=0.5, what=what)


def minimise(desktop, *windows):
    def viewable(window):
        return "IsViewable" in desktop.run(["xwininfo", "-id", str(window)]).stdout

    for window in windows:
        send_until(desktop, ["windowminimize", str(window)], lambda: not viewable(window),
                   f"window {window} minimised")


def wait_exit(process, timeout=15):
    return process.wait(timeout)
