"""The account pane in the real program against the stand-in product server, driven through its own
fields and buttons: the e-mail and code rules with their messages, consent, the sign-in journey with the
restore prompt and both of its answers, the nickname, backup, restore, sign-out, and a picture of every
step in both languages and themes."""
import contextlib
import json
import re
import subprocess
import time

import pytest
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import wait_until
from main_page import DEFAULT_SIZE, MIN_SIZE, MainPage
from shell_program import config_dir, start_helper
from stand_in_server import StandInServer
from test_feeds_program import notifications

HOSTILE = '<img src=x onerror="window.__ran=1">'
SESSION = {"status": 200, "body": {}, "headers": [["Set-Cookie", "vt_user=s3ss10n; Path=/; HttpOnly"]]}


def remote_backup(general):
    """A backup that holds desktop settings saved on another computer."""
    return {"body": {"format": "vellumtide", "version": 1, "storage": {"vellumtide-desktop": {
        "general": general, "look": {"face": "nixie"}, "changed": 1_700_000_000_000}}}}


EMPTY_BACKUP = {"body": {"format": "vellumtide", "version": 1, "storage": {}}}

MESSAGES = {  # the texts a user reads, Korean then English
    "bad_email": ("이메일 주소를 확인해 주세요.", "Check the email address."),
    "code": ("인증번호 6자리", "6-digit code"),
    "bad_code": ("인증번호가 맞지 않아요. ?번 더 시도할 수 있어요.", "Wrong code. ? tries left."),
    "rate_limited": ("요청이 너무 많아요. 잠시 후 다시 시도해 주세요.", "Too many requests. Try again shortly."),
    "agree_both": ("두 항목에 모두 동의해야 계정을 만들 수 있어요.", "Please agree to both to continue."),
    "nick_taken": ("이미 쓰고 있는 닉네임이에요.", "That nickname is taken."),
    "signed_in": ("로그인했어요", "Signed in"),
    "saved": ("저장했어요", "Saved"),
    "pulled": ("계정의 설정으로 바꿨어요", "Restored from your account"),
    "no_remote": ("계정에 저장된 앱 설정이 없어요", "No app settings in your account yet"),
    "backed": ("백업했어요", "Backed up"),
    "never": ("마지막 백업 아직 없어요", "Last backup Never"),
}


class AccountPane:
    """The main page on the account pane of a program that talks to the stand-in server."""

    def __init__(self, desktop, webdriver, lang="en", theme="dark"):
        self.server = StandInServer(desktop)
        self.page = MainPage(desktop, webdriver, {"general": {"lang": lang, "theme": theme}},
                             self.server.program_args())
        self.lang = lang
        self.remote = remote_backup({"lang": lang, "theme": theme})
        self.page.go("account")

    def say(self, key):
        return MESSAGES[key][0 if self.lang == "ko" else 1]

    def field(self, css):
        return self.page.session.find_element(By.CSS_SELECTOR, css)

    def type(self, css, text, enter=False):
        def typed():
            try:
                field = self.field(css)
                field.clear()
                field.send_keys(text + (Keys.ENTER if enter else ""))
                return True
            except StaleElementReferenceException:  # a "settings" event drew the pane again meanwhile
                return False
        wait_until(typed, what=f"typing into {css}")

    def click(self, css):
        self.page.click(css)

    def error(self):
        return self.page.js("return document.querySelector('.accerr').textContent")

    def error_in_view(self):
        """Whether the error line lies inside the visible part of the pane."""
        return self.page.js("""
            const line = document.querySelector('.accerr').getBoundingClientRect();
            const pane = document.getElementById('pane').getBoundingClientRect();
            return line.top >= pane.top && line.bottom <= pane.bottom;""")

    def toast(self):
        return self.page.js("return document.getElementById('toast').textContent")

    def step(self):
        """Which form shows: "email", "code", "agree", "nick", "card" or None."""
        return self.page.js("""
            if (document.getElementById('acc-email')) return 'email';
            if (document.getElementById('acc-code')) return 'code';
            if (document.getElementById('acc-terms')) return 'agree';
            if (document.getElementById('acc-nick')) return 'nick';
            return document.querySelector('.acard') ? 'card' : null;""")

    def wait_step(self, step):
        wait_until(lambda: self.step() == step and not self.page.js(
            "return !!document.querySelector('#pane .spin')"), what=f"the {step} step")

    def calls(self, call):
        return [r for r in self.server.requests() if f"{r['method']} {r['path']}" == call]

    def sign_in(self, remote, nick=None, consent=False):
        """From the e-mail step to the signed-in view (and the restore prompt when the backup holds settings)."""
        self.server.routes({"POST /api/auth/send": {"status": 200},
                            "POST /api/auth/verify": SESSION,
                            "GET /api/auth/me": {"body": {"email": "me@example.com", "nick": nick}},
                            "GET /api/me/backup": self.remote if remote else EMPTY_BACKUP,
                            "PUT /api/me/backup": {"keep": True},
                            "POST /api/auth/logout": {"status": 200}})
        self.type("#acc-email", "me@example.com", enter=True)
        self.wait_step("code")
        self.type("#acc-code", "123456", enter=True)
        self.wait_step("nick" if nick is None else "card")


