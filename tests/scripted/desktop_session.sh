#!/usr/bin/env bash
# Whole sessions of the shell under the start command, headless and scripted:
# the banner, the sliding logo and the desktop; Quit; the Start menu walked by
# keys and a program started from it, with the shell coming back; the same
# with the shell staying resident; the desktop without the Quick Start window.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
work="$runtime/orvane"

# orvane.ini from the installed one: settings 1 (StayResident) and 17
# (ShowQuickStart) as given, one quick-access caption, a root menu with a
# program that leaves a marker and a group holding another.
write_config() {
  local resident="$1" quick="$2"
  python3 - "$data/orvane.ini" "$home/orvane.ini" "$resident" "$quick" <<'PY'
import sys
src, dst, resident, quick = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' %s ' % resident      # setting 1
lines[21] = ' %s ' % quick        # setting 17
lines[25] = 'Notes,true,,,'       # quick-access button 1
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Make Marker,touch marker.txt,,,,,,,, 1 ,', 'Tools,,,,,,,,, 0 ,',
        '[B]', 'Inner Marker,touch inner.txt,,,,,,,, 1 ,', 'Second,true,,,,,,,, 1 ,']
open(dst, 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY
  touch -d '2001-01-01' "$home/orvane.ini"
  [ -f "$home/graphics.ini" ] && touch -d '2001-01-01' "$home/graphics.ini"
}

run_session() {  # script name; sets code
  export ORVANE_INPUT="$dir/$1"
  "$orvane" > "$dir/$1.out" 2>&1
  code=$?
}

# What every ended session leaves: no menu files, no batch, no resume file,
# no saved region sets or screen files.
expect_tidy() {
  local left
  left="$(cd "$work" 2>/dev/null && ls)"
  [ -z "$left" ] || fail "$1: the work directory still holds: $left"
  for name in ovheltmp.bat Page2Dsk.rsm; do
    [ ! -e "$home/$name" ] || fail "$1: $name was left behind"
  done
}

probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}

mkdir -p "$home"
cp "$data"/* "$home"/

# 1. A fresh start: banner, sliding logo, desktop with Quick Start; Esc quits.
write_config 0 1
cat > "$dir/fresh.txt" <<SCRIPT
snap $dir/banner.png
wait 1.5
snap $dir/banner_late.png
wait 1.2
snap $dir/sliding.png
wait 3
snap $dir/desktop_quick.png
key Esc
SCRIPT
run_session fresh.txt
[ "$code" -eq 0 ] || fail "fresh session ended with $code: $(cat "$dir/fresh.txt.out")"
# The banner's frame corner stays until the two seconds are over.
probe_is "banner" "$dir/banner.png" "15" 262,70
probe_is "banner after 1.5 s" "$dir/banner_late.png" "15" 262,70
# Mid-slide the logo is left of its resting place; the rest of the bar is clean.
probe_is "sliding" "$dir/sliding.png" "7 7" 300,459 520,465
# Title bar, background, task bar and its light line, Quick Start title,
# body, shadow; the logo at rest after the slide (ring at (300,459)).
probe_is "desktop" "$dir/desktop_quick.png" "1 3 7 15 1 15 8 14" \
  300,5 100,300 200,470 300,451 250,80 300,255 447,200 300,459
[ "$(stat -c %Y "$home/orvane.ini")" -gt 1000000000 ] || fail "orvane.ini was not written"
[ "$(stat -c %Y "$home/graphics.ini")" -gt 1000000000 ] || fail "graphics.ini was not written"
grep -q '^Notes,true' "$home/orvane.ini" || fail "orvane.ini lost its quick-access button"
grep -q '^\[B\]' "$home/orvane.ini" || fail "orvane.ini lost its group"
expect_tidy "fresh session"

# 2. The Start menu by keys: Space opens it, Down and Right open the group,
#    Down, Left close it again, Up goes back to the first entry; Enter starts
#    it. The shell ends, the batch file runs the command, the shell comes back
#    without its banner in resume mode 1 and shows the desktop; Esc quits.
write_config 0 1
cat > "$dir/launch.txt" <<SCRIPT
wait 4
key Space
wait 0.5
snap $dir/start_menu.png
key Down
wait 0.3
key Right
wait 0.5
snap $dir/group.png
key Down
wait 0.3
key Left
wait 0.3
key Up
wait 0.3
key Enter
wait 0.3
snap $dir/restarted.png
wait 1
key Esc
SCRIPT
rm -f "$home/marker.txt" "$home/inner.txt"
run_session launch.txt
[ "$code" -eq 0 ] || fail "launch session ended with $code: $(cat "$dir/launch.txt.out")"
[ -f "$home/marker.txt" ] || fail "the program of the first entry did not run"
[ ! -e "$home/inner.txt" ] || fail "the group's entry ran instead of the root's"
# The menu rises from the Start button with its last entry lit; the group
# opens to its right.
probe_is "start menu" "$dir/start_menu.png" "1 7" 60,440 120,428
probe_is "group" "$dir/group.png" "1 7" 240,416 230,400
# Back from the program: no banner, the desktop at once with the logo at rest
# (ring at (276,459), the version's white at (341,465) or nearby).
probe_is "restarted" "$dir/restarted.png" "1 3 14" 300,5 100,300 276,459
expect_tidy "launch session"

# 3. The same with the shell staying resident: the batch runs while it waits.
write_config 1 1
cat > "$dir/resident.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1
snap $dir/resident_back.png
key Esc
SCRIPT
rm -f "$home/marker.txt"
run_session resident.txt
[ "$code" -eq 0 ] || fail "resident session ended with $code: $(cat "$dir/resident.txt.out")"
[ -f "$home/marker.txt" ] || fail "the resident shell did not run the program"
probe_is "resident back" "$dir/resident_back.png" "1 3 1" 300,5 100,300 250,80
expect_tidy "resident session"

# 4. Without the Quick Start window the background shows where it was.
write_config 0 0
cat > "$dir/plain.txt" <<SCRIPT
wait 4
snap $dir/desktop_plain.png
key Esc
SCRIPT
run_session plain.txt
[ "$code" -eq 0 ] || fail "plain session ended with $code"
probe_is "plain desktop" "$dir/desktop_plain.png" "3 3 3 1 7" 250,80 300,255 447,200 300,5 200,470
expect_tidy "plain session"

echo "desktop session: all checks passed"
