"""Loads pages in the WebKitGTK engine the program ships (WebKit2 4.1 through python3-gi),
runs script in them and saves snapshots, on a private X display.

    from engine import engine
    page = engine().open(url, size=(1280, 720))     # waits for the load
    page.eval("document.title")                      # a JSON-able value
    page.eval_async("return await VTD.encode({})")   # body of an async function
    page.wait_for("window.ready === true")
    page.errors()                                    # uncaught errors and console.error lines
    page.snapshot("tests/out/x.png")
    page.close()

The display (Xvfb + openbox + session bus from desktop-env.sh) is started on first use and ended
by PID, its folder removed, when the process ends, even by a crash. GTK is initialised once per
process, so every test in one pytest run shares that display.
"""
import atexit
import json
import os
import shlex
import subprocess
import tempfile
import time

HARNESS = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HARNESS))
WEB = os.path.join(REPO, "web")

# Collects what the page reports before any page script runs.
_ERROR_PROBE = r"""
(function () {
  var list = [];
  Object.defineProperty(window, '__vtErrors', { value: list });
  window.addEventListener('error', function (e) {
    list.push('error: ' + (e.message || e.type) + ' @ ' + (e.filename || '') + ':' + (e.lineno || 0));
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    list.push('unhandled rejection: ' + String(e.reason && (e.reason.stack || e.reason)));
  });
  var origError = console.error;
  console.error = function () {
    list.push('console.error: ' + Array.prototype.map.call(arguments, String).join(' '));
    return origError.apply(console, arguments);
  };
})();
"""


class EngineError(RuntimeError):
    pass


