#!/usr/bin/env bash
# Installs the Debian packages the build (and, with --test, the tests) need.
# Idempotent: asks apt only for what is missing.
set -euo pipefail

build_packages=(
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev
  libbrotli-dev brotli libsodium-dev libcurl4-openssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libayatana-appindicator3-dev libdbusmenu-glib-dev libnotify-dev
  libx11-dev libxrandr-dev libxss-dev libxext-dev
  nodejs
)
run_packages=(
  xvfb openbox dbus-x11 x11-utils x11-xserver-utils imagemagick
  fonts-dejavu-core fonts-nanum procps
)
test_packages=(
  "${run_packages[@]}"
  clang libclang-rt-14-dev
  webkit2gtk-driver xdotool
  xserver-xorg-core xserver-xorg-video-dummy
  libnotify-bin dex desktop-file-utils trayer
  python3 python3-gi python3-gi-cairo python3-dbus python3-pytest gir1.2-gtk-3.0 gir1.2-webkit2-4.1
  gstreamer1.0-plugins-bad
  x11-apps conky-std
)

wanted=("${build_packages[@]}")
case "${1:-}" in
  --test) wanted+=("${test_packages[@]}") ;;
  --run) wanted+=("${run_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
