"""Signing in, backing up, restoring and signing out through the real program against the stand-in product
server: the page calls the commands by VTN.invoke, as the main window's account pane does."""
import json
import os

import pytest

from conftest import program
from shell_program import config_dir, start_helper
from stand_in_server import StandInServer, header

PAGE = "vellumtide://app/app/index.html"


def invoke(session, name, args=None):
    return session.execute_script("""
        try { return {ok: await VTN.invoke(arguments[0], arguments[1])}; }
        catch (e) { return {error: e}; }""", name, args if args is not None else {})


@pytest.fixture
def signed_out(desktop, webdriver):
    start_helper(desktop, "fake_sni_watcher.py")
    server = StandInServer(desktop)
    session = webdriver(program("vellumtide"), server.program_args())
    session.get(PAGE)
    return session, server


def test_sign_in_back_up_restore_and_sign_out(desktop, signed_out):
    session, server = signed_out
    account_file = config_dir(desktop) / "account.json"

    server.routes({"POST /api/auth/send": {"status": 200},
                   "POST /api/auth/verify": {"status": 428, "body": {"error": "consent"}}})
    assert invoke(session, "auth_send", {"email": "me@example.com"}) == {"ok": None}
    assert invoke(session, "auth_verify", {"email": "me@example.com", "code": "123456", "agree": False}) == {
        "error": "agree_required"}

    server.routes({"POST /api/auth/verify": {"status": 200, "body": {},
                                             "headers": [["Set-Cookie", "vt_user=s3ss10n; Path=/; HttpOnly"]]},
                   "GET /api/auth/me": {"body": {"email": "Me@Example.com", "nick": None}},
                   "GET /api/me/backup": {"kept": True},
                   "PUT /api/me/backup": {"keep": True}})
    answer = invoke(session, "auth_verify", {"email": "me@example.com", "code": "123456", "agree": True})
    assert answer == {"ok": {"email": "Me@Example.com", "nick": None, "remote": None}}
    assert account_file.read_text() == '{"token":"s3ss10n","email":"Me@Example.com","nick":null}'
    assert os.stat(account_file).st_mode & 0o777 == 0o600
    assert invoke(session, "get_all")["ok"]["account"] == {"email": "Me@Example.com", "nick": None}

    settings = invoke(session, "get_all")["ok"]["settings"]
    settings["look"]["face"] = "nixie"
    invoke(session, "set_settings", {"settings": settings})
    pushed = invoke(session, "sync_push")["ok"]
    put = [r for r in server.requests() if r["method"] == "PUT"][-1]
    assert header(put, "cookie") == "vt_user=s3ss10n"
    document = json.loads(put["body"])
    assert sorted(document) == ["designs", "format", "storage", "version"]
    assert document["storage"]["vellumtide-desktop"]["look"]["face"] == "nixie"
    assert document["storage"]["vellumtide-desktop"]["synced"] == pushed
    assert invoke(session, "get_all")["ok"]["settings"]["synced"] == pushed

    settings["look"]["face"] = "swiss"
    invoke(session, "set_settings", {"settings": settings})
    assert invoke(session, "sync_pull") == {"ok": True}
    restored = invoke(session, "get_all")["ok"]["settings"]
    assert restored["look"]["face"] == "nixie"
    assert restored["synced"] == pushed and restored["changed"] > pushed
    assert json.loads((config_dir(desktop) / "settings.json").read_text())["look"]["face"] == "nixie"

    server.routes({"GET /api/me/backup": {"kept": True},
                   "GET /api/me/designs": {"body": {"items": [{"id": 3, "title": "Sky", "design": {"v": 1}}]}},
                   "POST /api/auth/logout": {"status": 500}})
    assert invoke(session, "my_designs") == {"ok": [{"design": {"v": 1}, "id": 3, "name": "Sky", "src": "gallery"}]}

    assert invoke(session, "auth_logout") == {"ok": None}
    assert not account_file.exists()
    assert invoke(session, "get_all")["ok"]["account"] == {"email": None, "nick": None}
    before = len(server.requests())
    assert invoke(session, "my_designs") == {"error": "login_required"}
    assert invoke(session, "sync_push") == {"error": "login_required"}
    assert len(server.requests()) == before


def test_server_failures_are_the_commands_error_texts(desktop, signed_out):
    session, server = signed_out
    server.routes({"POST /api/auth/send": {"status": 429, "body": {"error": "rate_limited"}},
                   "POST /api/auth/nick": {"status": 503, "raw": "<html>busy</html>"},
                   "GET /api/me/backup": {"status": 401, "body": {"error": "login"}}})
    assert invoke(session, "auth_send", {"email": "me@example.com"}) == {"error": "rate_limited"}
    assert invoke(session, "auth_nick", {"nick": "neo"}) == {"error": "http_503"}
    assert invoke(session, "sync_pull") == {"error": "login"}
    assert all(header(r, "cookie") is None for r in server.requests())
    # The program is still answering.
    assert invoke(session, "get_all")["ok"]["version"] == "0.1.0"


def test_a_backup_redirected_without_its_body_fails_and_stays_unsynced(desktop, webdriver):
    folder = config_dir(desktop)
    folder.mkdir(parents=True)
    (folder / "account.json").write_text('{"token":"s3ss10n","email":"me@example.com","nick":null}')
    server = StandInServer(desktop)
    session = webdriver(program("vellumtide"), server.program_args())
    session.get(PAGE)
    landing = f"https://127.0.0.1:{server.ready['port']}/api/me/backup-moved"

    for status in (301, 302, 303):
        server.routes({"GET /api/me/backup": {"body": None},
                       "PUT /api/me/backup": {"status": status, "headers": [["Location", landing]]},
                       "/api/me/backup-moved": {"status": 200, "body": {}}})
        assert invoke(session, "sync_push") == {"error": "network: the server redirected the request with status "
                                                         f"{status}, after which it would be sent again without its body"}
        assert invoke(session, "get_all")["ok"]["settings"]["synced"] == 0
    assert "backup-moved" not in json.dumps(server.requests())
    assert not (folder / "settings.json").exists() or json.loads((folder / "settings.json").read_text())["synced"] == 0

    for status in (307, 308):
        server.routes({"GET /api/me/backup": {"body": None},
                       "PUT /api/me/backup": {"status": status, "headers": [["Location", landing]]},
                       "PUT /api/me/backup-moved": {"keep": True}})
        pushed = invoke(session, "sync_push")["ok"]
        moved = server.requests()[-1]
        assert moved["path"] == "/api/me/backup-moved" and header(moved, "cookie") == "vt_user=s3ss10n"
        assert json.loads(moved["body"])["storage"]["vellumtide-desktop"]["synced"] == pushed
        assert invoke(session, "get_all")["ok"]["settings"]["synced"] == pushed
