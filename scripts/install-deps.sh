#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine lacks to build, run and test
# Quibblepad. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  build-essential cmake pkg-config git ccache lld clang-format-14
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev nlohmann-json3-dev libbrotli-dev
  libcurl4-openssl-dev libx11-dev libxcb1-dev libxcb-res0-dev libasio-dev libcpp-httplib-dev libgtest-dev libgmock-dev
  clang-16 libclang-rt-16-dev
  nodejs npm
  xvfb xdotool xclip imagemagick trayer openbox dbus-x11 x11-utils x11-apps chromium webkit2gtk-driver python3
  libpulse-dev pulseaudio pulseaudio-utils python3-dbusmock dbus-daemon libglib2.0-bin
  weston tint2
  # Tests only: the tray icon's StatusNotifierItem against a watcher and host
  # of the tests' own (GObject's Python bindings), and against waybar's tray on
  # a headless sway, whose screen grim takes and whose Xwayland xhost opens to
  # the program; weston's Xwayland.
  python3-gi sway waybar grim xwayland x11-xserver-utils
)
missing=()
for pkg in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
# A newer Node may already be on the machine without Debian's package.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web half's packages, exactly as the lock file records them.
if [[ ! -d web/node_modules ]] || [[ web/package-lock.json -nt web/node_modules/.package-lock.json ]]; then
  (cd web && npm ci --no-audit --no-fund)
fi
