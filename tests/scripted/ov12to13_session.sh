#!/usr/bin/env bash
# Old configurations converted by OV12TO13 and started with: whole sessions
# of the shell under the start command, headless and scripted.
#  1. Version 12 with five buttons, button passwords, item passwords and
#     groups nested four deep: the Start menu opens every level, the deepest
#     entry asks for its (now protected) password and runs, and quitting
#     asks for the system password.
#  2. Version 12 with three buttons and no password lines, and version 11:
#     the shell starts and quits.
# Each time the shell writes the configuration back in its current form
# with every setting, button, password and menu line of the converted file.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
bin="$(cd "$(dirname "$orvane")" && pwd)"
export ORVANE_SHELL="$bin/ovshell"
data="$(cd "$bin/../share/orvane" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$here/../tools/data"
old="$dir/old"
mkdir -p "$old"

python3 - "$old/v12.ini" <<'PY'
import sys
colours = (1, 15, 0, 0, 7, 7, 7, 0, 1, 15, 3, 7, 7, 15, 0, 8, 0, 0, 0, 15, 0, 1, 7, 0, 15, 0)
lines = ['12', 'grp', '[SETTINGS]', ' 0 ', ' 0 ', ' 1 ', ' 1 ', ' 1 ', ' 0 ', 'Secret 12', '[COLORS]']
lines += [' %d ' % c for c in colours]
lines += ['[OSMENU]', 'Notes,true,,,', 'Games,true,,,', ',,,,', ',,,,', 'Last,true,,,',
          'bpw1', '', '', '', 'bpw5', '[0]',
          'Marker,touch marked.txt,,,,,,,, 1 ,itempw', 'Tools,,,,,,,,, 0 ,', '',
          'Plain,true,,,,,,,, 1 ,',
          '[B]', 'Calc,true,,,,,,,, 1 ,calcpw', 'Deeper,,,,,,,,, 0 ,',
          '[BB]', 'Inner,true,,,,,,,, 1 ,', 'Deepest,,,,,,,,, 0 ,',
          '[BBB]', 'Bottom,touch bottom.txt,,,,,,,, 1 ,bottompw']
open(sys.argv[1], 'wb').write(('\r\n'.join(lines)).encode())
PY
cp "$fixtures/v12_few_buttons.ini" "$old/few.ini"
cp "$fixtures/v11.ini" "$old/v11.ini"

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

# Converts an old file and puts it, with the installed data, into a fresh
# program directory.
convert_into_home() {  # old file name
  "$bin/ov12to13" "$old/$1" > "$dir/$1.convert.out" 2>&1 ||
    fail "ov12to13 $1 failed: $(cat "$dir/$1.convert.out")"
  [ "$(head -n 1 "$old/$1" | tr -d '\r')" = 13 ] || fail "$1 was not converted"
  rm -rf "$home" && mkdir -p "$home"
  cp "$data"/* "$home"/
  cp "$old/$1" "$home/orvane.ini"
  cp "$old/$1" "$dir/$1.v13"
}

# The shell's own configuration holds what the converted one held.
same_configuration() {  # converted copy
  python3 - "$1" "$home/orvane.ini" <<'PY' || fail "$(basename "$1"): the configuration written back lost something"
import sys
def lines(path):
    return open(path, 'rb').read().decode('latin-1').split('\r\n')
def menus(rest):
    found, name = {'0': []}, '0'
    for line in rest:
        if line.startswith('[') and line.endswith(']'):
            name = line[1:-1]
            found.setdefault(name, [])
        elif line:
            found[name].append(line)
    return found
v13, now = lines(sys.argv[1]), lines(sys.argv[2])
assert now[0] == '18.6', now[0]
assert now[1] == v13[1], 'group icon'
assert now[4:10] == v13[3:9], ('settings', now[4:10], v13[3:9])
assert now[10] == v13[9], 'system password'
assert now[24] == '[OSMENU]' and now[25:30] == v13[39:44], ('buttons', now[25:30], v13[39:44])
assert now[30:35] == v13[44:49], ('button passwords', now[30:35], v13[44:49])
assert now[35] == '[0]' and v13[49] == '[0]'
assert menus(now[36:]) == menus(v13[50:]), (menus(now[36:]), menus(v13[50:]))
PY
}

# 1. Version 12: Up selects "Tools" (position 1), Right opens it; Up and
#    Right twice more reach "[BBB]", whose entry asks for its password.
convert_into_home v12.ini
if grep -rqa 'itempw\|bottompw\|bpw1\|Secret 12' "$home" "$dir/v12.ini.v13"; then
  fail "a password stands in clear in the converted configuration"
fi
cat > "$dir/v12.txt" <<SCRIPT
wait 4
snap $dir/v12_desktop.png
key Space
wait 0.5
key Up
wait 0.3
key Right
wait 0.5
key Up
wait 0.3
key Right
wait 0.5
key Up
wait 0.3
key Right
wait 0.5
snap $dir/v12_nested.png
key Enter
wait 0.5
snap $dir/v12_item_password.png
type bottompw
key Enter
wait 2
snap $dir/v12_back.png
key Esc
wait 0.5
snap $dir/v12_quit_password.png
type Secret 12
key Enter
wait 1
SCRIPT
rm -f "$home/bottom.txt"
run_session v12.txt
[ "$code" -eq 0 ] || fail "the version 12 session ended with $code: $(cat "$dir/v12.txt.out")"
[ -f "$home/bottom.txt" ] || fail "the deepest entry did not run after its password"
# Four menu levels stand side by side, the path to the deepest lit; the
# password prompts stood on the
# screen (the title bar of the prompt at (300, 90)).
probe_is "nested menus" "$dir/v12_nested.png" "1 1 1 1" 110,421 230,400 350,400 480,400
probe_is "item password" "$dir/v12_item_password.png" "1" 300,90
probe_is "quit password" "$dir/v12_quit_password.png" "1" 300,90
same_configuration "$dir/v12.ini.v13"

# 2. The other old forms: the shell starts, shows its buttons and quits.
for name in few.ini v11.ini; do
  convert_into_home "$name"
  printf 'wait 4\nsnap %s\nkey Esc\n' "$dir/$name.png" > "$dir/$name.txt"
  run_session "$name.txt"
  [ "$code" -eq 0 ] || fail "the $name session ended with $code: $(cat "$dir/$name.txt.out")"
  same_configuration "$dir/$name.v13"
done
echo "ov12to13 session: all checks passed"
