"""The page bridge and the origin, through the real engine: WebDriver drives the test host's webviews."""
import http.server
import threading
from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By

from bridge import UNTIL
from conftest import program, wait_until

PAGE = "vellumtide://app/host/bridge.html"


@pytest.fixture
def host(webdriver):
    session = webdriver(program("vt-platform-host"))
    session.get(PAGE)
    return session


def test_webdriver_cannot_drive_the_program_without_the_automation_flag(webdriver):
    # The program runs but never lets the driver in: the session is refused or never starts.
    with pytest.raises(WebDriverException):
        webdriver(program("vt-platform-host"), ["--instance=vt-no-automation"], automation=False,
                  start_timeout=10)


def test_page_gets_results_and_error_texts(host):
    assert host.execute_script("return typeof VTN") == "object"
    result = host.execute_script("return await VTN.invoke('echo', {n: 1, s: 'ünï ✓', list: [true, null]})")
    assert result["args"] == {"n": 1, "s": "ünï ✓", "list": [True, None]}
    # The label comes from the view that sent the call, not from anything the page says.
    assert result["label"].startswith("automation-")
    assert host.execute_script("return await VTN.invoke('later', {k: 'v'})") == {"later": {"k": "v"}}

    failure = host.execute_script("""
        try { await VTN.invoke('fail', {why: 'on purpose'}); return 'resolved'; }
        catch (e) { return {type: typeof e, isError: e instanceof Error, text: e}; }""")
    assert failure == {"type": "string", "isError": False, "text": "it failed: on purpose"}
    unknown = host.execute_script("return await VTN.invoke('nope').then(() => 'resolved', e => e)")
    assert unknown == "unknown command nope"


def test_a_command_that_throws_is_rejected_and_the_program_goes_on(desktop, host):
    for name in ("throw", "throw_later"):
        answer = host.execute_script(f"return await VTN.invoke('{name}', {{}}).then(() => 'resolved', e => e)")
        assert answer == "no reply"
    assert host.execute_script("return await VTN.invoke('echo', {n: 2})")["args"] == {"n": 2}
    # Reported on standard error (the driver's log holds the program's) with what was being done.
    log = (desktop.folder / "webdriver.log").read_text(errors="replace")
    assert "vellumtide: the page command throw failed: [json.exception.out_of_range.403]" in log
    assert "vellumtide: a worker job failed: [json.exception.out_of_range.403]" in log


def test_many_calls_in_flight_each_get_their_own_answer(host):
    answers = host.execute_script("""
        const calls = [];
        for (let i = 0; i < 100; i++) calls.push(VTN.invoke(i % 2 ? 'later' : 'echo', {i}));
        return (await Promise.all(calls)).map(r => r.later ? r.later.i : r.args.i);""")
    assert answers == list(range(100))


def test_page_hears_application_and_window_events_until_it_stops_listening(host):
    # Each emit sends "desk" and then "face": the second "face" comes after where a "desk" would have.
    got = host.execute_script(UNTIL + """
        const heard = [];
        const stopDesk = VTN.listen('desk', e => heard.push(['desk', e.payload]));
        VTN.win.listen('face', e => heard.push(['face', e.payload]));
        await VTN.invoke('emit', {n: 7});
        await until(() => heard.length >= 2, 'the first events');
        stopDesk();
        await VTN.invoke('emit', {n: 8});
        await until(() => heard.some((e, i) => i >= 2 && e[0] === 'face'), 'the second face event');
        return heard;""")
    assert got == [["desk", {"t": "state", "n": 7}], ["face", {"role": "clock"}],
                   ["face", {"role": "clock"}]]


def test_bridge_object_is_frozen_and_the_native_handler_is_out_of_the_pages_reach(host):
    state = host.execute_script("""
        const before = VTN.invoke;
        try { VTN.invoke = () => 'hijacked'; } catch (e) {}
        try { window.VTN = {}; } catch (e) {}
        return {frozen: Object.isFrozen(VTN) && Object.isFrozen(VTN.win), same: VTN.invoke === before,
                handler: typeof (window.webkit && window.webkit.messageHandlers &&
                                 window.webkit.messageHandlers.vt)};""")
    assert state == {"frozen": True, "same": True, "handler": "undefined"}


def test_open_url_refuses_other_schemes(host):
    refused = host.execute_script("""
        const out = {};
        for (const url of ['file:///etc/passwd', 'ftp://example.org/', 'javascript:alert(1)'])
            out[url] = await VTN.openUrl(url).then(() => 'opened', e => e);
        return out;""")
    assert all(text.startswith("not allowed to open") for text in refused.values()), refused


