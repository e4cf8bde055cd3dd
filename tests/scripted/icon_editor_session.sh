#!/usr/bin/env bash
# The icon editor in whole sessions of the shell under the start command,
# headless and scripted: the Start menu's "Edit Current Item", Icon... opens
# the icon editor over the entry dialog; an icon is drawn, filled and stored
# "On Disk", its name chosen in the file dialog; the entry then shows the
# icon in the Start menu, also after a restart; the Quick Start button
# editor's Icon... opens the same editor and keeps what it returns. Snapshots
# of each window are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
cp "$data"/* "$home"/

python3 - "$data/orvane.ini" "$home/orvane.ini" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().decode().split('\r\n')
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Make Marker,touch marker.txt,,,,,,,, 1 ,', 'Other,true,,,,,,,, 1 ,']
open(sys.argv[2], 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY

probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

# 1. Right click on the first entry, "Edit Current Item", Icon...; in the
#    icon editor a red frame, a light cyan fill, a brown block with the
#    right button and a transparent corner; Store "On Disk"; Done asks for a
#    name (Yes), which is typed into the file dialog; OK in the entry dialog.
cat > "$dir/edit.txt" <<SCRIPT
wait 4
key Space
wait 0.5
click 60 440 right
wait 0.5
click 80 395
wait 0.5
snap $dir/entry_dialog.png
click 192 381
wait 0.5
snap $dir/icon_editor_open.png
# Left button: red (swatch 4).
click 336 233
move 162 184
down
move 167 184
move 172 184
move 177 184
move 182 184
move 187 184
move 192 184
move 197 184
move 202 184
move 207 184
move 212 184
move 217 184
move 222 184
move 227 184
move 227 189
move 227 194
move 227 199
move 227 204
move 227 209
move 227 214
move 227 219
move 227 224
move 227 229
move 227 234
move 227 239
move 227 244
move 227 249
move 222 249
move 217 249
move 212 249
move 207 249
move 202 249
move 197 249
move 192 249
move 187 249
move 182 249
move 177 249
move 172 249
move 167 249
move 162 249
move 162 244
move 162 239
move 162 234
move 162 229
move 162 224
move 162 219
move 162 214
move 162 209
move 162 204
move 162 199
move 162 194
move 162 189
up
# White, then a double click on light cyan: every white pixel turns light cyan.
click 393 252
dblclick 317 252
# Right button: brown (swatch 6), a 2 x 2 block in the middle.
click 374 233 right
move 197 214
down right
move 202 214
move 202 219
move 197 219
up right
# Transparent in the top-left corner.
click 157 273
click 152 174
move 300 330
wait 0.2
snap $dir/icon_drawn.png
click 322 351
wait 0.3
click 240 370
wait 0.2
click 195 301
wait 0.3
snap $dir/icon_ask_name.png
key Enter
wait 0.3
type myicon.drw
wait 0.2
snap $dir/icon_save_as.png
key Enter
wait 0.5
snap $dir/entry_with_icon.png
key Enter
wait 0.5
snap $dir/start_menu_after_edit.png
key Esc
wait 0.3
key Esc
SCRIPT
export ORVANE_INPUT="$dir/edit.txt"
"$orvane" > "$dir/edit.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "edit session ended with $code: $(cat "$dir/edit.out")"
icon="$home/myicon.drw"
[ -f "$icon" ] || fail "the icon file myicon.drw was not written"
[ "$(head -c 11 "$icon")" = "IDRAW018018" ] || fail "myicon.drw begins $(head -c 11 "$icon")"
row() { cut -b $((12 + ($1 - 1) * 18))-$((11 + $1 * 18)) "$icon"; }
[ "$(row 1)" = "GBBBBBBBBBBBBBBBBB" ] || fail "row 1 of the icon is $(row 1)"
[ "$(row 3)" = "BB;;;;;;;;;;;;;;BB" ] || fail "row 3 of the icon is $(row 3)"
line="$(sed -n '/^\[0\]/,$p' "$home/orvane.ini" | tr -d '\r' | sed -n 2p)"
[ "$line" = "Make Marker,touch marker.txt,,,IDRAWFILE=myicon.drw,,,,, 1 ," ] ||
  fail "the entry reads: $line"
# The entry's icon in the Start menu: pixel (1, 1) at (3, 430) is
# transparent (the menu beneath), then light cyan, the red frame from (3, 3)
# and the brown block at (10, 9).
probe_is "icon after the edit" "$dir/start_menu_after_edit.png" "7 11 4 4 6 11" \
  3,430 4,431 5,432 18,445 12,438 14,438

# 2. After a restart the Start menu shows the icon from its file.
cat > "$dir/again.txt" <<SCRIPT
wait 4
key Space
wait 0.5
snap $dir/start_menu_restarted.png
key Esc
wait 0.3
key Esc
SCRIPT
export ORVANE_INPUT="$dir/again.txt"
"$orvane" > "$dir/again.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "second session ended with $code: $(cat "$dir/again.out")"
probe_is "icon after a restart" "$dir/start_menu_restarted.png" "7 11 4 4 6 11" \
  3,430 4,431 5,432 18,445 12,438 14,438
# 3. The Quick Start button editor of the same shell: button 2's Icon...
#    opens the icon editor; a red cell, Done; OK keeps the pixel text as the
#    button's icon in orvane.ini.
cat > "$dir/button.txt" <<SCRIPT
wait 4
click 300 134 right
wait 0.5
click 330 107
wait 0.5
click 435 279
wait 0.5
click 336 233
click 152 174
wait 0.2
snap $dir/button_icon_editor.png
click 195 301
wait 0.5
snap $dir/button_dialog_icon.png
key Enter
wait 0.5
key Esc
SCRIPT
export ORVANE_INPUT="$dir/button.txt"
"$orvane" > "$dir/button.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "button session ended with $code: $(cat "$dir/button.out")"
probe_is "button's icon editor" "$dir/button_icon_editor.png" "4 4" 152,174 253,172
grep -aq ',IDRAW018018;' "$home/orvane.ini" ||
  fail "no button holds the drawn icon: $(grep -a -A12 OSMENU "$home/orvane.ini" | tr -d '\r')"
echo "icon editor session: passed"