@pytest.fixture
def account_pane(desktop, webdriver):
    return lambda **kw: AccountPane(desktop, webdriver, **kw)


EMAIL_ROWS = [
    # typed address, passes the rule
    ("me@example", False),      # no full stop after the at sign
    ("m e@example.com", False),  # a space inside
    ("me@example.c", False),    # one letter after the last full stop
    ("@example.com", False),
    ("me@@example.com", False),
    ("a@b.Co", True),           # one-letter name and host, two letters in any case
]


@pytest.mark.parametrize("lang", ["ko", "en"])
def test_the_email_and_code_rules_show_their_messages_without_a_request(account_pane, lang):
    pane = account_pane(lang=lang)
    pane.page.resize(MIN_SIZE)  # the smallest window: the form's end is below the fold
    pane.server.routes({"POST /api/auth/send": {"status": 429, "body": {"error": "rate_limited"}}})
    for address, passes in EMAIL_ROWS:
        pane.type("#acc-email", address)
        pane.click("[data-fn='acc-send']")
        if not passes:
            assert pane.error() == pane.say("bad_email"), address
    # The server's refusal shows in the error line and the form stays where it was.
    wait_until(lambda: pane.error() == pane.say("rate_limited"), what="the server's refusal")
    assert pane.step() == "email"
    assert [json.loads(r["body"])["email"] for r in pane.calls("POST /api/auth/send")] == ["a@b.Co"]

    pane.server.routes({"POST /api/auth/send": {"status": 200},
                        "POST /api/auth/verify": {"status": 400, "body": {"error": "bad_code"}}})
    pane.type("#acc-email", "  me@example.com ", enter=True)
    pane.wait_step("code")
    assert pane.error() == ""
    assert json.loads(pane.calls("POST /api/auth/send")[-1]["body"])["email"] == "me@example.com"
    assert "me@example.com" in pane.page.js("return document.querySelector('#pane .hint').textContent")
    pane.page.wait("document.activeElement.id === 'acc-code'", "the focus in the code field")

    # Non-digits are dropped before the length test.
    for typed in ("12 345", "abcdef", "12345"):
        pane.type("#acc-code", typed)
        pane.click("[data-fn='acc-verify']")
        assert pane.error() == pane.say("code"), typed
    assert pane.calls("POST /api/auth/verify") == []

    pane.type("#acc-code", "123456", enter=True)
    wait_until(lambda: pane.error() == pane.say("bad_code"), what="the wrong-code message")
    assert pane.error_in_view()
    assert json.loads(pane.calls("POST /api/auth/verify")[0]["body"]) == {"email": "me@example.com", "code": "123456"}

    # The step survives another pane; its error does not.
    pane.page.go("timer")
    pane.page.go("account")
    assert (pane.step(), pane.error()) == ("code", "")
    pane.click("[data-fn='acc-resend']")
    wait_until(lambda: len(pane.calls("POST /api/auth/send")) == 3, what="the second code")
    pane.wait_step("code")
    pane.click("[data-fn='acc-other']")
    assert pane.step() == "email"
    assert pane.field("#acc-email").get_attribute("value") == "me@example.com"


STEPS = ["email", "code", "agree", "prompt", "nick", "card"]


def check_and_picture(pane, step, lang, theme):
    """A picture of the step at both window sizes; no key shows in place of a text, nothing sticks out."""
    page = pane.page
    text = page.js("return document.body.innerText")
    assert re.findall(r"\b(?:[a-z]+_)+[a-z]+\b", text) == [], step
    for size in (DEFAULT_SIZE, MIN_SIZE):
        page.resize(size)
        page.picture(f"account-{step}-{lang}-{theme}-{size[0]}")
        assert page.sideways_overflow() == [], (step, size)
        # A part of the pane squeezed below its content would spill over the next one.
        assert page.js("return [...document.getElementById('pane').children]"
                       ".filter(e => e.scrollHeight > e.clientHeight + 1).map(e => e.className)") == [], (step, size)
    page.resize(DEFAULT_SIZE)


