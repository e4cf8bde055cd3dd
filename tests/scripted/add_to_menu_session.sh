#!/usr/bin/env bash
# Adding a File Manager item to the Start menu, in whole sessions of the
# shell under the start command, headless and scripted: a program of drive D
# is added through the file pop-up's "Add to DOS menu..." into a folder of
# the Start menu, and after a restart it runs from there. Snapshots are left
# in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"

# D:\ holds one program, whose name needs quoting in a shell.
mkdir -p "$fixture"
printf '#!/bin/sh\ntouch fm_marker.txt\n' > "$fixture/mark;x.sh"
chmod +x "$fixture/mark;x.sh"

mkdir -p "$home"
cp "$data"/* "$home"/
python3 - "$data/orvane.ini" "$home" <<'PY'
import sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' 0 '   # setting 1: the shell ends for a program
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Fixture,D:\\*.*,,,,,,,, 3 ,', 'Tools,,,,,,,,, 0 ,',
        '[B]', 'Inner,true,,,,,,,, 1 ,']
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
}

# 1. The shortcut opens the File Manager on D:\; a right click on the
#    program, "Add to DOS menu...", the folder Tools, OK.
cat > "$dir/add.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1.5
click 150 108 right
wait 0.5
snap $dir/fm_popup.png
click 200 251
wait 0.5
snap $dir/fm_after_popup.png
wait 0.5
click 150 235
wait 0.3
snap $dir/fm_chooser.png
key Enter
wait 0.5
snap $dir/fm_added.png
key Esc
wait 0.5
key Esc
SCRIPT
run_session add.txt
[ "$code" -eq 0 ] || fail "add session ended with $code: $(cat "$dir/add.txt.out")"
# The program went into the group Tools: its drive, and its name in double
# quotes, as a path of the current directory.
sed -n '/^\[B\]/,$p' "$home/orvane.ini" | tr -d '\r' | grep -q '^mark;x.sh,D:,,\./"mark;x.sh",' ||
  fail "Tools holds no entry for the program: $(sed -n '/^\[0\]/,$p' "$home/orvane.ini")"

# 2. After a restart the entry runs from the group.
cat > "$dir/run.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
wait 0.3
key Right
wait 0.5
key Up
wait 0.3
snap $dir/fm_group.png
key Enter
wait 1.5
key Esc
SCRIPT
rm -f "$fixture/fm_marker.txt"
run_session run.txt
[ "$code" -eq 0 ] || fail "run session ended with $code: $(cat "$dir/run.txt.out")"
[ -f "$fixture/fm_marker.txt" ] || fail "the added program did not run from the Start menu"

echo "add to menu session: all checks passed"
