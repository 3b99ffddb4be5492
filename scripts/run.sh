#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellumtide.
# Without a display it brings up a private one (Xvfb, openbox, a session bus),
# saves a screenshot and says where; Ctrl-C ends the program and that desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/deps.sh --run
bash scripts/build.sh app
program=$root/build-app/native/vellumtide

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

desk=$root/tests/out/run-desktop
rm -rf "$desk"
eval "$(tests/harness/desktop-env.sh start "$desk" 1920x1080)" >/dev/null
"$program" "$@" &
pid=$!
cleanup() {
  set +e
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  tests/harness/desktop-env.sh stop "$desk"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The main window shows once the program is up; give its page a moment to draw.
for _ in $(seq 60); do
  xdotool search --onlyvisible --name '^Vellumtide$' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 4
shot=$root/tests/out/screenshot.png
import -window root "$shot"
echo "Vellumtide is running on the virtual display $DISPLAY (pid $pid)."
echo "Screenshot: $shot"
echo "Press Ctrl-C to stop."
wait $pid
