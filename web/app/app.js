/* The main window's page: a thin editor over the core. It reads everything with get_all, edits one copy of
   the settings in place and sends it whole with set_settings 200 ms after the last change, and follows the
   core through the "desk" event. Sections: texts, helpers, state and commands, controls, top bar and tabs,
   events and the ring, sounds, panes, start. */
(function () {
  'use strict';

  var SITE_HOST = 'vellumtide.com';
  var SITE = 'https://' + SITE_HOST + '/';

  // ---- Texts: [Korean, English] ------------------------------------------------------------------------
  var TX = {
    p_design: ['디자인', 'Design'],
    p_mini: ['미니 시계', 'Mini clock'],
    p_saver: ['화면 보호기', 'Screen saver'],
    p_timer: ['타이머', 'Timer'],
    p_alarms: ['알람', 'Alarms'],
    p_widgets: ['위젯', 'Widgets'],
    p_auto: ['자동화', 'Automation'],
    p_keys: ['단축키', 'Shortcuts'],
    p_settings: ['설정', 'Settings'],

    cta_on: ['모니터 시계 켜기', 'Show monitor clocks'],
    cta_off: ['모니터 시계 끄기', 'Hide monitor clocks'],
    theme: ['테마', 'Theme'],
    account: ['계정', 'Account'],
    monitors: ['모니터', 'Monitors'],
    identify: ['모니터 확인', 'Identify monitors'],
    on_start_s: ['시작할 때 켜기', 'Show on launch'],
    on_start: ['앱을 시작할 때 켜기', 'Show when the app starts'],
    m_off: ['끔', 'Off'],
    m_clock: ['시계', 'Clock'],
    m_wall: ['배경화면', 'Wallpaper'],
    which_clock: ['어떤 시계', 'Which clock'],
    look_same: ['기본과 같게', 'Same as default'],
    look_own: ['따로 고르기', 'Choose separately'],
    change: ['바꾸기', 'Change'],
    sec: ['초', 'Seconds'],
    date: ['날짜', 'Date'],
    clocks_off_note: ['모니터 시계가 꺼져 있어요. 위의 스위치를 켜면 보여요.', 'Monitor clocks are off. Turn on the switch above to show them.'],
    custom: ['나만의 디자인', 'Custom design'],

    default_clock: ['기본 시계', 'Default clock'],
    home_d: ['여기서 고른 시계가 모니터, 미니 시계, 화면 보호기의 기본 시계가 돼요.', 'The clock you pick here is the default for monitors, the mini clock and the screen saver.'],
    tz: ['시간대', 'Time zone'],
    tz_local: ['이 컴퓨터의 시간대', 'This computer’s time zone'],
    t_builtin: ['기본 시계', 'Built-in'],
    t_designs: ['디자인', 'Designs'],
    t_mine: ['내 시계', 'My clocks'],
    pick_h: ['시계 고르기', 'Choose a clock'],
    mine_login: ['로그인하면 웹에서 만든 시계를 쓸 수 있어요.', 'Sign in to use the clocks you made on the web.'],
    go_login: ['로그인하러 가기', 'Go to sign in'],
    mine_empty: ['아직 시계가 없어요.', 'No clocks yet.'],
    loading: ['불러오는 중…', 'Loading…'],
    cancel: ['취소', 'Cancel'],
    choose: ['고르기', 'Choose'],
    from_gallery: ['갤러리', 'Gallery'],
    from_mine: ['내가 만든 시계', 'Made by me'],
    open_site: ['웹에서 시계 만들기', 'Make clocks on the web'],

    mini: ['미니 시계', 'Mini clock'],
    mini_d: ['다른 창 위에 떠 있는 작은 시계예요. 끌어서 옮기고, 가장자리를 끌어 크기를 바꾸고, 두 번 클릭하면 이 창이 열려요.',
      'A small clock that floats above other windows. Drag to move, drag the edges to resize, double-click to open this window.'],
    mini_on: ['미니 시계 보이기', 'Show mini clock'],
    through: ['클릭 통과', 'Click-through'],
    through_d: ['클릭이 아래 창으로 전달돼요. 시계를 옮기려면 트레이 메뉴에서 꺼 주세요.',
      'Clicks pass through to windows below. Turn it off from the tray menu to move the clock.'],
    opacity: ['불투명도', 'Opacity'],
    k_mini: ['미니 시계 켜기·끄기', 'Mini clock on / off'],

    t_saver: ['화면 보호기', 'Screen saver'],
    saver_d: ['컴퓨터를 쓰지 않을 때 모든 모니터에 시계를 띄워요. 마우스를 움직이거나 키를 누르면 사라져요.',
      'Shows a clock on every monitor when the computer is idle. Move the mouse or press a key to dismiss.'],
    saver_on: ['화면 보호기 쓰기', 'Use screen saver'],
    run_now: ['지금 시작', 'Start now'],
    idle_after: ['이만큼 쉬면 시작', 'Start after idle for'],
    min_n: ['{n}분', '{n} min'],
    wall_h: ['배경화면 시계', 'Wallpaper clock'],
    wall_d: ['배경화면 자리에 살아 있는 시계를 놓아요. 모니터 시계가 켜져 있을 때 적용돼요.',
      'A live clock in place of your wallpaper. Applies while monitor clocks are on.'],

    timer: ['타이머', 'Timer'],
    timers_d: ['창을 닫아도 트레이에서 계속 돌고, 끝나면 소리로 알려 줘요.',
      'Keeps running in the tray when the window is closed, and notifies you with sound when done.'],
    pomo: ['뽀모도로', 'Pomodoro'],
    start_pomo: ['뽀모도로 시작', 'Start Pomodoro'],
    pause: ['일시정지', 'Pause'],
    resume: ['계속', 'Resume'],
    stop: ['멈추기', 'Stop'],
    focus: ['집중', 'Focus'],
    brk: ['휴식', 'Break'],
    long_brk: ['긴 휴식', 'Long break'],
    rounds: ['긴 휴식 전 횟수', 'Rounds before long break'],
    round_n: ['{n}번째', 'Round {n}'],
    ready: ['준비', 'Ready'],
    start: ['시작', 'Start'],
    sound: ['소리', 'Sound'],
    notify: ['알림', 'Notifications'],
    show_alarm_s: ['알람 때 창 열기', 'Show on alarm'],

    alarms: ['알람', 'Alarms'],
    alarm_d: ['요일을 고르지 않으면 한 번 울리고 꺼져요.', 'With no days selected, an alarm rings once and turns off.'],
    add_alarm: ['알람 추가', 'Add alarm'],
    no_alarm: ['아직 알람이 없어요.', 'No alarms yet.'],
    label: ['이름', 'Label'],
    days: ['일,월,화,수,목,금,토', 'S,M,T,W,T,F,S'],

    ring_alarm: ['알람', 'Alarm'],
    ring_timer: ['타이머가 끝났어요', 'Time’s up'],
    snooze: ['5분 뒤 다시', 'Snooze 5 min'],
    dismiss: ['끄기', 'Dismiss'],

    widgets: ['위젯', 'Widgets'],
    widgets_d: ['모니터 시계, 화면 보호기, 배경화면의 한쪽 구석에 작은 정보 상자를 더해요.',
      'Adds a small info box to a corner of monitor clocks, the screen saver and wallpaper.'],
    sys: ['시스템 상태', 'System status'],
    cpu: ['CPU', 'CPU'],
    mem: ['메모리', 'Memory'],
    net: ['네트워크 속도', 'Network speed'],
    bat: ['배터리', 'Battery'],
    temp: ['온도', 'Temperature'],
    temp_d: ['온도를 알려 주지 않는 컴퓨터도 있어요.', 'Some computers do not report temperature.'],
    media: ['지금 재생 중', 'Now playing'],
    media_d_win: ['데스크톱의 미디어 플레이어(MPRIS: Spotify, 브라우저 등)에서 재생 중인 것을 보여 줘요. ',
      'Shows what the desktop’s media players play (MPRIS: Spotify, browsers and more). '],
    corner: ['위치', 'Position'],
    scope: ['표시할 곳', 'Show on'],
    scope_clock: ['큰 시계', 'Large clocks'],
    scope_all: ['미니 시계에도', 'Mini clock too'],
    live_wait: ['시계가 화면에 있을 때 값이 들어와요.', 'Values arrive while a clock is on screen.'],

    auto_h: ['자동화', 'Automation'],
    auto_d: ['알아서 켜고, 끄고, 숨기게 만들어요.', 'Let Vellumtide show, hide and switch itself.'],
    fs_h: ['전체 화면 앱 감지', 'Full-screen app detection'],
    fs_d: ['그 모니터에서 게임이나 영상이 전체 화면이면 비켜 줘요.', 'Gets out of the way when a game or video is full screen on that monitor.'],
    fs_hide: ['숨기기', 'Hide'],
    fs_dim: ['어둡게', 'Dim'],
    sch_h: ['켜고 끄는 시간', 'On/off schedule'],
    sch_d: ['정한 시간 동안 시계를 까맣게 가렸다가 다시 보여 줘요.', 'Blacks out the clocks during the hours you set and brings them back after.'],
    sch_off: ['끄는 시각', 'Turn off at'],
    sch_on: ['켜는 시각', 'Turn on at'],
    sch_days: ['요일', 'Days'],
    autostart_s: ['로그인할 때 시작', 'Start at login'],
    start_hidden_s: ['트레이에서 시작', 'Start in tray'],
    awake_s: ['화면 켜 두기', 'Keep display awake'],

    keys: ['단축키', 'Shortcuts'],
    keys_d: ['어느 앱에서든 돼요. 칸을 누르고 키 조합을 눌러 주세요.', 'Works from any app. Click a box and press the key combination.'],
    k_main: ['Vellumtide 창 열기·닫기', 'Show / hide Vellumtide'],
    k_clocks: ['모니터 시계 켜기·끄기', 'Monitor clocks on / off'],
    k_pomo: ['뽀모도로 시작', 'Start Pomodoro'],
    k_timer: ['타이머 시작', 'Start timer'],
    k_stop: ['타이머·알람 멈추기', 'Stop timer / alarm'],
    k_next: ['다음 디자인', 'Next design'],
    k_saver: ['화면 보호기 시작', 'Start screen saver'],
    k_press: ['키를 누르세요…', 'Press keys…'],
    k_none: ['없음', 'None'],
    k_reset: ['기본값으로', 'Reset to defaults'],
    k_bad: ['다른 프로그램이 쓰고 있거나 쓸 수 없는 조합이에요.', 'In use by another app or not allowed.'],
    k_hint: ['Esc는 취소, Backspace는 지우기', 'Esc to cancel, Backspace to clear'],

    settings: ['설정', 'Settings'],
    set_d: ['앱이 움직이는 방식이에요.', 'How the app behaves.'],
    lang: ['언어', 'Language'],
    lang_auto: ['시스템', 'System'],
    light: ['밝게', 'Light'],
    dark: ['어둡게', 'Dark'],
    close_tray_s: ['닫으면 트레이로', 'Close to tray'],
    tray_time_s: ['트레이에 시각 표시', 'Time in tray'],
    auto_upd_s: ['자동 업데이트', 'Auto update'],
    new_ver: ['새 버전 {v}이(가) 있어요', 'Version {v} is available'],
    install: ['설치', 'Install'],
    check: ['지금 확인', 'Check now'],
    latest: ['최신 버전이에요', 'You’re up to date'],
    installing: ['설치 중… 끝나면 다시 시작해요', 'Installing… the app will restart'],
    manage: ['관리', 'Manage'],
    not_signed: ['로그인하지 않았어요', 'Not signed in'],
    verify: ['로그인', 'Sign in'],
    site: [SITE_HOST + ' 열기', 'Open ' + SITE_HOST],
    quit: ['Vellumtide 종료', 'Quit Vellumtide'],

    acc_d: ['로그인은 선택이에요. 로그인하지 않아도 모든 기능을 쓸 수 있어요.', 'Signing in is optional. Every feature works without it.'],
    p1: ['웹에서 만든 내 시계', 'Your clocks from the web'],
    p1d: ['에디터에서 만들거나 갤러리에 올린 시계를 모니터, 미니 시계, 화면 보호기에 써요.',
      'Use clocks you made in the editor or posted to the gallery on monitors, the mini clock and the screen saver.'],
    p2: ['설정 백업', 'Settings backup'],
    p2d: ['모니터 배치, 알람, 단축키를 계정에 저장해요.', 'Your monitor layout, alarms and shortcuts are saved to your account.'],
    p3: ['어느 컴퓨터에서나', 'On every computer'],
    p3d: ['다른 컴퓨터에서 로그인하면 모든 설정을 그대로 가져와요.', 'Sign in on another computer to bring everything with you.'],
    email: ['이메일', 'Email'],
    send_code: ['인증번호 받기', 'Send code'],
    code: ['인증번호 6자리', '6-digit code'],
    code_sent: ['{e}(으)로 인증번호를 보냈어요. 10분 동안 유효해요.', 'We sent a code to {e}. It is valid for 10 minutes.'],
    resend: ['다시 보내기', 'Resend'],
    other_email: ['다른 이메일 쓰기', 'Use another email'],
    agree_h: ['처음 오셨네요', 'Welcome'],
    agree_d: ['계정을 만들려면 아래 내용에 동의해 주세요.', 'Please agree to the following to create your account.'],
    agree_terms: ['서비스 이용약관에 동의해요', 'I agree to the Terms of Service'],
    agree_priv: ['개인정보 처리방침에 동의해요', 'I agree to the Privacy Policy'],
    view: ['보기', 'View'],
    make_acc: ['계정 만들기', 'Create account'],
    nick_h: ['닉네임 정하기', 'Choose a nickname'],
    nick_d: ['갤러리에 시계를 올릴 때 보이는 이름이에요. 2~20자.', 'Shown when you post clocks to the gallery. 2–20 characters.'],
    save: ['저장', 'Save'],
    saved: ['저장했어요', 'Saved'],
    logout: ['로그아웃', 'Sign out'],
    backup_now: ['지금 백업', 'Back up now'],
    pull: ['계정에서 가져오기', 'Restore from account'],
    last_backup: ['마지막 백업', 'Last backup'],
    never: ['아직 없어요', 'Never'],
    backed: ['백업했어요', 'Backed up'],
    pulled: ['계정의 설정으로 바꿨어요', 'Restored from your account'],
    no_remote: ['계정에 저장된 앱 설정이 없어요', 'No app settings in your account yet'],
    remote_q: ['이 계정에 다른 컴퓨터에서 저장한 앱 설정이 있어요. 가져올까요?',
      'This account has app settings saved from another computer. Restore them?'],
    remote_yes: ['가져오기', 'Restore'],
    remote_no: ['이 컴퓨터 설정 유지', 'Keep this computer’s'],
    signed_in: ['로그인했어요', 'Signed in'],
    my_clocks: ['내 시계', 'My clocks'],

    err: ['문제가 생겼어요: {e}', 'Something went wrong: {e}'],
    e_bad_code: ['인증번호가 맞지 않아요. {n}번 더 시도할 수 있어요.', 'Wrong code. {n} tries left.'],
    e_expired: ['인증번호가 만료됐어요. 다시 받아 주세요.', 'The code expired. Request a new one.'],
    e_rate_limited: ['요청이 너무 많아요. 잠시 후 다시 시도해 주세요.', 'Too many requests. Try again shortly.'],
    e_bad_email: ['이메일 주소를 확인해 주세요.', 'Check the email address.'],
    e_network: ['인터넷에 연결할 수 없어요.', 'Can’t reach the internet.'],
    e_blocked: ['이용이 제한된 계정이에요.', 'This account is restricted.'],
    e_settings_too_large: ['설정이 4MiB를 넘어서 저장할 수 없어요. 알람이나 나만의 디자인을 줄여 주세요.',
      'The settings would pass 4 MiB and cannot be saved. Remove some alarms or custom designs.'],
    e_nick_length: ['닉네임은 2~20자예요.', 'Nicknames are 2–20 characters.'],
    e_nick_chars: ['글자, 숫자, 밑줄(_), 점(.), 하이픈(-)만 쓸 수 있어요.', 'Letters, numbers, _ . - only.'],
    e_nick_reserved: ['쓸 수 없는 닉네임이에요.', 'That nickname is not allowed.'],
    e_nick_taken: ['이미 쓰고 있는 닉네임이에요.', 'That nickname is taken.'],
    e_nick_wait: ['닉네임은 7일에 한 번 바꿀 수 있어요.', 'You can change your nickname once every 7 days.']
  };

  function has(obj, key) { return Object.prototype.hasOwnProperty.call(obj, key); }

  // The text of a key in the page language with its placeholders filled; a missing key stands for itself.
  function t(key, values) {
    var pair = has(TX, key) ? TX[key] : [key, key];
    var text = L === 'ko' ? pair[0] : pair[1];
    if (values) {
      Object.keys(values).forEach(function (name) {
        text = text.split('{' + name + '}').join(String(values[name]));
      });
    }
    return text;
  }

  // Markup-safe text: every text that goes into markup passes through here, so values from settings,
  // monitors, the account or the server can never become markup.
  function esc(value) {
    return String(value).replace(/[&<>"]/g, function (c) {
      return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c];
    });
  }
  function tx(key, values) { return esc(t(key, values)); }

  // A failure's own text: a command's rejection is the error text itself, a thrown error carries a message.
  function errText(error) {
    return error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
  }
  // An error's text as the user reads it: known error texts have their own row, anything else the generic one.
  function errMsg(error) {
    var text = errText(error);
    var key = text.indexOf('network') === 0 ? 'e_network' : 'e_' + text;
    return has(TX, key) ? t(key) : t('err', { e: text });
  }

  // ---- Helpers ---------------------------------------------------------------------------------------------
  function pad(n) { return (n < 10 ? '0' : '') + n; }

  function mmss(ms) {
    var s = Math.ceil(Math.max(0, ms) / 1000);
    var h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, x = s % 60;
    return h > 0 ? h + ':' + pad(m) + ':' + pad(x) : pad(m) + ':' + pad(x);
  }

  // A stored time as a short local date and time; 0 (or none) is "never".
  function fmtTime(ms) {
    if (!ms) return t('never');
    try {
      return new Date(ms).toLocaleString(L === 'ko' ? 'ko-KR' : 'en-US',
        { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
    } catch (e) {
      return '';
    }
  }

  // A typed time as "HH:MM" (hours below 24, minutes below 60, a one-digit hour completed), or null for
  // anything else, so no field can store a time that never comes.
  function parseTime(text) {
    var m = /^(\d{1,2}):(\d{2})$/.exec(String(text).trim());
    if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return null;
    return (m[1].length === 1 ? '0' : '') + m[1] + ':' + m[2];
  }

  function bytes(n) {
    if (n == null) return '—';
    var units = ['B', 'KB', 'MB', 'GB', 'TB'], i = 0;
    while (n >= 1024 && i < units.length - 1) { n /= 1024; i++; }
    return (i === 0 || n >= 100 ? String(Math.round(n)) : n.toFixed(1)) + ' ' + units[i];
  }

  var KEY_NAMES = { CommandOrControl: 'Ctrl', Control: 'Ctrl', Alt: 'Alt', Shift: 'Shift' };
  function keyLabel(accel) {
    if (!accel) return t('k_none');
    return accel.split('+').map(function (part) { return has(KEY_NAMES, part) ? KEY_NAMES[part] : part; }).join(' + ');
  }

  // The accelerator name of a physical key (KeyboardEvent.code), so every keyboard layout records the keys
  // the shell grabs; null for keys a shortcut cannot use.
  var NAMED_KEYS = { ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Space: 'Space',
    Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown', Insert: 'Insert' };
  function keyName(code) {
    var m = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
    if (m) return m[1];
    if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
    return has(NAMED_KEYS, code) ? NAMED_KEYS[code] : null;
  }

  function getP(obj, path) {
    return path.split('/').reduce(function (v, k) { return v == null ? undefined : v[k]; }, obj);
  }
  function setP(obj, path, value) {
    var keys = path.split('/'), last = keys.pop();
    var target = keys.reduce(function (v, k) {
      if (v[k] == null || typeof v[k] !== 'object') v[k] = {};
      return v[k];
    }, obj);
    target[last] = value;
  }

  function store(key, value) { try { localStorage.setItem(key, value); } catch (e) { /* storage is optional */ } }
  function stored(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }

  function $(id) { return document.getElementById(id); }

  // ---- State and commands ------------------------------------------------------------------------------
  var D = null;        // the last get_all reply
  var S = null;        // D.settings, edited in place
  var base = null;     // the settings as the core last had them from this page or gave them to it
  var L = 'ko';        // page language
  var page = 'design';
  var saveT = 0;
  var badKeys = [];
  var sysNow = null, mediaNow = null;
  var recKey = null;

  function invoke(name, args) { return VTN.invoke(name, args || {}); }

  function copy(value) { return JSON.parse(JSON.stringify(value)); }
  function same(a, b) {
    if (a === b) return true;
    if (!a || !b || typeof a !== 'object' || typeof b !== 'object' || Array.isArray(a) !== Array.isArray(b)) return false;
    var keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every(function (k) { return has(b, k) && same(a[k], b[k]); });
  }
  function isRecord(value) { return value !== null && typeof value === 'object' && !Array.isArray(value); }

  // Copies into `ours` each value the core changed since `was` that this page has not edited since, so that
  // a change made elsewhere (the tray, a shortcut, an alarm that rang) and the page's unsent edits both
  // stay. Lists and single values count whole. Gives the paths it took.
  function takeChanges(ours, was, theirs, prefix) {
    var taken = [];
    Object.keys(theirs).forEach(function (k) {
      var before = isRecord(was) ? was[k] : undefined;
      if (isRecord(ours[k]) && isRecord(theirs[k]) && isRecord(before)) {
        taken = taken.concat(takeChanges(ours[k], before, theirs[k], prefix + k + '/'));
      } else if (!same(theirs[k], before) && same(ours[k], before)) {
        ours[k] = copy(theirs[k]);
        taken.push(prefix + k);
      }
    });
    return taken;
  }

  // Reads everything again, keeping the edits not sent yet; gives the settings paths that changed.
  function load() {
    return invoke('get_all').then(function (reply) {
      var taken = [];
      var theirs = copy(reply.settings);
      if (S) {
        taken = takeChanges(S, base, theirs, '');
        reply.settings = S;
      }
      base = theirs;
      D = reply; S = D.settings; L = D.lang;
      document.documentElement.lang = L;
      // The window has no frame on this desktop either, so the page always draws its window buttons.
      document.documentElement.classList.add('win');
      applyTheme();
      return taken;
    });
  }

  // A failed reload keeps the old state and shows nothing; only the first load reports its failure.
  function refresh() {
    return load().then(function () { render(); drawRing(); }, function (e) { if (!D) throw e; });
  }

  function render() {
    if (!D) return;
    renderTop(); renderLeft(); renderPane();
  }

  function save(rerender) {
    clearTimeout(saveT);
    saveT = setTimeout(function () {
      saveT = 0;
      base = copy(S);
      invoke('set_settings', { settings: S }).then(function (reply) {
        badKeys = (reply && reply.badShortcuts) || [];
        if (page === 'keys') renderPane();
      }, function (e) {
        // A refused change is not in force: the page shows again what the core holds.
        toast(errMsg(e));
        refresh();
      });
    }, 200);
    if (rerender !== false) render();
  }

  function act(name, extra) {
    var args = { name: name };
    if (extra) Object.keys(extra).forEach(function (k) { args[k] = extra[k]; });
    return invoke('act', args);
  }
  // Action buttons: a failure shows the error toast; the page reloads either way.
  function actButton(name, extra) {
    return act(name, extra).catch(function (e) { toast(errMsg(e)); }).then(refresh);
  }

  function shownTheme() {
    var theme = (S && S.general && S.general.theme) || 'system';
    if (theme === 'system') return matchMedia('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
    return theme === 'light' ? 'light' : 'dark';
  }
  function applyTheme() {
    store('vtd-theme', (S && S.general && S.general.theme) || 'system');
    document.documentElement.setAttribute('data-theme', shownTheme());
  }

  var toastT = 0;
  function toast(text) {
    var box = $('toast');
    box.textContent = text;
    box.classList.add('show');
    clearTimeout(toastT);
    toastT = setTimeout(function () { box.classList.remove('show'); }, 2600);
  }

  // ---- Icons (24 x 24, stroke 2, round caps) -------------------------------------------------------------
  var IC = {
    sun: '<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>',
    home: '<path d="M3 10l9-7 9 7v10a1 1 0 0 1-1 1h-5v-6h-6v6H4a1 1 0 0 1-1-1z"/>',
    monitors: '<rect x="2" y="4" width="20" height="13" rx="2"/><path d="M8 21h8M12 17v4"/>',
    mini: '<rect x="3" y="5" width="18" height="14" rx="2"/><rect x="12" y="12" width="6" height="4" rx="1"/>',
    saver: '<rect x="2" y="4" width="20" height="13" rx="2"/><path d="M8 21h8M12 17v4M12 8v3l2 1"/>',
    timers: '<circle cx="12" cy="13" r="8"/><path d="M12 9v4l2 2M10 2h4"/>',
    widgets: '<rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/><rect x="3" y="14" width="7" height="7" rx="1"/><rect x="14" y="14" width="7" height="7" rx="1"/>',
    auto: '<path d="M21 12a9 9 0 1 1-3-6.7L21 8"/><path d="M21 3v5h-5"/>',
    keys: '<rect x="2" y="6" width="20" height="12" rx="2"/><path d="M6 10h.01M10 10h.01M14 10h.01M18 10h.01M7 14h10"/>',
    account: '<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>',
    settings: '<circle cx="12" cy="12" r="3"/><path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z"/>',
    next: '<path d="M9 18l6-6-6-6"/>',
    play: '<path d="M7 4l13 8-13 8z"/>',
    pause: '<path d="M8 5v14M16 5v14"/>',
    stop: '<rect x="6" y="6" width="12" height="12" rx="1"/>',
    plus: '<path d="M12 5v14M5 12h14"/>',
    x: '<path d="M18 6L6 18M6 6l12 12"/>',
    ext: '<path d="M15 3h6v6M10 14L21 3M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"/>',
    eye: '<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>',
    bell: '<path d="M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9M10.3 21a1.9 1.9 0 0 0 3.4 0"/>',
    bolt: '<path d="M13 2L3 14h9l-1 8 10-12h-9z"/>',
    moon: '<path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z"/>',
    update: '<path d="M12 3v12M7 10l5 5 5-5M5 21h14"/>',
    sync: '<path d="M21 12a9 9 0 0 0-15-6.7L3 8M3 3v5h5M3 12a9 9 0 0 0 15 6.7l3-2.7M21 21v-5h-5"/>'
  };
  function ic(name) {
    return '<svg class="ic" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" ' +
      'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' + (IC[name] || '') + '</svg>';
  }

  // ---- Control builders: each writes one action attribute that the handlers below read -------------------
  function attr(name, value) { return ' ' + name + '="' + esc(value) + '"'; }

  function tile(path, label, icon, extra, disabled) {
    return '<button type="button" class="tile' + (getP(S, path) ? ' on' : '') + '"' + attr('data-tile', path) +
      (disabled ? ' disabled' : '') + '>' + (icon ? ic(icon) : '') + '<span class="tl">' + esc(label) + '</span>' +
      (extra || '') + '</button>';
  }
  function tgb(path, on, label) {
    return '<button type="button" role="switch" class="tgb' + (on ? ' on' : '') + '"' + attr('data-tile', path) +
      attr('aria-pressed', on ? 'true' : 'false') + attr('aria-label', label || path) + '><i></i></button>';
  }
  function ln(label, control, cls) {
    return '<div class="ln' + (cls ? ' ' + cls : '') + '"><span class="lab">' + esc(label) + '</span>' +
      '<div class="ctl">' + control + '</div></div>';
  }
  // A segmented control; `action` names another action attribute than a settings path ("data-seg").
  function seg(path, value, options, action) {
    return '<div class="seg" role="group">' + options.map(function (o) {
      return '<button type="button"' + (String(o[0]) === String(value) ? ' class="on"' : '') + attr(action || 'data-seg', path) +
        attr('data-val', o[0]) + (typeof o[0] === 'number' ? ' data-num' : '') + '>' + esc(o[1]) + '</button>';
    }).join('') + '</div>';
  }
  function dayButtons(path, flags) {
    var names = t('days').split(',');
    return '<div class="days">' + names.map(function (name, i) {
      return '<button type="button" class="day' + (flags && flags[i] ? ' on' : '') + '"' + attr('data-day', path) +
        attr('data-i', i) + '>' + esc(name) + '</button>';
    }).join('') + '</div>';
  }
  function sel(path, value, options, numeric) {
    return '<select' + attr('data-path', path) + (numeric ? ' data-num' : '') + '>' + options.map(function (o) {
      return '<option' + attr('value', o[0]) + (String(o[0]) === String(value) ? ' selected' : '') + '>' +
        esc(o[1]) + '</option>';
    }).join('') + '</select>';
  }
  // The look chip: the look's colour, its name and "Change"; a click opens the picker for the path.
  function lookPick(path, look) {
    return '<button type="button" class="chip look"' + attr('data-pick', path) + '><i class="dot"' +
      attr('style', 'background:' + lookSwatch(look).bg) + '></i>' + esc(lookName(look)) + ' · ' + tx('change') +
      '</button>';
  }
  function sameSeg(path, same) {
    return seg(path, same, [[true, t('look_same')], [false, t('look_own')]]);
  }
  function title(heading, description) {
    return '<div class="ph"><h2>' + esc(heading) + '</h2><p class="muted"' + attr('title', description) + '>' +
      esc(description) + '</p></div>';
  }
  function hint(text) { return '<p class="hint">' + esc(text) + '</p>'; }
  // A time field; `action` is the attribute that says what it sets.
  function timeField(value, action, cls) {
    return '<input type="text" class="time' + (cls ? ' ' + cls : '') + '" inputmode="numeric" maxlength="5" ' +
      'placeholder="00:00"' + attr('value', value) + action + '>';
  }
  function button(label, data, cls, icon) {
    return '<button type="button" class="btn' + (cls ? ' ' + cls : '') + '"' + data + '>' + (icon ? ic(icon) : '') +
      '<span>' + esc(label) + '</span></button>';
  }

  // ---- Top bar and tabs ----------------------------------------------------------------------------------
  function renderTop() {
    var cta = $('cta'), on = D.rt.clocks;
    cta.className = on ? 'on' : '';
    cta.innerHTML = (on ? '<i class="pulse"></i>' : ic('monitors')) + '<span>' + tx(on ? 'cta_off' : 'cta_on') + '</span>';
    var theme = $('theme');
    theme.innerHTML = ic(shownTheme() === 'light' ? 'moon' : 'sun');
    theme.setAttribute('aria-label', t('theme'));
    theme.title = t('theme');
    var av = $('av'), account = D.account || {};
    av.className = 'circle' + (account.email ? ' on' : '');
    av.innerHTML = (account.email ? esc(initial(account)) : ic('account')) +
      (D.rt.update ? '<i class="badge"></i>' : '');
    av.setAttribute('aria-label', t('account'));
    av.title = t('account');
  }

  var PANES = ['design', 'mini', 'saver', 'timer', 'alarms', 'widgets', 'auto', 'keys', 'settings'];

  function renderTabs() {
    $('tabs').innerHTML = PANES.map(function (id) {
      var dot = (id === 'timer' && D.rt.timer) || (id === 'mini' && S.mini && S.mini.on);
      return '<button type="button" class="tab' + (id === page ? ' on' : '') + '"' + attr('data-pane', id) + '>' +
        tx('p_' + id) + (dot ? '<i class="dot"></i>' : '') + '</button>';
    }).join('');
  }

  function renderPane() {
    if (!D) return;
    renderTabs();
    var pane = $('pane'), top = pane.scrollTop;
    pane.innerHTML = (has(BUILDERS, page) ? BUILDERS[page] : BUILDERS.design)();
    pane.scrollTop = top;
    fillPreviews(pane);
    mountThumbs(pane);
    if (page === 'widgets') drawLive();
    followDial();
  }

  function go(id) {
    if (!has(BUILDERS, id)) id = 'design';
    page = id;
    store('vtd-page', id);
    recKey = null;
    acc.err = '';
    $('pane').scrollTop = 0;
    renderPane();
  }

  // ---- Looks, previews, monitor column, design pane and picker -----------------------------------------
  var FACES = VTF.TH;
  var CATS = {
    minimal: ['미니멀', 'Minimal'], retro: ['레트로', 'Retro'], neon: ['네온', 'Neon'],
    gradient: ['그라데이션', 'Gradient'], nature: ['자연', 'Nature'], analog: ['아날로그', 'Analog'],
    typo: ['타이포', 'Type'], art: ['아트', 'Art'], data: ['데이터', 'Data'], photo: ['사진', 'Photo']
  };
  var CLOCK_OPTIONS = ['h24', 'sec', 'date', 'tz'];
  var PREVIEW_W = 1600;
  var FALLBACK_PREVIEW = '/face.html?role=clock&face=flip&embed=1';
  var THUMB_MARGIN = '200px';

  var selMon = null;       // key of the monitor selected on the map
  var leftSig = '';        // what the left column was last drawn from
  var dcat = 'builtin';    // the design pane's category
  var pvSrc = {};          // preview addresses by page language and the text of {look, role, width}
  var mineCache = null;    // the user's designs, null until fetched
  var mineOwner = null;    // the account mineCache was fetched for
  var mineRequest = null;
  var pickTarget = null, pickTab = 'builtin', pickSel = {};
  var paneThumbs = null, pickThumbs = null;  // the thumbnail observers

  function copy(value) { return JSON.parse(JSON.stringify(value)); }
  function isDesign(look) { return !!look && typeof look.face === 'string' && look.face.indexOf('d:') === 0; }

  function faceName(id) {
    var ui = (window.I18N && I18N[L === 'ko' ? 'ko' : 'en'] || {}).ui || {};
    return has(ui, id) ? ui[id] : id;
  }
  function lookName(look) {
    if (!look) return '';
    return isDesign(look) ? look.name || t('custom') : faceName(look.face);
  }
  function lookSwatch(look) { return VTF.swatchOf(look && FACES.indexOf(look.face) >= 0 ? look.face : 'custom'); }
  function catName(cat) { return has(CATS, cat) ? CATS[cat][L === 'ko' ? 0 : 1] : cat; }

  function monCfg(key) {
    var monitors = S.layout.monitors || (S.layout.monitors = {});
    if (!monitors[key]) monitors[key] = { mode: 'off', same: true, look: copy(S.look) };
    return monitors[key];
  }

  // Every look shows the default look's clock options; only the faces differ.
  function propagateLook() {
    var looks = [S.mini.look, S.saver.look];
    var monitors = S.layout.monitors || {};
    Object.keys(monitors).forEach(function (key) { looks.push(monitors[key].look); });
    looks.forEach(function (look) {
      if (look) CLOCK_OPTIONS.forEach(function (k) { look[k] = S.look[k]; });
    });
  }

  // A change of the default look's face or options: previews ask for their address again.
  function lookChanged() {
    pvSrc = {};
    save(true);
  }

  // ---- Previews: the clock-face page itself, in a frame scaled down to its box
  function previewBox(look, role) {
    return '<div class="pv"' + attr('data-pv', JSON.stringify({ look: look, role: role, width: PREVIEW_W })) +
      '><iframe title="preview" tabindex="-1" scrolling="no"></iframe></div>';
  }

  // The core puts the page language into the address, so the same look has one address per language.
  function previewAddress(key, data) {
    var cached = L + ' ' + key;
    if (!has(pvSrc, cached)) {
      pvSrc[cached] = invoke('face_path', { look: data.look, role: data.role })
        .then(function (path) { return '/' + path; }, function () { return FALLBACK_PREVIEW; });
    }
    return pvSrc[cached];
  }

  function fillPreviews(root) {
    root.querySelectorAll('.pv').forEach(function (box) {
      var key = box.dataset.pv, frame = box.querySelector('iframe');
      previewAddress(key, JSON.parse(key)).then(function (src) {
        // A later look may have taken the box while the address was on its way.
        if (box.dataset.pv === key && frame.getAttribute('src') !== src) frame.setAttribute('src', src);
      });
      if (!box.sizeWatch) {
        var fit = function () { frame.style.transform = 'scale(' + box.clientWidth / PREVIEW_W + ')'; };
        box.sizeWatch = new ResizeObserver(fit);
        box.sizeWatch.observe(box);
        fit();
      }
    });
  }

  // ---- Live thumbnails, mounted only near the visible part of their scrolling area
  function thumbDesign(el) {
    if (el.dataset.tkey) {
      var entry = VTC.get(el.dataset.tkey);
      return entry ? entry.make() : null;
    }
    var item = mineCache && mineCache[Number(el.dataset.tmine)];
    return item ? item.design : null;
  }

  function showThumb(el) {
    if (el.view || !window.VTD) return;
    try {
      var design = thumbDesign(el);
      if (design) el.view = VTD.mount(el, design, { locale: L === 'ko' ? 'ko-KR' : 'en-US', h24: S.look.h24 });
    } catch (e) { /* a design that cannot be drawn leaves its thumbnail empty */ }
  }

  function dropThumb(el) {
    if (!el.view) return;
    try { el.view.destroy(); } catch (e) { /* the view is gone either way */ }
    el.view = null;
    el.textContent = '';
  }

  function mountThumbs(box) {
    var inPicker = box.id === 'modal';
    var area = inPicker ? box.querySelector('.pk-body') : box;
    var previous = inPicker ? pickThumbs : paneThumbs;
    if (previous) previous.disconnect();
    var watch = null;
    var thumbs = area ? area.querySelectorAll('[data-tkey], [data-tmine]') : [];
    if (thumbs.length) {
      watch = new IntersectionObserver(function (entries) {
        entries.forEach(function (entry) {
          if (entry.isIntersecting) showThumb(entry.target);
          else dropThumb(entry.target);
        });
      }, { root: area, rootMargin: THUMB_MARGIN });
      thumbs.forEach(function (el) { watch.observe(el); });
    }
    if (inPicker) pickThumbs = watch;
    else paneThumbs = watch;
  }

  // ---- Left column: the preview on a drawn monitor, the look bar and the monitors box
  function renderLeft(force) {
    var monitors = D.monitors || [];
    if (!monitors.some(function (m) { return m.key === selMon; })) {
      var first = monitors.filter(function (m) { return !m.primary; })[0] || monitors[0];
      selMon = first ? first.key : null;
    }
    var sig = JSON.stringify([S.look, S.layout, D.rt.clocks, D.rt.fs, selMon, D.monitors, L, shownTheme()]);
    if (!force && sig === leftSig) return;
    leftSig = sig;
    var left = $('left');
    // The preview's frame stays in place across redraws, so an unchanged look does not reload it.
    if (!$('pvmon')) {
      left.innerHTML = '<div id="pvmon" class="pvmon"><div class="bezel">' + previewBox(S.look, 'clock') +
        '</div><i class="neck"></i><i class="foot"></i></div><div id="left-rest"></div>';
    }
    left.querySelector('#pvmon .pv').dataset.pv = JSON.stringify({ look: S.look, role: 'clock', width: PREVIEW_W });
    $('left-rest').innerHTML = lookBar() + monitorsBox(monitors);
    fillPreviews(left);
  }

  function lookBar() {
    function flag(key, label) {
      var on = !!S.look[key];
      return '<button type="button" class="' + (on ? 'on' : '') + '" data-fn="flag"' + attr('data-flag', key) +
        attr('aria-pressed', on ? 'true' : 'false') + '>' + esc(label) + '</button>';
    }
    return '<div class="lookbar"><div class="pills">' +
      '<button type="button" class="arrow" data-fn="step" data-step="-1" aria-label="prev">‹</button>' +
      '<button type="button" class="lname" data-pane="design">' + esc(lookName(S.look)) + '</button>' +
      '<button type="button" class="arrow" data-fn="step" data-step="1" aria-label="next">›</button></div>' +
      '<div class="pills">' + flag('h24', '24H') + flag('sec', t('sec')) + flag('date', t('date')) + '</div></div>';
  }

  function monitorsBox(monitors) {
    var onStart = S.layout.on_start;
    var cfg = selMon && S.layout.monitors && S.layout.monitors[selMon];
    var note = !D.rt.clocks && cfg && cfg.mode !== 'off' ? hint(t('clocks_off_note')) : '';
    return '<div class="panel mons"><div class="panel-h"><b>' + tx('monitors') + '</b><div class="row">' +
      button(t('identify'), ' data-fn="identify"', 'small', 'eye') +
      button((onStart ? '✓ ' : '') + t('on_start_s'), ' data-tile="layout/on_start"' + attr('title', t('on_start')),
        'small' + (onStart ? ' on' : '')) + '</div></div>' +
      monitorMap(monitors) + monitorControls(monitors) + note + '</div>';
  }

  // The monitors in their real arrangement, scaled into a 104 px high strip.
  function monitorMap(monitors) {
    var H = 104, STAND = 12;
    var C = $('left').clientWidth || 520, W = Math.max(300, C - 32);
    if (!monitors.length) return '<div class="map"' + attr('style', 'width:' + W + 'px;height:' + H + 'px') + '></div>';
    var minX = Math.min.apply(null, monitors.map(function (m) { return m.x; }));
    var minY = Math.min.apply(null, monitors.map(function (m) { return m.y; }));
    var boxW = Math.max.apply(null, monitors.map(function (m) { return m.x + m.w; })) - minX || 1;
    var boxH = Math.max.apply(null, monitors.map(function (m) { return m.y + m.h; })) - minY || 1;
    var s = Math.min((W - 40) / boxW, (H - STAND) / boxH);
    var ox = (W - boxW * s) / 2, oy = (H - STAND - boxH * s) / 2;
    var fs = D.rt.fs || [];
    var tiles = monitors.map(function (m, i) {
      var cfg = (S.layout.monitors || {})[m.key], mode = cfg ? cfg.mode : 'off';
      var look = cfg && cfg.same === false ? cfg.look : S.look;
      var sw = lookSwatch(look);
      var screenStyle = mode === 'off' ? '' : 'background:' + sw.bg + ';color:' + sw.fg;
      var place = 'left:' + ((m.x - minX) * s + ox) + 'px;top:' + ((m.y - minY) * s + oy) + 'px;width:' +
        (m.w * s - 6) + 'px;height:' + (m.h * s - 6 + STAND) + 'px';
      var cls = 'mtile' + (m.key === selMon ? ' sel' : '') + (mode === 'off' ? ' off' : '') +
        (mode === 'wallpaper' ? ' wall' : '');
      var label = mode === 'off' ? t('m_off') : mode === 'wallpaper' ? t('m_wall') : '12:34';
      return '<button type="button"' + attr('class', cls) + ' data-fn="mon"' + attr('data-mon', m.key) +
        attr('title', m.name || m.key) + attr('style', place) + '><span class="scr"' + attr('style', screenStyle) +
        '><i class="pos">' + (i + 1) + '</i><b>' + esc(label) + '</b>' +
        (fs.indexOf(m.key) >= 0 ? '<i class="fsdot"></i>' : '') + '</span><i class="stand"></i></button>';
    }).join('');
    return '<div class="map"' + attr('style', 'width:' + W + 'px;height:' + H + 'px') + '>' + tiles + '</div>';
  }

  function monitorControls(monitors) {
    var index = -1;
    monitors.forEach(function (m, i) { if (m.key === selMon) index = i; });
    if (index < 0) return '';
    var m = monitors[index];
    var cfg = (S.layout.monitors || {})[m.key] || { mode: 'off', same: true, look: S.look };
    var rows = '<div class="monrow"><span class="mname"><b>' + esc((index + 1) + '. ' + (m.name || m.key)) +
      '</b> <small class="muted">' + esc(m.w + '×' + m.h) + '</small></span>' +
      seg('mode', cfg.mode, [['off', t('m_off')], ['clock', t('m_clock')], ['wallpaper', t('m_wall')]], 'data-mon-opt') +
      '</div>';
    if (cfg.mode !== 'off') {
      rows += '<div class="monrow"><span class="muted">' + tx('which_clock') + '</span><div class="row">' +
        seg('same', cfg.same !== false, [[true, t('look_same')], [false, t('look_own')]], 'data-mon-opt') +
        (cfg.same === false ? lookPick('layout/monitors/' + m.key + '/look', cfg.look) : '') + '</div></div>';
    }
    return rows;
  }

  // A mode or same/own option of the selected monitor.
  function onMonitorOption(el) {
    var cfg = monCfg(selMon), value = el.dataset.val;
    if (el.dataset.monOpt === 'mode') {
      cfg.mode = value;
    } else {
      cfg.same = value === 'true';
      if (!cfg.same && !cfg.look) cfg.look = copy(S.look);
    }
    pvSrc = {};
    save(true);
  }

  // ---- Design pane
  function zones() {
    try { return Intl.supportedValuesOf('timeZone'); } catch (e) { return []; }
  }

  function paneDesign() {
    var list = zones();
    if (S.look.tz && list.indexOf(S.look.tz) < 0) list = [S.look.tz].concat(list);
    var options = [['', t('tz_local')]].concat(list.map(function (z) { return [z, z]; }));
    var cats = [['builtin', t('t_builtin')]].concat(VTC.CATS.filter(function (c) {
      return VTC.LIST.some(function (e) { return e.cat === c; });
    }).map(function (c) { return [c, catName(c)]; }), [['mine', t('t_mine')]]);
    return title(t('default_clock'), t('home_d')) + ln(t('tz'), sel('look/tz', S.look.tz, options), 'tzline') + '<div class="chips">' + cats.map(function (c) {
      return '<button type="button" class="chip' + (c[0] === dcat ? ' on' : '') + '" data-fn="dcat"' +
        attr('data-cat', c[0]) + '>' + esc(c[1]) + '</button>';
    }).join('') + '</div>' + designGrid();
  }

  function litDesign(name) { return isDesign(S.look) && S.look.name === name; }

  function designGrid() {
    if (dcat === 'builtin') {
      return grid(FACES.map(function (id) {
        return item(swatchThumb(id, '12:00'), faceName(id), S.look.face === id, ' data-fn="face"' + attr('data-face', id));
      }));
    }
    if (dcat === 'mine') {
      return mineList(function (it, i) {
        var name = it.name || t('custom');
        return item(thumb('data-tmine', i), name, litDesign(name), ' data-fn="use-mine"' + attr('data-i', i));
      }, function () { if (page === 'design' && dcat === 'mine') renderPane(); });
    }
    return grid(VTC.LIST.filter(function (e) { return e.cat === dcat; }).map(function (e) {
      return item(thumb('data-tkey', e.key), e.name, litDesign(e.name), ' data-fn="use-design"' + attr('data-entry', e.key));
    }));
  }

  function grid(items) { return '<div class="dgrid">' + items.join('') + '</div>'; }
  function item(thumbnail, name, lit, action, more) {
    return '<button type="button" class="dit' + (lit ? ' on' : '') + '"' + attr('title', name) + action + '>' +
      thumbnail + '<span class="nm"><span>' + esc(name) + '</span>' +
      (more ? '<small class="muted">' + esc(more) + '</small>' : '') + '</span></button>';
  }
  function thumb(kind, value) { return '<span class="th"' + attr(kind, value) + '></span>'; }
  function swatchThumb(id, time) {
    var sw = VTF.swatchOf(id);
    return '<span class="th sw"' + attr('style', 'background:' + sw.bg + ';color:' + sw.fg) + '><b>' + time + '</b></span>';
  }

  // The user's designs as items, or what stands in their place: the sign-in message, "Loading…" while they are
  // fetched (then `redraw`), or the empty list's message.
  function mineList(itemOf, redraw, signIn) {
    var email = D.account && D.account.email;
    if (!email) {
      return '<div class="empty">' + hint(t('mine_login')) + button(t('go_login'), signIn || ' data-pane="account"', 'primary') +
        '</div>';
    }
    if (mineOwner !== email) mineCache = null;
    if (!mineCache) {
      fetchMine().then(redraw);
      return hint(t('loading'));
    }
    if (!mineCache.length) {
      return '<div class="empty">' + hint(t('mine_empty')) +
        button(t('open_site'), attr('data-link', SITE + 'studio/'), '', 'ext') + '</div>';
    }
    return grid(mineCache.map(itemOf));
  }

  function fetchMine() {
    var email = D.account && D.account.email;
    if (!mineRequest) {
      mineRequest = invoke('my_designs').then(function (list) { return Array.isArray(list) ? list : []; },
        function () { return []; }).then(function (list) {
        mineRequest = null;
        mineCache = list;
        mineOwner = email;
      });
    }
    return mineRequest;
  }

  // A design becomes the face "d:" + its code; an encoding failure changes nothing.
  function designFace(design) {
    return Promise.resolve().then(function () { return VTD.encode(design); })
      .then(function (code) { return 'd:' + code; });
  }

  // `source` gives the design; whatever fails on the way shows the error toast.
  function useDesign(source, name) {
    Promise.resolve().then(source).then(designFace).then(function (face) {
      S.look.face = face;
      S.look.name = name;
      lookChanged();
    }, function (e) { toast(errMsg(e)); });
  }

  // ---- Picker: any other look than the default one
  function openPicker(path) {
    pickTarget = path;
    var look = getP(S, path) || S.look;
    pickSel = { face: look.face, name: look.name };
    pickTab = isDesign(look) ? 'designs' : 'builtin';
    drawPicker();
  }

  function drawPicker() {
    var modal = $('modal');
    var tabs = [['builtin', t('t_builtin')], ['designs', t('t_designs')], ['mine', t('t_mine')]].map(function (c) {
      return '<button type="button" class="chip' + (c[0] === pickTab ? ' on' : '') + '" data-fn="pick-tab"' +
        attr('data-tab', c[0]) + '>' + esc(c[1]) + '</button>';
    }).join('');
    modal.innerHTML = '<div class="dlg picker" role="dialog" aria-modal="true"><div class="dlg-h"><h2>' + tx('pick_h') +
      '</h2><button type="button" class="x" data-fn="modal-close" aria-label="close">×</button></div>' +
      '<div class="chips">' + tabs + '</div><div class="pk-body">' + pickerBody() + '</div><div class="dlg-f">' +
      button(t('cancel'), ' data-fn="modal-close"') + button(t('choose'), ' data-fn="pick-ok"', 'primary') +
      '</div></div>';
    modal.hidden = false;
    mountThumbs(modal);
  }

  function pickerBody() {
    if (pickTab === 'builtin') {
      return grid(FACES.map(function (id) {
        return item(swatchThumb(id, '12:34'), faceName(id), pickSel.face === id, ' data-fn="pick-face"' +
          attr('data-face', id));
      }));
    }
    if (pickTab === 'mine') {
      return mineList(function (it, i) {
        return item(thumb('data-tmine', i), it.name || t('custom'), pickSel.mine === i, ' data-fn="pick-mine"' +
          attr('data-i', i), ' · ' + t(it.src === 'gallery' ? 'from_gallery' : 'from_mine'));
      }, function () { if (!$('modal').hidden && $('modal').querySelector('.picker') && pickTab === 'mine') drawPicker(); },
      ' data-fn="pick-login"');
    }
    return VTC.CATS.map(function (c) {
      var entries = VTC.LIST.filter(function (e) { return e.cat === c; });
      if (!entries.length) return '';
      return '<h4>' + esc(catName(c)) + '</h4>' + grid(entries.map(function (e) {
        return item(thumb('data-tkey', e.key), e.name, pickSel.key === e.key, ' data-fn="pick-key"' + attr('data-entry', e.key));
      }));
    }).join('');
  }

  // A click in the designs or mine tab moves the lit mark without redrawing the thumbnails.
  function pickMark(el, selection) {
    pickSel = selection;
    $('modal').querySelectorAll('.dit.on').forEach(function (lit) { lit.classList.remove('on'); });
    el.classList.add('on');
  }

  // The picker's selection as {face, name}; a design is encoded on the way.
  function pickChoice(selection) {
    if (selection.key != null) {
      var entry = VTC.get(selection.key);
      return designFace(entry.make()).then(function (face) { return { face: face, name: entry.name }; });
    }
    if (selection.mine != null) {
      var it = mineCache[selection.mine];
      return designFace(it.design).then(function (face) { return { face: face, name: it.name || t('custom') }; });
    }
    return { face: selection.face, name: selection.name || '' };
  }

  function pickOk() {
    Promise.resolve(pickSel).then(pickChoice).then(function (choice) {
      var look = getP(S, pickTarget) || copy(S.look);
      look.face = choice.face;
      look.name = FACES.indexOf(choice.face) >= 0 ? '' : choice.name;
      if (pickTarget !== 'look') CLOCK_OPTIONS.forEach(function (k) { look[k] = S.look[k]; });
      setP(S, pickTarget, look);
      closeModal();
      save(true);
    }, function (e) { toast(errMsg(e)); });
  }

  // Hides the modal and drops what it held, thumbnails included.
  function closeModal() {
    var modal = $('modal');
    if (pickThumbs) { pickThumbs.disconnect(); pickThumbs = null; }
    modal.querySelectorAll('[data-tkey], [data-tmine]').forEach(dropThumb);
    modal.hidden = true;
    modal.innerHTML = '';
  }

  var DESIGN_FN = {
    mon: function (el) { selMon = el.dataset.mon; renderLeft(true); },
    step: function (el) {
      var i = Math.max(0, FACES.indexOf(S.look.face)), n = FACES.length;
      S.look.face = FACES[(i + Number(el.dataset.step) + n) % n];
      S.look.name = '';
      lookChanged();
    },
    flag: function (el) {
      S.look[el.dataset.flag] = !S.look[el.dataset.flag];
      propagateLook();
      lookChanged();
    },
    dcat: function (el) { dcat = el.dataset.cat; renderPane(); },
    face: function (el) {
      S.look.face = el.dataset.face;
      S.look.name = '';
      lookChanged();
    },
    'use-design': function (el) {
      var entry = VTC.get(el.dataset.entry);
      if (entry) useDesign(entry.make, entry.name);
    },
    'use-mine': function (el) {
      var it = mineCache && mineCache[Number(el.dataset.i)];
      if (it) useDesign(function () { return it.design; }, it.name || t('custom'));
    },
    'pick-tab': function (el) { pickTab = el.dataset.tab; drawPicker(); },
    'pick-face': function (el) { pickSel = { face: el.dataset.face }; drawPicker(); },
    'pick-key': function (el) { pickMark(el, { key: el.dataset.entry }); },
    'pick-mine': function (el) { pickMark(el, { mine: Number(el.dataset.i) }); },
    'pick-ok': pickOk,
    'pick-login': function () { closeModal(); go('account'); },
    'modal-close': closeModal
  };

  // ---- Ring banner and sounds ----------------------------------------------------------------------------
  function chime() { VTS.play([[784, 0, 0.6, 0.18], [988, 0.18, 0.6, 0.18], [1175, 0.36, 0.6, 0.18]]); }
  function beep() { VTS.play([0, 0.22, 0.44, 0.66].map(function (at) { return [1046, at, 0.16, 0.22]; })); }
  function soundOn() { return !!(S && S.timers && S.timers.sound); }

  var ringT = 0;
  function ringSound(start) {
    clearInterval(ringT);
    ringT = 0;
    if (start && soundOn()) {
      beep();
      ringT = setInterval(beep, 1400);
    }
  }

  function drawRing() {
    var box = $('ring'), ring = D && D.rt.ringing;
    if (!ring) {
      box.hidden = true;
      ringSound(false);
      return;
    }
    var alarm = ring.kind === 'alarm';
    box.innerHTML = '<span class="rt">' + ic('bell') + '<b>' + tx(alarm ? 'ring_alarm' : 'ring_timer') + '</b>' +
      (alarm && ring.label ? '<small>' + esc(ring.label) + '</small>' : '') + '</span>' +
      (alarm ? button(t('snooze'), ' data-act="snooze"', 'small') : '') + button(t('dismiss'), ' data-act="stop"', 'small');
    if (box.hidden) {
      box.hidden = false;
      ringSound(true);
    }
  }

  // ---- "desk" events -------------------------------------------------------------------------------------
  function stateSig(rt) {
    var timer = rt.timer;
    return JSON.stringify([rt.clocks, rt.saver, rt.off, rt.fs, !!timer, timer && timer.paused, timer && timer.phase,
      rt.update]);
  }
  var typing = /^(INPUT|SELECT|TEXTAREA)$/;

  var DESK = {
    state: function (p) {
      if (!D) return;
      var before = stateSig(D.rt);
      ['clocks', 'saver', 'off', 'fs', 'timer', 'ringing', 'update'].forEach(function (k) { D.rt[k] = p[k]; });
      drawRing();
      var focused = document.activeElement;
      if (stateSig(D.rt) !== before && !(focused && typing.test(focused.tagName))) render();
      else renderTop();
      followDial();
    },
    // The echo of the page's own save takes nothing and draws nothing; "changed" is the core's stamp of
    // the last save, shown nowhere.
    settings: function () {
      load().then(function (taken) {
        if (taken.some(function (path) { return path !== 'changed'; })) { render(); drawRing(); }
      }, function () { /* the next event or reload tries again */ });
    },
    monitors: function () { refresh(); },
    sys: function (p) {
      sysNow = p;
      if (page === 'widgets') drawLive();
    },
    media: function (p) {
      mediaNow = p.now;
      if (page === 'widgets') drawLive();
    },
    ring: function (p) {
      if (p.kind !== 'pomo') return;
      if (soundOn()) chime();
      toast(p.label == null ? '' : String(p.label));
    },
    updating: function () { toast(t('installing')); }
  };
  function onDesk(payload) {
    if (payload && typeof payload.t === 'string' && has(DESK, payload.t)) DESK[payload.t](payload);
  }

  // ---- Panes ---------------------------------------------------------------------------------------------
  var KEYS = ['main', 'clocks', 'mini', 'pomo', 'timer', 'stop', 'next', 'saver'];
  var DEFKEYS = {
    main: 'CommandOrControl+Alt+C', clocks: 'CommandOrControl+Alt+F', mini: 'CommandOrControl+Alt+M',
    pomo: 'CommandOrControl+Alt+P', timer: 'CommandOrControl+Alt+T', stop: 'CommandOrControl+Alt+X',
    next: 'CommandOrControl+Alt+N', saver: 'CommandOrControl+Alt+S'
  };
  var QUICK_MIN = [1, 3, 5, 10, 15, 30, 60];
  var RING_LEN = 282.74; // 2π × 45

  function paneMini() {
    var m = S.mini;
    return title(t('mini'), t('mini_d')) +
      '<div class="grid2">' + tile('mini/on', t('mini_on'), 'mini') + tile('mini/click_through', t('through'), 'eye', '', !m.on) +
      '</div>' + hint(t('through_d')) +
      ln(t('opacity'), '<input type="range" min="0.3" max="1" step="0.05"' + attr('value', m.opacity) +
        ' data-path="mini/opacity" data-num>') +
      ln(t('which_clock'), sameSeg('mini/same', m.same)) + (m.same ? '' : ln('', lookPick('mini/look', m.look))) +
      hint(t('k_mini') + ': ' + keyLabel(S.shortcuts.mini));
  }

  function paneSaver() {
    var sv = S.saver;
    var walls = (D.monitors || []).map(function (m, i) {
      var cfg = S.layout.monitors && S.layout.monitors[m.key];
      return '<button type="button" class="tile' + (cfg && cfg.mode === 'wallpaper' ? ' on' : '') + '" data-fn="wall"' +
        attr('data-mon', m.key) + '>' + ic('monitors') + '<span class="tl">' + esc((i + 1) + '. ' + (m.name || m.key)) +
        '</span></button>';
    }).join('');
    return title(t('t_saver'), t('saver_d')) +
      '<div class="grid2">' + tile('saver/enabled', t('saver_on'), 'moon') +
      '<button type="button" class="tile" data-act="saver">' + ic('play') + '<span class="tl">' + tx('run_now') +
      '</span><small>' + esc(keyLabel(S.shortcuts.saver)) + '</small></button></div>' +
      ln(t('idle_after'), '<div class="chips">' + QUICK_MIN.map(function (n) {
        return '<button type="button" class="chip' + (sv.idle_min === n ? ' on' : '') + '" data-seg="saver/idle_min"' +
          attr('data-val', n) + ' data-num>' + tx('min_n', { n: n }) + '</button>';
      }).join('') + '</div>', sv.enabled ? '' : 'dis') +
      ln(t('which_clock'), sameSeg('saver/same', sv.same)) + (sv.same ? '' : ln('', lookPick('saver/look', sv.look))) +
      '<hr><h3>' + tx('wall_h') + '</h3>' + hint(t('wall_d')) + '<div class="grid2">' + walls + '</div>';
  }

  function timerLeft(tm) { return tm.paused ? tm.left : tm.end - Date.now(); }
  function timerCaption(tm) {
    if (!tm) return t('ready');
    if (tm.kind !== 'pomo') return t('timer');
    if (tm.phase === 'work') return t('focus') + ' · ' + t('round_n', { n: tm.round });
    return t(tm.phase === 'long' ? 'long_brk' : 'brk');
  }

  function paneTimer() {
    var tm = D.rt.timer, brk = tm && tm.kind === 'pomo' && tm.phase !== 'work';
    var dial = '<div class="dial' + (brk ? ' brk' : '') + '"><svg viewBox="0 0 100 100"><circle class="track" cx="50" cy="50" r="45"/>' +
      '<circle id="dial-ring" cx="50" cy="50" r="45"' + attr('stroke-dasharray', RING_LEN) +
      attr('stroke-dashoffset', tm ? 0 : RING_LEN) + '/></svg><div class="fig"><b id="dial-time">' +
      (tm ? mmss(timerLeft(tm)) : '00:00') + '</b><span>' + esc(timerCaption(tm)) + '</span></div></div>';
    var buttons = tm
      ? button(t(tm.paused ? 'resume' : 'pause'), ' data-act="pause"', 'primary', tm.paused ? 'play' : 'pause') +
        button(t('stop'), ' data-act="stop"', '', 'stop')
      : button(t('start_pomo'), ' data-act="pomo"', 'primary', 'play');
    function num(key, path, max) {
      return '<label class="field"><span>' + tx(key) + '</span><input type="number" min="1"' + attr('max', max) +
        attr('value', getP(S, path)) + attr('data-path', path) + ' data-num></label>';
    }
    return title(t('timer'), t('timers_d')) + '<div class="timer">' + dial + '<div class="row">' + buttons + '</div>' +
      '<div class="chips">' + QUICK_MIN.map(function (n) {
        return '<button type="button" class="chip" data-fn="quick"' + attr('data-min', n) + '>' + tx('min_n', { n: n }) + '</button>';
      }).join('') + '</div><div class="row"><input id="tmin" type="number" min="1" max="600"' +
      attr('placeholder', L === 'ko' ? '분' : 'min') + '>' + button(t('start'), ' data-fn="custom"', 'small') + '</div></div>' +
      '<hr><h3>' + tx('pomo') + '</h3><div class="grid4">' + num('focus', 'timers/pomo_work', 180) +
      num('brk', 'timers/pomo_break', 60) + num('long_brk', 'timers/pomo_long', 120) +
      num('rounds', 'timers/pomo_rounds', 12) + '</div>' +
      '<div class="grid3">' + tile('timers/sound', t('sound'), 'bell') + tile('general/notify', t('notify'), 'bell') +
      tile('general/show_on_alarm', t('show_alarm_s'), 'eye') + '</div>';
  }

  // The dial follows the running timer four times a second, only while the timer pane shows one.
  var dialT = 0;
  function followDial() {
    var want = page === 'timer' && D && D.rt.timer;
    if (want && !dialT) dialT = setInterval(tickDial, 250);
    if (!want && dialT) { clearInterval(dialT); dialT = 0; }
  }
  function tickDial() {
    var tm = D.rt.timer, fig = $('dial-time'), ring = $('dial-ring');
    if (!tm || !fig || !ring) return;
    var left = timerLeft(tm), total = tm.total || 1;
    fig.textContent = mmss(left);
    ring.setAttribute('stroke-dashoffset', RING_LEN * (1 - Math.min(1, Math.max(0, left / total))));
  }

  function paneAlarms() {
    var rows = (S.alarms || []).map(function (a, i) {
      var p = 'alarms/' + i;
      return '<div class="alarm' + (a.on ? '' : ' off') + '">' + tgb(p + '/on', a.on, t('alarms')) +
        timeField(pad(a.h) + ':' + pad(a.m), attr('data-atime', i), 'atime') +
        '<input type="text" class="alabel" maxlength="40"' + attr('placeholder', t('label')) + attr('value', a.label || '') +
        attr('data-path', p + '/label') + '>' + dayButtons(p + '/days', a.days) +
        '<button type="button" class="del" aria-label="delete" data-fn="del-alarm"' + attr('data-i', i) + '>' + ic('x') +
        '</button></div>';
    }).join('');
    return title(t('alarms'), t('alarm_d')) + (rows || hint(t('no_alarm'))) +
      button(t('add_alarm'), ' data-fn="add-alarm"', 'primary', 'plus');
  }

  // A new alarm five minutes ahead, Monday to Friday; the hour stays, so 23:58 gives 23:03.
  function newAlarm(now) {
    return { id: now.getTime(), h: now.getHours(), m: (now.getMinutes() + 5) % 60, label: '', on: true,
      days: [false, true, true, true, true, true, false] };
  }

  function paneWidgets() {
    var W = S.widgets, off = !W.sys;
    var corners = ['tl', 'tr', 'bl', 'br'].map(function (c) {
      return '<button type="button"' + (W.corner === c ? ' class="on"' : '') + ' data-seg="widgets/corner"' +
        attr('data-val', c) + '>' + c + '</button>';
    }).join('');
    return title(t('widgets'), t('widgets_d')) +
      '<div class="grid2">' + tile('widgets/sys', t('sys'), 'widgets') + tile('widgets/media', t('media'), 'play') + '</div>' +
      '<div class="grid3">' + tile('widgets/cpu', t('cpu'), '', '', off) + tile('widgets/mem', t('mem'), '', '', off) +
      tile('widgets/net', t('net'), '', '', off) + tile('widgets/battery', t('bat'), '', '', off) +
      tile('widgets/temp', t('temp'), '', '', off) + '</div>' + hint(t('media_d_win') + t('temp_d')) +
      ln(t('corner'), '<div class="corners">' + corners + '</div>') +
      ln(t('scope'), seg('widgets/scope', W.scope, [['clock', t('scope_clock')], ['all', t('scope_all')]])) +
      '<div id="live" class="live"></div>';
  }

  function drawLive() {
    var box = $('live');
    if (!box) return;
    var W = S.widgets, items = [], s = sysNow;
    function item(tag, value) { items.push('<span><i>' + esc(tag) + '</i>' + esc(value) + '</span>'); }
    if (s) {
      if (W.cpu) item('CPU', Math.round(s.cpu || 0) + '%');
      if (W.mem) item('RAM', bytes(s.mem) + ' / ' + bytes(s.memTotal));
      if (W.net) item('NET', '↓' + bytes(s.rx) + '/s ↑' + bytes(s.tx) + '/s');
      if (W.battery && s.bat != null) item('BAT', s.bat + '%');
      if (W.temp && s.temp != null) item('TEMP', s.temp + '°C');
    }
    if (mediaNow) item('♪', mediaNow.title + (mediaNow.artist ? ' — ' + mediaNow.artist : ''));
    box.innerHTML = items.length ? items.join('') : '<span class="muted">' + tx('live_wait') + '</span>';
  }

  function paneAuto() {
    var fs = S.fullscreen, sc = S.schedule, g = S.general;
    return title(t('auto_h'), t('auto_d')) +
      '<div class="pair">' + tile('fullscreen/enabled', t('fs_h'), 'eye') +
      '<div class="' + (fs.enabled ? '' : 'dis') + '">' + seg('fullscreen/action', fs.action, [['hide', t('fs_hide')], ['dim', t('fs_dim')]]) +
      '</div></div>' + hint(t('fs_d')) +
      '<div class="pair">' + tile('schedule/enabled', t('sch_h'), 'moon') + '<div class="times' + (sc.enabled ? '' : ' dis') + '">' +
      '<label><span>' + tx('sch_off') + '</span>' + timeField(sc.off, attr('data-time', 'schedule/off')) + '</label>' +
      '<b>→</b><label><span>' + tx('sch_on') + '</span>' + timeField(sc.on, attr('data-time', 'schedule/on')) + '</label>' +
      '</div></div>' + ln(t('sch_days'), dayButtons('schedule/days', sc.days || [true, true, true, true, true, true, true]),
        sc.enabled ? '' : 'dis') + hint(t('sch_d')) +
      '<div class="grid2">' + tile('general/autostart', t('autostart_s'), 'bolt') +
      tile('general/start_hidden', t('start_hidden_s'), 'mini', '', !g.autostart) +
      tile('layout/on_start', t('on_start'), 'monitors') + tile('general/keep_awake', t('awake_s'), 'sun') + '</div>';
  }

  function paneKeys() {
    var lines = KEYS.map(function (id) {
      var accel = S.shortcuts[id] || '', bad = badKeys.indexOf(id) >= 0, rec = recKey === id;
      var caps = rec ? tx('k_press') : accel
        ? accel.split('+').map(function (part) { return '<kbd>' + esc(keyLabel(part)) + '</kbd>'; }).join('')
        : '<span class="muted">' + tx('k_none') + '</span>';
      return '<div class="ln"><span class="lab">' + tx('k_' + id) + (bad ? '<small class="bad">' + tx('k_bad') + '</small>' : '') +
        '</span><div class="ctl"><button type="button" class="keybtn' + (rec ? ' rec' : '') + (bad ? ' bad' : '') + '"' +
        attr('data-key', id) + '>' + caps + '</button></div></div>';
    }).join('');
    return title(t('keys'), t('keys_d')) + lines +
      '<div class="ln"><span class="hint">' + tx('k_hint') + '</span><div class="ctl">' +
      button(t('k_reset'), ' data-fn="reset-keys"', 'small') + '</div></div>';
  }

  function paneSettings() {
    var g = S.general, acc = D.account || {}, update = D.rt.update;
    var version = '<span>Vellumtide ' + esc(D.version) + (update ? ' <small class="accent">' + tx('new_ver', { v: update }) +
      '</small>' : '') + '</span>';
    return title(t('settings'), t('set_d')) +
      ln(t('theme'), seg('general/theme', g.theme, [['system', t('lang_auto')], ['light', t('light')], ['dark', t('dark')]])) +
      ln(t('lang'), sel('general/lang', g.lang, [['auto', t('lang_auto')], ['ko', '한국어'], ['en', 'English']])) +
      '<div class="grid2">' + tile('general/close_to_tray', t('close_tray_s'), 'mini') +
      tile('general/tray_time', t('tray_time_s'), 'timers') + tile('general/notify', t('notify'), 'bell') +
      tile('general/auto_update', t('auto_upd_s'), 'update') + '</div>' +
      '<div class="ln">' + version + '<div class="ctl">' + (update
        ? button(t('install'), ' data-fn="install"', 'small primary', 'update')
        : button(t('check'), ' data-fn="check"', 'small', 'sync')) + '</div></div>' +
      '<div class="ln"><span class="lab">' + tx('account') + ' <small>' + (acc.email ? esc(acc.email) : tx('not_signed')) +
      '</small></span><div class="ctl">' + button(t(acc.email ? 'manage' : 'verify'), ' data-pane="account"', 'small') +
      '</div></div>' +
      '<div class="row">' + button(t('site'), attr('data-link', SITE + (L === 'ko' ? 'ko/' : '')), '', 'ext') +
      button(t('quit'), ' data-act="quit"', 'danger') + '</div>';
  }

  // ---- Account pane ----------------------------------------------------------------------------------
  // Reached from the top bar, the settings pane and the design pane's sign-in links. The server work is the
  // core's; the page keeps the steps of the sign-in form, which survive leaving the pane.
  var EMAIL_RULE = /^[^\s@]+@[^\s@]+\.[a-z]{2,}$/i;
  var SAMPLE_EMAIL = 'you@example.com';
  var AGREE_BOTH = ['두 항목에 모두 동의해야 계정을 만들 수 있어요.', 'Please agree to both to continue.'];

  function freshForm() {
    return { step: 'email', email: '', code: '', err: '', busy: false, agreeT: false, agreeP: false };
  }
  var acc = freshForm();
  var nickDraft = ''; // the nickname last sent, kept in its field when the server refuses it

  function signedIn() { return !!(D.account && D.account.email); }

  // The first character of the nickname, or of the address, for the account circles.
  function initial(account) { return (Array.from(account.nick || account.email)[0] || '').toUpperCase(); }

  function siteLink(page) { return SITE + (L === 'ko' ? 'ko/' : '') + page + '/'; }

  // A redraw after the user's own action keeps the end of the form, with its error line, in view: on a small
  // window the three boxes above can push it below the fold.
  function redrawAccount() {
    if (page !== 'account') return;
    renderPane();
    var end = document.querySelector('#pane .accerr');
    if (end) end.scrollIntoView({ block: 'nearest' });
  }

  function paneAccount() {
    return signedIn() ? accountCard() : accountWelcome();
  }

  function accountWelcome() {
    var perks = [1, 2, 3].map(function (n) {
      return '<div class="perk"><b>' + tx('p' + n) + '</b><span>' + tx('p' + n + 'd') + '</span></div>';
    }).join('');
    var form = has(ACC_STEPS, acc.step) ? ACC_STEPS[acc.step]() + errLine() : '';
    return title(t('account'), t('acc_d')) + '<div class="perks">' + perks + '</div>' +
      (form && '<div class="accform">' + form + '</div>');
  }

  // The forms of the sign-in steps; "nick" and "done" have none, the signed-in view follows them.
  var ACC_STEPS = {
    email: function () {
      return '<div class="accrow"><input id="acc-email" type="email" autocomplete="email" spellcheck="false"' +
        attr('placeholder', t('email') + ' · ' + SAMPLE_EMAIL) + attr('value', acc.email) + '>' +
        busyButton(t('send_code'), 'acc-send') + '</div>';
    },
    code: function () {
      return hint(t('code_sent', { e: acc.email })) +
        '<div class="accrow"><input id="acc-code" class="otp" type="text" maxlength="6" inputmode="numeric"' +
        ' autocomplete="one-time-code" placeholder="••••••"' + attr('value', acc.code) + '>' +
        busyButton(t('verify'), 'acc-verify') + '</div><div class="row">' +
        button(t('resend'), ' data-fn="acc-resend"', 'small') + button(t('other_email'), ' data-fn="acc-other"', 'small') +
        '</div>';
    },
    agree: function () {
      function box(id, key, on, link) {
        return '<div class="agree"><label><input type="checkbox"' + attr('id', id) + (on ? ' checked' : '') + '><span>' +
          tx(key) + '</span></label><span class="muted">·</span><a href="#"' + attr('data-link', siteLink(link)) + '>' +
          tx('view') + '</a></div>';
      }
      return '<b class="agree-h">' + tx('agree_h') + '</b>' + hint(t('agree_d')) +
        box('acc-terms', 'agree_terms', acc.agreeT, 'terms') + box('acc-priv', 'agree_priv', acc.agreeP, 'privacy') +
        busyButton(t('make_acc'), 'acc-agree');
    }
  };

  // The form's primary button: while a request runs it cannot be pressed and shows a spinning ring.
  function busyButton(label, fn) {
    return '<button type="button" class="btn primary"' + attr('data-fn', fn) + (acc.busy ? ' disabled' : '') + '>' +
      (acc.busy ? '<i class="spin"></i>' : '') + '<span>' + esc(label) + '</span></button>';
  }
  function errLine() { return '<p class="accerr" role="alert">' + esc(acc.err) + '</p>'; }

  function accountCard() {
    var account = D.account;
    var card = '<div class="acard"><i class="aav">' + esc(initial(account)) + '</i><div class="aname"><b>' +
      esc(account.nick || account.email.split('@')[0]) + '</b><small>' + esc(account.email) + '</small></div>' +
      button(t('logout'), ' data-fn="acc-logout"', 'small danger') + '</div>';
    var nick = account.nick ? '' : '<div class="accform"><label for="acc-nick"><b>' + tx('nick_h') + '</b></label>' +
      hint(t('nick_d')) + '<div class="accrow"><input id="acc-nick" type="text" maxlength="20" spellcheck="false"' +
      attr('value', nickDraft) + '>' + busyButton(t('save'), 'acc-nick') + '</div>' + errLine() + '</div>';
    var backup = '<div class="ln backup"><span class="lab">' + tx('p2') + '<small>' + tx('last_backup') + ' ' +
      '<span class="when">' + esc(fmtTime(S.synced)) + '</span></small></span><div class="ctl">' +
      button(t('backup_now'), ' data-fn="acc-push"', 'small', 'sync') + button(t('pull'), ' data-fn="acc-pull"', 'small') +
      '</div></div>';
    return '<div class="ph"><h2>' + tx('account') + '</h2></div>' + card + nick + backup + hint(t('p1d')) + '<div class="row">' +
      button(t('my_clocks') + ' →', ' data-pane="design" data-cat="mine"') +
      button(t('open_site'), attr('data-link', SITE + 'studio/'), '', 'ext') + '</div>';
  }

  function sendCode() {
    var field = $('acc-email');
    if (field) acc.email = field.value.trim();
    if (!EMAIL_RULE.test(acc.email)) {
      acc.err = t('e_bad_email');
      redrawAccount();
      return;
    }
    acc.busy = true;
    acc.err = '';
    redrawAccount();
    invoke('auth_send', { email: acc.email }).then(function () { acc.step = 'code'; },
      function (e) { acc.err = errMsg(e); }).then(function () {
      acc.busy = false;
      redrawAccount();
      setTimeout(function () { var code = $('acc-code'); if (code) code.focus(); }, 50);
    });
  }

  function verify(agree) {
    var field = $('acc-code');
    if (field) acc.code = field.value.replace(/\D/g, '');
    if (!/^\d{6}$/.test(acc.code)) {
      acc.err = t('code');
      redrawAccount();
      return;
    }
    acc.busy = true;
    acc.err = '';
    redrawAccount();
    invoke('auth_verify', { email: acc.email, code: acc.code, agree: agree }).then(function (reply) {
      acc.step = reply.nick ? 'done' : 'nick';
      acc.busy = false;
      mineCache = null;
      return refresh().then(function () {
        toast(t('signed_in'));
        if (reply.remote != null) askRemote();
      });
    }, function (e) {
      var text = errText(e);
      acc.busy = false;
      if (text === 'agree_required') acc.step = 'agree';
      else acc.err = text === 'bad_code' ? t('e_bad_code', { n: '?' }) : errMsg(e);
      redrawAccount();
    });
  }

  function createAccount() {
    acc.agreeT = $('acc-terms').checked;
    acc.agreeP = $('acc-priv').checked;
    if (acc.agreeT && acc.agreeP) {
      verify(true);
      return;
    }
    acc.err = AGREE_BOTH[L === 'ko' ? 0 : 1];
    redrawAccount();
  }

  function setNick() {
    nickDraft = $('acc-nick').value.trim();
    acc.busy = true;
    acc.err = '';
    redrawAccount();
    invoke('auth_nick', { nick: nickDraft }).then(function () {
      acc.busy = false;
      acc.step = 'done';
      nickDraft = '';
      return refresh().then(function () { toast(t('saved')); });
    }, function (e) {
      acc.busy = false;
      acc.err = errMsg(e);
      redrawAccount();
    });
  }

  // The core signs out even when the server cannot be told; only an account file it cannot remove keeps the
  // user signed in, and the page shows so.
  function signOut() {
    return invoke('auth_logout').then(function () {
      mineCache = null;
      acc = freshForm();
    }, function (e) { toast(errMsg(e)); }).then(refresh);
  }

  // Backup and restore report by toast and reload, so "Last backup" and every restored setting show.
  function backUp() {
    return invoke('sync_push').then(function () { toast(t('backed')); }, function (e) { toast(errMsg(e)); })
      .then(refresh);
  }
  function restore(always) {
    return invoke('sync_pull').then(function (found) { toast(t(found || always ? 'pulled' : 'no_remote')); },
      function (e) { toast(errMsg(e)); }).then(refresh);
  }

  // After a sign-in whose account holds desktop settings from another computer: restore them, or make this
  // computer's settings the account's backup. Escape closes the prompt and does neither.
  function askRemote() {
    var modal = $('modal');
    modal.innerHTML = '<div class="ask" role="dialog" aria-modal="true"><h3>' + tx('p2') + '</h3><p>' + tx('remote_q') +
      '</p><div class="row">' + button(t('remote_no'), ' data-fn="remote-keep"') +
      button(t('remote_yes'), ' data-fn="remote-pull"', 'primary') + '</div></div>';
    modal.hidden = false;
  }

  var ACC_FN = {
    'acc-send': sendCode,
    'acc-resend': sendCode,
    'acc-other': function () { acc.step = 'email'; acc.err = ''; redrawAccount(); },
    'acc-verify': function () { verify(false); },
    'acc-agree': createAccount,
    'acc-nick': setNick,
    'acc-logout': signOut,
    'acc-push': backUp,
    'acc-pull': function () { restore(false); },
    'remote-pull': function () { closeModal(); restore(true); },
    'remote-keep': function () {
      closeModal();
      // A failed upload is left to the automatic backup.
      invoke('sync_push').catch(function () { /* the autosave pushes later */ }).then(refresh);
    }
  };

  // Enter sends the form of the field it is pressed in (not while an input method is composing).
  var ACC_ENTER = { 'acc-email': sendCode, 'acc-code': function () { verify(false); }, 'acc-nick': setNick };
  function onAccountKey(e) {
    if (e.key !== 'Enter' || e.isComposing || !has(ACC_ENTER, e.target.id) || acc.busy) return;
    e.preventDefault();
    ACC_ENTER[e.target.id]();
  }

  var BUILDERS = { design: paneDesign, mini: paneMini, saver: paneSaver, timer: paneTimer, alarms: paneAlarms,
    widgets: paneWidgets, auto: paneAuto, keys: paneKeys, settings: paneSettings, account: paneAccount };

  // ---- Input handlers ------------------------------------------------------------------------------------
  var RENDER_TILES = ['mini/on', 'widgets/sys', 'fullscreen/enabled', 'schedule/enabled', 'general/autostart',
    'saver/enabled', 'layout/on_start'];

  var FN = {
    identify: function () { invoke('identify'); },
    wall: function (el) {
      var cfg = monCfg(el.dataset.mon);
      cfg.mode = cfg.mode === 'wallpaper' ? 'off' : 'wallpaper';
      var turnOn = cfg.mode === 'wallpaper' && !D.rt.clocks;
      (turnOn ? act('clocks_on').then(function () { D.rt.clocks = true; }) : Promise.resolve())
        .then(function () { save(true); });
    },
    quick: function (el) { act('timer', { min: Number(el.dataset.min) }).then(refresh); },
    custom: function () {
      var n = Number($('tmin').value || 0);
      if (n > 0) act('timer', { min: Math.min(n, 600) }).then(refresh);
    },
    'add-alarm': function () {
      S.alarms = S.alarms || [];
      S.alarms.push(newAlarm(new Date()));
      save(true);
    },
    'del-alarm': function (el) {
      S.alarms.splice(Number(el.dataset.i), 1);
      save(true);
    },
    'reset-keys': function () {
      S.shortcuts = JSON.parse(JSON.stringify(DEFKEYS));
      recKey = null;
      save(true);
    },
    check: function (el) {
      el.disabled = true;
      invoke('update_check').then(function (v) { toast(v ? t('new_ver', { v: v }) : t('latest')); },
        function (e) { toast(errMsg(e)); }).then(refresh);
    },
    install: function () {
      toast(t('installing'));
      invoke('update_install').catch(function (e) { toast(errMsg(e)); });
    }
  };

  function onTile(el, path) {
    setP(S, path, !getP(S, path));
    var on = !!getP(S, path);
    el.classList.toggle('on', on);
    if (el.classList.contains('tgb')) {
      el.setAttribute('aria-pressed', on ? 'true' : 'false');
      var row = el.closest('.alarm');
      if (row) row.classList.toggle('off', !on);
    }
    if (path === 'mini/on') renderTabs();
    save(RENDER_TILES.indexOf(path) >= 0);
  }

  function onSeg(el) {
    var path = el.dataset.seg, raw = el.dataset.val;
    var value = el.hasAttribute('data-num') ? Number(raw) : raw;
    if (path === 'general/theme') {
      setP(S, path, value);
      applyTheme();
      save(true);
      return;
    }
    if (value === 'true' || value === 'false') value = value === 'true';
    setP(S, path, value);
    pvSrc = {};
    save(true);
  }

  function onDay(el) {
    var path = el.dataset.day, flags = (getP(S, path) || [true, true, true, true, true, true, true]).slice();
    var i = Number(el.dataset.i);
    flags[i] = !flags[i];
    setP(S, path, flags);
    save(true);
  }

  function onClick(e) {
    var el = e.target instanceof Element && e.target.closest('button, a');
    if (!el || el.disabled) return;
    var ds = el.dataset;
    if (ds.win) { VTN.win[ds.win](); return; }
    if (el.id === 'cta') { act(D.rt.clocks ? 'clocks_off' : 'clocks_on').then(refresh); return; }
    if (el.id === 'theme') {
      S.general.theme = shownTheme() === 'light' ? 'dark' : 'light';
      applyTheme();
      save(true);
      return;
    }
    if (el.id === 'av') { go('account'); return; }
    if (ds.pane) {
      if (ds.cat) dcat = ds.cat;
      go(ds.pane);
      return;
    }
    if (ds.pick) { openPicker(ds.pick); return; }
    if (ds.monOpt) { onMonitorOption(el); return; }
    if (ds.tile) { onTile(el, ds.tile); return; }
    if (ds.seg) { onSeg(el); return; }
    if (ds.day) { onDay(el); return; }
    if (ds.act) {
      if (ds.act === 'quit') act('quit');
      else actButton(ds.act);
      return;
    }
    if (ds.link) { e.preventDefault(); VTN.openUrl(ds.link).catch(function () { /* the desktop may have no browser */ }); return; }
    if (ds.key) { recKey = recKey === ds.key ? null : ds.key; renderPane(); return; }
    var handler = ds.fn && (has(FN, ds.fn) ? FN[ds.fn] : has(DESIGN_FN, ds.fn) ? DESIGN_FN[ds.fn]
      : has(ACC_FN, ds.fn) && ACC_FN[ds.fn]);
    if (handler) handler(el);
  }

  function onChange(e) {
    var el = e.target;
    if (el.dataset.atime !== undefined) { onTimeField(el, alarmTime); return; }
    if (el.dataset.time) { onTimeField(el, scheduleTime); return; }
    var path = el.dataset.path;
    if (!path || el.type === 'range') return;
    var value = el.type === 'checkbox' ? el.checked : el.value;
    if (el.hasAttribute('data-num')) value = Number(value);
    setP(S, path, value);
    if (path.indexOf('look/') === 0) {
      propagateLook();
      pvSrc = {};
    }
    if (path === 'general/lang') {
      save(false);
      setTimeout(refresh, 400);
      return;
    }
    save(el.type === 'checkbox' || el.tagName === 'SELECT');
  }

  function onInput(e) {
    var el = e.target;
    if (el.type !== 'range' || !el.dataset.path) return;
    setP(S, el.dataset.path, Number(el.value));
    save(false);
  }

  // A time field keeps only a time: anything else marks the field and leaves the setting at its last time.
  function onTimeField(el, set) {
    var time = parseTime(el.value);
    el.setAttribute('aria-invalid', time ? 'false' : 'true');
    if (!time) return;
    el.value = time;
    set(el, time);
  }
  // A new time switches the alarm on.
  function alarmTime(el, time) {
    var alarm = S.alarms[Number(el.dataset.atime)];
    if (!alarm) return;
    alarm.h = Number(time.slice(0, 2));
    alarm.m = Number(time.slice(3));
    alarm.on = true;
    save(true);
  }
  function scheduleTime(el, time) {
    setP(S, el.dataset.time, time);
    save(false);
  }

  // The shortcut recorder takes every key while it records.
  function record(e) {
    var path = 'shortcuts/' + recKey;
    if (e.code === 'Escape') { recKey = null; renderPane(); return; }
    if (e.code === 'Backspace' || e.code === 'Delete') { setP(S, path, ''); recKey = null; save(true); return; }
    var name = keyName(e.code);
    if (!name) return;
    var mods = [];
    if (e.ctrlKey) mods.push('CommandOrControl');
    if (e.altKey) mods.push('Alt');
    if (e.shiftKey) mods.push('Shift');
    if (!mods.length && !/^F\d+$/.test(name)) return;
    setP(S, path, mods.concat(name).join('+'));
    recKey = null;
    save(true);
  }

  function onKey(e) {
    var modal = $('modal');
    if (e.key === 'Escape' && !modal.hidden) {
      closeModal();
      return;
    }
    if (!recKey) return;
    e.preventDefault();
    e.stopPropagation();
    record(e);
  }

  // ---- Start ---------------------------------------------------------------------------------------------
  function start() {
    var want = stored('vtd-page');
    page = want && has(BUILDERS, want) ? want : 'design';
    VTN.listen('desk', function (e) { onDesk(e.payload); });
    refresh().catch(function (e) { $('pane').innerHTML = hint(String(e && e.message || e)); });

    document.addEventListener('click', onClick);
    document.addEventListener('change', onChange);
    document.addEventListener('input', onInput);
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('keydown', onAccountKey);
    var resizeT = 0;
    window.addEventListener('resize', function () {
      clearTimeout(resizeT);
      resizeT = setTimeout(function () { if (D) renderLeft(true); }, 150);
    });
    matchMedia('(prefers-color-scheme: light)').addEventListener('change', function () {
      applyTheme();
      if (D) { renderTop(); renderLeft(true); }
    });
  }

  // What other parts of the page and its tests read.
  window.VTM = Object.freeze({ t: t, errMsg: errMsg, toast: toast, go: go });

  start();
})();
