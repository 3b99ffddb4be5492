"""The embedded pages as the program's own webviews receive them, and the program's window icon."""
import hashlib
import re
import subprocess

from conftest import OUT, ROOT, program, wait_until
from shell_program import visible_windows

WEB = ROOT / "web"
FILES = [line for line in (ROOT / "tools" / "bundle" / "files.txt").read_text().splitlines()
         if line and not line.startswith("#")]
TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".webp": "image/webp",
         ".png": "image/png", ".svg": "image/svg+xml", ".woff2": "font/woff2"}

# Fetches each address from the page; the SHA-256 of the body comes back as hex.
FETCH_ALL = """
    const hex = buffer => [...new Uint8Array(buffer)].map(b => b.toString(16).padStart(2, '0')).join('');
    const out = {};
    for (const address of arguments[0]) {
        const reply = await fetch(address);
        const body = await reply.arrayBuffer();
        out[address] = {status: reply.status, type: reply.headers.get('content-type'),
                        sha256: hex(await crypto.subtle.digest('SHA-256', body)),
                        text: reply.status === 200 ? '' : new TextDecoder().decode(body)};
    }
    return out;
"""


def sha256_of(path):
    return hashlib.sha256((WEB / path.lstrip("/")).read_bytes()).hexdigest()


def open_page(webdriver):
    session = webdriver(program("vellumtide"))
    session.get("vellumtide://app/app/ident.html")
    return session


def test_every_embedded_file_reaches_the_page_intact_with_its_type(desktop, webdriver):
    got = open_page(webdriver).execute_script(FETCH_ALL, FILES)
    assert len(got) == len(FILES) == 91
    for path in FILES:
        extension = path[path.rfind("."):]
        assert got[path] == {"status": 200, "type": TYPES[extension], "sha256": sha256_of(path), "text": ""}, path


def test_addresses_the_pages_use_find_their_file_or_say_what_is_missing(desktop, webdriver):
    found = {
        "/face.html?role=clock&face=flip&embed=1": "/face.html",
        "/desk/face.js#tail": "/desk/face.js",
        "/app": "/app/index.html",
        "/app/": "/app/index.html",
        "/face%2Ehtml": "/face.html",
    }
    missing = {
        "/studio/": "studio",
        "/": "index.html",
        "/version.json": "version.json",
        "/FACE.HTML": "FACE.HTML",
        "/..%2Fapp.js": "../app.js",
    }
    got = open_page(webdriver).execute_script(FETCH_ALL, [*found, *missing])
    for address, path in found.items():
        assert got[address]["status"] == 200, address
        assert got[address]["sha256"] == sha256_of(path), address
    for address, name in missing.items():
        assert got[address]["status"] == 500, address
        assert got[address]["type"] == "text/plain", address
        assert got[address]["text"] == f"asset not found: {name}", address


def test_embedded_pictures_decode_in_the_engine(desktop, webdriver):
    pictures = [p for p in FILES if p.endswith((".png", ".webp", ".svg"))]
    failed = open_page(webdriver).execute_script("""
        const failed = [];
        for (const address of arguments[0]) {
            const img = new Image();
            img.src = address;
            try { await img.decode(); } catch (e) { failed.push(address); }
        }
        return failed;""", pictures)
    assert failed == []


def window_icons(desktop, window):
    """The images of a window's _NET_WM_ICON as {size: [ARGB pixel, ...]}; {} when it has none."""
    text = desktop.run(["xprop", "-notype", "-len", "100000000", "-id", window, "32c", "_NET_WM_ICON"]).stdout
    numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[-1])] if "=" in text else []
    icons = {}
    while len(numbers) >= 2:
        width, height = numbers[0], numbers[1]
        assert width == height, "square icons"
        icons[width] = numbers[2:2 + width * height]
        numbers = numbers[2 + width * height:]
    return icons


def test_program_windows_carry_the_product_mark(desktop):
    desktop.start([program("vellumtide")])

    def main_window():
        found = visible_windows(desktop)
        return found[0] if found else None

    window = wait_until(main_window, timeout=20, what="the main window")
    icons = wait_until(lambda: window_icons(desktop, window), what="the window icon")
    assert sorted(icons) == [16, 24, 32, 48, 64, 128, 256]
    mark = icons[64]
    pixel = lambda x, y: mark[y * 64 + x]
    assert pixel(0, 0) >> 24 == 0, "rounded corner is transparent"
    assert pixel(8, 32) == 0xff0b0b0e, "dark square"
    assert pixel(32, 21) == 0xfff4f4f2, "white dot above"
    assert pixel(32, 43) == 0xffffcc00, "yellow dot below"
    save_icon(mark, 64, OUT / "bundle-window-icon-64.png")


def save_icon(argb, size, path):
    """Writes one _NET_WM_ICON image as a PNG to look at."""
    rgba = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) for p in argb)
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["/usr/bin/convert", "-size", f"{size}x{size}", "-depth", "8", "rgba:-", f"png:{path}"],
                   input=rgba, check=True)
