#!/usr/bin/env bash
# Sourced: gives this shell a desktop when it has none (Xvfb, openbox, trayer)
# and a private D-Bus session. `qp_desktop_stop` ends what was started.
#
# Each process is kept as "PID START" (its start time in /proc): a busy
# machine goes through every process number in minutes, and a number whose
# process ended may by then be another program's.
qp_desktop_pids=()
# qp_started_at PID: the process's start time, empty once it has ended.
qp_started_at() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The fields after the name, which may hold spaces and brackets itself.
  read -ra fields <<<"${stat##*) }"
  echo "${fields[19]}"
}
qp_desktop_keep() {
  qp_desktop_pids+=("$1 $(qp_started_at "$1")")
}
qp_desktop_start() {
  if [[ -z "${DISPLAY:-}" ]]; then
    # Xvfb takes a free display number itself (so desktops started at once
    # never pick the same one) and writes it once it accepts connections.
    local n number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    local server=$!
    qp_desktop_keep "$server"
    until read -r n <"$number_file"; do
      if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start" >&2
        rm -f "$number_file"
        return 1
      fi
      sleep 0.1
    done
    rm -f "$number_file"
    export DISPLAY=":$n"
    openbox >/dev/null 2>&1 &
    qp_desktop_keep $!
    sleep 0.5
    trayer --edge top --align right --widthtype request --height 28 --SetDockType true --SetPartialStrut true \
      --transparent false --tint 0xdddddd >/dev/null 2>&1 &
    qp_desktop_keep $!
    sleep 0.5
  fi
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    eval "$(dbus-launch --sh-syntax)"
    qp_desktop_keep "$DBUS_SESSION_BUS_PID"
  fi
}
qp_desktop_stop() {
  local kept pid start
  for kept in "${qp_desktop_pids[@]}"; do
    read -r pid start <<<"$kept"
    if [[ -n $start && $(qp_started_at "$pid") == "$start" ]]; then
      kill "$pid" 2>/dev/null || true
    fi
  done
  qp_desktop_pids=()
}
