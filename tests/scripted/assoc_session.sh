#!/usr/bin/env bash
# Associations set up in their dialogs, in a whole session of the shell
# under the start command, headless and scripted, with drive D mapped onto a
# fixture tree: the File Manager's Association.. button opens the list; New
# adds "Copier" for the program D:\tools\cp with the extensions TXT and
# LOG; the store then holds it, the listing shows its title as the type of
# letter.txt, and a double click opens the letter with its program through
# the restart. Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"

mkdir -p "$fixture/docs" "$fixture/tools"
printf 'hello\n' > "$fixture/docs/letter.txt"
# The program must be there for the editor to take it; the File Manager
# runs an association's program by its name, which the host finds as cp.
printf '#!/bin/sh\nexec cp "$@"\n' > "$fixture/tools/cp"
chmod +x "$fixture/tools/cp"

mkdir -p "$home"
cp "$data"/* "$home"/
shipped=$(( $(stat -c %s "$home/newassoc.dat") / 522 ))
# orvane.ini with a FileMan shortcut onto D:\docs, automatic refresh on.
python3 - "$data/orvane.ini" "$home" <<'PY'
import sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' 0 '   # setting 1: the shell ends for a program
lines[19] = ' 1 '  # setting 15: automatic refresh
head = lines[:lines.index('[0]')]
menu = ['[0]', 'Docs,D:\\docs\\*.*,,,,,,,, 3 ,']
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(head + menu) + '\r\n').encode())
PY

row_y() { echo $((108 + 16 * ($1 - 1))); }

cat > "$dir/assoc.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1.5
snap $dir/fm_before.png
click 536 350
wait 0.5
snap $dir/assoc_list_empty.png
click 323 94
wait 0.5
type Copier
click 250 151
type cp
click 290 175
type D:\\tools
click 290 199
type % opened.txt
click 308 225
type txt
click 358 225
click 308 225
type log
click 358 225
wait 0.3
snap $dir/assoc_editor.png
click 157 336
wait 0.5
snap $dir/assoc_list.png
click 323 266
wait 1
snap $dir/fm_after.png
dblclick 150 $(row_y 2)
wait 2
snap $dir/fm_resumed.png
key Esc
wait 0.5
key Esc
SCRIPT
export ORVANE_INPUT="$dir/assoc.txt"
"$orvane" > "$dir/assoc.txt.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "association session ended with $code: $(cat "$dir/assoc.txt.out")"

# The store: one more 522-byte record after the shipped ones, its fields as
# normalised, and two extension entries of its identifier at the end.
python3 - "$home" "$shipped" <<'PY' || fail "the association store does not hold the new association"
import struct, sys
home = sys.argv[1]
data = open(home + '/newassoc.dat', 'rb').read()
assert len(data) == 522 * (int(sys.argv[2]) + 1), len(data)
rec = data[-522:]
fields = [rec[198 + 80 * n:278 + 80 * n].decode().rstrip() for n in range(4)]
assert fields == ['Copier', 'cp', 'd:\\tools\\', '% opened.txt'], fields
ident = struct.unpack('<h', rec[518:520])[0]
ext = open(home + '/ext.dat', 'rb').read()
assert ext.endswith(b'TXT' + struct.pack('<h', ident) + b'LOG' + struct.pack('<h', ident)), ext
assert ext.count(struct.pack('<h', ident)) == 2, ext
PY
# letter.txt (row 2): before, the shipped "Text file" with its page icon;
# after, "Copier" (the C's stem at x 483) with the icon drawn in the editor
# (empty: white where the page's outline was).
probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}
probe_is "before" "$dir/fm_before.png" "0 15 15" 66,124 483,120 483,122
probe_is "after" "$dir/fm_after.png" "15 0 0" 66,124 483,120 483,122
# The program runs in its own directory.
[ "$(cat "$fixture/tools/opened.txt" 2>/dev/null)" = hello ] ||
  fail "the association's program did not open letter.txt"
for name in asochoos.dat asad.dat ovheltmp.bat Page2Dsk.rsm; do
  [ ! -e "$home/$name" ] || fail "$name was left behind"
done

echo "association session: all checks passed"
