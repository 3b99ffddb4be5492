#!/usr/bin/env bash
# A private desktop for tests and headless runs: Xvfb, a window manager (openbox unless told fluxbox,
# icewm, xfwm4 or kwin) and a session bus, with temporary HOME and XDG folders. Everything it starts is ended by PID.
#
#   eval "$(tests/harness/desktop-env.sh start DIR [WxH [WM]])"   # exports DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*
#   tests/harness/desktop-env.sh wm DIR WM   # a window manager on the display of DISPLAY, with HOME's settings
#   tests/harness/desktop-env.sh stop DIR
#   tests/harness/desktop-env.sh hold DIR <&PIPE   # stops it and removes DIR once the pipe's writer ends
set -euo pipefail

cmd=${1:?start|stop}
dir=${2:?state folder}

# The window manager, on its own settings under HOME, and ready (it answers requests and has set the work
# area, see wm-ready.py): windows mapped before it runs are placed and stacked differently.
start_wm() {
  local wm=$1
  case "$wm" in
    openbox) openbox >"$dir/wm.log" 2>&1 & ;;
    # Its style's wallpaper would start a background setter that shows an error window here.
    fluxbox) mkdir -p "$HOME/.fluxbox"
             echo 'background: none' >"$HOME/.fluxbox/overlay"
             echo "session.styleOverlay: $HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
             fluxbox -rc "$HOME/.fluxbox/init" >"$dir/wm.log" 2>&1 & ;;
    icewm) mkdir -p "$HOME/.config/icewm"; icewm >"$dir/wm.log" 2>&1 & ;;
    # Its settings come from xfconfd, which the session bus starts on demand.
    xfwm4) xfwm4 --replace >"$dir/wm.log" 2>&1 & ;;
    # KDE's window manager, not compositing as the others do not, with two workspaces as the others have
    # (its default is one).
    kwin) printf '[Compositing]\nEnabled=false\n\n[Desktops]\nNumber=2\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
          KWIN_COMPOSE=N kwin_x11 >"$dir/wm.log" 2>&1 & ;;
    *) echo "unknown window manager: $wm" >&2; exit 2 ;;
  esac
  echo $! >"$dir/wm.pid"
  local workarea=
  [ "$wm" = kwin ] && workarea=--no-workarea
  # Debian's python3, which has python3-xlib.
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/wm-ready.py" 30 $workarea || { echo "$wm did not start" >&2; exit 1; }
}

start() {
  local size=${1:-1920x1080} wm=${2:-openbox}
  # A start that fails half-way ends what it started.
  trap stop EXIT
  mkdir -p "$dir"/{home,config,data,cache,runtime}
  chmod 700 "$dir/runtime"
  # Xvfb claims a free display number itself and writes it once it takes clients: picking a number here
  # could race with another desktop starting at the same moment and end up on its display.
  # The file exists before Xvfb starts: the background child opens it only when it gets to run.
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  # Up to 60 s: on two loaded cores its start took 1.6-20 s, and past 30 s in 4 of 12 runs.
  local n= deadline=$((SECONDS + 60))
  while [ -z "$n" ] && [ $SECONDS -lt $deadline ]; do
    n=$(head -n1 "$dir/display")
    [ -n "$n" ] || sleep 0.05
  done
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; exit 1; }

  export DISPLAY=":$n" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
  export XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" NO_AT_BRIDGE=1
  # DISPLAY is set before the bus starts so that activated services inherit it.
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus.address" 4>"$dir/bus.pid"
  export DBUS_SESSION_BUS_ADDRESS; DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address")
  start_wm "$wm"
  xset s off -dpms 2>/dev/null || true

  for v in DISPLAY HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS; do
    printf 'export %s=%q\n' "$v" "${!v}"
  done | tee "$dir/env.sh"
  trap - EXIT
}

# Whether a process is still running (an exited one waiting to be reaped counts as gone).
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Ends one recorded process: TERM, up to 2 s to go, then KILL.
end_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 40); do running "$pid" || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
}

# Ends a recorded process and what it started: the bus activates services (such as the
# accessibility bus launcher) that would otherwise outlive it.
end_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do end_tree "$child"; done
  end_pid "$1"
}

stop() {
  local f
  for f in wm bus xvfb; do
    [ -f "$dir/$f.pid" ] || continue
    end_tree "$(head -n1 "$dir/$f.pid")"
    rm -f "$dir/$f.pid"
  done
}

# Waits until whoever writes to standard input has gone, however it ended (a crashed or killed test
# process runs no exit handlers), then stops the desktop and removes its folder.
hold() {
  cat >/dev/null || true
  stop
  rm -rf "$dir"
}

case "$cmd" in
  start) shift 2; start "$@" ;;
  wm) start_wm "${3:?window manager}" ;;
  stop) stop ;;
  hold) hold ;;
  *) echo "usage: $0 start|wm|stop|hold DIR [WxH [WM]]" >&2; exit 2 ;;
esac
