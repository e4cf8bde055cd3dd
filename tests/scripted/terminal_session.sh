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

echo "terminal session: all checks passed"