@pytest.fixture
def recording_browser(desktop):
    """A stand-in for the user's browser, mail and phone programs: it writes each address it gets to a file."""
    record = desktop.folder / "opened.txt"
    script = desktop.folder / "record-url"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    script.chmod(0o755)
    applications = Path(desktop.env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    schemes = ["http", "https", "mailto", "tel", "file", "ftp"]
    (applications / "record-url.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + str(script) + " %u\n"
        "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
    config = Path(desktop.env["XDG_CONFIG_HOME"])
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=record-url.desktop\n" for s in schemes))
    return record


def test_open_url_hands_web_mail_and_phone_addresses_to_the_users_programs(recording_browser, host):
    urls = ["https://vellumtide.com/terms/", "http://example.org/a?b=1&c=$(touch /tmp/x);d",
            "mailto:help@vellumtide.com", "tel:+821012345678"]
    results = host.execute_script("""
        const out = [];
        for (const url of arguments[0]) out.push(await VTN.openUrl(url).then(() => 'opened', e => e));
        out.push(await VTN.openUrl('file:///etc/passwd').then(() => 'opened', e => e));
        return out;""", urls)
    assert results[:4] == ["opened"] * 4
    assert results[4].startswith("not allowed to open")

    def opened():
        return recording_browser.exists() and recording_browser.read_text().splitlines()

    # Each address reaches the program as one argument, exactly as given; the refused one never does.
    wait_until(lambda: len(opened() or []) >= 4, what="the recorder to get four addresses")
    assert sorted(opened()) == sorted(urls)


class ForeignSite:
    """A loopback web server whose pages try to use the program; it records every request it gets."""

    def __init__(self):
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                body = (b"<!doctype html><title>foreign</title><script>"
                        b"try { window.webkit.messageHandlers.vt.postMessage({op:'invoke',name:'echo'}) } "
                        b"catch (e) {}</script>foreign page")
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def foreign_site():
    site = ForeignSite()
    yield site
    site.close()


def test_foreign_page_cannot_load_in_a_window_or_a_frame(host, foreign_site):
    host.set_page_load_timeout(3)
    with pytest.raises(WebDriverException):
        host.get(foreign_site.url + "/top.html")  # refused: the load never finishes
    assert host.current_url.startswith("vellumtide://app/")

    framed = host.execute_script(f"""
        const frame = document.createElement('iframe');
        frame.src = '{foreign_site.url}/frame.html';
        document.body.appendChild(frame);
        await new Promise(r => setTimeout(r, 1000));  // a window in which the refused page is not to load
        let inside = null;
        try {{ inside = frame.contentDocument && frame.contentDocument.body.textContent; }} catch (e) {{}}
        return inside;""")
    assert framed in (None, "")
    # Refused before any request left the program: the foreign server never saw one.
    assert foreign_site.requests == []
    assert host.execute_script("return await VTN.invoke('echo', {still: 'works'})")["args"] == {"still": "works"}


def test_pages_cannot_open_new_windows(desktop, host, foreign_site):
    own_label = host.execute_script("return (await VTN.invoke('echo')).label")
    before = host.execute_script("return await VTN.invoke('window', {label: arguments[0], op: 'info'})", own_label)
    on_screen = lambda: desktop.run(["xdotool", "search", "--onlyvisible", "--name", "."]).stdout.split()
    windows_before = on_screen()
    host.execute_script(f"""
        window.open('vellumtide://app/host/bridge.html');
        window.open('{foreign_site.url}/popup.html', '_blank');
        const link = document.createElement('a');
        link.href = '{foreign_site.url}/link.html';
        link.target = '_blank';
        document.body.appendChild(link);
        link.click();
        await new Promise(r => setTimeout(r, 1000));  // a window in which no window is to open
        return 1""")
    after = host.execute_script("return await VTN.invoke('window', {label: arguments[0], op: 'info'})", own_label)
    assert after["labels"] == before["labels"]
    assert on_screen() == windows_before
    assert foreign_site.requests == []


def test_page_screenshot_shows_the_bridge_page(desktop, host):
    host.execute_script("return await VTN.invoke('emit', {n: 1})")
    wait_until(lambda: host.find_element(By.CSS_SELECTOR, "#got").text != "no events", what="events on the page")
    assert host.find_element(By.CSS_SELECTOR, "#inside").text == "inside the program"
    path = desktop.screenshot("platform-bridge-page")
    colours = desktop.run(["/usr/bin/convert", str(path), "-format", "%c", "histogram:info:-"]).stdout
    # The page's header blue and paper background are on screen.
    assert "#2B6CB0" in colours.upper() and "#F4F1E8" in colours.upper()


def test_same_origin_fetch_sees_status_type_and_body(host):
    got = host.execute_script("""
        const page = await fetch('/host/clock.html?x=1');
        const missing = await fetch('/no-such-file.js');
        const worker = await new Promise(ok => {
            const w = new Worker(URL.createObjectURL(new Blob(['postMessage(1)'])));
            w.onmessage = e => ok(e.data);
            w.onerror = () => ok('failed');
        });
        return {status: page.status, type: page.headers.get('content-type'),
                clock: (await page.text()).includes('setInterval(tick,1000)'),
                missing: [missing.status, await missing.text()], worker,
                secure: window.isSecureContext, origin: location.origin};""")
    assert got == {"status": 200, "type": "text/html", "clock": True,
                   "missing": [500, "asset not found: no-such-file.js"], "worker": 1,
                   "secure": True, "origin": "vellumtide://app"}


def test_hidden_window_keeps_its_timers_and_pages_may_play_sound(host):
    label = host.execute_script("return (await VTN.invoke('echo')).label")
    audio = host.execute_script("const c = new AudioContext(); await c.resume(); return c.state")
    assert audio == "running"  # no user gesture needed

    host.execute_script("return await VTN.invoke('window', {label: arguments[0], op: 'hide'})", label)
    ticks = host.execute_script(UNTIL + """
        const at = [];
        const id = setInterval(() => at.push(performance.now()), 100);
        await until(() => at.length >= 11, 'ten ticks');
        clearInterval(id);
        const gaps = at.slice(1).map((t, i) => t - at[i]).sort((a, b) => a - b);
        return {median: gaps[5], state: document.visibilityState};""")
    # Throttled, a hidden page gets about one tick a second; ours keeps ten, timed on the page's clock.
    assert ticks["state"] == "hidden" and ticks["median"] < 500, ticks
