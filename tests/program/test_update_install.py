"""Updates through the real program, installed with cmake --install into a private per-user prefix: it finds
a newer signed release on the stand-in update server 10 s after start, announces it, and installs it from the
tray, which switches the link to the new version's folder and starts the new program in place of the old one
with the same arguments. The newer program is a test build that prints its version and records its start."""
import base64
import fcntl
import gzip
import io
import json
import os
import shutil
import signal
import subprocess
import tarfile
import time

import pytest

from bridge import heard, invoke, listen
from conftest import ROOT, app_build_dir, build_dir, program, wait_until
from shell_program import Tray, config_dir, start_helper, tray_name, write_settings
from stand_in_server import StandInServer

PROBE = build_dir() / "native" / "tests" / "update" / "vt_version_probe"
ARCHIVE = "vellumtide-0.2.0-linux-x86_64.tar.gz"
UNPACKED_BOUND = 1 << 30  # what an archive may expand to (docs/updates.md)
LOCK_FILE = ".install-lock"  # one installation at a time per install root


def notifications(daemon):
    return [json.loads(line) for line in daemon.log_path.read_text().splitlines() if line.startswith("{")]


def installed(root):
    """The names in the install root ROOT, less the install lock's file, which stays once an installation
    step has made it."""
    return sorted(name for name in os.listdir(root) if name != LOCK_FILE)


def install(prefix):
    program("vellumtide")  # skips when the program is not built
    subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)], check=True,
                   capture_output=True)


def publish_release(folder, server, trickle=None):
    """A throw-away key pair, and version 0.2.0 (the probe as bin/vellumtide) released with the release
    script into FOLDER/releases and served by the stand-in (over TRICKLE seconds when given); gives the
    flags that point the program at it."""
    if not shutil.which("minisign") or not PROBE.exists():
        pytest.skip("minisign or the version probe is missing")
    keys = folder / "keys"
    keys.mkdir()
    subprocess.run(["minisign", "-G", "-W", "-p", keys / "update.pub", "-s", keys / "update.key"], check=True,
                   capture_output=True)
    out = release(folder, server, probe_tree(folder))
    archive = {"file": str(out / ARCHIVE), **({"trickle": trickle} if trickle else {})}
    server.routes({"GET /latest.json": {"file": str(out / "latest.json")}, f"GET /releases/{ARCHIVE}": archive})
    base = f"https://127.0.0.1:{server.ready['port']}"
    return [f"--update-endpoint={base}/latest.json",
            f"--update-key={base64.b64encode((keys / 'update.pub').read_bytes()).decode()}",
            f"--update-ca={server.ready['ca']}"]


def probe_tree(folder):
    """FOLDER/tree afresh: version 0.2.0's folder with the probe as bin/vellumtide."""
    tree = folder / "tree"
    shutil.rmtree(tree, ignore_errors=True)
    (tree / "bin").mkdir(parents=True)
    shutil.copy(PROBE, tree / "bin" / "vellumtide")
    return tree


def release(folder, server, tree):
    """TREE packed and signed as version 0.2.0 with FOLDER's key by the release script into FOLDER/releases."""
    out = folder / "releases"
    subprocess.run(["bash", ROOT / "scripts" / "release.sh", "--secret-key", folder / "keys" / "update.key",
                    "--url-base", f"https://127.0.0.1:{server.ready['port']}/releases", "--out", out,
                    "--tree", tree, "--version", "0.2.0"], check=True, capture_output=True)
    return out


def test_the_install_puts_the_program_its_menu_entry_and_icons_in_place(desktop):
    prefix = desktop.folder / "prefix"
    install(prefix)
    assert os.readlink(prefix / "bin" / "vellumtide") == "../lib/vellumtide/current/bin/vellumtide"
    assert os.readlink(prefix / "lib" / "vellumtide" / "current") == "0.1.0"
    assert os.access(prefix / "bin" / "vellumtide", os.X_OK)
    entry = prefix / "share" / "applications" / "com.vellumtide.desktop.desktop"
    desktop.run(["desktop-file-validate", str(entry)]).check_returncode()
    lines = entry.read_text().splitlines()
    assert f'Exec="{prefix}/bin/vellumtide"' in lines
    assert {"Name=Vellumtide", "Icon=com.vellumtide.desktop", "Categories=Utility;Clock;"} <= set(lines)
    for size in (16, 24, 32, 48, 64, 128, 256):
        icon = prefix / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / "com.vellumtide.desktop.png"
        assert desktop.run(["identify", "-format", "%wx%h", str(icon)]).stdout == f"{size}x{size}"
    # How an update tries a new version before it is put in use: no display, no settings, no lock.
    said = subprocess.run([prefix / "bin" / "vellumtide", "--version"], capture_output=True, text=True, timeout=30,
                          env={name: value for name, value in desktop.env.items() if name != "DISPLAY"})
    assert (said.returncode, said.stdout) == (0, "Vellumtide 0.1.0\n"), said.stderr
    assert not config_dir(desktop).exists()


