#!/usr/bin/env bash
# The settings dialogs in whole sessions of the shell under the start
# command, headless and scripted: the Options dialog with OK and Cancel, the
# screen-saver dialog (program check, its own setup run with "/s", delay and
# flags), the security dialog (greyed rules, a new password stored
# protected, the warning without a password, a forgotten password recovered
# by emptying its line), the File Manager's options (a confirmation turned
# off is followed by the next delete) and the date and time dialog (the
# running clock, a date the calendar does not have, a date set). Every
# change is checked in the files the session wrote and again after a
# restart. Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
work="$runtime/orvane"

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
  [ "$code" -eq 0 ] || fail "$1 ended with $code: $(cat "$dir/$1.out")"
}

probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

ini_line() {  # file line
  tr -d '\r' < "$1" | sed -n "$2p"
}

expect_line() {  # label file line expected
  local got
  got="$(ini_line "$2" "$3")"
  [ "$got" = "$4" ] || fail "$1: line $3 of $(basename "$2") is '$got', expected '$4'"
}

backspaces() {  # n
  local i
  for ((i = 0; i < $1; i++)); do echo "key Backspace"; done
}

# Where things are: the desktop's Options button; the Options dialog's boxes
# (centre of box n at x 242) and buttons; the sub-dialogs' controls.
options_button="click 605 465"
box_resident="click 242 140"
box_quick_start="click 242 188"
box_fast="click 242 224"
saver_button="click 333 330"
fm_button="click 333 355"
security_button="click 333 380"
options_ok="click 264 411"
options_cancel="click 402 411"
quit="click 25 10"

# Fixtures: a host program that carries the setup signature (its setup
# leaves its arguments in a file), one without it, a text file.
savers="$dir/savers"
mkdir -p "$savers"
printf '#!/bin/sh\nprintf "%%s|" "$@" > "%s/setup-args.txt"\n#ORVANESCREENSAVER' "$savers" \
  > "$savers/signed"
printf '#!/bin/sh\nexit 0\n' > "$savers/plain"
printf 'just text\n' > "$savers/readme.txt"
chmod +x "$savers/signed" "$savers/plain"
signed_dos="$(dos_path "$savers/signed")"
signed_lower="$(printf '%s' "$signed_dos" | tr 'A-Z' 'a-z')"

# 1. The screen saver: a text file is refused with the message, a program
#    without the signature has no setup, the signed one's setup runs with
#    "/s"; the delay steps down twice, the corner flag is set beside the
#    shipped "enabled"; OK. The Options dialog is then cancelled: the saver
#    settings stay.
cat > "$dir/saver.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
snap $dir/options_open.png
$saver_button
wait 0.5
snap $dir/saver_open.png
click 320 151
type $(dos_path "$savers/readme.txt")
click 297 281
wait 0.5
snap $dir/saver_not_program.png
key Enter
wait 0.3
key End
$(backspaces 120)
type $(dos_path "$savers/plain")
click 194 281
wait 0.5
snap $dir/saver_no_setup.png
key Enter
wait 0.3
key End
$(backspaces 120)
type $signed_dos
click 194 281
wait 1
click 261 194
click 261 194
click 168 254
wait 0.3
snap $dir/saver_filled.png
click 297 281
wait 0.5
$options_cancel
wait 0.5
$quit
SCRIPT
rm -f "$savers/setup-args.txt"
run_session saver.txt
[ "$(cat "$savers/setup-args.txt" 2>/dev/null)" = "/s|" ] ||
  fail "the saver's setup did not run with the one argument /s: $(cat "$savers/setup-args.txt" 2>&1)"
expect_line "saver program" "$home/graphics.ini" 50 "$signed_lower"
expect_line "saver delay" "$home/graphics.ini" 51 " 58 "
expect_line "saver flags" "$home/graphics.ini" 52 " 5 "
expect_line "Options cancelled" "$home/orvane.ini" 5 " 0 "
# The refusal and the no-setup message each showed a message box over the
# dialog (its OK button's face at the box's centre line).
for shot in saver_not_program saver_no_setup; do
  cmp -s "$dir/saver_open.png" "$dir/$shot.png" && fail "$shot: no message was shown"
done

