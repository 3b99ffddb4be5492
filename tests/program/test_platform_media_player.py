"""A clock is not a media player. WebKitGTK puts a media player on the session bus (MPRIS, named
"org.mpris.MediaPlayer2.org.webkit.app-…", which panels and `playerctl -l` list) for as long as a page
keeps an audio context; the program's pages sound only now and then, and no player may stay behind."""
from conftest import program, wait_until
from main_page import LISTEN_TO_SOUNDS, emit
from shell_program import session_bus, start_helper
from test_main_page import ringing_state
from test_wins_faces import clock, faces_at, faces_only, invoke, save_settings

ENGINE_PLAYER = "org.mpris.MediaPlayer2.org.webkit"


def engine_players(desktop):
    bus = session_bus(desktop)
    try:
        return [name for name in bus.list_names() if name.startswith(ENGINE_PLAYER)]
    finally:
        bus.close()


def wait_for_no_player(desktop, after):
    # The engine takes about 2 s to drop its player once the page's last audio context has closed.
    wait_until(lambda: not engine_players(desktop), timeout=20, what=f"no media player after {after}")


def tones(session):
    return session.execute_script("return window.__tones")


def test_no_media_player_stays_after_a_click_on_a_clock_or_a_sound_on_either_page(desktop, webdriver):
    start_helper(desktop, "fake_sni_watcher.py")
    desktop.env["VT_DRIVE_EVERY_VIEW"] = "1"  # the driver reaches the face page too
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/index.html")
    main = session.current_window_handle
    key = invoke(session, "get_all")["monitors"][0]["key"]
    assert save_settings(session, {key: clock()}) == {"badShortcuts": []}
    faces_at(desktop, (0, 0, 1920, 1080), what="the clock")

    def face_handle():
        for handle in session.window_handles:
            session.switch_to.window(handle)
            if "face.html?role=clock" in session.current_url:
                return handle
        return None

    face = wait_until(face_handle, timeout=20, what="the clock's page")
    session.switch_to.window(face)
    session.execute_script("window.__clicks = 0; addEventListener('pointerdown', () => window.__clicks++, true);"
                           + LISTEN_TO_SOUNDS)

    # A clock nobody has touched ends its timer in silence.
    session.execute_script("VTX.timer('timer', 0.02)")
    wait_until(lambda: session.execute_script("return VTX.state() === null"), what="the untouched clock's timer to end")
    assert tones(session) == []

    # A user's click on the clock.
    faces_only(desktop)
    desktop.run(["xdotool", "mousemove", "960", "540", "click", "1"], check=True)
    wait_until(lambda: session.execute_script("return window.__clicks"), what="the click on the clock")

    # A timer of the clock page's own runs out (1.2 s) and sounds its end.
    session.execute_script("VTX.timer('timer', 0.02)")
    wait_until(lambda: len(tones(session)) >= 3, what="the timer's end sounding")
    assert tones(session)[:3] == [784, 784, 1046]
    desktop.screenshot("media-player-face-timer-end")
    wait_for_no_player(desktop, "a click on the clock and its timer's end")

    # In the main window's page: an alarm rings, repeating its beep until it stops, and a focus round chimes.
    session.switch_to.window(main)
    session.execute_script(LISTEN_TO_SOUNDS)
    emit(session, ringing_state({"kind": "alarm", "label": "", "id": 1, "since": 0}))
    wait_until(lambda: len(tones(session)) >= 8, what="the beep to repeat")
    # The engine lists the page while it rings: what follows waits for a player that was there to go.
    wait_until(lambda: engine_players(desktop), what="the engine's player while the alarm rings")
    emit(session, ringing_state(None))
    emit(session, {"t": "ring", "kind": "pomo", "label": "Focus done"})
    assert tones(session)[-3:] == [784, 988, 1175]
    wait_for_no_player(desktop, "the main window's ring and chime")
