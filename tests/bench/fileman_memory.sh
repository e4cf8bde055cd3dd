#!/usr/bin/env bash
# Peak memory of the shell with the File Manager open on a directory of many
# files: a headless scripted session under the start command opens the File
# Manager from the Quick Start window, lists drive D (FILES plain files),
# scrolls through it and ends. The shell's peak resident size is reported,
# together with the desktop alone for scale. Scripted runs read the script
# with the C++ library's streams, whose code pages (about 0.6 MB) an idle
# desktop without a script never touches (idle_session.sh measures that).
# usage: fileman_memory.sh BUILD_BIN_DIR [FILES]   (2000 files by default)
set -u
bin="$(cd "$1" && pwd)"
files="${2:-2000}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
home="$scratch/home" runtime="$scratch/runtime" tree="$scratch/tree"
mkdir -p "$home" "$runtime" "$tree"
chmod 700 "$runtime"
for n in $(seq 1 "$files"); do : > "$tree/file$(printf '%05d' "$n").txt"; done
cp "$bin/../share/orvane"/* "$home"/
# Setting 17: the Quick Start window, whose File Manager button is used.
python3 - "$home/orvane.ini" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, 'rb').read().decode().split('\r\n')
lines[21] = ' 1 '
open(path, 'wb').write('\r\n'.join(lines).encode())
PY
export ORVANE_HOME="$home" XDG_RUNTIME_DIR="$runtime" ORVANE_DRIVES="C=/;D=$tree::TREE"
export ORVANE_VIDEO=headless
unset ORVANE_DISPLAY DISPLAY WAYLAND_DISPLAY
# The shell's peak resident size (VmHWM) is read while it ends: strace holds
# its exit for a second. (The rusage of a waited-for child would also count
# the pages of the process it was forked from.)
cat > "$scratch/shell" <<SHELL
#!/bin/sh
exec strace -qq -o /dev/null -e trace=exit_group -e inject=exit_group:delay_enter=1000000 \
  "$bin/ovshell" "\$@"
SHELL
chmod +x "$scratch/shell"
export ORVANE_SHELL="$scratch/shell"
run() {  # script text; prints the shell's peak resident size in kB
  printf '%s\n' "$1" > "$scratch/script"
  ORVANE_INPUT="$scratch/script" "$bin/orvane" > "$scratch/out" 2>&1 &
  local pid=$! peak="" shell="" now
  while kill -0 "$pid" 2>/dev/null; do
    [ -n "$shell" ] || shell="$(pgrep -P "$(pgrep -P "$pid" | head -1)" -x ovshell 2>/dev/null ||
      pgrep -P "$pid" -x ovshell)"
    if [ -n "$shell" ]; then
      now="$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$shell/status" 2>/dev/null)"
      [ -n "$now" ] && peak="$now"
    fi
    sleep 0.05
  done
  wait "$pid"
  echo "${peak:-?}"
}
desktop="$(run 'wait 4')"
fileman="$(run 'wait 4
click 300 242
wait 1
key End
type d:
wait 2
key PgDn
key PgDn
key End
wait 1
snap '"$scratch"'/fileman.png')"
echo "peak kB: desktop $desktop, File Manager on $files files $fileman"
[ -n "${KEEP_SNAPS:-}" ] && cp "$scratch"/*.png "$KEEP_SNAPS"/
exit 0
