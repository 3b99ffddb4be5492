"""The main window behind a network that never answers: the page and its preview draw from the program's own
files and send nothing to a font host."""
import socket
import threading

import pytest

from conftest import wait_until
from main_page import MainPage

FONT_HOSTS = ("fonts.googleapis.com", "fonts.gstatic.com")


class Proxy:
    """A proxy on the loopback that records the first line of every request and then either never answers
    ("silent", like a proxy that cannot reach the host) or refuses at once ("failing", like no network)."""

    def __init__(self, mode):
        self.mode = mode
        self.requests = []
        self._held = []
        self._server = socket.create_server(("127.0.0.1", 0))
        self.url = "http://127.0.0.1:%d" % self._server.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return  # closed
            threading.Thread(target=self._answer, args=(conn,), daemon=True).start()

    def _answer(self, conn):
        conn.settimeout(30)
        try:
            self.requests.append(conn.recv(4096).split(b"\r\n", 1)[0].decode("latin-1"))
            if self.mode == "failing":
                conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                conn.close()
            else:
                self._held.append(conn)
        except OSError:
            conn.close()

    def close(self):
        self._server.close()
        for conn in self._held:
            conn.close()


@pytest.mark.parametrize("mode, lang", [("silent", "ko"), ("failing", "en")])
def test_the_main_window_draws_at_once_behind_a_proxy_that_never_answers(desktop, webdriver, mode, lang):
    proxy = Proxy(mode)
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
        desktop.env[name] = proxy.url
    desktop.env["no_proxy"] = desktop.env["NO_PROXY"] = "localhost,127.0.0.1"
    try:
        page = MainPage(desktop, webdriver, {"general": {"lang": lang}})  # the page load and its first render
        # The preview's face page draws too, from the program's files alone.
        frame = "document.querySelector('#left .pv iframe').contentWindow"
        page.wait(f"{frame}.document.readyState === 'complete' && !!{frame}.document.querySelector('.th.on')",
                  "the preview's face")
        # Requests from the page do go through the proxy: a probe reaches it.
        page.js("fetch('https://probe.invalid/').catch(() => {})")
        wait_until(lambda: any("probe.invalid" in r for r in proxy.requests), what="the probe at the proxy")
        families = ["Inter Tight"] + (["Noto Sans KR"] if lang == "ko" else [])
        loaded = page.js("""await document.fonts.ready;
            return arguments[0].filter((family) => [...document.fonts].some(
                (f) => f.family.replace(/"/g, '') === family && f.status === 'loaded'))""", families)
        page.picture("main-offline-%s-%s" % (mode, lang))
        assert [r for r in proxy.requests if any(host in r for host in FONT_HOSTS)] == []
        assert loaded == families
    finally:
        proxy.close()
