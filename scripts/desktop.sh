#!/usr/bin/env bash
# Sourced: gives this shell a desktop when it has none (Xvfb, openbox, trayer)
# and a private D-Bus session. `qp_desktop_stop` ends what was started.
qp_desktop_pids=()
qp_desktop_start() {
  if [[ -z "${DISPLAY:-}" ]]; then
    local n
    for n in $(seq 90 120); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
    export DISPLAY=":$n"
    Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    qp_desktop_pids+=($!)
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    qp_desktop_pids+=($!)
    sleep 0.5
    trayer --edge top --align right --widthtype request --height 28 --SetDockType true --SetPartialStrut true \
      --transparent false --tint 0xdddddd >/dev/null 2>&1 &
    qp_desktop_pids+=($!)
    sleep 0.5
  fi
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    eval "$(dbus-launch --sh-syntax)"
    qp_desktop_pids+=("$DBUS_SESSION_BUS_PID")
  fi
}
qp_desktop_stop() {
  local pid
  for pid in "${qp_desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  qp_desktop_pids=()
}
