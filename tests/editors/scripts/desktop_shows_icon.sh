#!/usr/bin/env bash
# The icon editor draws, fills and saves an icon "On Disk" in the program
# directory of an installation; then the shell starts there, and its Start
# menu shows that icon beside the entry whose icon is the reference the
# editor returned.
#   desktop_shows_icon.sh ORVANE DEMO OUT_DIR PNG_PROBE
set -u
orvane="$1"
demo="$2"
dir="$3"
probe="$4"
here="$(cd "$(dirname "$0")" && pwd)"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
rm -rf "$dir"
home="$dir/home"
runtime="$dir/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
export ORVANE_HOME="$home" XDG_RUNTIME_DIR="$runtime" ORVANE_DRIVES="C=/" ORVANE_VIDEO=headless
export ORVANE_SHELL="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
unset ORVANE_DISPLAY ORVANE_INPUT

fail() {
  echo "FAIL: $*"
  exit 1
}
probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

cp "$data"/* "$home"/

# 1. The editor, in the program directory: draw, fill, save as myicon.drw.
cp "$here/draw_fill_save.script" "$dir/"
ORVANE_INPUT="$dir/draw_fill_save.script" "$demo" "$home" 0 "" > "$dir/editor.out" 2>&1 ||
  fail "editor: exit code $? ($(cat "$dir/editor.out"))"
grep -qx 'result: IDRAWFILE=myicon.drw' "$dir/editor.out" || fail "editor: $(cat "$dir/editor.out")"
[ -f "$home/myicon.drw" ] || fail "editor: no myicon.drw"
rm -f "$home"/*.png "$home/draw_fill_save.script"

# 2. orvane.ini: the root menu's first entry takes the reference as its icon.
python3 - "$data/orvane.ini" "$home/orvane.ini" <<'PY'
import sys
src, dst = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
head = lines[:lines.index('[0]')]
menu = ['[0]', 'My Icon,true,,,IDRAWFILE=myicon.drw,,,,, 1 ,', 'Other,true,,,,,,,, 1 ,']
open(dst, 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY

# 3. The shell: the Start menu by Space, a snapshot, Esc twice.
cat > "$dir/desktop.txt" <<SCRIPT
wait 4
key Space
wait 0.5
snap $dir/start_menu.png
key Esc
wait 0.3
key Esc
SCRIPT
ORVANE_INPUT="$dir/desktop.txt" "$orvane" > "$dir/desktop.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "shell ended with $code: $(cat "$dir/desktop.out")"
[ -f "$dir/start_menu.png" ] || fail "no snapshot of the Start menu"
# The entry's icon lands with its pixel (1, 1) at (3, 430): the transparent
# corner shows the menu beneath, then the light cyan fill, the red frame from
# (3, 3) and the brown block at (10, 9).
probe_is "Start menu icon" "$dir/start_menu.png" "7 11 4 4 6 11" 3,430 4,431 5,432 18,445 12,438 14,438
echo "desktop shows the icon: passed"