def test_the_program_users_run_and_install_refuses_the_test_hooks(desktop):
    built = app_build_dir() / "native" / "vellumtide"
    if not built.exists():
        pytest.skip(f"the program is not built in {app_build_dir()} (scripts/build.sh app)")
    prefix = desktop.folder / "prefix"
    subprocess.run(["cmake", "--install", str(app_build_dir()), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    for launcher in (built, prefix / "bin" / "vellumtide"):
        for flag in ("--update-endpoint=https://127.0.0.1:1/latest.json", "--update-key=AAAA",
                     "--update-ca=/tmp/ca.pem", "--product-server=https://127.0.0.1:1",
                     "--product-server-ca=/tmp/ca.pem"):
            ran = desktop.run([str(launcher), flag], timeout=30)
            assert ran.returncode != 0, (launcher, flag)
            assert f"{flag.split('=')[0]}= is accepted only by builds made for tests" in ran.stderr, ran.stderr


def test_an_installed_program_announces_a_signed_update_and_installs_it_from_the_tray_over_a_slow_link(desktop):
    """The archive takes 25 s to arrive, longer than a request to the server may take. An installation
    that was killed earlier left its download and half-unpacked tree, which go when the program starts."""
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server, trickle=25)
    write_settings(desktop, {"general": {"autostart": True, "lang": "en"}})
    launcher = str(prefix / "bin" / "vellumtide")
    temp = desktop.folder / "tmp"  # where the download goes
    left = [prefix / "lib" / "vellumtide" / ".incoming-k1ll3d" / "bin", temp / "vellumtide-update-k1ll3d"]
    for folder in left:
        folder.mkdir(parents=True)
        (folder / "part").write_bytes(b"\0" * 4096)
    process = desktop.start([launcher, *args], log_name="vellumtide.log", env={**desktop.env, "TMPDIR": str(temp)})
    wait_until(lambda: tray_name(desktop, process.pid), timeout=20, what="the tray icon")
    wait_until(lambda: not left[0].parent.exists() and not left[1].exists(),
               what="the leftovers of the killed installation to go")
    assert installed(prefix / "lib" / "vellumtide") == ["0.1.0", "current"]
    assert os.listdir(temp) == []

    autostart = wait_until(lambda: list((config_dir(desktop).parent / "autostart").glob("*.desktop")),
                           what="the start-at-login entry")[0]
    assert f"{prefix}/lib/vellumtide/current/bin/vellumtide" in autostart.read_text()

    note = wait_until(lambda: notifications(daemon), timeout=40, what="the announcement")
    assert [(n["summary"], n["body"]) for n in note] == [
        ("Vellumtide", "Version 0.2.0 is available. Install it from the tray menu or settings")]
    tray = Tray(desktop, process.pid)
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()),
               what="the tray entry")
    tray.click("Install update (0.2.0)")

    started_file = prefix / "lib" / "vellumtide" / "0.2.0" / "started.json"
    started = json.loads(wait_until(lambda: started_file.exists() and started_file.read_text(), timeout=90,
                                    what="the new version's start"))
    assert started == {"version": "0.2.0", "args": [launcher, *args], "pid": process.pid, "replaces": "0.1.0"}
    assert process.wait(timeout=10) == 0
    assert os.readlink(prefix / "lib" / "vellumtide" / "current") == "0.2.0"
    assert installed(prefix / "lib" / "vellumtide") == ["0.1.0", "0.2.0", "current"]
    assert sorted(os.listdir(prefix / "lib" / "vellumtide" / "0.2.0")) == ["bin", "started.json"]
    assert json.loads((config_dir(desktop) / "settings.json").read_text())["general"]["autostart"] is True
    assert [r["path"] for r in server.requests()] == ["/latest.json", "/latest.json", f"/releases/{ARCHIVE}"]
    assert os.listdir(temp) == []


