#!/usr/bin/env bash
# The colour and font dialogs in whole sessions of the shell under the start
# command, headless and scripted: a colour role changed from the desktop's
# colour-role menu is drawn at once and is still there after Quit and a new
# start; Cancel changes nothing; a font chosen for the buttons through the
# context menu is used as soon as the dialog closes and after a new start.
# Snapshots of both dialogs are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
mkdir -p "$home"
cp "$data"/* "$home"/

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

graphics_line() { sed -n "${1}p" "$home/graphics.ini" | tr -d '\r'; }

# Tab opens the colour-role menu at (100, 400); "Main Background" is its
# eleventh item. The dialog's colour drop-down opens from its arrow at
# (357, 140) with colour n at y 159 + 16 n; OK is at (169, 163), Cancel at
# (329, 163).
main_background_to() {  # colour
  printf 'key Tab\nwait 0.5\nclick 150 194\nwait 0.5\nclick 357 140\nwait 0.5\n'
  printf 'click 250 %d\nwait 0.3\n' $((159 + 16 * $1))
}

# 1. Main Background becomes green (2): the desktop shows it at once.
{
  printf 'wait 4\n'
  main_background_to 2
  printf 'snap %s\n' "$dir/colour_dialog.png"
  printf 'click 169 163\nwait 0.5\nsnap %s\nkey Esc\n' "$dir/green.png"
} > "$dir/colour.txt"
run_session colour.txt
# The dialog on its role with the colour chosen; the Quick Start window and
# the title bar are untouched around it.
probe_is "colour dialog" "$dir/colour_dialog.png" "1 15 2 3 8" 200,90 128,150 203,141 100,300 378,150
probe_is "green at once" "$dir/green.png" "2 2 1 7" 100,300 500,400 300,5 200,470
[ "$(graphics_line 15)" = " 2 " ] || fail "graphics.ini keeps Main Background as '$(graphics_line 15)'"

# 2. After a new start the background is still green; choosing red and then
#    Cancel changes nothing, on the screen or in the file.
{
  printf 'wait 4\nsnap %s\n' "$dir/restarted_green.png"
  main_background_to 4
  printf 'click 329 163\nwait 0.5\nsnap %s\nkey Esc\n' "$dir/cancelled.png"
} > "$dir/cancel.txt"
run_session cancel.txt
probe_is "green after a restart" "$dir/restarted_green.png" "2 2" 100,300 500,400
probe_is "cancelled" "$dir/cancelled.png" "2 2" 100,300 150,130
[ "$(graphics_line 15)" = " 2 " ] || fail "Cancel changed graphics.ini: '$(graphics_line 15)'"

# 3. "Change Font..." on the Quit button: the bold font (row 2 of the list)
#    for the buttons. The Quit caption is bold as soon as the dialog closes.
cat > "$dir/font.txt" <<SCRIPT
wait 4
snap $dir/regular.png
click 25 10 right
wait 0.5
click 60 45
wait 0.8
click 150 169
wait 0.5
snap $dir/font_dialog.png
click 138 397
wait 0.5
snap $dir/bold.png
key Esc
SCRIPT
run_session font.txt
probe_is "regular caption" "$dir/regular.png" "7 7 0" 18,13 38,9 34,8
probe_is "font dialog" "$dir/font_dialog.png" "1 1 15" 250,60 100,169 200,200
probe_is "bold caption" "$dir/bold.png" "0 0 7" 18,13 38,9 34,8
[ "$(graphics_line 35)" = "orvbold.ovf" ] || fail "graphics.ini keeps button font '$(graphics_line 35)'"
[ "$(graphics_line 34)" = "ORVANE.OVF" ] || fail "another slot changed: '$(graphics_line 34)'"
[ -f "$home/ORVBOLD.OVF" ] || fail "the installed font is gone"

# 4. After a new start the buttons keep the bold font.
printf 'wait 4\nsnap %s\nkey Esc\n' "$dir/bold_restarted.png" > "$dir/font_again.txt"
run_session font_again.txt
probe_is "bold after a restart" "$dir/bold_restarted.png" "0 0 7" 18,13 38,9 34,8

echo "dialogs session: all checks passed"
