#!/usr/bin/env bash
# Sets up the machine, builds Quibblepad and runs it. Without a display it
# starts a virtual desktop with a tray, opens the panel and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [[ -n "${DISPLAY:-}" ]]; then
  exec build/src/quibblepad
fi
source scripts/desktop.sh
qp_desktop_start
trap qp_desktop_stop EXIT
QP_OPEN_PANEL=1 QP_KEEP_PANEL=1 build/src/quibblepad &
app=$!
sleep 4
import -window root quibblepad-screenshot.png
echo "Quibblepad runs on the virtual display $DISPLAY (pid $app)."
echo "A screenshot of the desktop with the open panel is in $(pwd)/quibblepad-screenshot.png."
echo "Press Ctrl+C to stop."
wait "$app"