def test_an_update_that_fails_to_download_or_verify_installs_nothing_and_says_why(desktop, webdriver):
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    releases = desktop.folder / "releases"
    manifest = json.loads((releases / "latest.json").read_text())
    tampered = bytearray((releases / ARCHIVE).read_bytes())
    tampered[len(tampered) // 2] ^= 0x01
    (releases / "tampered.tar.gz").write_bytes(tampered)
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    listen(session, "desk")
    entry = manifest["platforms"]["linux-x86_64"]
    base = entry["url"].rsplit("/", 1)[0]

    def serve(url):
        server.routes({"GET /latest.json": {"body": {**manifest, "platforms": {"linux-x86_64": {**entry, "url": url}}}},
                       f"GET /releases/{ARCHIVE}": {"file": str(releases / ARCHIVE)},
                       "GET /releases/tampered.tar.gz": {"file": str(releases / "tampered.tar.gz")}})

    for url, text in [(f"{base}/tampered.tar.gz", "The signature verification failed"),
                      (f"{base}/missing.tar.gz", "Download request failed with status: 404"),
                      (entry["url"].replace("https://", "http://"),
                       "the update's address is not an https address: " + entry["url"].replace("https://", "http://"))]:
        serve(url)
        assert invoke(session, "update_install") == {"error": text}
        assert installed(prefix / "lib" / "vellumtide") == ["0.1.0", "current"]
        assert os.readlink(prefix / "lib" / "vellumtide" / "current") == "0.1.0"
    assert [e for e in heard(session) if e["t"] == "updating"] == [{"t": "updating"}] * 3
    assert invoke(session, "update_check") == {"ok": "0.2.0"}


def test_an_archive_with_a_link_out_a_setuid_file_or_a_linked_program_installs_nothing(desktop, webdriver):
    """Validly signed, yet not what a release holds: each is refused before anything is put in place."""
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    elsewhere = desktop.folder / "elsewhere"
    elsewhere.mkdir()
    shutil.copy(PROBE, elsewhere / "vellumtide")

    def link_out(tree):
        shutil.rmtree(tree / "bin")
        (tree / "bin").symlink_to(elsewhere)

    def setuid(tree):
        os.chmod(tree / "bin" / "vellumtide", 0o4755)

    def linked_program(tree):
        (tree / "lib").mkdir()
        os.replace(tree / "bin" / "vellumtide", tree / "lib" / "vellumtide")
        (tree / "bin" / "vellumtide").symlink_to("../lib/vellumtide")

    root = prefix / "lib" / "vellumtide"
    for change, text in [(link_out, f"the update's archive holds a link that leaves its folder: bin -> {elsewhere}"),
                         (setuid, "the update's archive holds a setuid or setgid member: bin/vellumtide"),
                         (linked_program, "the update's archive holds no program at bin/vellumtide")]:
        tree = probe_tree(desktop.folder)
        change(tree)
        release(desktop.folder, server, tree)
        assert invoke(session, "update_install") == {"error": text}
        assert installed(root) == ["0.1.0", "current"]
        assert os.readlink(root / "current") == "0.1.0"
    assert os.listdir(elsewhere) == ["vellumtide"]


def resign(folder, write):
    """Replaces the served archive with the one WRITE(path) makes, signed for 0.2.0 with FOLDER's key as the
    release script signs, and the manifest's signature with its own."""
    out = folder / "releases"
    archive = out / ARCHIVE
    write(archive)
    subprocess.run(["minisign", "-S", "-s", folder / "keys" / "update.key", "-m", archive, "-x",
                    f"{archive}.minisig", "-t", f"version:0.2.0 file:{ARCHIVE}"], check=True, capture_output=True)
    manifest = json.loads((out / "latest.json").read_text())
    manifest["platforms"]["linux-x86_64"]["signature"] = base64.b64encode(
        (out / f"{ARCHIVE}.minisig").read_bytes()).decode()
    (out / "latest.json").write_text(json.dumps(manifest))


def folder_as_link(target):
    """An archive whose one member is the version's folder "." as a link to TARGET."""
    def write(path):
        with tarfile.open(path, "w:gz") as tar:
            link = tarfile.TarInfo(".")
            link.type, link.linkname, link.mode = tarfile.SYMTYPE, target, 0o777
            tar.addfile(link)
    return write


def probe_with_filler(size):
    """An archive of the probe as bin/vellumtide and share/filler, SIZE zero bytes. The zeros are one
    compressed megabyte repeated as gzip members of their own, which readers join, so that the archive is
    quick to make."""
    megabyte = 1 << 20
    assert size % megabyte == 0

    def write(path):
        program = PROBE.read_bytes()
        members = []
        for name, length in (("bin/vellumtide", len(program)), ("share/filler", size)):
            member = tarfile.TarInfo(name)
            member.size, member.mode = length, 0o755
            members.append(member.tobuf(tarfile.GNU_FORMAT))
        padding = bytes(-len(program) % tarfile.BLOCKSIZE)
        zeros = gzip.compress(bytes(megabyte), compresslevel=1)
        with open(path, "wb") as out:
            out.write(gzip.compress(members[0] + program + padding + members[1]))
            for _ in range(size // megabyte):
                out.write(zeros)
            out.write(gzip.compress(bytes(2 * tarfile.BLOCKSIZE)))
    return write


def sparse_member(size):
    """An archive of the probe as bin/vellumtide and share/hole, a sparse file of SIZE bytes, nearly all hole."""
    def write(path):
        tree = probe_tree(path.parent.parent)
        (tree / "share").mkdir()
        with open(tree / "share" / "hole", "wb") as hole:
            hole.truncate(size)
        subprocess.run(["tar", "--create", "--gzip", "--sparse", "--file", path, "--directory", tree, "."],
                       check=True, capture_output=True)
    return write


def with_folders(folders_per_file, files):
    """An archive of the probe as bin/vellumtide and FILES empty files, each FOLDERS_PER_FILE folders deep
    under a top folder of its own; no folder is a member, and the members declare little more than the probe."""
    def write(path):
        program = PROBE.read_bytes()
        with tarfile.open(path, "w:gz") as tar:
            member = tarfile.TarInfo("bin/vellumtide")
            member.size, member.mode = len(program), 0o755
            tar.addfile(member, io.BytesIO(program))
            for number in range(files):
                member = tarfile.TarInfo("/".join([f"t{number}", *["d"] * (folders_per_file - 1), "f"]))
                tar.addfile(member, io.BytesIO())
    return write


def empty_program(path):
    tree = probe_tree(path.parent.parent)
    (tree / "bin" / "vellumtide").write_bytes(b"")
    subprocess.run(["tar", "--create", "--gzip", "--file", path, "--directory", tree, "."], check=True,
                   capture_output=True)


@pytest.mark.parametrize("write, text", [
    (folder_as_link("current"),
     "the update's archive holds its own folder as something other than a folder: . -> current"),
    (folder_as_link("0.1.0"),
     "the update's archive holds its own folder as something other than a folder: . -> 0.1.0"),
    (empty_program, "the update's program cannot be started: Exec format error"),
    (probe_with_filler(UNPACKED_BOUND), "the update's archive expands to more than 1 GiB"),
    (sparse_member(100 << 30), "the update's archive expands to more than 1 GiB"),
    (with_folders(250, 2), "the update's archive holds a member more than 32 folders deep"),
    (with_folders(30, 400), "the update's archive holds more than 10000 members"),
    (with_folders(1, 5001), "the update's archive holds more than 10000 members"),
], ids=["folder-links-to-current", "folder-links-to-the-running-version", "empty-program", "past-the-bound",
        "sparse-past-the-bound", "folders-too-deep", "many-parent-folders", "a-folder-for-each-file"])
def test_a_signed_release_that_would_not_run_or_would_flood_the_disk_installs_nothing(desktop, webdriver, write,
                                                                                      text):
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    resign(desktop.folder, write)
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    # Up to 10000 members are written before the bound refuses the next, and then removed: 20-25 s of a
    # loaded 2-core machine's time.
    session.set_script_timeout(120)
    root = prefix / "lib" / "vellumtide"
    assert invoke(session, "update_install") == {"error": text}
    assert installed(root) == ["0.1.0", "current"]
    assert os.readlink(root / "current") == "0.1.0"
    assert invoke(session, "update_check") == {"ok": "0.2.0"}  # the program goes on


def test_a_new_version_that_cannot_be_started_leaves_the_old_one_in_use(desktop, webdriver):
    """Its program says its version when tried, then empties itself, so starting it fails: "current" never
    left the old version, the new tree goes, and the command says why while the old program goes on."""
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    tree = probe_tree(desktop.folder)
    (tree / "bin" / "vellumtide").write_text('#!/bin/sh\necho "Vellumtide 0.2.0"\n: > "$0"\n')
    release(desktop.folder, server, tree)
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    root = prefix / "lib" / "vellumtide"
    assert invoke(session, "update_install") == {"error": (
        f"the new version cannot start: {root}/0.2.0/bin/vellumtide: Exec format error; "
        "version 0.1.0 stays in use")}
    assert installed(root) == ["0.1.0", "current"]
    assert os.readlink(root / "current") == "0.1.0"
    assert invoke(session, "update_check") == {"ok": "0.2.0"}


def test_the_link_a_switch_killed_midway_left_goes_at_the_next_start(desktop, webdriver):
    """A program killed between making ROOT/.current-<pid> and renaming it over "current" leaves the link; the
    next start removes it, but not one whose program still runs (another display's, switching now)."""
    prefix = desktop.folder / "prefix"
    install(prefix)
    root = prefix / "lib" / "vellumtide"
    ended = subprocess.Popen(["true"])
    ended.wait()
    (root / f".current-{ended.pid}").symlink_to("0.2.0")
    (root / f".current-{os.getpid()}").symlink_to("0.2.0")
    webdriver(str(prefix / "bin" / "vellumtide"))
    wait_until(lambda: not os.path.lexists(root / f".current-{ended.pid}"), what="the killed switch's link to go")
    assert installed(root) == [f".current-{os.getpid()}", "0.1.0", "current"]
    assert os.readlink(root / "current") == "0.1.0"


def probe_answering_only_the_try(ending):
    """A tree for 0.2.0 whose program says its version when tried and otherwise ENDING (shell)."""
    def make(folder):
        tree = probe_tree(folder)
        (tree / "bin" / "vellumtide").write_text(
            f'#!/bin/sh\n[ "$*" = --version ] && {{ echo "Vellumtide 0.2.0"; exit 0; }}\n{ending}\n')
        return tree
    return make


@pytest.mark.parametrize("ending, code", [("kill -SEGV $$", -11), ("exit 1", 1), ("exit 0", 0)],
                         ids=["crashes", "ends-at-once", "ends-well-at-once"])
def test_a_new_version_that_passes_the_try_but_never_comes_up_leaves_the_old_one(desktop, ending, code):
    """Installed from the tray, the new program ends before it is up: "current" still names the old
    version, so the menu entry starts it; it removes the version that never came up, says so in its log and
    a notification, and does not announce that version again, while the tray still offers it. The start
    after that knows it too: no announcement either."""
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    release(desktop.folder, server, probe_answering_only_the_try(ending)(desktop.folder))
    write_settings(desktop, {"general": {"lang": "en"}})
    launcher = str(prefix / "bin" / "vellumtide")
    root = prefix / "lib" / "vellumtide"
    process = desktop.start([launcher, *args], log_name="first.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                    what="the tray icon"))
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry")
    tray.click("Install update (0.2.0)")
    assert process.wait(timeout=60) == code
    assert os.readlink(root / "current") == "0.1.0"

    again = desktop.start([launcher, *args], log_name="again.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, again.pid) and again.pid, timeout=20,
                                    what="the old version's tray icon"))
    # Renamed aside first, then deleted, then logged.
    wait_until(lambda: installed(root) == ["0.1.0", "current"], timeout=20,
               what="the version that never came up to go")
    assert os.readlink(root / "current") == "0.1.0"
    wait_until(lambda: "version 0.2.0 was installed but did not start; it was removed and version 0.1.0 stays in use"
               in again.log_path.read_text(), what="the removal in the log")
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry after the next check")
    failed = ("Vellumtide", "Version 0.2.0 could not start and was removed; this version stays in use")
    available = ("Vellumtide", "Version 0.2.0 is available. Install it from the tray menu or settings")
    said = [(n["summary"], n["body"]) for n in notifications(daemon)]
    assert (said.count(failed), said.count(available)) == (1, 1)
    assert again.poll() is None

    desktop.stop_process(again)
    third = desktop.start([launcher, *args], log_name="third.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, third.pid) and third.pid, timeout=20,
                                    what="the third start's tray icon"))
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry after the third start's check")
    # A window in which an announcement of that check, sent before the tray was refreshed, must NOT arrive.
    time.sleep(3)
    said = [(n["summary"], n["body"]) for n in notifications(daemon)]
    assert (said.count(failed), said.count(available)) == (1, 1)
    assert third.poll() is None


HANDED_OVER = ".handed-over-0.2.0"  # marks the version the running one handed over to (docs/updates.md)
FAILED = ("Vellumtide", "Version 0.2.0 could not start and was removed; this version stays in use")
AVAILABLE = ("Vellumtide", "Version 0.2.0 is available. Install it from the tray menu or settings")


def stays_unannounced(daemon, tray, said):
    """Waits for the check that fills the tray, then a window in which an announcement of that check, sent
    before the tray was refreshed, could still arrive; gives what the notifications then say."""
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry after the check")
    time.sleep(3)
    return [(n["summary"], n["body"]) for n in notifications(daemon)] == said


def installed_with_a_release_to_announce(desktop):
    """Version 0.1.0 installed under the desktop's folder, 0.2.0 published, a tray watcher and a notification
    daemon running, the texts in English: returns the daemon, the program's arguments and ROOT."""
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    write_settings(desktop, {"general": {"lang": "en"}})
    return daemon, args, prefix / "lib" / "vellumtide"


@pytest.mark.parametrize("case", ["never-handed-over", "record-unwritable", "killed-while-removing"])
def test_only_a_version_handed_over_to_that_never_came_up_is_removed_and_it_is_never_announced(desktop, case):
    """Version 0.2.0 beside the version in use. Not handed over to (an installation killed before it started
    it, or a version that ran before an older build was installed over it), it stays and is announced.
    Handed over to and never up, it goes: where update.json cannot be written (a folder in its place) that
    start says it could not start and does not announce it too; a program killed while it removes the
    version (a logout) has recorded it first, so the next start does not announce it."""
    daemon, args, root = installed_with_a_release_to_announce(desktop)
    shutil.copytree(probe_tree(desktop.folder), root / "0.2.0")
    if case != "never-handed-over":
        (root / HANDED_OVER).touch()
    launcher = str(root.parent.parent / "bin" / "vellumtide")

    if case == "never-handed-over":
        process = desktop.start([launcher, *args])
        tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                        what="the tray icon"))
        wait_until(lambda: notifications(daemon), timeout=40, what="the announcement")
        assert stays_unannounced(daemon, tray, [AVAILABLE])
        assert installed(root) == ["0.1.0", "0.2.0", "current"]
        return

    if case == "record-unwritable":
        (config_dir(desktop) / "update.json").mkdir(parents=True)
        process = desktop.start([launcher, *args])
        tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                        what="the tray icon"))
        wait_until(lambda: notifications(daemon), timeout=20, what="the removal's notification")
        assert stays_unannounced(daemon, tray, [FAILED])
        assert installed(root) == ["0.1.0", "current"]
        return

    # Enough files that the removal takes a while: the program is killed as soon as the folder was renamed
    # aside, before its tree is gone.
    filler = root / "0.2.0" / "filler"
    filler.mkdir()
    for n in range(50000):
        (filler / str(n)).touch()
    first = desktop.start([launcher, *args], log_name="first.log")
    wait_until(lambda: not (root / "0.2.0").exists(), timeout=30, step=0.001, what="the removal to begin")
    os.kill(first.pid, signal.SIGKILL)
    first.wait(timeout=10)
    assert any(name.startswith(".incoming-removed-0.2.0") for name in os.listdir(root)), "killed too late"
    again = desktop.start([launcher, *args], log_name="again.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, again.pid) and again.pid, timeout=20,
                                    what="the tray icon"))
    assert stays_unannounced(daemon, tray, [])
    assert installed(root) == ["0.1.0", "current"]


