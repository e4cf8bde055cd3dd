#!/usr/bin/env bash
# The first start writes the user's home directory into the shipped Home
# Folder item. A home directory whose name no item can hold (a comma, a CR or
# an LF in it) is not written: the item keeps "C:\", and no line of the
# configuration comes from the name.
set -u
. "$(dirname "$0")/common.sh"
make_stand_in

check_home() {
  local name="$1" home_dir="$2" expected="$3"
  rm -rf "$home" && mkdir -p "$home"
  HOME="$home_dir" STANDIN_MODE=code "$orvane" > "$dir/out-$name" 2>&1
  code=$?
  [ "$code" -eq 5 ] || fail "$name: the session ended with $code: $(cat "$dir/out-$name")"
  tr -d '\r' < "$home/orvane.ini" > "$dir/ini-$name"
  grep -qxF "[0]" "$dir/ini-$name" || fail "$name: orvane.ini was not copied in"
  grep -q "^Home Folder,$expected,,," "$dir/ini-$name" ||
    fail "$name: the Home Folder item is $(grep '^Home Folder' "$dir/ini-$name" | cut -d, -f1-2)"
  [ "$(grep -c '^\[B\]$' "$dir/ini-$name")" -eq 0 ] || fail "$name: a [B] section was planted"
}

plain="$dir/plain home"
mkdir -p "$plain"
check_home plain "$plain" "$(dos_path "$plain" | sed 's/\\/\\\\/g')\\\\\\*\\.\\*"

# Terminal and Text Editor start in the home directory: the menu item and the
# quick-access button change there first, and the button stays offered while
# its program (on the line after the "cd") can run.
plain_dos="$(dos_path "$plain")"
for item in "Terminal" "Text Editor"; do
  [ "$(grep -cF "$item,cd $plain_dos\\,\${" "$dir/ini-plain")" -eq 2 ] ||
    fail "plain: $item does not change to the home directory: $(grep "^$item," "$dir/ini-plain")"
done
rm -rf "$home" && mkdir -p "$home"
HOME="$plain" VISUAL=/nonexistent/editor STANDIN_MODE=code "$orvane" > "$dir/out-noeditor" 2>&1
tr -d '\r' < "$home/orvane.ini" | sed -n '/^\[OSMENU\]$/,/^$/p' > "$dir/buttons-noeditor"
grep -q '^Terminal,cd ' "$dir/buttons-noeditor" || fail "the Terminal button was left out"
grep -q '^Text Editor,' "$dir/buttons-noeditor" && fail "a button for a missing editor is offered"
# Without a calendar program the Calendar item shows the date, with no
# complaint of the missing program above it.
mkdir -p "$dir/only-date"
ln -sf "$(command -v date)" "$dir/only-date/date"
calendar="$(grep '^Calendar,' "$dir/ini-plain" | cut -d, -f2)"
PATH="$dir/only-date" /bin/sh -c "$calendar" > "$dir/calendar-out" 2> "$dir/calendar-err"
[ -s "$dir/calendar-out" ] || fail "the Calendar item showed nothing without a calendar program"
[ -s "$dir/calendar-err" ] && fail "the Calendar item complained: $(cat "$dir/calendar-err")"
check_home line-end "$dir/x"$'\n[B]\n' 'C:\\\*\.\*'
check_home carriage-return "$dir/x"$'\r[B]\r' 'C:\\\*\.\*'
check_home comma "$dir/a,b" 'C:\\\*\.\*'
echo "home_folder: all checks passed"
