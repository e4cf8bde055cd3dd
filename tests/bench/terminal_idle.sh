#!/usr/bin/env bash
# Idle cost of a text program on the terminal, against the idle desktop:
# starts `orvane` in a window (on DISPLAY, or on an Xvfb of its own when
# DISPLAY is unset), counts over SECONDS the wake-ups (voluntary context
# switches, all threads) and the CPU time of orvane and ovshell at the idle
# desktop; then starts a Start-menu entry that waits for input (`cat`) and
# counts the same for orvane, ovshell, the terminal's host and the program.
# usage: terminal_idle.sh BUILD_BIN_DIR [SECONDS]   (needs xdotool; Xvfb
# without DISPLAY)
set -u
bin="$1"
seconds="${2:-10}"
scratch="$(mktemp -d)"
xvfb=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  sleep 1
fi
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
cp "$bin/../share/orvane/"* "$scratch/home/"
python3 - "$scratch/home/orvane.ini" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, 'rb').read().decode().split('\r\n')
lines[4] = ' 1 '   # the shell stays while the program runs
head = lines[:lines.index('[0]')]
open(path, 'wb').write(('\r\n'.join(head + ['[0]', 'Idle,cat,,,,,,,, 1 ,']) + '\r\n').encode())
PY
export ORVANE_HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" ORVANE_DRIVES="C=/"
unset ORVANE_DISPLAY ORVANE_INPUT ORVANE_SHELL ORVANE_VIDEO
setsid "$bin/orvane" < /dev/null > "$scratch/out" 2>&1 &
pid=$!
sleep "${IDLE_SETTLE:-8}"
shell="$(pgrep -P "$pid" ovshell | head -1)"
[ -n "$shell" ] || { echo "no ovshell under orvane"; cat "$scratch/out"; exit 1; }

switches() {
  local total=0 value
  for status in /proc/"$1"/task/*/status; do
    value=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$status")
    total=$((total + value))
  done
  echo "$total"
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
measure() {  # state role:pid...
  local state="$1" item
  shift
  declare -A sw0 t0
  for item in "$@"; do sw0[$item]=$(switches "${item#*:}"); t0[$item]=$(ticks "${item#*:}"); done
  sleep "$seconds"
  for item in "$@"; do
    local p="${item#*:}"
    printf '%-8s %-8s %-8s %12.1f %8.2f\n' "$state" "${item%%:*}" "$(cat /proc/"$p"/comm)" \
      "$(echo "($(switches "$p") - ${sw0[$item]}) / $seconds" | bc -l)" \
      "$(echo "100 * ($(ticks "$p") - ${t0[$item]}) / $(getconf CLK_TCK) / $seconds" | bc -l)"
  done
}

printf '%-8s %-8s %-8s %12s %8s\n' state role process wakeups/s cpu%
measure desktop "owner:$pid" "shell:$shell"
window="$(xdotool search --name Orvane | head -1)"
[ -n "$window" ] || { echo "no Orvane window"; exit 1; }
xdotool key --window "$window" space
sleep 1
xdotool key --window "$window" Return
sleep 2
host="$(pgrep -P "$shell" | head -1)"
program="$([ -n "$host" ] && pgrep -P "$host" | head -1)"
[ -n "$host" ] && [ -n "$program" ] || { echo "the text program did not start"; exit 1; }
measure program "owner:$pid" "shell:$shell" "host:$host" "program:$program"
