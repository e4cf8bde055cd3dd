#!/usr/bin/env bash
# Idle cost of a session: starts `orvane` (headless, or in a window when
# DISPLAY is set and IDLE_WINDOW=1), lets the desktop come up, then counts
# over SECONDS the wake-ups (voluntary context switches), the CPU time of
# orvane and ovshell, and their memory (resident now, peak).
# It also counts the shared libraries each has mapped.
# usage: idle_session.sh BUILD_BIN_DIR [SECONDS]   (IDLE_SETTLE: seconds to let
# the desktop come up first, 8 by default)
set -u
bin="$1"
seconds="${2:-10}"
scratch="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export ORVANE_HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" ORVANE_DRIVES="C=/"
unset ORVANE_DISPLAY ORVANE_INPUT ORVANE_SHELL
if [ "${IDLE_WINDOW:-0}" = 1 ]; then unset ORVANE_VIDEO; else export ORVANE_VIDEO=headless; unset DISPLAY WAYLAND_DISPLAY; fi
"$bin/orvane" > "$scratch/out" 2>&1 &
pid=$!
sleep "${IDLE_SETTLE:-8}"   # banner, logo, desktop
shell="$(pgrep -P "$pid" ovshell | head -1)"
[ -n "$shell" ] || { echo "no ovshell under orvane"; cat "$scratch/out"; exit 1; }
field() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
o_sw0=$(field "$pid" voluntary_ctxt_switches); s_sw0=$(field "$shell" voluntary_ctxt_switches)
o_t0=$(ticks "$pid"); s_t0=$(ticks "$shell")
sleep "$seconds"
o_sw1=$(field "$pid" voluntary_ctxt_switches); s_sw1=$(field "$shell" voluntary_ctxt_switches)
o_t1=$(ticks "$pid"); s_t1=$(ticks "$shell")
maps() { awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l; }
printf '%-8s %12s %10s %10s %10s %8s\n' prog wakeups/s cpu% rss_kB peak_kB libs
for p in orvane ovshell; do
  if [ $p = orvane ]; then id=$pid; sw=$((o_sw1 - o_sw0)); t=$((o_t1 - o_t0)); else id=$shell; sw=$((s_sw1 - s_sw0)); t=$((s_t1 - s_t0)); fi
  printf '%-8s %12.1f %10.2f %10s %10s %8s\n' $p "$(echo "$sw / $seconds" | bc -l)" \
    "$(echo "100 * $t / $hz / $seconds" | bc -l)" "$(field "$id" VmRSS)" "$(field "$id" VmHWM)" "$(maps "$id")"
done
