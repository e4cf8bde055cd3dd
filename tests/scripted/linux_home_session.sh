#!/usr/bin/env bash
# At home on Linux, in whole sessions of the shell under the start command,
# headless and scripted:
# 1. the first start makes the Start-menu group "Applications" from fixture
#    desktop entries; the Start menu shows it and one of its categories;
# 2. a DOS program (a 40-byte ".COM" that writes D:\OUT.TXT) runs for real in
#    DOSBox with SDL's dummy drivers, once from the Start menu and once by a
#    double click in the File Manager; the shell comes back each time;
# 3. Delete in the File Manager moves a file to the trash with its info.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"
export HOME="$dir/user"   # DOSBox keeps its settings here
export XDG_CURRENT_DESKTOP=ORVANETEST
mkdir -p "$HOME" "$fixture/PROGS"
cp -r "$(dirname "$0")/../platform/data/xdg/system/applications" "$XDG_DATA_DIRS/"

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

# 1. First start: the root menu ends with Applications (the eighth entry,
#    the top one: the menu rises from the Start button); Right opens it and
#    then its first category (Accessories).
cat > "$dir/apps.txt" <<SCRIPT
wait 4
key Space
wait 0.5
snap $dir/apps_root.png
key Up
key Up
key Up
key Up
key Up
key Up
key Up
wait 0.3
key Right
wait 0.5
snap $dir/apps_group.png
key Right
wait 0.5
snap $dir/apps_category.png
key Esc
key Esc
key Esc
wait 0.5
SCRIPT
run_session apps.txt
[ "$code" -eq 99 ] || [ "$code" -eq 0 ] || fail "Applications session ended with $code: $(cat "$dir/apps.txt.out")"
ini="$dir/ini.txt"
tr -d '\r' < "$home/orvane.ini" > "$ini"
grep -qx 'Applications,,,,,,,,, 0 ,' "$ini" || fail "no Applications group in orvane.ini"
grep -qx '\[H\]' "$ini" || fail "the Applications group is not the eighth root entry"
grep -q "^Text Pad,'textpad' '--new-window',,," "$ini" || fail "Text Pad's command: $(grep '^Text Pad' "$ini")"
grep -q "^Monitor,'top',,,.*, 1 ,$" "$ini" || fail "Monitor is not a DOS program entry"
! grep -q '^Hidden One\|^No Display\|^Only KDE\|^Not Here\|^Bad Code' "$ini" ||
  fail "a hidden entry reached the Start menu"
# The menus: the group's submenu and its category's submenu are drawn.
probe_is "applications" "$dir/apps_category.png" "1 1 1" 115,313 240,385 360,403

# 2. The DOS program, from the Start menu (a ninth root entry) and from the
#    File Manager (a FileMan shortcut onto D:\PROGS, then a double click).
printf '\xb4\x3c\x31\xc9\xba\x1e\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x02\x00\xba\x29\x01\xcd\x21\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21D:\\OUT.TXT\x00OK' \
  > "$fixture/PROGS/WRITE.COM"
python3 - "$home/orvane.ini" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, 'rb').read().decode().split('\r\n')
at = lines.index('[0]') + 1
while lines[at] and not lines[at].startswith('['):
    at += 1
lines[at:at] = ['DOS Write,D:\\PROGS\\WRITE.COM,,,,,,,, 1 ,', 'Progs,D:\\PROGS\\*.*,,,,,,,, 3 ,']
open(path, 'wb').write('\r\n'.join(lines).encode())
PY
if [ -x /usr/bin/dosbox ] || command -v dosbox > /dev/null; then
  cat > "$dir/dos.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Enter
wait 3
snap $dir/dos_back.png
key Esc
SCRIPT
  run_session dos.txt
  [ "$(cat "$fixture/OUT.TXT" 2>/dev/null)" = "OK" ] ||
    fail "the DOS program from the Start menu did not write D:\\OUT.TXT: $(cat "$dir/dos.txt.out")"
  rm -f "$fixture/OUT.TXT"
  cat > "$dir/fm_dos.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Enter
wait 1.5
dblclick 150 124
wait 3
snap $dir/fm_dos_back.png
key Esc
wait 0.5
key Esc
SCRIPT
  run_session fm_dos.txt
  [ "$(cat "$fixture/OUT.TXT" 2>/dev/null)" = "OK" ] ||
    fail "the DOS program from the File Manager did not write D:\\OUT.TXT: $(cat "$dir/fm_dos.txt.out")"
  probe_is "file manager back" "$dir/fm_dos_back.png" "1 7" 300,24 53,18
else
  echo "linux_home_session: DOSBox is not installed; the DOS program runs were left out"
fi

# 3. Delete (the file pop-up's fourth item, clicked) of A-NOTE.TXT, the row after
#    ".." in D:\PROGS, moves it to the trash after the question.
printf 'keep me\n' > "$fixture/PROGS/A-NOTE.TXT"
cat > "$dir/trash.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Enter
wait 1.5
click 150 124 right
wait 0.5
click 180 194
wait 0.5
snap $dir/trash_question.png
key Enter
wait 1
snap $dir/trash_done.png
key Esc
wait 0.5
key Esc
SCRIPT
run_session trash.txt
trash="$XDG_DATA_HOME/Trash"
[ "$(cat "$trash/files/A-NOTE.TXT" 2>/dev/null)" = "keep me" ] ||
  fail "Delete did not move A-NOTE.TXT to the trash: $(cat "$dir/trash.txt.out")"
