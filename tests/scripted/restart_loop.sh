#!/usr/bin/env bash
# The start command's restart loop, run with a stand-in for the shell.
set -u
. "$(dirname "$0")/common.sh"
make_stand_in
printf 'mine\r\n' > "$home/graphics.ini"

# 1. The first run hands over; its batch file runs its lines in the right
#    directories and its "orvane" line starts the shell again.
STANDIN_MODE=handover "$orvane" > "$dir/out1" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "hand-over run ended with $code: $(cat "$dir/out1")"
[ "$(cat "$dir/count")" = 2 ] || fail "the shell ran $(cat "$dir/count") times, not twice"
[ -f "$home/made-in-program-dir" ] || fail "the first call did not run in the program directory"
[ -f "$dir/other/made-in-other" ] || fail "the call after 'call cd' did not run in that directory"
[ ! -e "$home/made-in-other" ] || fail "'call cd' did not change the directory"
grep -q "^run=1 pwd=$home temp=$runtime/orvane path1=$home " "$dir/log" ||
  fail "first run: wrong directory, TEMP or PATH"
grep -q "^run=2 pwd=$home .* batch=yes args=0" "$dir/log" ||
  fail "the restarted shell did not start in the program directory beside its batch file"
grep -q "display=unset" "$dir/log" && fail "the shell was not given the display"
[ "$(stat -c %a "$runtime/orvane")" = 700 ] || fail "the work directory is not private"
# The installed data was copied in; what the user already had was kept.
[ -s "$home/orvane.ini" ] || fail "orvane.ini was not copied into the program directory"
[ "$(cat "$home/graphics.ini")" = $'mine\r' ] || fail "the user's graphics.ini was overwritten"

# 2. The batch file is still there from the earlier run: it is not run again,
#    and the shell's exit code is passed on.
rm -f "$dir/count" "$dir/log" "$home/made-in-program-dir" "$dir/other/made-in-other"
[ -f "$home/ovheltmp.bat" ] || fail "test setup: no leftover batch file"
STANDIN_MODE=code "$orvane" > "$dir/out2" 2>&1
code=$?
[ "$code" -eq 5 ] || fail "leftover run ended with $code, not the shell's 5"
[ "$(cat "$dir/count")" = 1 ] || fail "a leftover batch file restarted the shell"
[ ! -e "$home/made-in-program-dir" ] || fail "a leftover batch file was run"

# 3. A batch file that is a link is refused, even when it is new.
rm -f "$dir/count" "$dir/log" "$home/ovheltmp.bat"
STANDIN_MODE=link "$orvane" > "$dir/out3" 2>&1
code=$?
[ "$code" -eq 3 ] || fail "link run ended with $code, not the shell's 3"
[ ! -e "$home/made-in-program-dir" ] || fail "a linked batch file was run"
grep -q "not a regular file" "$dir/out3" || fail "the refusal was not reported: $(cat "$dir/out3")"

# 4. A shell that ran out of input script ends the session with 99; its batch
#    file is not run.
rm -f "$dir/count" "$dir/log" "$home/ovheltmp.bat"
STANDIN_MODE=used-up "$orvane" > "$dir/out4" 2>&1
code=$?
[ "$code" -eq 99 ] || fail "used-up run ended with $code, not 99"
[ "$(cat "$dir/count")" = 1 ] || fail "the shell was restarted after the script ran out"
[ ! -e "$home/made-in-program-dir" ] || fail "the batch file ran after the script ran out"

# 5. With no display and no headless mode the shell still starts, without a
#    display to attach to, and its code is passed on.
rm -f "$dir/count" "$dir/log" "$home/ovheltmp.bat"
(unset ORVANE_VIDEO DISPLAY WAYLAND_DISPLAY; STANDIN_MODE=code "$orvane") > "$dir/out5" 2>&1
code=$?
[ "$code" -eq 5 ] || fail "no-display run ended with $code, not 5"
grep -q "display=unset" "$dir/log" || fail "the shell was handed a display that does not exist"

echo "restart loop: all checks passed"
