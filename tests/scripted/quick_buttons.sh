#!/usr/bin/env bash
# The quick-access buttons under the start command, headless and scripted:
# a button set up in its dialog (caption, command, password) is saved in
# orvane.ini with its password protected; a click on it ends the shell, the
# batch file runs its command and the shell comes back. The shipped buttons
# that this host cannot run are left out on the first start.
set -u
. "$(dirname "$0")/common.sh"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
}

# 1. The first start: of the five shipped buttons only those whose program
#    is on this PATH stay (here the shell and the calculator).
mkdir -p "$dir/bin"
printf '#!/bin/sh\nexit 0\n' > "$dir/bin/bc"
chmod +x "$dir/bin/bc"
cat > "$dir/first.txt" <<SCRIPT
wait 4
snap $dir/first_desktop.png
key Alt+3
wait 0.5
snap $dir/alt3_menu.png
key Esc
wait 0.3
key Esc
SCRIPT
(export PATH="$dir/bin" SHELL=/bin/sh; unset VISUAL EDITOR; run_session first.txt; exit $code)
code=$?
[ "$code" -eq 0 ] || fail "first session ended with $code: $(cat "$dir/first.txt.out")"
# (A button that first changes to the home directory is shown by its program.)
buttons="$(tr -d '\r' < "$home/orvane.ini" | sed -n '/^\[OSMENU\]$/,+5p' | tail -5 |
  sed 's/^\([^,]*\),cd [^,]*,/\1,/' | cut -d, -f1-2)"
expected="Terminal,\${SHELL:-/bin/sh}
,
Calculator,bc -l
,
,"
[ "$buttons" = "$expected" ] || fail "the first start left these buttons: $buttons"
# Alt+3 opens the button menu at button 3: its lit last item lies over the
# button's left part.
got="$("$probe" "$dir/alt3_menu.png" 210,153 330,134 | tail -n +2 | tr '\n' ' ')"
[ "$got" = "1 7 " ] || fail "Alt+3 menu: pixels are $got, expected 1 7"

# 2. Button 2 set up through its dialog: right click, Edit Button, the
#    caption, a command and a password; OK. Then a click on it.
cat > "$dir/edit.txt" <<SCRIPT
wait 4
click 300 134 right
wait 0.5
snap $dir/edit_menu.png
click 330 107
wait 0.5
snap $dir/edit_dialog_empty.png
type Marker
click 300 207
type touch quick-marker.txt
click 300 303
type secret
wait 0.3
snap $dir/edit_dialog.png
key Enter
wait 0.5
snap $dir/edit_saved.png
click 300 134
wait 1
snap $dir/edit_back.png
key Esc
SCRIPT
rm -f "$home/quick-marker.txt"
run_session edit.txt
[ "$code" -eq 0 ] || fail "edit session ended with $code: $(cat "$dir/edit.txt.out")"
[ -f "$home/quick-marker.txt" ] || fail "the button's program did not run"
grep -aq '^Marker,touch quick-marker.txt,,,' "$home/orvane.ini" ||
  fail "orvane.ini does not hold the edited button: $(grep -a -A6 OSMENU "$home/orvane.ini")"
grep -aq 'secret' "$home/orvane.ini" && fail "the button password is stored in clear"
grep -aq '^\$ovpw2\$' "$home/orvane.ini" || fail "the button password was not stored protected"
for name in ovheltmp.bat Page2Dsk.rsm; do
  [ ! -e "$home/$name" ] || fail "$name was left behind"
done
"$probe" "$dir/edit_back.png" 300,5 > /dev/null || fail "no picture after the restart"

echo "quick buttons: all checks passed"