[ ! -e "$fixture/PROGS/A-NOTE.TXT" ] || fail "A-NOTE.TXT is still in D:\\PROGS"
grep -qx "Path=$fixture/PROGS/A-NOTE.TXT" "$trash/info/A-NOTE.TXT.trashinfo" ||
  fail "the trash info is $(cat "$trash/info/A-NOTE.TXT.trashinfo")"

# 4. Without a usable trash (a file stands where the data directory would
#    be) the question says the file goes for good, and Yes deletes it.
printf 'gone\n' > "$fixture/PROGS/A-NOTE.TXT"
sed -e 's|trash_question.png|no_trash_question.png|' -e 's|trash_done.png|no_trash_done.png|' \
  "$dir/trash.txt" > "$dir/no_trash.txt"
printf 'x' > "$dir/blocked"
XDG_DATA_HOME="$dir/blocked/data" run_session no_trash.txt
[ ! -e "$fixture/PROGS/A-NOTE.TXT" ] || fail "A-NOTE.TXT was not deleted without a trash"
[ "$(cat "$trash/files/A-NOTE.TXT")" = "keep me" ] || fail "the trashed A-NOTE.TXT was touched"
[ ! -e "$trash/files/A-NOTE.2.TXT" ] || fail "a file went to the trash that could not be used"

# 5. The System group's Trash shortcut opens the trash's files; the file
#    pop-up there ends with Empty Trash (lit first), which asks and empties.
trash_dos="$(dos_path "$trash/files" | sed 's/\\/\\\\/g')"
grep -q "^Trash,$trash_dos\\\\\*\.\*,,," "$ini" || fail "the Trash shortcut is $(grep '^Trash,' "$ini" | cut -d, -f1-2)"
cat > "$dir/empty.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Right
wait 0.5
key Up
key Up
key Up
key Enter
wait 1.5
snap $dir/trash_listed.png
click 150 124 right
wait 0.5
snap $dir/trash_popup.png
key Enter
wait 0.5
snap $dir/empty_question.png
key Enter
wait 1
snap $dir/trash_emptied.png
key Esc
wait 0.5
key Esc
SCRIPT
run_session empty.txt
[ -d "$trash/files" ] && [ -z "$(ls -A "$trash/files")" ] && [ -z "$(ls -A "$trash/info")" ] ||
  fail "Empty Trash left: $(ls -A "$trash/files" "$trash/info")"
[ "$(cat "$fixture/PROGS/WRITE.COM" | wc -c)" -eq 43 ] || fail "Empty Trash touched D:\\PROGS"

# 6. A program installed meanwhile: Remake Applications (the last item of
#    the Applications group's context menu) puts it into the group; the
#    user's own entries stay.
printf '[Desktop Entry]\nType=Application\nName=New Game\nCategories=Game;\nExec=newgame\n' \
  > "$XDG_DATA_DIRS/applications/newgame.desktop"
cat > "$dir/remake.txt" <<SCRIPT
wait 4
key Space
wait 0.5
click 60 314 right
wait 0.5
snap $dir/remake_menu.png
key Enter
wait 1
key Esc
wait 0.3
key Esc
wait 0.3
key Esc
SCRIPT
run_session remake.txt
tr -d '\r' < "$home/orvane.ini" > "$ini"
grep -q "^New Game,'newgame',,," "$ini" || fail "Remake Applications did not add New Game"
grep -q '^DOS Write,D:' "$ini" || fail "Remake Applications lost the user's own entry"

# 7. The desktop's default application: a fixture mimeapps.list names a
#    fixture entry for text/plain, whose program copies the file it gets.
#    NOTES (no extension, no association) opens with it on a double click;
#    SHOW.TXT (associated) opens with it through Open With's System default.
#    The shared MIME database says what a file is.
cat > "$dir/writer.sh" <<WRITER
#!/bin/sh
cp "\$1" "$dir/opened-\$(basename "\$1")"
WRITER
chmod +x "$dir/writer.sh"
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=Writer\nExec=%s %%f\n' "$dir/writer.sh" \
  > "$XDG_DATA_HOME/applications/orvane-writer.desktop"
printf '[Default Applications]\ntext/plain=orvane-writer.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"
printf 'just text\n' > "$fixture/PROGS/NOTES"
printf 'shown text\n' > "$fixture/PROGS/SHOW.TXT"
cat > "$dir/default.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Up
key Enter
wait 1.5
dblclick 150 124
wait 2
click 150 140 right
wait 0.5
click 180 192
wait 0.5
snap $dir/open_with.png
key Up
key Enter
wait 2
snap $dir/default_back.png
key Esc
wait 0.5
key Esc
SCRIPT
XDG_DATA_DIRS="$XDG_DATA_DIRS:/usr/share" run_session default.txt
[ "$(cat "$dir/opened-NOTES" 2>/dev/null)" = "just text" ] ||
  fail "NOTES did not open with the default application: $(cat "$dir/default.txt.out")"
[ "$(cat "$dir/opened-SHOW.TXT" 2>/dev/null)" = "shown text" ] ||
  fail "System default did not open SHOW.TXT: $(cat "$dir/default.txt.out")"
probe_is "default back" "$dir/default_back.png" "1 7" 300,24 53,18
echo "linux_home_session: all checks passed"
