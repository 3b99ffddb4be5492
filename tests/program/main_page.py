"""Helpers for tests of the main window's page in the real program: a WebDriver window showing the page at
the main window's sizes, "desk" events delivered the way the bridge delivers them, and pictures of it."""
import json

from conftest import OUT, program, wait_until
from shell_program import config_dir, start_helper, visible_windows, write_settings

PAGE = "vellumtide://app/app/index.html"
DEFAULT_SIZE = (1280, 720)
MIN_SIZE = (960, 600)
PANES = ["design", "mini", "saver", "timer", "alarms", "widgets", "auto", "keys", "settings"]


# Records the frequency of every tone a page starts from then on, and when it started it (ms).
LISTEN_TO_SOUNDS = """
    window.__tones = [];
    window.__toneAt = [];
    const make = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      const osc = make.call(this);
      const start = osc.start.bind(osc);
      osc.start = when => {
        window.__tones.push(osc.frequency.value);
        window.__toneAt.push(performance.now());
        start(when);
      };
      window.__ctxTime = () => this.currentTime;
      return osc;
    };"""


def emit(session, payload):
    """A "desk" event as the bridge hands it to the page in `session`, handled once this returns. It is
    dispatched in a task of its own: a handler that starts the page's first sound, run inside the driver's
    script, once made the driver fail to read the script's result on a loaded machine."""
    session.execute_script(
        "window.__deskHandled = false; const detail = JSON.stringify({event: 'desk', payload: arguments[0]});"
        "setTimeout(() => { window.dispatchEvent(new CustomEvent('vt-event', {detail})); "
        "window.__deskHandled = true; })", payload)
    wait_until(lambda: session.execute_script("return window.__deskHandled"),
               what="the page to handle the event")


class MainPage:
    """The page in the driver's window. The program starts with --autostart, so its own main window stays
    hidden in the tray and the driver's window is the only one on screen."""

    def __init__(self, desktop, webdriver, settings=None, args=()):
        start_helper(desktop, "fake_sni_watcher.py")
        if settings is not None:
            write_settings(desktop, settings)
        self.desktop = desktop
        self.session = webdriver(program("vellumtide"), ["--autostart", *args])
        self.window = wait_until(self._driver_window, what="the driver's window")
        self.session.get(PAGE)
        self.wait("document.querySelector('#pane .ph')", "the first render")

    def _driver_window(self):
        found = visible_windows(self.desktop)
        return found[0] if len(found) == 1 else None

    def js(self, script, *args):
        value = self.session.execute_script(script, *args)
        if isinstance(value, dict) and "__error" in value:
            raise AssertionError(value["__error"])
        return value

    def wait(self, expression, what, timeout=10):
        return wait_until(lambda: self.js("return " + expression), timeout=timeout, what=what)

    def go(self, pane):
        self.js("VTM.go(arguments[0])", pane)

    def click(self, css):
        self.js("document.querySelector(arguments[0]).click()", css)

    def emit(self, payload):
        emit(self.session, payload)

    def settings(self):
        return self.js("return (await VTN.invoke('get_all')).settings")

    def resize(self, size):
        self.desktop.run(["xdotool", "windowsize", "--sync", self.window, str(size[0]), str(size[1])])
        self.wait(f"innerWidth === {size[0]} && innerHeight === {size[1]}", f"the page at {size}")

    def picture(self, name):
        # What the page shows once its fonts are in and it has drawn two frames since.
        self.js("await document.fonts.ready;"
                "await new Promise(drawn => requestAnimationFrame(() => requestAnimationFrame(drawn)));")
        OUT.mkdir(parents=True, exist_ok=True)
        path = OUT / f"{name}.png"
        self.desktop.run(["/usr/bin/import", "-window", self.window, str(path)], check=True)
        return path

    def sideways_overflow(self):
        """What sticks out of the pane sideways (or makes it scroll sideways), as the start of its markup."""
        return self.js("""
            const box = document.getElementById('pane').getBoundingClientRect();
            const out = [...document.querySelectorAll('#pane *')].filter(e => {
              const r = e.getBoundingClientRect();
              return r.width && (r.left < box.left - 0.5 || r.right > box.right + 0.5);
            });
            const pane = document.getElementById('pane');
            return out.map(e => e.outerHTML.slice(0, 80)).concat(
              pane.scrollWidth > pane.clientWidth ? ['pane scrolls sideways'] : []);""")

    def spilled_rows(self):
        """The pane's rows whose content spills out of them, up or down, or that overlap the next row: a
        row squeezed below its content runs into its neighbour. Thumbnails clip what they draw and are left out.
        Each as the start of its markup and why."""
        return self.js("""
            const rows = [...document.getElementById('pane').children].filter(e => e.getClientRects().length);
            const found = [];
            rows.forEach((row, i) => {
              const r = row.getBoundingClientRect(), name = row.outerHTML.slice(0, 80);
              if (row.scrollHeight > row.clientHeight + 1) found.push([name, 'content taller than the row']);
              const out = [...row.querySelectorAll('*')].find(e => {
                const c = e.getBoundingClientRect();
                return c.height && !e.closest('.th') && (c.top < r.top - 0.5 || c.bottom > r.bottom + 0.5);
              });
              if (out) found.push([name, 'spills: ' + out.outerHTML.slice(0, 60)]);
              const next = rows[i + 1];
              if (next && next.getBoundingClientRect().top < r.bottom - 0.5) found.push([name, 'overlaps the next row']);
            });
            return found;""")

    def count_settings_events(self):
        """From now on, counts the core's "desk" events of kind "settings" (one per applied save)."""
        self.js("window.__saves = 0; VTN.listen('desk', e => { if (e.payload.t === 'settings') window.__saves++; });")

    def saves(self):
        return self.js("return window.__saves")

    def listen_to_sounds(self):
        self.js(LISTEN_TO_SOUNDS)

    def tones(self):
        return self.js("return window.__tones")



def saved_settings(desktop):
    """The settings file as the program last wrote it, once the first save wrote one."""
    path = config_dir(desktop) / "settings.json"
    wait_until(path.exists, what="the first save")
    return json.loads(path.read_text())
