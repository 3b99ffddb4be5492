"""The ticker and the feeds in the real program: a timer that ends with a notification and a ring, the
tray tooltip counting down, full-screen windows of other programs, system figures from a fixture tree
and a test media player on the private bus. The pages' view is a page's own "desk" listener."""
import json
import re
import subprocess
import time
from xml.etree import ElementTree

import pytest

from conftest import program, wait_until
from shell_program import HARNESS, Tray, session_bus, start_helper, visible_windows, write_settings

PAGE = "vellumtide://app/app/index.html"

LISTEN = """
    window.heard = [];
    VTN.listen('desk', e => window.heard.push(e.payload));
    return true;"""


def heard(session, kind):
    return [p for p in session.execute_script("return window.heard;") if p.get("t") == kind]


def get_all(session):
    return session.execute_script("return await VTN.invoke('get_all');")


def notifications(daemon):
    return [json.loads(line) for line in daemon.log_path.read_text().splitlines() if line.startswith("{")]


@pytest.fixture
def page(desktop, webdriver):
    def open_page(settings):
        write_settings(desktop, settings)
        session = webdriver(program("vellumtide"))
        # Every window hears "desk": any page of ours will do, whichever window the session drives.
        if not session.execute_script("return typeof VTN === 'object';"):
            session.get(PAGE)
        session.execute_script(LISTEN)
        return session

    return open_page


def mini_clock_shown(desktop):
    return bool(visible_windows(desktop, "Vellumtide mini"))


def mini_clock_off_and_on(desktop, session):
    """Switches the mini clock off and on again, so the feeds must wake for a face window that comes
    back. Looks for the mini clock by its title: WebDriver's own view and the main window come and go
    on their own schedule."""
    wait_until(lambda: mini_clock_shown(desktop), what="the mini clock")
    session.execute_script("await VTN.invoke('act', {name: 'mini'});")
    wait_until(lambda: not mini_clock_shown(desktop), what="the mini clock gone")
    session.execute_script("await VTN.invoke('act', {name: 'mini'});")
    wait_until(lambda: mini_clock_shown(desktop), what="the mini clock again")


def test_a_timer_from_a_shortcut_counts_down_in_the_tray_and_ends_with_a_notification_and_a_ring(
        desktop, page):
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    session = page({"timers": {"timer_min": 0}, "general": {"lang": "en"}})  # 0 minutes counts as 1
    tray = Tray(desktop, wait_until(lambda: program_pid(desktop), what="the tray item"))

    desktop.run(["xdotool", "key", "ctrl+alt+t"])
    timer = wait_until(lambda: get_all(session)["rt"]["timer"], what="the timer")
    assert (timer["kind"], timer["phase"], timer["total"]) == ("timer", "work", 60000)
    wait_until(lambda: re.fullmatch(r"Vellumtide · ⏱ 00:(5\d|60)|Vellumtide · ⏱ 01:00", tray.tooltip()),
               what="the countdown in the tooltip")
    wait_until(lambda: re.fullmatch(r"Vellumtide · ⏱ 00:5\d", tray.tooltip()), what="the tooltip counting down")

    ring = wait_until(lambda: heard(session, "ring"), timeout=70, what="the ring")[0]
    assert ring == {"t": "ring", "kind": "timer", "label": "Time's up"}
    rt = get_all(session)["rt"]
    assert rt["timer"] is None
    assert (rt["ringing"]["kind"], rt["ringing"]["label"], rt["ringing"]["id"]) == ("timer", "Time's up", 0)
    note = wait_until(lambda: notifications(daemon), what="the notification")[0]
    assert (note["summary"], note["body"]) == ("Vellumtide", "Time's up")
    # The installed icon and desktop entry, by name, as desktop programs give them.
    assert (note["icon"], note["desktop_entry"]) == ("com.vellumtide.desktop", "com.vellumtide.desktop")
    wait_until(lambda: re.fullmatch(r"Vellumtide · \d{1,2}:\d\d", tray.tooltip()), what="the clock again")


def test_an_alarms_label_shows_as_written_on_a_notification_server_that_reads_markup(desktop, page):
    """dunst reads notification bodies as markup: a label with "&" and "<" must reach it escaped, or it
    logs a markup error and shows the raw text."""
    dunst = desktop.start(["dunst"], log_name="dunst.log")
    bus = session_bus(desktop)
    wait_until(lambda: bus.name_has_owner("org.freedesktop.Notifications"), what="dunst")
    session = page({"general": {"lang": "en"}})
    label = "Tea & cake <3 (R&D)"
    # An alarm in the next minute, set well before that minute begins: a minute the program has already
    # looked at never rings.
    wait_until(lambda: time.localtime().tm_sec < 45, timeout=20, what="room before the minute turns")
    at = time.localtime(time.time() + 60)
    session.execute_script("""
        const s = (await VTN.invoke('get_all')).settings;
        s.alarms = [arguments[0]];
        return await VTN.invoke('set_settings', {settings: s});""",
                           {"id": 1, "h": at.tm_hour, "m": at.tm_min, "label": label, "on": True, "days": []})

    wait_until(lambda: desktop.run(["dunstctl", "count", "displayed"]).stdout.strip() != "0", timeout=90,
               step=0.5, what="the alarm's notification")
    desktop.screenshot("feeds-alarm-notification-dunst")
    desktop.run(["dunstctl", "close-all"], check=True)  # shown notifications go to the history
    (note,) = wait_until(lambda: json.loads(desktop.run(["dunstctl", "history"]).stdout)["data"][0],
                         what="the notification in dunst's history")
    assert note["summary"]["data"] == f"Alarm {at.tm_hour:02}:{at.tm_min:02}"
    assert "markup" not in dunst.log_path.read_text()
    assert ElementTree.fromstring(f"<b>{note['body']['data']}</b>").text == label