def test_the_program_puts_its_version_in_use_once_it_is_up(desktop):
    """The program itself as the new version: started from its own folder by an update while "current" names
    the version it replaces, it switches "current" once its tray is up; a program started from a folder
    "current" does not name, without being told what it replaces, switches nothing."""
    start_helper(desktop, "fake_sni_watcher.py")
    prefix = desktop.folder / "prefix"
    install(prefix)
    root = prefix / "lib" / "vellumtide"
    shutil.copytree(probe_tree(desktop.folder), root / "0.0.9")
    os.remove(root / "current")
    os.symlink("0.0.9", root / "current")
    process = desktop.start([str(root / "0.1.0" / "bin" / "vellumtide")], log_name="new.log",
                            env={**desktop.env, "VELLUMTIDE_REPLACES": "0.0.9"})
    wait_until(lambda: tray_name(desktop, process.pid), timeout=20, what="the tray icon")
    wait_until(lambda: os.readlink(root / "current") == "0.1.0", what="the new version put in use")
    assert installed(root) == ["0.0.9", "0.1.0", "current"]
    desktop.stop_process(process)

    os.remove(root / "current")
    os.symlink("0.0.9", root / "current")
    process = desktop.start([str(root / "0.1.0" / "bin" / "vellumtide")], log_name="plain.log")
    wait_until(lambda: tray_name(desktop, process.pid), timeout=20, what="the tray icon")
    assert os.readlink(root / "current") == "0.0.9"