@pytest.mark.parametrize("lang", ["ko", "en"])
@pytest.mark.parametrize("theme", ["dark", "light"])
def test_the_sign_in_journey_through_the_pane(account_pane, lang, theme):
    pane = account_pane(lang=lang, theme=theme)
    page = pane.page
    assert page.js("return document.querySelectorAll('#pane .perk').length") == 3
    check_and_picture(pane, "email", lang, theme)

    pane.server.routes({"POST /api/auth/send": {"status": 200}, "POST /api/auth/verify": {"status": 428}})
    pane.type("#acc-email", "me@example.com", enter=True)
    pane.wait_step("code")
    check_and_picture(pane, "code", lang, theme)

    # A new account: the server asks for consent; both boxes are needed.
    pane.type("#acc-code", "123456", enter=True)
    pane.wait_step("agree")
    assert pane.error() == ""
    links = page.js("return [...document.querySelectorAll('#pane a[data-link]')].map(a => a.dataset.link)")
    prefix = "https://vellumtide.com/" + ("ko/" if lang == "ko" else "")
    assert links == [prefix + "terms/", prefix + "privacy/"]
    pane.click("#acc-terms")
    pane.click("[data-fn='acc-agree']")
    assert pane.error() == pane.say("agree_both")
    assert len(pane.calls("POST /api/auth/verify")) == 1
    check_and_picture(pane, "agree", lang, theme)

    pane.server.routes({"POST /api/auth/verify": SESSION,
                        "GET /api/auth/me": {"body": {"email": "me@example.com", "nick": None}},
                        "GET /api/me/backup": pane.remote,
                        "POST /api/auth/nick": {"status": 409, "body": {"error": "nick_taken"}}})
    pane.click("#acc-priv")
    pane.click("[data-fn='acc-agree']")
    page.wait("!document.getElementById('modal').hidden", "the restore prompt")
    assert json.loads(pane.calls("POST /api/auth/verify")[-1]["body"]) == {
        "email": "me@example.com", "code": "123456", "agree": {"terms": True, "privacy": True}}
    assert pane.toast() == pane.say("signed_in")
    check_and_picture(pane, "prompt", lang, theme)

    # "Restore" takes the other computer's settings.
    pane.click("[data-fn='remote-pull']")
    wait_until(lambda: page.settings()["look"]["face"] == "nixie", what="the restored settings")
    page.wait("document.getElementById('modal').hidden", "the prompt to close")
    wait_until(lambda: pane.toast() == pane.say("pulled"), what="the restored toast")

    # No nickname yet: the server judges the one typed.
    pane.wait_step("nick")
    assert pane.say("never") in page.js("return document.getElementById('pane').innerText").replace("\n", " ")
    pane.type("#acc-nick", "  taken ")
    pane.click("[data-fn='acc-nick']")
    wait_until(lambda: pane.error() == pane.say("nick_taken"), what="the refusal")
    assert json.loads(pane.calls("POST /api/auth/nick")[0]["body"]) == {"nick": "taken"}
    assert pane.field("#acc-nick").get_attribute("value") == "taken"
    check_and_picture(pane, "nick", lang, theme)

    # The server's nickname is shown as the characters it is made of.
    pane.server.routes({"POST /api/auth/nick": {"body": {"nick": HOSTILE}},
                        "GET /api/me/backup": EMPTY_BACKUP, "PUT /api/me/backup": {"keep": True},
                        "POST /api/auth/logout": {"status": 200}})
    pane.type("#acc-nick", "neo", enter=True)
    pane.wait_step("card")
    assert pane.toast() == pane.say("saved")
    assert page.js("return document.querySelector('.aname b').textContent") == HOSTILE
    assert page.js("return document.querySelector('.aav').textContent + document.getElementById('av').textContent"
                   ) == "<<"
    assert page.js("return document.querySelectorAll('#pane img, #av img').length") == 0
    assert page.js("return window.__ran === undefined")

    # Backup and restore from the signed-in view.
    pane.click("[data-fn='acc-push']")
    wait_until(lambda: pane.toast() == pane.say("backed"), what="the backup toast")
    put = pane.calls("PUT /api/me/backup")[-1]
    assert json.loads(put["body"])["storage"]["vellumtide-desktop"]["look"]["face"] == "nixie"
    wait_until(lambda: pane.say("never") not in page.js("return document.getElementById('pane').innerText")
               .replace("\n", " "), what="the time of the backup")
    pane.server.routes({"GET /api/me/backup": EMPTY_BACKUP, "POST /api/auth/logout": {"status": 200}})
    pane.click("[data-fn='acc-pull']")
    wait_until(lambda: pane.toast() == pane.say("no_remote"), what="the nothing-to-restore toast")
    check_and_picture(pane, "card", lang, theme)
    assert page.js("return document.querySelector('#pane [data-link]').dataset.link") == (
        "https://vellumtide.com/studio/")
    pane.click("[data-cat='mine']")
    assert page.js("return document.querySelector('.tab.on').dataset.pane") == "design"
    page.go("account")

    # Signing out shows the signed-out view at an empty e-mail step.
    pane.click("[data-fn='acc-logout']")
    pane.wait_step("email")
    assert pane.calls("POST /api/auth/logout")
    assert pane.field("#acc-email").get_attribute("value") == ""
    assert page.js("return document.querySelectorAll('#pane .perk').length") == 3
    assert page.js("return document.getElementById('av').classList.contains('on')") is False


