#!/usr/bin/env bash
# The file dialog from the File Manager, in a whole session of the shell:
# File > Open with nothing marked opens it (a file two directories down is
# chosen by double clicks, and the window opens it: a file without an
# association is told so); File > Change Dir opens it in Change Dir mode and
# the source pane lists the directory chosen. Snapshots are left in the test
# directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"

mkdir -p "$fixture/docs/inner" "$fixture/tools"
printf 'x\n' > "$fixture/docs/inner/deep.xyz"
printf 'x\n' > "$fixture/docs/top.xyz"
mkdir -p "$home"
cp "$data"/* "$home"/
python3 - "$data/orvane.ini" "$home" <<'PY'
import sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[21] = ' 1 '  # setting 17: Quick Start window
open(home + '/orvane.ini', 'wb').write('\r\n'.join(lines).encode())
PY

probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

# The File Manager from the Quick Start button, on drive D. Open: the dialog
# at (43, 49); docs, inner and deep.xyz by double clicks. Then Change Dir:
# the dialog at (99, 49); docs by a double click, OK.
cat > "$dir/dialogs.txt" <<SCRIPT
wait 4
click 300 242
wait 1
key End
type d:
wait 1
click 70 44
wait 0.3
key Enter
wait 0.5
snap $dir/fm_open_dialog.png
dblclick 253 133
wait 0.2
dblclick 253 149
wait 0.2
snap $dir/fm_open_inner.png
dblclick 100 101
wait 0.5
snap $dir/fm_opened.png
key Enter
wait 0.5
click 70 44
wait 0.3
key Up
key Up
key Up
key Enter
wait 0.5
snap $dir/fm_changedir_dialog.png
dblclick 309 133
wait 0.2
click 159 292
wait 0.5
snap $dir/fm_changed.png
key Esc
wait 0.5
key Esc
SCRIPT
export ORVANE_INPUT="$dir/dialogs.txt"
"$orvane" > "$dir/dialogs.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the session ended with $code: $(cat "$dir/dialogs.out")"
for shot in fm_open_dialog fm_open_inner fm_opened fm_changedir_dialog fm_changed; do
  [ -s "$dir/$shot.png" ] || fail "no snapshot $shot.png"
done
# The Open File dialog over the window (its title bar); the chosen file was
# opened: the window tells it has no association (the message's title bar).
probe_is "open dialog" "$dir/fm_open_dialog.png" "1" 120,55
probe_is "opened" "$dir/fm_opened.png" "1" 300,196
# Change Dir over the window; then the source pane lists D:\docs: "..", the
# folder "inner" (folder icons), then top.xyz without one.
probe_is "change dir dialog" "$dir/fm_changedir_dialog.png" "1" 200,60
probe_is "changed" "$dir/fm_changed.png" "14 14 15" 72,108 72,124 72,140
echo "file manager dialogs: ok"