@pytest.mark.parametrize("end, held", [
    ("display", "new"), (signal.SIGTERM, "new"), ("display", "old"), (signal.SIGTERM, "old"), (signal.SIGTERM, None),
], ids=["display-gone-as-the-new-starts", "SIGTERM-as-the-new-starts", "display-gone-after-the-mark",
        "SIGTERM-after-the-mark", "SIGTERM-at-the-mark"])
def test_a_logout_during_the_hand_over_leaves_the_new_version_to_be_offered_again(desktop, end, held):
    """The session ends during the hand-over, as at a logout just after "Install": the X server ends or
    SIGTERM comes while strace holds the exec 3 s, on its way out (the new program starting) or on its way in
    (the old program, its mark made), or SIGTERM comes the instant the mark appears. The new version is the
    program itself in a folder of its own, which another program of this install holds (as one starting in
    another session does), so the installation takes it as it is. The program ends as the end of the
    session does, with status 0, in whichever image the end reached, and leaves no mark: the version did not
    fail by itself, so the next login neither removes nor records it, and announces it again."""
    if held and not shutil.which("strace"):
        pytest.skip("strace is missing")
    _, args, root = installed_with_a_release_to_announce(desktop)
    shutil.copytree(root / "0.1.0", root / "0.2.0")
    starting = os.open(root / "0.2.0", os.O_RDONLY)
    fcntl.flock(starting, fcntl.LOCK_SH)
    launcher = str(root.parent.parent / "bin" / "vellumtide")
    process = desktop.start([launcher, *args], log_name="first.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                    what="the tray icon"))
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry")
    if held:
        delay = "delay_exit" if held == "new" else "delay_enter"
        tracer = desktop.start(["strace", "-f", "-p", str(process.pid), "-o", "/dev/null", "-e", "trace=execve",
                                "-e", f"inject=execve:{delay}=3000000"], log_name="strace.log")
        wait_until(lambda: "attached" in tracer.log_path.read_text(), what="strace to attach")
    tray.click("Install update (0.2.0)")
    if held == "new":
        new_program = os.path.realpath(root / "0.2.0" / "bin" / "vellumtide")
        wait_until(lambda: runs(process.pid, new_program), timeout=60, step=0.01, what="the new program's exec")
    else:
        wait_until(lambda: (root / HANDED_OVER).exists(), timeout=60, step=0.001, what="the hand-over's mark")
    os.close(starting)  # the program holds the folder itself
    if end == "display":
        desktop.end_display(keep_number=True)
    else:
        os.kill(process.pid, end)
    assert process.wait(timeout=30) == 0, process.log_path.read_text()
    assert installed(root) == ["0.1.0", "0.2.0", "current"]
    if not held:  # without the mark no start removes it; the rows above show the next login
        assert not (config_dir(desktop) / "update.json").exists()
        return

    desktop.log_in_again()
    start_helper(desktop, "fake_sni_watcher.py")
    daemon = start_helper(desktop, "fake_notifications.py")
    again = desktop.start([launcher, *args], log_name="again.log")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, again.pid) and again.pid, timeout=20,
                                    what="the next login's tray icon"))
    wait_until(lambda: notifications(daemon), timeout=40, what="the announcement")
    assert stays_unannounced(daemon, tray, [AVAILABLE])
    assert installed(root) == ["0.1.0", "0.2.0", "current"]
    assert not (config_dir(desktop) / "update.json").exists()


