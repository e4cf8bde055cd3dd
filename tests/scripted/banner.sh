#!/usr/bin/env bash
# A fresh start under the start command shows the banner drawing; a scripted
# snap writes it as a PNG, and the end of the script ends the session with 99.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
printf 'snap %s\n' "$dir/banner.png" > "$dir/input.txt"
export ORVANE_INPUT="$dir/input.txt"

"$orvane" > "$dir/out" 2>&1
code=$?
[ "$code" -eq 99 ] || fail "the session ended with $code, not 99: $(cat "$dir/out")"
[ -f "$dir/banner.png" ] || fail "no snapshot was written"
# The window frame's top-left corner is the banner's pen position (170, 70);
# the first letter is yellow below it; the rest of the screen stays black.
result="$("$probe" "$dir/banner.png" 262,70 175,179 100,100 600,400)" || fail "unreadable PNG"
expected=$'size 640 480\n15\n14\n0\n0'
[ "$result" = "$expected" ] || fail "banner pixels: got $(echo $result), expected $(echo $expected)"
echo "banner: all checks passed"