def program_pid(desktop):
    """The program's process id, from its tray item's name on this desktop's bus."""
    for name in session_bus(desktop).list_names():
        found = re.fullmatch(r"org\.kde\.StatusNotifierItem-(\d+)-1", str(name))
        if found:
            return int(found[1])
    return None


# A window "fullscreen" or "maximise"d; with "on-input" after it, a line "fullscreen" on its input makes
# it full screen later.
FULLSCREEN_WINDOW = """
import gi, sys
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
w = Gtk.Window(title="film")
w.connect("window-state-event", lambda w, e: print("STATE", int(e.new_window_state), flush=True))
w.show_all()
if sys.argv[1] == "fullscreen":
    w.fullscreen()
else:
    w.maximize()
def on_input(source, condition):
    line = sys.stdin.readline()
    if line.strip() == "fullscreen":
        w.fullscreen()
    return bool(line)
if sys.argv[2:] == ["on-input"]:
    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
print("READY", flush=True)
Gtk.main()
"""


def test_a_full_screen_window_of_another_program_marks_its_monitor(desktop, page):
    session = page({})
    key = get_all(session)["monitors"][0]["key"]

    maximised = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "maximise"], log_name="max.log")
    wait_until(lambda: "READY" in maximised.log_path.read_text(), what="the maximised window")
    time.sleep(3)  # a window of more than one scan in which nothing is to change
    assert get_all(session)["rt"]["fs"] == []  # stops at the window frame: not full screen
    desktop.stop_process(maximised)

    film = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "fullscreen"], log_name="film.log")
    wait_until(lambda: get_all(session)["rt"]["fs"] == [key], timeout=15, what="the full-screen monitor")
    desktop.screenshot("feeds-fullscreen")
    # The page hears the state after the core has it: get_all may answer first.
    wait_until(lambda: [p["fs"] for p in heard(session, "state")][-1:] == [[key]], what="the state event")

    desktop.stop_process(film)
    wait_until(lambda: get_all(session)["rt"]["fs"] == [], timeout=15, what="the monitor given back")

    session.execute_script("""
        const all = await VTN.invoke('get_all');
        all.settings.fullscreen.enabled = false;
        await VTN.invoke('set_settings', {settings: all.settings});""")
    film = desktop.start(["/usr/bin/python3", "-c", FULLSCREEN_WINDOW, "fullscreen"], log_name="film2.log")
    wait_until(lambda: "READY" in film.log_path.read_text(), what="the second film")
    time.sleep(3)  # a window of more than one scan in which nothing is to change
    assert get_all(session)["rt"]["fs"] == []  # switched off: nothing is followed


def write_tree(root, files):
    for path, text in files.items():
        file = root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)


def test_system_figures_arrive_every_two_seconds_while_a_face_shows(desktop, page, tmp_path):
    write_tree(tmp_path / "sys", {
        "class/power_supply/BAT0/type": "Battery\n", "class/power_supply/BAT0/energy_now": "45000\n",
        "class/power_supply/BAT0/energy_full": "50000\n", "class/power_supply/BAT0/status": "Charging\n",
        "class/thermal/thermal_zone0/temp": "47400\n"})
    desktop.env["VT_SYS_ROOT"] = str(tmp_path / "sys")
    session = page({"widgets": {"sys": True, "temp": True}, "mini": {"on": True}})
    mini_clock_off_and_on(desktop, session)
    first = wait_until(lambda: heard(session, "sys"), timeout=10, what="system figures")[0]
    assert (first["bat"], first["charging"], first["temp"]) == (90, True, 47)
    assert first["memTotal"] > first["mem"] > 0
    # When the next reports reach the page: a loaded machine may deliver them late, but three rounds
    # of two seconds never arrive within 4.5 s.
    session.execute_script("window.sysAt = []; VTN.listen('desk', e => e.payload.t === 'sys' && sysAt.push(performance.now()));")
    at = wait_until(lambda: session.execute_script("return sysAt.length >= 4 && sysAt;"), timeout=30,
                    what="four more rounds")
    assert at[3] - at[0] >= 4500


def test_a_media_players_title_and_artist_reach_the_pages_and_a_hung_player_holds_nothing(desktop, page):
    session = page({"widgets": {"media": True}, "mini": {"on": True}})
    mini_clock_off_and_on(desktop, session)
    # The players come once the page listens: the feed reports only changes, so a report made before
    # the page listened would not come again.
    start_player(desktop, ["hung", "--title", "Never", "--hang"], "hung.log")
    player = start_player(desktop, ["test", "--title", "Night Song", "--artist", "Ann", "--artist", "Bo",
                                         "--identity", "Test Player"], "player.log")
    # The feed may first report that nothing plays, before it has found the players.
    playing = wait_until(lambda: [m["now"] for m in heard(session, "media") if m["now"]], timeout=12,
                         what="the media report")
    assert playing[0] == {"title": "Night Song", "artist": "Ann, Bo", "app": "Test Player", "playing": True}
    player.stdin.write(b"status Paused\n")
    player.stdin.flush()
    wait_until(lambda: heard(session, "media")[-1]["now"] is None, timeout=12, what="the pause")


def start_player(desktop, args, log_name):
    """A test media player; a line written to its standard input changes what it reports."""
    process = desktop.start(["/usr/bin/python3", str(HARNESS / "fake_mpris_player.py"), *args], log_name=log_name,
                            stdin=subprocess.PIPE)
    wait_until(lambda: "READY" in process.log_path.read_text(), what=f"{log_name} to be ready")
    return process