def test_a_new_version_that_came_up_is_kept_while_the_install_lock_is_held_and_put_in_use_later(desktop):
    """The program itself as a new version started by an update, while a process of this user holds the install
    lock from the hand-over mark's appearance, as a stuck installation does, until the program has given up
    switching "current" (30 s). It came up: its mark goes at once, so no start of the old version takes it for
    one that could not start, nothing is recorded, and it tries again once the lock is free."""
    start_helper(desktop, "fake_sni_watcher.py")
    prefix = desktop.folder / "prefix"
    install(prefix)
    root = prefix / "lib" / "vellumtide"
    shutil.copytree(root / "0.1.0", root / "0.2.0")
    stuck = os.open(root / LOCK_FILE, os.O_WRONLY | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(stuck, fcntl.LOCK_EX)
        (root / HANDED_OVER).touch()
        process = desktop.start([str(root / "0.2.0" / "bin" / "vellumtide")], log_name="new.log",
                                env={**desktop.env, "VELLUMTIDE_REPLACES": "0.1.0"})
        wait_until(lambda: tray_name(desktop, process.pid), timeout=20, what="the tray icon")
        wait_until(lambda: not (root / HANDED_OVER).exists(), what="the mark of a version that came up to go")
        wait_until(lambda: "another installation of Vellumtide is under way" in process.log_path.read_text(),
                   timeout=60, what="the switch to give up")
        assert os.readlink(root / "current") == "0.1.0"
    finally:
        os.close(stuck)
    wait_until(lambda: os.readlink(root / "current") == "0.2.0", timeout=30, what="the switch tried again")
    assert installed(root) == ["0.1.0", "0.2.0", "current"]
    assert not (config_dir(desktop) / "update.json").exists()
    assert process.poll() is None


def test_a_full_disk_during_the_unpack_installs_nothing_and_says_so(desktop, webdriver):
    """The install root on a small file system with room for the installed version and little more."""
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    root = prefix / "lib" / "vellumtide"
    root.mkdir(parents=True)
    size = os.path.getsize(program("vellumtide")) + (4 << 20)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(root)],
                      capture_output=True).returncode != 0:
        pytest.skip("a file system cannot be mounted here")
    try:
        install(prefix)
        args = server.program_args() + publish_release(desktop.folder, server)
        session = webdriver(str(prefix / "bin" / "vellumtide"), args)
        session.get("vellumtide://app/app/index.html")
        free = os.statvfs(root).f_bavail
        assert invoke(session, "update_install") == {
            "error": "the update's archive cannot be unpacked: no space left on the disk"}
        assert installed(root) == ["0.1.0", "current"]
        assert os.readlink(root / "current") == "0.1.0"
        assert os.statvfs(root).f_bavail == free
        assert invoke(session, "update_check") == {"ok": "0.2.0"}
    finally:
        subprocess.run(["umount", "--lazy", str(root)], check=False)  # gone once the program ends


def runs(pid, program):
    """Whether process PID runs PROGRAM (a real path); not while it is between two programs."""
    try:
        return os.readlink(f"/proc/{pid}/exe") == program
    except OSError:
        return False


def program_pid(program):
    """The pid of the process that runs PROGRAM, once there is one."""
    real = os.path.realpath(program)

    def find():
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == real:
                    return int(entry)
            except OSError:
                pass
        return None
    return wait_until(find, what=f"{program} to run")


@pytest.mark.parametrize("limit, text", [
    (1 << 20, "the download cannot be written to disk: file too large"),
    (16 << 20, "the update's archive cannot be unpacked: file too large"),
], ids=["during-the-download", "during-the-unpack"])
def test_a_file_size_limit_refuses_the_update_and_the_program_goes_on(desktop, webdriver, limit, text):
    """RLIMIT_FSIZE (`ulimit -f`) set on the running program: a write past it fails as any write error does,
    instead of SIGXFSZ ending the program. The archive (some megabytes) unpacks to a 32 MiB file."""
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    resign(desktop.folder, probe_with_filler(32 << 20))
    archive_size = os.path.getsize(desktop.folder / "releases" / ARCHIVE)
    assert (archive_size > limit) == (text.startswith("the download")), archive_size
    temp = desktop.folder / "tmp"  # where the download goes
    temp.mkdir()
    desktop.env["TMPDIR"] = str(temp)
    root = prefix / "lib" / "vellumtide"
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    pid = program_pid(root / "0.1.0" / "bin" / "vellumtide")
    subprocess.run(["prlimit", f"--pid={pid}", f"--fsize={limit}"], check=True)
    assert invoke(session, "update_install") == {"error": text}
    assert installed(root) == ["0.1.0", "current"]
    assert os.readlink(root / "current") == "0.1.0"
    assert os.listdir(temp) == []
    assert invoke(session, "update_check") == {"ok": "0.2.0"}  # the program goes on
    assert program_pid(root / "0.1.0" / "bin" / "vellumtide") == pid


