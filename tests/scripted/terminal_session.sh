#!/usr/bin/env bash
# Text programs on the terminal of the text screen, in whole sessions of the
# shell under the start command, headless and scripted, with no terminal on
# standard input: a Start-menu entry of kind "DOS program" asks for a line;
# the script reads the question off the text screen, types the answer, and
# the program writes it to a file; the desktop comes back. Every way a
# program is run: by the start command after the shell has ended (a Start-
# menu entry, a Quick Start button), and by the shell while it waits. A
# full-screen pager is shown and left. Snapshots are
# left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
# What an outer terminal exported must not reach the program.
export COLUMNS=132 LINES=50 TERM=dumb

# The program: asks, reads, writes the answer and what its terminal is.
cat > "$dir/ask.sh" <<PROGRAM
#!/bin/sh
printf 'Your name, please? '
read answer
printf '%s\n' "\$answer" > "$dir/answer.txt"
printf '%s %s %s\n' "\$TERM" "\$(stty size)" "\${COLUMNS:-none}" > "$dir/terminal.txt"
[ -t 0 ] && [ -t 1 ] && echo yes > "$dir/tty.txt"
PROGRAM
chmod +x "$dir/ask.sh"
# A file for the pager, longer than the screen.
for n in $(seq 1 60); do echo "line $n of the pager's file"; done > "$dir/pager.txt"