class Page:
    def __init__(self, eng, url, size, transparent, start_script=None):
        from gi.repository import Gtk, Gdk, WebKit2

        self._eng = eng
        self.window = Gtk.Window()
        self.window.set_default_size(*size)
        self.window.move(0, 0)
        manager = WebKit2.UserContentManager()
        manager.add_script(WebKit2.UserScript(
            _ERROR_PROBE, WebKit2.UserContentInjectedFrames.TOP_FRAME,
            WebKit2.UserScriptInjectionTime.START, None, None))
        if start_script:
            manager.add_script(WebKit2.UserScript(
                start_script, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView(web_context=eng.context(), user_content_manager=manager)
        settings = self.view.get_settings()
        settings.set_allow_file_access_from_file_urls(True)
        settings.set_allow_universal_access_from_file_urls(True)
        settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
        if transparent:
            screen = self.window.get_screen()
            self.window.set_visual(screen.get_rgba_visual())
            self.window.set_app_paintable(True)
            rgba = Gdk.RGBA()
            rgba.parse("rgba(0,0,0,0)")
            self.view.set_background_color(rgba)
        self.window.add(self.view)
        self.window.show_all()
        eng.pages.add(self)
        self._loaded = False
        self._load_error = None
        self.view.connect("load-changed", self._on_load_changed)
        self.view.connect("load-failed", self._on_load_failed)
        self.view.load_uri(url)
        # A sheet of every catalogue design takes its seconds on a loaded machine.
        eng.spin_until(lambda: self._loaded or self._load_error, 60, "page load of " + url)
        if self._load_error:
            raise EngineError(self._load_error)

    def _on_load_changed(self, _view, event):
        from gi.repository import WebKit2
        if event == WebKit2.LoadEvent.FINISHED:
            self._loaded = True

    def _on_load_failed(self, _view, _event, uri, error):
        self._load_error = "load failed: %s: %s" % (uri, error.message)
        return False

    def eval_async(self, body, timeout=30):
        """Runs `body` as the body of an async function; returns its JSON-able result."""
        from gi.repository import GLib
        done = {}

        def finished(view, result):
            try:
                value = view.call_async_javascript_function_finish(result)
                done["value"] = json.loads(value.to_json(0) or "null")
            except GLib.Error as e:
                done["error"] = e.message

        wrapped = "return (async () => { %s })().then(v => v === undefined ? null : v);" % body
        self.view.call_async_javascript_function(wrapped, -1, None, None, None, None, finished)
        self._eng.spin_until(lambda: done, timeout, "script: " + body[:80])
        if "error" in done:
            raise EngineError(done["error"])
        return done["value"]

    def eval(self, expression, timeout=30):
        return self.eval_async("return (%s);" % expression, timeout)

    def wait_for(self, expression, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.eval("!!(%s)" % expression):
                return
            self._eng.pump(0.05)
        raise EngineError("timed out waiting for " + expression)

    def sleep(self, seconds):
        self._eng.pump(seconds)

    def settle(self, win="window", timeout=30):
        """Waits until the fonts and pictures of the page (or of the frame `win` names) are in and it has
        drawn two frames since."""
        self.eval_async("""const w = %s;
            await w.document.fonts.ready;
            await Promise.all(Array.from(w.document.images, i => i.decode().catch(() => null)));
            await new Promise(drawn => w.requestAnimationFrame(() => w.requestAnimationFrame(drawn)));""" % win,
                        timeout)

    def errors(self):
        return self.eval("window.__vtErrors ? window.__vtErrors.slice() : []")

    def resize(self, width, height):
        self.window.resize(width, height)
        self._eng.pump(0.3)

    def snapshot(self, path):
        """Saves what the view shows as PNG."""
        from gi.repository import WebKit2
        done = {}

        def finished(view, result):
            try:
                done["surface"] = view.get_snapshot_finish(result)
            except Exception as e:  # reported below rather than lost in the main loop
                done["error"] = str(e)

        self.view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE,
                               None, finished)
        self._eng.spin_until(lambda: done, 20, "snapshot")
        if "error" in done:
            raise EngineError("snapshot: " + done["error"])
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        done["surface"].write_to_png(path)
        return path

    def close(self):
        self._eng.pages.discard(self)
        self.window.destroy()
        self._eng.pump(0.05)


class Engine:
    def __init__(self):
        self._desk = tempfile.mkdtemp(prefix="vt-engine-")
        desktop_env = os.path.join(HARNESS, "desktop-env.sh")
        # Ends the display and removes its folder once this process has gone, however it goes: a test
        # worker that crashes or is killed runs no exit handlers. Its own session outlives a Ctrl-C.
        self._holder = subprocess.Popen([desktop_env, "hold", self._desk], stdin=subprocess.PIPE,
                                        start_new_session=True)
        out = subprocess.run([desktop_env, "start", self._desk, "1920x1080"],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line.startswith("export "):
                name, _, value = shlex.split(line)[1].partition("=")
                os.environ[name] = value
        self.pages = set()
        self._context = None
        atexit.register(self.stop)
        import gi
        gi.require_version("Gtk", "3.0")
        gi.require_version("WebKit2", "4.1")
        from gi.repository import Gtk
        if not Gtk.init_check(None)[0]:
            raise EngineError("GTK could not open the display " + os.environ.get("DISPLAY", ""))

    def context(self):
        """The engine's own web context. It is released in stop(), while Python still runs: the
        scheme handler below is a Python callable, and WebKit would otherwise free it at C exit."""
        from gi.repository import WebKit2
        if self._context is None:
            self._context = WebKit2.WebContext()
        return self._context

    def stop(self):
        for page in list(self.pages):
            page.close()
        self._context = None
        import gc
        gc.collect()
        self.pump(0.2)
        self._holder.stdin.close()
        self._holder.wait(60)

    def pump(self, seconds):
        from gi.repository import GLib
        end = time.monotonic() + seconds
        ctx = GLib.MainContext.default()
        while time.monotonic() < end:
            if not ctx.iteration(False):
                time.sleep(0.005)

    def spin_until(self, ready, timeout, what):
        from gi.repository import GLib
        ctx = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while not ready():
            if time.monotonic() > end:
                raise EngineError("timed out: " + what)
            if not ctx.iteration(False):
                time.sleep(0.002)

    def open(self, url, size=(1280, 720), transparent=False, start_script=None):
        """`start_script` runs in the top frame before any page script (a pinned clock, a fake bridge)."""
        return Page(self, url, size, transparent, start_script)

    def open_app(self, address, size=(1280, 720), transparent=False, start_script=None):
        """Opens one of the files of web/ at vellumtide://app/, as the program serves it."""
        self._serve_app_scheme()
        return self.open("vellumtide://app/" + address.lstrip("/"), size, transparent, start_script)

    def _serve_app_scheme(self):
        if hasattr(self, "_app_pages"):
            return
        self._app_pages = {}
        context = self.context()
        context.register_uri_scheme("vellumtide", self._serve_app)
        security = context.get_security_manager()
        security.register_uri_scheme_as_secure("vellumtide")
        security.register_uri_scheme_as_cors_enabled("vellumtide")

    def open_app_html(self, html, size=(1280, 720), transparent=False):
        """Serves `html` at vellumtide://app/__test__.html, beside the files of web/, so that absolute
        paths such as "/ex/cat-orange.webp" and the page's storage behave as in the program."""
        self._serve_app_scheme()
        self._app_pages["/__test__.html"] = html.encode("utf-8")
        return self.open("vellumtide://app/__test__.html", size, transparent)

    def _serve_app(self, request):
        from gi.repository import GLib, Gio
        import mimetypes
        path = request.get_path() or "/"
        data = self._app_pages.get(path)
        if data is None:
            file = os.path.realpath(os.path.join(WEB, path.lstrip("/")))
            if file.startswith(os.path.realpath(WEB) + os.sep) and os.path.isfile(file):
                with open(file, "rb") as f:
                    data = f.read()
        if data is None:
            request.finish_error(GLib.Error.new_literal(Gio.io_error_quark(), "not found: " + path,
                                                        Gio.IOErrorEnum.NOT_FOUND))
            return
        kind = "text/html" if path.endswith(".html") else (mimetypes.guess_type(path)[0] or "application/octet-stream")
        request.finish(Gio.MemoryInputStream.new_from_bytes(GLib.Bytes.new(data)), len(data), kind)

    def open_html(self, html, size=(1280, 720), transparent=False):
        """Writes `html` next to web/ so that relative paths such as "design.js" resolve to the
        served files, and opens it."""
        folder = tempfile.mkdtemp(prefix="page-", dir=self._desk)
        for name in os.listdir(WEB):
            os.symlink(os.path.join(WEB, name), os.path.join(folder, name))
        path = os.path.join(folder, "__test__.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
        return self.open("file://" + path, size, transparent)


_engine = None


def engine():
    global _engine
    if _engine is None:
        _engine = Engine()
    return _engine
