#!/usr/bin/env bash
# Sets up the machine, builds Quibblepad (the program alone, not its tests)
# and runs it. Without a display it starts a virtual desktop with a tray,
# opens the panel and saves a screenshot once the panel shows its rows.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
scripts/install-deps.sh --program
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_TESTS=OFF >/dev/null
cmake --build build --target quibblepad -j "$qp_jobs"
if [[ -n "${DISPLAY:-}" ]]; then
  exec build/src/quibblepad
fi
source scripts/desktop.sh
qp_desktop_start
trap qp_desktop_stop EXIT
QP_OPEN_PANEL=1 QP_KEEP_PANEL=1 build/src/quibblepad &
app=$!

# The panel's window, once it is shown: "<id> <width>x<height>+<x>+<y>".
panel_geometry() {
  local id role info
  for id in $(xdotool search --pid "$app" 2>/dev/null); do
    role=$(xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null) || continue
    [[ "$role" == *'"panel"'* ]] || continue
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q IsViewable <<<"$info" || continue
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
         END{print w "x" h "+" x "+" y}' <<<"$info"
    return 0
  done
  return 1
}

# Waits (up to a minute) until the panel's area of the screen is no longer
# one flat colour: the page has drawn its rows.
shot=quibblepad-screenshot.png
drawn=false
for _ in $(seq 120); do
  kill -0 "$app" 2>/dev/null || {
    echo "Quibblepad ended early." >&2
    exit 1
  }
  if geometry=$(panel_geometry); then
    import -window root "$shot"
    spread=$(convert "$shot" -crop "$geometry" +repage -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
    if awk -v s="$spread" 'BEGIN{exit !(s > 0.02)}'; then
      drawn=true
      break
    fi
  fi
  sleep 0.5
done
if [[ "$drawn" != true ]]; then
  echo "The panel did not show its rows within a minute; the screenshot shows what was there." >&2
  import -window root "$shot"
fi
echo "Quibblepad runs on the virtual display $DISPLAY (pid $app)."
echo "A screenshot of the desktop with the open panel is in $(pwd)/$shot."
echo "Press Ctrl+C to stop."
wait "$app"