def test_the_restore_prompt_keeps_this_computers_settings_or_closes_with_escape(account_pane):
    pane = account_pane(lang="ko")
    page = pane.page
    settings = page.settings()
    settings["look"]["face"] = "swiss"
    page.js("return VTN.invoke('set_settings', {settings: arguments[0]})", settings)

    # An account that has a nickname and a backup: the prompt follows; Escape does neither.
    pane.sign_in(remote=True, nick="neo")
    page.wait("!document.getElementById('modal').hidden", "the restore prompt")
    before = len(pane.server.requests())
    page.desktop.run(["xdotool", "windowactivate", "--sync", page.window, "key", "Escape"])
    page.wait("document.getElementById('modal').hidden", "the prompt to close")
    time.sleep(0.5)  # a window in which no request is to go out
    assert len(pane.server.requests()) == before
    assert page.settings()["look"]["face"] == "swiss"

    pane.click("[data-fn='acc-logout']")
    pane.wait_step("email")
    pane.sign_in(remote=True, nick="neo")
    page.wait("!document.getElementById('modal').hidden", "the restore prompt again")
    pane.click("[data-fn='remote-keep']")
    wait_until(lambda: pane.calls("PUT /api/me/backup"), what="this computer's settings uploaded")
    put = json.loads(pane.calls("PUT /api/me/backup")[-1]["body"])
    assert put["storage"]["vellumtide-desktop"]["look"]["face"] == "swiss"
    assert page.js("return document.getElementById('modal').hidden")
    assert page.settings()["look"]["face"] == "swiss"


@contextlib.contextmanager
def read_only(folder):
    """`folder` read-only for every process, root's too (root writes through file modes): a read-only bind
    mount over it, as a folder on a read-only file system."""
    if subprocess.run(["mount", "--bind", str(folder), str(folder)], capture_output=True).returncode != 0:
        pytest.skip("a folder cannot be mounted here")
    try:
        subprocess.run(["mount", "-o", "remount,bind,ro", str(folder)], check=True)
        yield
    finally:
        subprocess.run(["umount", "--lazy", str(folder)], check=True)


def test_a_sign_in_or_sign_out_the_folder_cannot_keep_is_told_and_not_shown(desktop, account_pane):
    """With the configuration folder read-only, a sign-in or a sign-out would last until the program ends:
    neither takes place, the pane says why and shows what the next start finds, the user is told."""
    daemon = start_helper(desktop, "fake_notifications.py")
    pane = account_pane(lang="en")
    folder = config_dir(desktop)
    told = "Sign-in cannot be saved: Read-only file system", "Sign-out cannot be saved: Read-only file system"

    pane.server.routes({"POST /api/auth/send": {"status": 200}, "POST /api/auth/verify": SESSION,
                        "GET /api/auth/me": {"body": {"email": "me@example.com", "nick": "neo"}},
                        "GET /api/me/backup": EMPTY_BACKUP, "POST /api/auth/logout": {"status": 200}})
    pane.type("#acc-email", "me@example.com", enter=True)
    pane.wait_step("code")
    with read_only(folder):
        # Signed out already: no file to remove, though the folder refuses to unlink even a missing one.
        assert pane.page.js("return await VTN.invoke('auth_logout')") is None
        pane.type("#acc-code", "123456", enter=True)
        wait_until(lambda: pane.error() == "Something went wrong: " + told[0], what="the refused sign-in")
        assert pane.step() == "code"
        assert pane.page.js("return (await VTN.invoke('get_all')).account") == {"email": None, "nick": None}
    assert not (folder / "account.json").exists()

    pane.type("#acc-code", "123456", enter=True)
    pane.wait_step("card")
    with read_only(folder):
        logouts = len(pane.calls("POST /api/auth/logout"))
        pane.click("[data-fn='acc-logout']")
        wait_until(lambda: pane.toast() == "Something went wrong: " + told[1], what=lambda: f"the refused sign-out: {pane.toast()!r}")
        pane.wait_step("card")
        assert len(pane.calls("POST /api/auth/logout")) == logouts
    assert json.loads((folder / "account.json").read_text())["token"] == "s3ss10n"

    wait_until(lambda: len(notifications(daemon)) >= 2, what="the notifications")
    assert [note["body"] for note in notifications(daemon)] == list(told)
    log = (desktop.folder / "webdriver.log").read_text()
    assert all(f"vellumtide: {text}" in log for text in told)
