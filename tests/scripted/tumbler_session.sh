#!/usr/bin/env bash
# The screen saver in whole sessions of the shell under the start command,
# headless and scripted. The first start fills the program directory, and
# "graphics.ini" then chooses the installed TUMBLER (its DOS path, 60 s,
# enabled). An idle desktop starts it after the delay; the snapshot taken
# while it runs shows the picture partly turned (phase 1) or partly mirrored
# (phase 2), exactly as far as it got; a mouse move, and in a second round a
# key, ends it, and the desktop is back pixel for pixel (the clock's time,
# which goes on meanwhile, aside), and the screen-saver dialog shows the
# choice. The shell started alone shares its picture with the saver too.
# Then TUMBLER alone: with no display at all it says so, headless it turns
# its own empty picture and ends on input. Last, an installation on no
# mapped drive leaves the saver's line empty.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
bin="$(cd "$(dirname "$orvane")" && pwd)"
export ORVANE_SHELL="$bin/ovshell"
here="$(cd "$(dirname "$0")" && pwd)"
# The clock stands at 00:00:05 when the session begins, so that each round
# stays within one minute.
export ORVANE_EPOCH=1767225605

cat > "$dir/saver.txt" <<SCRIPT
wait 57
snap $dir/before_mouse.png
wait 8
snap $dir/turning.png
move 320 240
wait 1
snap $dir/back_mouse.png
wait 57
snap $dir/before_key.png
wait 9
snap $dir/turning_again.png
key x
wait 1
snap $dir/back_key.png
click 605 465
wait 0.5
click 333 330
wait 0.5
snap $dir/saver_dialog.png
key Esc
wait 0.3
key Esc
wait 0.3
key Esc
SCRIPT
export ORVANE_INPUT="$dir/saver.txt"
"$orvane" > "$dir/saver.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "saver session ended with $code: $(cat "$dir/saver.out")"

# The saver chosen at the first start: the installed program, 60 s, enabled.
graphics_line() { sed -n "${1}p" "$home/graphics.ini" | tr -d '\r'; }
[ "$(graphics_line 49)" = "[SCREENSAVER]" ] || fail "graphics.ini line 49 is '$(graphics_line 49)'"
saver_dos="$(dos_path "$bin/tumbler" | tr '[:upper:]' '[:lower:]')"
[ "$(graphics_line 50)" = "$saver_dos" ] ||
  fail "graphics.ini names the saver '$(graphics_line 50)', not $saver_dos"
[ "$(graphics_line 51)" = " 60 " ] || fail "the saver's delay is '$(graphics_line 51)'"
[ "$(graphics_line 52)" = " 1 " ] || fail "the saver's flags are '$(graphics_line 52)'"

# The screen-saver dialog shows the choice: enabled, the other flags off.
got="$("$probe" "$dir/saver_dialog.png" 168,218 168,236 168,254 | tail -n +2 | tr '\n' ' ')"
[ "$got" = "0 15 15 " ] || fail "the screen-saver dialog shows the flags as $got"
python3 - "$here" "$dir" <<'PY' || fail "the saver's pictures are not what they should be"
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_indices
d = sys.argv[2]

def load(name):
    w, h, rows = read_indices(d + '/' + name)
    assert (w, h) == (640, 480), (name, w, h)
    return rows

# The clock's time box, which the shell redraws each second (also while the
# saver waits for its delay), and where turning and mirroring move it.
CLOCK = [(465, 558, 459, 473), (81, 174, 6, 20), (465, 558, 6, 20), (81, 174, 459, 473)]

def without_clock(rows):
    rows = [bytearray(row) for row in rows]
    for x1, x2, y1, y2 in CLOCK:
        for y in range(y1, y2 + 1):
            rows[y][x1:x2 + 1] = b'\xff' * (x2 - x1 + 1)
    return [bytes(row) for row in rows]

def progress(before, snap):
    """How far the saver got: ('turn', rows) or ('mirror', columns)."""
    before, snap = without_clock(before), without_clock(snap)
    rot = lambda y: before[479 - y][::-1]
    turned = [snap[y] == rot(y) and snap[479 - y] == rot(479 - y) for y in range(240)]
    kept = [snap[y] == before[y] and snap[479 - y] == before[479 - y] for y in range(240)]
    for k in range(1, 241):
        if all(turned[:k]) and all(kept[k:]) and not all(kept[:k]):
            return 'turn', k
    # Phase 2 after a whole phase 1: column x of the turned picture is
    # column 639 - x of the original, upside down.
    col = lambda rows, x: bytes(rows[y][x] for y in range(480))
    up_down = lambda x: col(before, x)[::-1]
    turned_col = lambda x: col(before, 639 - x)[::-1]
    mirrored = [col(snap, x) == up_down(x) and col(snap, 639 - x) == up_down(639 - x)
                for x in range(320)]
    still = [col(snap, x) == turned_col(x) and col(snap, 639 - x) == turned_col(639 - x)
             for x in range(320)]
    for c in range(1, 321):
        if all(mirrored[:c]) and all(still[c:]):
            return 'mirror', c
    return None, 0

