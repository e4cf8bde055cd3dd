#!/usr/bin/env bash
# A program directory on no drive of the drive map is refused by the start
# command with the reason, before any shell runs.
set -u
. "$(dirname "$0")/common.sh"
make_stand_in
mkdir -p "$dir/elsewhere"
export ORVANE_DRIVES="D=$dir/elsewhere"

STANDIN_MODE=code "$orvane" > "$dir/out" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "the start ended with $code, not 1: $(cat "$dir/out")"
grep -q "is on no drive of ORVANE_DRIVES" "$dir/out" || fail "the start said: $(cat "$dir/out")"
grep -q "ORVANE.INI" "$dir/out" && fail "the start spoke of a missing configuration: $(cat "$dir/out")"
[ -f "$dir/count" ] && fail "a shell was started"

# With the program directory on a mapped drive the shell runs.
export ORVANE_DRIVES="C=/"
STANDIN_MODE=code "$orvane" > "$dir/out2" 2>&1
code=$?
[ "$code" -eq 5 ] || fail "a mapped program directory gave $code: $(cat "$dir/out2")"
# The refused first start had already filled the program directory; the
# start that works writes the home folder all the same.
[ -f "$home/orvane.ini" ] || fail "no orvane.ini in the program directory"
grep -q "@HOME@" "$home/orvane.ini" && fail "the Home Folder item still names @HOME@"
echo "unmapped program directory: all checks passed"