# orvane.ini with setting 1 (the shell stays while a program runs) given,
# a Start menu of the asking program and the pager, and the asking program
# on the first Quick Start button.
make_ini() {  # setting-1 value
  mkdir -p "$home"
  cp "$data"/* "$home"/
  python3 - "$data/orvane.ini" "$home" "$1" "$dir" <<'PY'
import sys
src, home, stay, d = sys.argv[1:5]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' %s ' % stay
lines[lines.index('[OSMENU]') + 1] = 'Ask,%s/ask.sh,,,' % d
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Ask,%s/ask.sh,,,,,,,, 1 ,' % d,
        'Pager,less %s/pager.txt,,,,,,,, 1 ,' % d]
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY
}

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  setsid "$orvane" < /dev/null > "$dir/$1.out" 2>&1
  code=$?
}

ask_script() {  # prefix
  if [ "$1" = quickstart ]; then start="click 320 108"; else start=$'key Space\nwait 0.5\nkey Enter'; fi
  cat <<SCRIPT
wait 4
$start
wait 1
textdump $dir/$1_prompt.txt
snap $dir/$1_prompt.png
type Ann Smith
key Enter
wait 2
snap $dir/$1_back.png
textdump $dir/$1_back.txt
key Esc
SCRIPT
}

# The Start menu's entry handed over to the start command, the same entry
# run while the shell stays, and the Quick Start button (always handed over).
for route in handover resident quickstart; do
  rm -rf "$home"
  [ $route = resident ] && make_ini 1 || make_ini 0
  rm -f "$dir/answer.txt" "$dir/terminal.txt" "$dir/tty.txt"
  ask_script $route > "$dir/$route.txt"
  run_session $route.txt
  [ "$code" -eq 0 ] || fail "$route: session ended with $code: $(cat "$dir/$route.txt.out")"
  # The question is on the text screen's first row, with the cursor after it.
  [ "$(head -1 "$dir/${route}_prompt.txt")" = "Your name, please?" ] ||
    fail "$route: the text screen shows: $(cat "$dir/${route}_prompt.txt")"
  # Glyph pixels in light grey on black; the cursor under column 20 of row 1.
  got="$("$probe" "$dir/${route}_prompt.png" 1,5 0,5 156,14 156,15 156,13 | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "7 0 7 7 0 " ] || fail "$route: prompt pixels are $got"
  [ "$(cat "$dir/answer.txt" 2>/dev/null)" = "Ann Smith" ] ||
    fail "$route: the program wrote \"$(cat "$dir/answer.txt" 2>/dev/null)\""
  [ "$(cat "$dir/terminal.txt")" = "xterm-16color 25 80 none" ] ||
    fail "$route: the program's terminal was $(cat "$dir/terminal.txt")"
  [ "$(cat "$dir/tty.txt" 2>/dev/null)" = yes ] || fail "$route: no terminal on the program's streams"
  # The desktop is back (graphics mode: 30 text rows; the task bar's colour
  # at the bottom).
  [ "$(wc -l < "$dir/${route}_back.txt")" -eq 30 ] || fail "$route: no desktop after the program"
  "$probe" "$dir/${route}_back.png" 5,470 | tail -1 | grep -qv '^0$' ||
    fail "$route: the bottom of the screen is black after the program"
done

# The pager: full screen on the terminal, its status line at the bottom;
# PgDn moves on, q leaves it and the desktop comes back.
rm -rf "$home"
make_ini 1
cat > "$dir/pager_run.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Down
wait 0.3
key Enter
wait 1.5
textdump $dir/pager_first.txt
snap $dir/pager_first.png
key PgDn
wait 1
textdump $dir/pager_next.txt
snap $dir/pager_next.png
key q
wait 2
textdump $dir/pager_back.txt
key Esc
SCRIPT
run_session pager_run.txt
[ "$code" -eq 0 ] || fail "pager session ended with $code: $(cat "$dir/pager_run.txt.out")"
[ "$(head -1 "$dir/pager_first.txt")" = "line 1 of the pager's file" ] ||
  fail "the pager's first screen: $(head -3 "$dir/pager_first.txt")"
sed -n 24p "$dir/pager_first.txt" | grep -q "^line 24 of" || fail "the pager did not fill 24 rows"
[ "$(sed -n 1p "$dir/pager_next.txt")" = "line 25 of the pager's file" ] ||
  fail "PgDn did not move the pager on: $(head -2 "$dir/pager_next.txt")"
# less shows its prompt in reverse video on the last row: black on light grey.
got="$("$probe" "$dir/pager_first.png" 0,385 | tail -1)"
[ "$got" = 7 ] || fail "the pager's prompt is not in reverse video ($got)"
[ "$(wc -l < "$dir/pager_back.txt")" -eq 30 ] || fail "no desktop after the pager"

# A short program with "pause" after it, as the shipped Disk Space and
# Calendar entries have: its output and DOS's prompt stay on the text screen
# until a key is pressed; the batch's own "echo" shows there too.
grep -q '^Disk Space,df -h,pause,' "$data/orvane.ini" || fail "the shipped Disk Space entry has no pause"
grep -q '^Calendar,cal -3 2>/dev/null || date,pause,' "$data/orvane.ini" || fail "the shipped Calendar entry has no pause"
rm -rf "$home"
make_ini 1
python3 - "$home/orvane.ini" <<'PY'
import sys
path = sys.argv[1]
text = open(path, 'rb').read().decode()
text += "Short,echo Short output,pause,,,,,,, 1 ,\r\n"
open(path, 'wb').write(text.encode())
PY
cat > "$dir/short.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Down
wait 0.3
key Enter
wait 1
textdump $dir/short_shown.txt
wait 3
snap $dir/short_pause.png
textdump $dir/short_still.txt
key x
wait 2
textdump $dir/short_back.txt
key Esc
SCRIPT
run_session short.txt
[ "$code" -eq 0 ] || fail "short session ended with $code: $(cat "$dir/short.txt.out")"
[ "$(head -2 "$dir/short_shown.txt")" = "Short output
Press any key to continue . . ." ] || fail "the short program's screen: $(head -3 "$dir/short_shown.txt")"
cmp -s "$dir/short_shown.txt" "$dir/short_still.txt" || fail "the pause did not hold the screen"
# The cursor after the prompt: column 32 of row 2 (x 248-255, bottom rows of y 16-31).
got="$("$probe" "$dir/short_pause.png" 250,30 250,20 | tail -n +2 | tr '\n' ' ')"
[ "$got" = "7 0 " ] || fail "no cursor after the pause prompt ($got)"
[ "$(wc -l < "$dir/short_back.txt")" -eq 30 ] || fail "no desktop after the key that ended the pause"

# The shipped Disk Space button (the fifth): df's table and the prompt stay
# until a key is pressed; then the shell comes back through the restart.
cat > "$dir/disk.txt" <<SCRIPT
wait 4
click 320 215
wait 1.5
textdump $dir/disk_shown.txt
wait 3
snap $dir/disk_pause.png
textdump $dir/disk_still.txt
key Enter
wait 3
textdump $dir/disk_back.txt
key Esc
SCRIPT
run_session disk.txt
[ "$code" -eq 0 ] || fail "Disk Space session ended with $code: $(cat "$dir/disk.txt.out")"
head -1 "$dir/disk_shown.txt" | grep -q '^Filesystem' || fail "Disk Space shows: $(head -3 "$dir/disk_shown.txt")"
grep -qx 'Press any key to continue . . .' "$dir/disk_shown.txt" || fail "no pause prompt after df"
cmp -s "$dir/disk_shown.txt" "$dir/disk_still.txt" || fail "the pause did not hold df's table"
[ "$(wc -l < "$dir/disk_back.txt")" -eq 30 ] || fail "no desktop after Disk Space"

# The File Manager's run routes. Drive D holds an asking program (a host
# program: the shell hands over and comes back through the restart) and a
# file whose association names a described program (run while the shell
# waits). Both ask on the text screen, and the window comes back.
fixture="$dir/fixture"
mkdir -p "$fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"
cat > "$fixture/ask.sh" <<PROGRAM
#!/bin/sh
printf 'Who opened me? '
read answer
printf '%s\n' "\$answer" >> "$dir/fm_answers.txt"
PROGRAM
chmod +x "$fixture/ask.sh"
printf 'ASK.EXE,Asking program\r\n' > "$fixture/ask.ov"
printf 'a question\n' > "$fixture/question.ans"
rm -rf "$home"
make_ini 0
python3 - "$home" "$home/orvane.ini" <<'PY'
import struct, sys
home, path = sys.argv[1:3]
text = open(path, 'rb').read().decode()
text += "Fixture,D:\\*.*,,,,,,,, 3 ,\r\n"
open(path, 'wb').write(text.encode())
def field(s):
    return s.encode().ljust(80, b' ')
record = bytes(198) + field('Asker') + field('ask.sh') + field('D:\\') + field('')
record += struct.pack('<hh', 2, 0)
open(home + '/newassoc.dat', 'wb').write(record)
open(home + '/ext.dat', 'wb').write(b'ANS' + struct.pack('<h', 2))
PY
row_y() { echo $((108 + 16 * ($1 - 1))); }
cat > "$dir/fm.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Down
wait 0.3
key Enter
wait 1.5
snap $dir/fm_list.png
dblclick 150 $(row_y 2)
wait 1.5
textdump $dir/fm_handover_prompt.txt
snap $dir/fm_handover_prompt.png
type Ann Smith
key Enter
wait 3
snap $dir/fm_handover_back.png
textdump $dir/fm_handover_back.txt
dblclick 150 $(row_y 3)
wait 1.5
textdump $dir/fm_child_prompt.txt
snap $dir/fm_child_prompt.png
type Bob Jones
key Enter
wait 2
snap $dir/fm_child_back.png
textdump $dir/fm_child_back.txt
key Esc
wait 0.5
key Esc
SCRIPT
rm -f "$dir/fm_answers.txt"
run_session fm.txt
[ "$code" -eq 0 ] || fail "File Manager session ended with $code: $(cat "$dir/fm.txt.out")"
for route in handover child; do
  [ "$(head -1 "$dir/fm_${route}_prompt.txt")" = "Who opened me?" ] ||
    fail "File Manager $route: the text screen shows: $(head -3 "$dir/fm_${route}_prompt.txt")"
  [ "$(wc -l < "$dir/fm_${route}_back.txt")" -eq 30 ] || fail "File Manager $route: no window after the program"
done
# The window is back with the opened entry selected (blue) and the other white.
got="$("$probe" "$dir/fm_handover_back.png" 70,"$(row_y 2)" 70,"$(row_y 3)" | tail -n +2 | tr '\n' ' ')"
[ "$got" = "1 15 " ] || fail "after the hand-over, the selection pixels are $got"
got="$("$probe" "$dir/fm_child_back.png" 70,"$(row_y 2)" 70,"$(row_y 3)" | tail -n +2 | tr '\n' ' ')"
[ "$got" = "15 1 " ] || fail "after the child, the selection pixels are $got"
[ "$(cat "$dir/fm_answers.txt" 2>/dev/null)" = "Ann Smith
Bob Jones" ] || fail "the File Manager's programs wrote: $(cat "$dir/fm_answers.txt" 2>/dev/null)"
grep -q "Who opened me" "$dir/fm.txt.out" && fail "a File Manager program wrote on the outer terminal"

echo "terminal session: all checks passed"