# Locks each of the named files and folders of the install root given first, as far as it can, with
# read-only descriptors: exclusively, or shared when the second argument is "shared".
HOLDER = """
import fcntl, os, sys, time
held = []
shared = sys.argv[2] == "shared"
for name in sys.argv[3:] if shared else sys.argv[2:]:
    try:
        fcntl.flock(os.open(os.path.join(sys.argv[1], name), os.O_RDONLY), fcntl.LOCK_SH if shared else fcntl.LOCK_EX)
        held.append(name)
    except OSError as error:
        print(name, error.strerror, flush=True)
print("holding", *held, flush=True)
time.sleep(3600)
"""


def installed_for_all_to_read(desktop):
    """Version 0.1.0 installed where every user can read it (folders of mode 755, as a system-wide install),
    0.2.0 published and a tray watcher running: returns the program's arguments and ROOT."""
    start_helper(desktop, "fake_sni_watcher.py")
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    root = prefix / "lib" / "vellumtide"
    for folder in (desktop.folder, prefix, prefix / "lib", root):
        os.chmod(folder, 0o755)
    return args, root


def test_another_user_who_can_read_the_install_root_cannot_hold_up_an_installation(desktop):
    """nobody (uid 65534) reads the install root (a home folder of mode 755, a system-wide install) and
    locks what it can open: the installation from the tray goes on."""
    args, root = installed_for_all_to_read(desktop)
    launcher = str(root.parent.parent / "bin" / "vellumtide")
    process = desktop.start([launcher, *args])
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                    what="the tray icon"))
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry")
    assert os.stat(root / LOCK_FILE).st_mode & 0o7777 == 0o600

    holder = desktop.start(["/usr/bin/python3", "-c", HOLDER, str(root), ".", LOCK_FILE], log_name="holder.log",
                           user=65534, group=65534, extra_groups=[])
    said = wait_until(lambda: "holding" in holder.log_path.read_text() and holder.log_path.read_text(),
                      what="the other user's locks")
    assert said.splitlines() == [".install-lock Permission denied", "holding ."]
    tray.click("Install update (0.2.0)")
    started_file = root / "0.2.0" / "started.json"
    started = json.loads(wait_until(lambda: started_file.exists() and started_file.read_text(), timeout=90,
                                    what="the new version's start"))
    assert (started["version"], started["pid"]) == ("0.2.0", process.pid)
    assert holder.poll() is None


def test_another_user_who_locks_the_folder_of_a_version_cannot_keep_it_from_starting(desktop):
    """nobody locks the folder of the version in use before the program starts, as anyone who can read
    it can: the program starts all the same, and the folder stays."""
    start_helper(desktop, "fake_sni_watcher.py")
    prefix = desktop.folder / "prefix"
    install(prefix)
    root = prefix / "lib" / "vellumtide"
    for folder in (desktop.folder, prefix, prefix / "lib", root):
        os.chmod(folder, 0o755)
    holder = desktop.start(["/usr/bin/python3", "-c", HOLDER, str(root), "0.1.0"], log_name="holder.log",
                           user=65534, group=65534, extra_groups=[])
    wait_until(lambda: "holding 0.1.0" in holder.log_path.read_text(), what="the other user's lock")
    process = desktop.start([str(prefix / "bin" / "vellumtide")])
    wait_until(lambda: tray_name(desktop, process.pid), timeout=30, what="the tray icon")
    assert "version 0.1.0 is locked by another process" in process.log_path.read_text()
    assert installed(root) == ["0.1.0", "current"]
    assert holder.poll() is None


# Watches the install root given (inotify, which needs no more than reading it) and, as soon as it can open
# one of the folders named after it (the folder of an installation under way, which becomes its version's),
# asks for an exclusive lock on it without pause until it has it, and says so.
LOCKER = """
import ctypes, fcntl, os, struct, sys, time
libc = ctypes.CDLL(None, use_errno=True)
watch = libc.inotify_init()
assert libc.inotify_add_watch(watch, sys.argv[1].encode(), 0x4 | 0x80 | 0x100) >= 0  # attrib, moved to, create
print("watching", flush=True)
while True:
    os.read(watch, 4096)
    for name in os.listdir(sys.argv[1]):
        if not name.startswith(tuple(sys.argv[2:])):
            continue
        try:
            folder = os.open(os.path.join(sys.argv[1], name), os.O_RDONLY | os.O_DIRECTORY)
        except OSError:
            continue
        print("opened", name, flush=True)
        while libc.flock(folder, fcntl.LOCK_EX | fcntl.LOCK_NB) != 0:
            pass
        print("locked", flush=True)
        time.sleep(3600)
"""


