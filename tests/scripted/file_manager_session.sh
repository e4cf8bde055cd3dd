#!/usr/bin/env bash
# The File Manager in whole sessions of the shell under the start command,
# headless and scripted, with drive D mapped onto a fixture tree: opened from
# the Quick Start button and from a FileMan shortcut of the Start menu; both
# panes list; a double click opens a directory; the file pop-up and the
# open-with pop-up; a file opened by its association runs its program through
# the restart, and the window comes back with both paths and the selection;
# closing leaves none of the window's stores behind.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
work="$runtime/orvane"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"

# D:\ holds three directories and two files; D:\docs two files.
mkdir -p "$fixture/a b" "$fixture/docs" "$fixture/tools"
printf 'hello\n' > "$fixture/docs/letter.txt"
printf 'x\n' > "$fixture/docs/notes.xyz"
head -c 123456 /dev/zero > "$fixture/big.bin"
printf 'r\n' > "$fixture/readme.txt"

mkdir -p "$home"
cp "$data"/* "$home"/
# orvane.ini with the Quick Start window, a FileMan shortcut onto D:\ and a
# program that leaves a marker;
# one association: ".txt" files are copied into D:\tools as "opened.txt".
python3 - "$data/orvane.ini" "$home" <<'PY'
import struct, sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' 0 '   # setting 1: the shell ends for a program
lines[21] = ' 1 '  # setting 17: Quick Start window
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Fixture,D:\\*.*,,,,,,,, 3 ,', 'Marker,touch marker.txt,,,,,,,, 1 ,']
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
def text(s):
    return s.encode().ljust(80, b' ')
record = bytes(198) + text('Copier') + text('cp') + text('d:\\tools\\') + text('% opened.txt')
record += struct.pack('<hh', 2, 0)
open(home + '/newassoc.dat', 'wb').write(record)
open(home + '/ext.dat', 'wb').write(b'TXT' + struct.pack('<h', 2))
PY

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
}

probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

# What a closed File Manager and an ended session leave: none of the
# window's stores, no batch or resume file, an empty work directory.
expect_tidy() {
  local name left
  for name in toplist.tmp botlist.tmp fmdrvdd1.tmp fmdrvdd2.tmp fmdirdd1.tmp fmdirdd2.tmp \
    fmsortdd.tmp fmfind.lst ovheltmp.bat Page2Dsk.rsm; do
    [ ! -e "$home/$name" ] || fail "$1: $name was left behind"
  done
  left="$(cd "$work" 2>/dev/null && ls)"
  [ -z "$left" ] || fail "$1: the work directory still holds: $left"
}

# Rows of the source list: row r (from 1) spans y 98 + 16 (r - 1) to + 15.
row_y() { echo $((108 + 16 * ($1 - 1))); }

# 1. The Quick Start button opens the window on the current drive's root;
#    typing "d:" at the end of the path field lists drive D; the File menu
#    opens from the menu bar; after "c:" in the path field, the Start button
#    inside the window and its FileMan shortcut list D:\ again; Swap and
#    Make Dir make a directory in the target D:\; a program started from the
#    window's Start menu runs through the restart and the window comes back.
#    Esc closes the window, Esc quits.
cat > "$dir/quick.txt" <<SCRIPT
wait 4
click 300 242
wait 1
snap $dir/fm_quick.png
key End
type d:
wait 1
snap $dir/fm_drive_d.png
click 70 44
wait 0.5
snap $dir/fm_file_menu.png
key Esc
wait 0.3
click 300 86
key End
type c:
wait 1
click 89 432
wait 0.5
snap $dir/fm_start_menu.png
key Enter
wait 1
snap $dir/fm_start_shortcut.png
click 371 350
wait 0.5
click 400 327
type new dir
key Enter
wait 1
snap $dir/fm_made_dir.png
click 89 432
wait 0.5
key Down
key Enter
wait 2
snap $dir/fm_after_program.png
key Esc
wait 0.5
snap $dir/fm_closed.png
key Esc
SCRIPT
run_session quick.txt
[ "$code" -eq 0 ] || fail "Quick Start session ended with $code: $(cat "$dir/quick.txt.out")"
# The window: title bar, Close and Help beside it, the source list's
# background, the status line.
probe_is "window" "$dir/fm_quick.png" "1 7 7 15 7" 300,24 53,18 546,18 400,291 300,423
# Drive D: three folders (their icons' yellow), then big.bin without an icon.
probe_is "drive D" "$dir/fm_drive_d.png" "14 14 14 15" \
  72,"$(row_y 1)" 72,"$(row_y 2)" 72,"$(row_y 3)" 72,"$(row_y 4)"
# The File menu drops from the bar; its first item is lit.
probe_is "file menu" "$dir/fm_file_menu.png" "1" 70,64
# The Start menu rises from the window's Start button, and its FileMan
# shortcut lists D:\ in the source pane.
probe_is "start menu" "$dir/fm_start_menu.png" "1" 100,438
probe_is "start shortcut" "$dir/fm_start_shortcut.png" "14 14 14 15" \
  72,"$(row_y 1)" 72,"$(row_y 2)" 72,"$(row_y 3)" 72,"$(row_y 4)"
# Swap made D:\ the target; Make Dir (Enter in its field) made "new dir"
# there and lists it in the target pane.
[ -d "$fixture/new dir" ] || fail "Make Dir did not make D:\\new dir"
rmdir "$fixture/new dir"
# The Start menu's program ran through the restart and the window came back.
[ -f "$home/marker.txt" ] || fail "the program chosen in the window's Start menu did not run"
probe_is "after program" "$dir/fm_after_program.png" "1 7 15" 300,24 53,18 400,291
# Closed: the Quick Start window shows again where the File Manager was.
probe_is "closed" "$dir/fm_closed.png" "1 3" 250,80 100,300
expect_tidy "Quick Start session"

# 2. A FileMan shortcut opens the window on D:\. The file pop-up and the
#    open-with pop-up of readme.txt; a double click opens docs; a double
#    click on letter.txt copies it by its association: the shell ends, the
#    batch runs the copy, and the window comes back on D:\docs\ with the
#    letter marked. Esc closes it, Esc quits.
cat > "$dir/shortcut.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1.5
snap $dir/fm_fixture.png
click 150 $(row_y 5) right
wait 0.5
snap $dir/fm_file_popup.png
key Esc
wait 0.3
click 150 $(row_y 5) right
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Enter
wait 0.5
snap $dir/fm_open_with.png
key Esc
wait 0.3
click 150 $(row_y 2)
click 150 $(row_y 2)
wait 0.5
snap $dir/fm_slow_clicks.png
dblclick 150 $(row_y 2)
wait 1
snap $dir/fm_docs.png
dblclick 150 $(row_y 2)
wait 2
snap $dir/fm_resumed.png
key Esc
wait 0.5
key Esc
SCRIPT
rm -f "$fixture/tools/opened.txt"
run_session shortcut.txt
[ "$code" -eq 0 ] || fail "shortcut session ended with $code: $(cat "$dir/shortcut.txt.out")"
probe_is "fixture" "$dir/fm_fixture.png" "14 14 14 15" \
  72,"$(row_y 1)" 72,"$(row_y 2)" 72,"$(row_y 3)" 72,"$(row_y 4)"
# The right click marked readme.txt (row 5) and opened the pop-up over the list.
probe_is "file pop-up" "$dir/fm_file_popup.png" "1" 400,"$(row_y 5)"
# Two clicks on docs 0.6 s apart open nothing: still D:\ (big.bin in row 4).
probe_is "slow clicks" "$dir/fm_slow_clicks.png" "14 15" 72,"$(row_y 2)" 72,"$(row_y 4)"
# In D:\docs\ the parent ".." is first, then letter.txt with its icon-less row.
probe_is "docs" "$dir/fm_docs.png" "14 15" 72,"$(row_y 1)" 72,"$(row_y 4)"
[ "$(cat "$fixture/tools/opened.txt" 2>/dev/null)" = hello ] ||
  fail "the association's program did not copy letter.txt"
# Back after the restart: letter.txt (row 2) still marked.
probe_is "resumed" "$dir/fm_resumed.png" "1 15" 400,"$(row_y 2)" 400,"$(row_y 3)"
expect_tidy "shortcut session"

# 3. One entry at a time (Multiple off): big.bin is marked by a click, then a
#    right click on readme.txt marks that one instead; Delete from the File
#    menu takes readme.txt alone to the trash, and big.bin stays where it is.
cat > "$dir/single.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1.5
click 150 $(row_y 4)
wait 0.6
click 150 $(row_y 5) right
wait 0.5
key Esc
wait 0.5
snap $dir/fm_single_mark.png
click 70 44
wait 0.5
click 80 118
wait 0.5
key Enter
wait 1
key Esc
wait 0.5
key Esc
SCRIPT
run_session single.txt
[ "$code" -eq 0 ] || fail "single-mark session ended with $code: $(cat "$dir/single.txt.out")"
# Only readme.txt (row 5) is lit; big.bin (row 4) is not.
probe_is "single mark" "$dir/fm_single_mark.png" "15 1" 400,"$(row_y 4)" 400,"$(row_y 5)"
[ -f "$fixture/big.bin" ] || fail "Delete took big.bin too, which was no longer marked"
[ ! -e "$fixture/readme.txt" ] || fail "Delete left readme.txt"
[ -f "$XDG_DATA_HOME/Trash/files/readme.txt" ] || fail "readme.txt is not in the trash"
mv "$XDG_DATA_HOME/Trash/files/readme.txt" "$fixture/readme.txt"
expect_tidy "single-mark session"

echo "file manager session: all checks passed"