# 2. Options: boxes changed and cancelled stay as they were; changed again
#    and OK, they are stored. The saver dialog shows what session 1 stored.
cat > "$dir/options.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
$box_resident
$box_fast
wait 0.3
$options_cancel
wait 0.5
$options_button
wait 0.5
snap $dir/options_after_cancel.png
$box_resident
$box_quick_start
$box_fast
wait 0.3
snap $dir/options_changed.png
$saver_button
wait 0.5
snap $dir/saver_reopened.png
key Esc
wait 0.3
$options_ok
wait 0.5
$quit
SCRIPT
run_session options.txt
# After Cancel the boxes show the stored settings: resident off, Quick Start
# on, fast scrolling off.
probe_is "options after cancel" "$dir/options_after_cancel.png" "15 0 15" 242,140 242,188 242,224
probe_is "options changed" "$dir/options_changed.png" "0 15 0" 242,140 242,188 242,224
expect_line "stay resident" "$home/orvane.ini" 5 " 1 "
expect_line "show Quick Start" "$home/orvane.ini" 22 " 0 "
expect_line "fast scrolling" "$home/graphics.ini" 55 " 1 "
expect_line "saver kept" "$home/graphics.ini" 50 "$signed_lower"
# The saver dialog came back with the stored flags: enabled and corner on,
# clear screen off.
probe_is "saver reopened" "$dir/saver_reopened.png" "0 15 0" 168,218 168,236 168,254

# 3. Security: a greyed rule cannot be changed; a password typed, protection
#    and quit protection turned on; OK. Quit then asks the password.
cat > "$dir/security.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
$security_button
wait 0.5
snap $dir/security_open.png
click 277 244
type secret
click 261 206
click 277 226
wait 0.3
snap $dir/security_filled.png
click 313 303
wait 0.5
$options_ok
wait 0.5
$quit
wait 0.5
snap $dir/quit_password.png
type secret
key Enter
SCRIPT
run_session security.txt
probe_is "greyed rules" "$dir/security_open.png" "15 15 15" 277,226 277,244 277,262
probe_is "rules after protection" "$dir/security_filled.png" "0 0 15 15" 261,206 277,226 277,244 277,262
expect_line "protection" "$home/orvane.ini" 7 " 1 "
expect_line "protect quit" "$home/orvane.ini" 8 " 1 "
expect_line "protect programs (greyed when clicked)" "$home/orvane.ini" 9 " 0 "
ini_line "$home/orvane.ini" 11 | grep -Eq '^\$ovpw2\$' ||
  fail "the system password was not stored protected: $(ini_line "$home/orvane.ini" 11)"