def test_another_user_who_locks_the_new_version_as_soon_as_it_can_cannot_spoil_the_installation(desktop):
    """nobody waits for an exclusive lock on the new version's folder from the moment it can open it: the
    installation holds its version until the new program ends, which puts itself in use, and nothing records
    the version as one that could not start."""
    args, root = installed_for_all_to_read(desktop)
    locker = desktop.start(["/usr/bin/python3", "-c", LOCKER, str(root), ".incoming-", "0.2.0"],
                           log_name="locker.log", user=65534, group=65534, extra_groups=[])
    wait_until(lambda: "watching" in locker.log_path.read_text(), what="the other user's watch")
    if not shutil.which("strace"):
        pytest.skip("strace is missing")
    # Each lock the program asks for comes 50 ms late, so that any instant in which the folder is open to
    # others and not held is long enough for the other user's lock.
    launcher = str(root.parent.parent / "bin" / "vellumtide")
    process = desktop.start(["strace", "-f", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=flock", "-e",
                             "inject=flock:delay_enter=50000", launcher, *args])
    pid = wait_until(lambda: program_pid(root / "0.1.0" / "bin" / "vellumtide"), what="the program under strace")
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, pid) and pid, timeout=30, what="the tray icon"))
    wait_until(lambda: any(e.get("label") == "Install update (0.2.0)" for e in tray.layout()), timeout=40,
               what="the tray entry")
    tray.click("Install update (0.2.0)")
    started_file = root / "0.2.0" / "started.json"
    started = json.loads(wait_until(lambda: started_file.exists() and started_file.read_text(), timeout=90,
                                    what=lambda: "the new version's start; " + process.log_path.read_text()))
    assert (started["version"], started["pid"]) == ("0.2.0", pid)
    assert process.wait(timeout=10) == 0
    assert os.readlink(root / "current") == "0.2.0"
    assert "opened" in locker.log_path.read_text()
    wait_until(lambda: "locked" in locker.log_path.read_text(), what="the other user's lock once the program ended")
    assert installed(root) == ["0.1.0", "0.2.0", "current"]
    assert not (config_dir(desktop) / "update.json").exists()


def test_another_users_lock_on_a_version_that_never_came_up_neither_keeps_it_nor_has_it_run(desktop):
    """0.2.0 was handed over to and never came up, and nobody holds a shared lock on its folder, as anyone who
    can read it can. The next start removes and records it all the same and does not announce it; "Install"
    from the tray then runs what it has just downloaded and verified, not the kept tree."""
    args, root = installed_for_all_to_read(desktop)
    daemon = start_helper(desktop, "fake_notifications.py")
    write_settings(desktop, {"general": {"lang": "en"}})
    shutil.copytree(probe_answering_only_the_try("exit 3")(desktop.folder), root / "0.2.0")
    (root / HANDED_OVER).touch()
    holder = desktop.start(["/usr/bin/python3", "-c", HOLDER, str(root), "shared", "0.2.0"], log_name="holder.log",
                           user=65534, group=65534, extra_groups=[])
    wait_until(lambda: "holding 0.2.0" in holder.log_path.read_text(), what="the other user's lock")
    process = desktop.start([str(root.parent.parent / "bin" / "vellumtide"), *args])
    tray = Tray(desktop, wait_until(lambda: tray_name(desktop, process.pid) and process.pid, timeout=20,
                                    what="the tray icon"))
    wait_until(lambda: notifications(daemon), timeout=20, what="the removal's notification")
    assert stays_unannounced(daemon, tray, [FAILED])
    assert installed(root) == ["0.1.0", "current"]

    tray.click("Install update (0.2.0)")
    started_file = root / "0.2.0" / "started.json"
    started = json.loads(wait_until(lambda: started_file.exists() and started_file.read_text(), timeout=90,
                                    what=lambda: "the new version's start; " + process.log_path.read_text()))
    assert (started["version"], started["pid"]) == ("0.2.0", process.pid)
    assert process.wait(timeout=10) == 0
    assert holder.poll() is None


def test_a_pipe_in_place_of_the_install_lock_is_refused_at_once_and_the_checks_go_on(desktop, webdriver):
    """A pipe at ROOT/.install-lock, whose open would wait for a reader: the start's check still announces the
    update, and an installation is refused at once, naming the file, with nothing installed."""
    daemon, args, root = installed_with_a_release_to_announce(desktop)
    os.mkfifo(root / LOCK_FILE, 0o600)
    session = webdriver(str(root.parent.parent / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    wait_until(lambda: notifications(daemon), timeout=40, what="the announcement")
    assert [(n["summary"], n["body"]) for n in notifications(daemon)] == [AVAILABLE]
    session.set_script_timeout(60)
    asked = time.monotonic()
    assert invoke(session, "update_install") == {
        "error": f"{root}/{LOCK_FILE} is not a regular file; remove it to install updates"}
    assert time.monotonic() - asked < 30  # not the lock's own wait
    assert installed(root) == ["0.1.0", "current"]


def test_an_installation_waits_for_the_one_under_way_at_most_30_s_and_says_so(desktop, webdriver):
    """The install lock's file held as another installation holds it: the command answers within 40 s, naming
    the cause, with nothing installed or left behind, and the program goes on."""
    server = StandInServer(desktop)
    prefix = desktop.folder / "prefix"
    install(prefix)
    args = server.program_args() + publish_release(desktop.folder, server)
    temp = desktop.folder / "tmp"
    temp.mkdir()
    desktop.env["TMPDIR"] = str(temp)
    root = prefix / "lib" / "vellumtide"
    session = webdriver(str(prefix / "bin" / "vellumtide"), args)
    session.get("vellumtide://app/app/index.html")
    session.set_script_timeout(60)
    lock = os.open(root / LOCK_FILE, os.O_WRONLY | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        asked = time.monotonic()
        assert invoke(session, "update_install") == {"error": "another installation of Vellumtide is under way"}
        assert time.monotonic() - asked < 40
        assert installed(root) == ["0.1.0", "current"]
        assert os.listdir(temp) == []
    finally:
        os.close(lock)
    assert invoke(session, "update_check") == {"ok": "0.2.0"}
