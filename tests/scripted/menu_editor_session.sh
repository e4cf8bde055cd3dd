#!/usr/bin/env bash
# The Start-menu editor in whole sessions of the shell under the start
# command, headless and scripted: an entry with a password added through the
# context menu appears in the Start menu, asks for its password and runs
# after a restart; renaming a group, moving an entry into it and deleting the
# group leave exactly the expected menu files and "orvane.ini"; the password
# never stands in clear in any file. Snapshots of the dialogs are left in the
# test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
work="$runtime/orvane"
cp "$data"/* "$home"/

# orvane.ini from the installed one, password protection on (settings 3 and
# 5) with an empty system password, and a root menu of a program and a group.
python3 - "$data/orvane.ini" "$home/orvane.ini" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().decode().split('\r\n')
lines[6] = ' 1 '   # setting 3
lines[8] = ' 1 '   # setting 5
lines[10] = ''     # system password
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Make Marker,touch marker.txt,,,,,,,, 1 ,', 'Tools,,,,,,,,, 0 ,',
        '[B]', 'Inner Marker,touch inner.txt,,,,,,,, 1 ,']
open(sys.argv[2], 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
}
menu_part() { sed -n '/^\[0\]/,$p' "$home/orvane.ini" | tr -d '\r'; }

# 1. Right click on the first entry, "Add New Item/Group", the system
#    password (empty), then the dialog: title, password, command.
cat > "$dir/add.txt" <<SCRIPT
wait 4
key Space
wait 0.5
click 60 440 right
wait 0.5
snap $dir/context_menu.png
click 80 377
wait 0.5
key Enter
wait 0.5
type Hello Entry
click 300 153
type Secret7
click 300 197
type touch hello.txt
wait 0.3
snap $dir/entry_dialog.png
key Enter
wait 0.5
snap $dir/after_add.png
key Esc
wait 0.3
key Esc
SCRIPT
run_session add.txt
[ "$code" -eq 0 ] || fail "add session ended with $code: $(cat "$dir/add.txt.out")"
got="$(menu_part | sed 's/\$ovpw2\$[^,]*$/HASH/')"
expected="$(printf '%s\n' '[0]' 'Make Marker,touch marker.txt,,,,,,,, 1 ,' \
  'Hello Entry,touch hello.txt,,,c15,,,,, 1 ,HASH' 'Tools,,,,,,,,, 0 ,' '[C]' \
  'Inner Marker,touch inner.txt,,,,,,,, 1 ,')"
[ "$got" = "$expected" ] || fail "after adding, orvane.ini reads: $got"
if grep -rqi 'secret7' "$home" "$runtime" 2>/dev/null; then fail "the password stands in clear in a file"; fi

# 2. After a restart the new entry asks for its password: a wrong one is
#    refused and asked again, the right one runs it.
cat > "$dir/run.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
wait 0.3
key Enter
wait 0.5
snap $dir/item_password.png
type Wrong
key Enter
wait 0.5
snap $dir/wrong_password.png
key Enter
wait 0.5
type Secret7
key Enter
wait 1
snap $dir/back.png
wait 0.5
key Esc
SCRIPT
rm -f "$home/hello.txt"
run_session run.txt
[ "$code" -eq 0 ] || fail "run session ended with $code: $(cat "$dir/run.txt.out")"
[ -f "$home/hello.txt" ] || fail "the added entry did not run"
# The refusal stood on the screen before the entry ran.
probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}
probe_is "wrong password" "$dir/wrong_password.png" "7 1" 320,230 300,190

# 3. Rename the group, then move the first entry into it.
cat > "$dir/rename.txt" <<SCRIPT
wait 4
key Space
wait 0.5
click 60 404 right
wait 0.5
click 80 359
wait 0.5
key Enter
wait 0.5
snap $dir/rename_dialog.png
key Backspace
key Backspace
key Backspace
key Backspace
key Backspace
type Utils
key Enter
wait 0.5
click 60 440 right
wait 0.5
click 80 413
wait 0.5
key Enter
wait 0.5
snap $dir/chooser.png
click 150 149
wait 0.2
key Enter
wait 0.5
key Esc
SCRIPT
run_session rename.txt
[ "$code" -eq 0 ] || fail "rename session ended with $code: $(cat "$dir/rename.txt.out")"
got="$(menu_part | sed 's/\$ovpw2\$[^,]*$/HASH/')"
expected="$(printf '%s\n' '[0]' 'Hello Entry,touch hello.txt,,,c15,,,,, 1 ,HASH' \
  'Utils,,,,,,,,, 0 ,' '[B]' 'Inner Marker,touch inner.txt,,,,,,,, 1 ,' \
  'Make Marker,touch marker.txt,,,c15,,,,, 1 ,')"
[ "$got" = "$expected" ] || fail "after renaming and moving, orvane.ini reads: $got"

# 4. Delete the group with its menu file.
cat > "$dir/delete.txt" <<SCRIPT
wait 4
key Space
wait 0.5
click 60 422 right
wait 0.5
click 80 413
wait 0.5
key Enter
wait 0.5
snap $dir/delete_question.png
key Enter
wait 0.5
snap $dir/after_delete.png
key Esc
wait 0.3
key Esc
SCRIPT
run_session delete.txt
[ "$code" -eq 0 ] || fail "delete session ended with $code: $(cat "$dir/delete.txt.out")"
got="$(menu_part | sed 's/\$ovpw2\$[^,]*$/HASH/')"
expected="$(printf '%s\n' '[0]' 'Hello Entry,touch hello.txt,,,c15,,,,, 1 ,HASH')"
[ "$got" = "$expected" ] || fail "after deleting the group, orvane.ini reads: $got"
if grep -rqi 'secret7' "$home" "$runtime" 2>/dev/null; then fail "the password stands in clear in a file"; fi

echo "menu editor session: all checks passed"
