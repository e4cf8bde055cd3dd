#!/usr/bin/env bash
# A second start on the same program directory is refused while one runs.
set -u
. "$(dirname "$0")/common.sh"
make_stand_in

STANDIN_MODE=hold "$orvane" > "$dir/first.out" 2>&1 &
first=$!
for _ in $(seq 200); do
  [ -f "$dir/started" ] && break
  sleep 0.05
done
[ -f "$dir/started" ] || { kill "$first"; fail "the first session did not start its shell"; }

# An old copy of a layout (no record of what was installed) is renewed by a
# start, but never by one that is refused: the files of a running session
# stay as they are.
shipped="$(dirname "$orvane")/../share/orvane/mainfm.ovl"
printf 'an old layout' > "$home/mainfm.ovl"
rm -f "$home/.orvane-installed"
STANDIN_MODE=code "$orvane" > "$dir/second.out" 2>&1
code=$?
[ "$(cat "$home/mainfm.ovl")" = "an old layout" ] ||
  fail "the refused start renewed the running session's layout"
touch "$dir/release"
wait "$first"
first_code=$?

[ "$code" -eq 1 ] || fail "the second start ended with $code, not 1"
grep -qx "Orvane is already running." "$dir/second.out" ||
  fail "the second start said: $(cat "$dir/second.out")"
[ "$(cat "$dir/count")" = 1 ] || fail "the second start ran a shell"
[ "$first_code" -eq 0 ] || fail "the first session ended with $first_code"

# Once the first session has ended, a new one starts.
STANDIN_MODE=code "$orvane" > "$dir/third.out" 2>&1
code=$?
[ "$code" -eq 5 ] || fail "a start after the session ended gave $code: $(cat "$dir/third.out")"
cmp -s "$shipped" "$home/mainfm.ovl" || fail "the next start did not renew the old layout"
echo "already running: all checks passed"