grep -aq secret "$home/orvane.ini" && fail "the system password is stored in the clear"
grep -aq secret "$work"/* 2>/dev/null && fail "the system password was left in the work directory"

# 4. After the restart Options asks the password: a wrong one and Cancel
#    open nothing; the right one opens it. Protection off; the empty field
#    keeps the stored password.
cat > "$dir/password.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
type wrong
key Enter
wait 0.5
key Enter
wait 0.3
key Esc
wait 0.5
snap $dir/options_refused.png
$options_button
wait 0.5
type secret
key Enter
wait 0.5
snap $dir/options_after_password.png
$security_button
wait 0.5
click 261 206
click 313 303
wait 0.5
$options_ok
wait 0.5
$quit
SCRIPT
stored_password="$(ini_line "$home/orvane.ini" 11)"
run_session password.txt
# Nothing opened after the wrong password: the desktop background where the
# dialog's boxes lie.
probe_is "options refused" "$dir/options_refused.png" "3" 242,140
probe_is "options after password" "$dir/options_after_password.png" "0" 242,140
expect_line "protection off" "$home/orvane.ini" 7 " 0 "
expect_line "password kept" "$home/orvane.ini" 11 "$stored_password"

# 5. A forgotten password: its line emptied by hand (as the help says).
#    Protection on with no password: Options opens with an empty entry, and
#    the security dialog's OK warns. Protection is then turned off again.
python3 - "$home/orvane.ini" <<'PY'
import sys
p = sys.argv[1]
lines = open(p, 'rb').read().split(b'\r\n')
lines[6] = b' 1 '
lines[10] = b''
open(p, 'wb').write(b'\r\n'.join(lines))
PY
cat > "$dir/nopassword.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
key Enter
wait 0.5
$security_button
wait 0.5
click 313 303
wait 0.5
snap $dir/security_warning.png
key Enter
wait 0.3
$security_button
wait 0.5
click 261 206
click 313 303
wait 0.5
$options_ok
wait 0.5
$quit
SCRIPT
run_session nopassword.txt
# The warning's message box lies over the middle of the screen (its title bar).
cmp -s "$dir/options_after_password.png" "$dir/security_warning.png" &&
  fail "no warning was shown"
probe_is "warning box" "$dir/security_warning.png" "1 1" 250,188 400,188
expect_line "protection off again" "$home/orvane.ini" 7 " 0 "
expect_line "no password" "$home/orvane.ini" 11 ""

# 6. The File Manager's options: toggled and cancelled nothing changes, and
#    a delete still asks (answered No); Delete confirmation off and OK, the
#    next delete (of the second row) asks nothing; after a restart too.
#    Check drives every startup turned on at the same time: the drive cache
#    is deleted when the window closes.
fixture="$dir/fixture"
mkdir -p "$fixture"
for name in first second third; do echo "$name" > "$fixture/$name.txt"; done
export ORVANE_DRIVES="C=/;D=$fixture"
fm_open="click 300 242
wait 1
key End
type d:
wait 1"
fm_options="click 150 44
wait 0.3
click 202 82
wait 0.5"
delete_row1="click 150 108 right
wait 0.3
click 165 177
wait 0.5"
cat > "$dir/fm0.txt" <<SCRIPT
wait 6
$options_button
wait 0.5
$box_quick_start
$options_ok
wait 0.5
$fm_open
key Esc
wait 0.5
$quit
SCRIPT
run_session fm0.txt
[ -f "$home/drives.dat" ] || fail "the File Manager kept no drive cache"
cat > "$dir/fm.txt" <<SCRIPT
wait 6
$fm_open
$fm_options
snap $dir/fm_options.png
click 126 247
click 290 353
wait 0.5
$delete_row1
snap $dir/fm_delete_asks.png
key Esc
wait 0.5
$fm_options
click 126 247
click 126 166
wait 0.3
snap $dir/fm_options_changed.png
click 150 353
wait 0.5
click 150 124
wait 0.5
click 150 124 right
wait 0.3
click 165 193
wait 0.5
snap $dir/fm_deleted.png
key Esc
wait 0.5
$quit
SCRIPT
run_session fm.txt
probe_is "fm options" "$dir/fm_options.png" "0 0 0 0" 126,247 126,263 126,279 126,327
probe_is "fm options changed" "$dir/fm_options_changed.png" "15 0" 126,247 126,166
[ -f "$fixture/first.txt" ] || fail "first.txt was deleted although the question was answered No"
[ ! -e "$fixture/second.txt" ] || fail "second.txt was not deleted without a question"
expect_line "confirm delete" "$home/orvane.ini" 15 " 0 "
expect_line "confirm remove directory" "$home/orvane.ini" 16 " 1 "
# Checking the drives at every start: the drive cache goes when the window
# closes.
expect_line "check drives" "$home/orvane.ini" 13 " 1 "
[ ! -e "$home/drives.dat" ] || fail "drives.dat was kept although the drives are checked at every start"
cat > "$dir/fm2.txt" <<SCRIPT
wait 6
$fm_open
$delete_row1
snap $dir/fm_deleted_again.png
key Esc
wait 0.5
$quit
SCRIPT
run_session fm2.txt
[ ! -e "$fixture/first.txt" ] || fail "after the restart the delete still asked"
[ -f "$fixture/third.txt" ] || fail "more than the marked file was deleted"
export ORVANE_DRIVES="C=/"

# 7. Date and time: the shown time runs across midnight; 29 February 2027 is
#    refused with its message and the dialog stays; 29 February 2028 is set
#    and the task bar and the dialog show it.
export ORVANE_EPOCH="$(date -u -d '2027-02-27 23:59:40' +%s)"
date_menu="click 300 465 right
wait 0.5
click 340 437
wait 0.5"
cat > "$dir/date.txt" <<SCRIPT
wait 9
$date_menu
snap $dir/date_open.png
wait 12
snap $dir/date_running.png
click 356 164
wait 0.3
key Enter
wait 0.5
snap $dir/date_refused.png
key Enter
wait 0.3
click 418 164
wait 0.3
key Enter
wait 0.5
snap $dir/date_set.png
$date_menu
snap $dir/date_reopened.png
key Esc
wait 0.5
$quit
SCRIPT
run_session date.txt
unset ORVANE_EPOCH
for shot in date_running date_refused; do
  cmp -s "$dir/date_open.png" "$dir/$shot.png" && fail "$shot looks like the dialog as it opened"
done
# The refusal kept the dialog open under its message; after the date was
# set the dialog is gone and the month store with it.
probe_is "date refused" "$dir/date_refused.png" "1 1" 250,188 400,188
probe_is "date set" "$dir/date_set.png" "3" 300,300
[ ! -e "$home/setdtdd.tmp" ] || fail "the month store was left behind"
# The day and year fields as reopened differ from the first opening's.
convert "$dir/date_open.png" -crop 100x20+326+164 "$dir/date_fields_open.png"
convert "$dir/date_reopened.png" -crop 100x20+326+164 "$dir/date_fields_set.png"
cmp -s "$dir/date_fields_open.png" "$dir/date_fields_set.png" && fail "the date was not set"
echo "options session: all checks passed"