def same_but_clock(a, b):
    differing = [(x, y) for y in range(480) for x in range(640)
                 if a[y][x] != b[y][x] and not (465 <= x <= 558 and 459 <= y <= 473)]
    return differing

for before_name, turning_name, back_name in (('before_mouse.png', 'turning.png', 'back_mouse.png'),
                                             ('before_key.png', 'turning_again.png', 'back_key.png')):
    before, turning, back = load(before_name), load(turning_name), load(back_name)
    assert turning != before, turning_name + ' shows the desktop unchanged'
    phase, count = progress(before, turning)
    assert phase is not None, turning_name + ' is not the desktop partly turned or mirrored'
    print(turning_name, phase, count)
    differing = same_but_clock(before, back)
    assert not differing, '%s differs from %s at %d pixels, first %s' % (
        back_name, before_name, len(differing), differing[:5])
PY
for name in capscrn1.bin capscrn2.bin capscrn3.bin; do
  [ ! -e "$runtime/orvane/$name" ] || fail "$name was left in the work directory"
done

# The shell started alone (it owns its display): the saver it starts draws
# on the shell's picture too.
cat > "$dir/shell_alone.txt" <<SCRIPT
wait 57
snap $dir/shell_alone_before.png
wait 9
snap $dir/shell_alone_turning.png
key x
wait 1
snap $dir/shell_alone_back.png
key Esc
SCRIPT
mkdir -p "$runtime/alone" && chmod 700 "$runtime/alone"
(cd "$home" && TEMP="$runtime/alone" ORVANE_INPUT="$dir/shell_alone.txt" "$bin/ovshell") \
  > "$dir/shell_alone.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the shell alone ended with $code: $(cat "$dir/shell_alone.out")"
python3 - "$here" "$dir" <<'PY' || fail "the saver of the shell alone did not turn its picture"
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_indices
d = sys.argv[2]
before, turning, back = (read_indices(d + '/shell_alone_%s.png' % n)[2]
                         for n in ('before', 'turning', 'back'))
# The top row now shows the task bar (grey), turned; the desktop came back.
assert before[25][300] != 7 and turning[25][300] == 7, (before[25][300], turning[25][300])
assert all(before[y] == back[y] for y in range(0, 440))
PY

# TUMBLER alone. No display at all: the message, exit code 0.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u ORVANE_VIDEO -u ORVANE_INPUT -u ORVANE_DISPLAY \
  "$bin/tumbler" 2>&1)"
code=$?
[ "$code" -eq 0 ] || fail "tumbler without a display ended with $code"
[ "$out" = "This program requires Orvane." ] || fail "tumbler without a display said: $out"
# Headless with a script: its own cleared picture, ended by a key.
cat > "$dir/alone.txt" <<SCRIPT
wait 2
snap $dir/alone.png
key Space
wait 1
SCRIPT
# (The script's last wait is never reached: the key ends it with exit code 0,
# where a used-up script would end it with 99.)
ORVANE_INPUT="$dir/alone.txt" "$bin/tumbler" /s > "$dir/alone.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "tumbler alone ended with $code, not on the key: $(cat "$dir/alone.out")"
python3 - "$here" "$dir/alone.png" <<'PY' || fail "tumbler alone does not show a cleared picture"
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_indices
w, h, rows = read_indices(sys.argv[2])
assert (w, h) == (640, 480) and all(row == bytes(640) for row in rows)
PY
# An installation on no mapped drive: the first start leaves the saver's
# line empty (the shell then starts none) and keeps the rest.
make_stand_in
rm -rf "$home" && mkdir -p "$home"
ORVANE_DRIVES="C=$dir" STANDIN_MODE=code "$orvane" > "$dir/unmapped.out" 2>&1
code=$?
[ "$code" -eq 5 ] || fail "the start with an unmapped installation ended with $code: $(cat "$dir/unmapped.out")"
[ "$(graphics_line 49)" = "[SCREENSAVER]" ] && [ -z "$(graphics_line 50)" ] &&
  [ "$(graphics_line 51)" = " 60 " ] && [ "$(graphics_line 52)" = " 1 " ] ||
  fail "with an unmapped installation the saver lines are: $(sed -n 49,52p "$home/graphics.ini" | tr '\r\n' '|')"
echo "tumbler session: all checks passed"
