#!/usr/bin/env bash
# An old installation's association list taken over: CONVERT turns
# "assoc.dat" (five records: two in a row, a blank title, one never
# written, one more, and a partial sixth) with its icons into
# "newassoc.dat", OV12TO13 converts the old "orvane.ini" beside it, and a
# whole session of the shell under the start command, headless and
# scripted, starts with the two and the old "ext.dat": the store is upgraded
# to the current records, the File Manager shows each converted title and
# icon as the type of its files, the association list lists them, and a
# double click opens a file with its converted association's program.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
bin="$(cd "$(dirname "$orvane")" && pwd)"
export ORVANE_SHELL="$bin/ovshell"
data="$(cd "$bin/../share/orvane" && pwd)"
old="$dir/old"
fixture="$dir/fixture"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE"
mkdir -p "$old" "$fixture/docs" "$fixture/tools"
printf 'letter\n' > "$fixture/docs/letter.txt"
printf 'picture\n' > "$fixture/docs/pic.pcx"
printf 'sheet\n' > "$fixture/docs/sheet.doc"
printf '#!/bin/sh\nexec cp "$@"\n' > "$fixture/tools/cp"
chmod +x "$fixture/tools/cp"

# The old installation: "orvane.ini" of version 12 with a FileMan shortcut
# onto D:\docs, "assoc.dat", "AssocIco.dat" (each icon one solid colour) and
# the extension list that went with them.
python3 - "$old" <<'PY'
import struct, sys
old = sys.argv[1]
lines = ['12', 'grp', '[SETTINGS]', ' 0 ', ' 0 ', ' 0 ', ' 0 ', ' 0 ', ' 0 ', '', '[COLORS]']
lines += [' %d ' % c for c in (1, 15, 0, 0, 7, 7, 7, 0, 1, 15, 3, 7, 7, 15, 0, 8, 0, 0, 0, 15, 0, 1,
                               7, 0, 15, 0)]
lines += ['[OSMENU]', 'Notes,true,,,', ',,,,', ',,,,', ',,,,', ',,,,', '', '', '', '', '', '[0]',
          'Docs,D:\\docs\\*.*,,,,,,,, 3 ,']
open(old + '/orvane.ini', 'wb').write(('\r\n'.join(lines) + '\r\n').encode())

def record(ident, title, program=b'', directory=b'', parameters=b''):
    return (struct.pack('<h', ident) + title.ljust(33) + program.ljust(12) +
            directory.ljust(90) + parameters.ljust(90))

def icon(colour):
    rows = b''.join(b''.join(b'\xff\xff\xc0' if colour >> p & 1 else b'\0\0\0' for p in range(4))
                    for _ in range(16))
    data = struct.pack('<HH', 18, 16) + rows + b'\0\0'
    return b'\xfd' + struct.pack('<HHH', 0xB800, 0, len(data)) + data

listing = (record(4, b'Text Copier', b'cp', b'd:\\tools\\', b'% opened.txt') +
           record(9, b'Sheet Copier', b'cp', b'd:\\tools\\', b'% sheet.out') +
           record(12, b'') + bytes(227) +
           record(2, b'Picture', b'cp', b'd:\\tools\\', b'% pic.out') + b'partial')
open(old + '/assoc.dat', 'wb').write(listing)
open(old + '/AssocIco.dat', 'wb').write(icon(12) + icon(10) + icon(1) + icon(1) + icon(14))
open(old + '/ext.dat', 'wb').write(b'TXT' + struct.pack('<h', 4) + b'DOC' + struct.pack('<h', 9) +
                                   b'PCX' + struct.pack('<h', 2))
PY

# CONVERT in the old installation's directory, then OV12TO13 beside it.
(cd "$old" && "$bin/convert" < /dev/null) > "$dir/convert.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "convert ended with $code: $(cat "$dir/convert.out")"
expected_out="$(printf 'Converted %-60s\nConverted %-60s\nSkipped %33s\nSkipped %33s\nConverted %-60s\n' \
  'Text Copier' 'Sheet Copier' '' '' 'Picture')
The last 7 bytes of ASSOC.DAT are no whole record; they were left out.
3 of 5 records converted into NEWASSOC.DAT."
[ "$(cat "$dir/convert.out")" = "$expected_out" ] || fail "convert said: $(cat -A "$dir/convert.out")"
[ "$(stat -c %s "$old/newassoc.dat")" -eq $((3 * 442)) ] || fail "newassoc.dat is not three old records"
[ "$(ls "$old" | tr '\n' ' ')" = "AssocIco.dat assoc.dat ext.dat newassoc.dat orvane.ini " ] ||
  fail "convert left other files: $(ls "$old")"
"$bin/ov12to13" "$old/orvane.ini" > "$dir/ov12to13.out" 2>&1 || fail "ov12to13 failed: $(cat "$dir/ov12to13.out")"

mkdir -p "$home"
cp "$data"/* "$home"/
cp "$old/orvane.ini" "$old/newassoc.dat" "$old/ext.dat" "$home"/

row_y() { echo $((108 + 16 * ($1 - 1))); }
cat > "$dir/session.txt" <<SCRIPT
wait 4
key Space
wait 0.5
key Enter
wait 1.5
snap $dir/fm_converted.png
click 536 350
wait 0.5
snap $dir/assoc_list.png
click 323 266
wait 0.5
dblclick 150 $(row_y 2)
wait 2
snap $dir/fm_resumed.png
key Esc
wait 0.5
key Esc
SCRIPT
export ORVANE_INPUT="$dir/session.txt"
"$orvane" > "$dir/session.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the session ended with $code: $(cat "$dir/session.out")"

# The store now holds the three associations as current records.
python3 - "$home" <<'PY' || fail "the store does not hold the converted associations"
import struct, sys
data = open(sys.argv[1] + '/newassoc.dat', 'rb').read()
assert len(data) == 3 * 522, len(data)
want = [('Text Copier', 4, 12), ('Sheet Copier', 9, 10), ('Picture', 2, 14)]
for n, (title, ident, colour) in enumerate(want):
    rec = data[n * 522:(n + 1) * 522]
    fields = [rec[198 + 80 * k:278 + 80 * k].decode().rstrip() for k in range(4)]
    assert fields[:3] == [title, 'cp', 'd:\\tools\\'], fields
    assert struct.unpack('<hh', rec[518:522]) == (ident, 0), rec[518:522]
    assert rec[4:7] == (b'\xff\xff\xc0' if colour & 1 else b'\0\0\0'), rec[4:7]
PY
# The listing: each file's icon is its association's (red, yellow, green)
# and its type column holds text; the association list holds three titles.
probe_is() {  # label file expected points...
  local label="$1" file="$2" expected="$3"
  shift 3
  local got
  got="$("$probe" "$file" "$@" | tail -n +2 | tr '\n' ' ')"
  [ "$got" = "$expected " ] || fail "$label: pixels $* are $got, expected $expected"
}
probe_is "icons" "$dir/fm_converted.png" "12 14 10" 70,$(row_y 2) 70,$(row_y 3) 70,$(row_y 4)
python3 - "$(dirname "$0")" "$dir" <<'PY' || fail "the titles are not where they should be"
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_indices
d = sys.argv[2]
def text_pixels(name, x1, x2, y1, y2, colour):
    rows = read_indices(d + '/' + name)[2]
    return sum(rows[y][x1:x2 + 1].count(colour) for y in range(y1, y2 + 1))
for row in (2, 3, 4):
    top = 108 + 16 * (row - 1) + 2
    assert text_pixels('fm_converted.png', 480, 570, top, top + 13, 0) > 20, row
for top in (104, 120):
    assert text_pixels('assoc_list.png', 84, 240, top, top + 13, 0) > 20, top
assert text_pixels('assoc_list.png', 84, 240, 136, 149, 0) == 0
PY
[ "$(head -c 4 "$home/orvane.ini")" = "18.6" ] || fail "orvane.ini was not written back"
[ "$(cat "$fixture/tools/opened.txt" 2>/dev/null)" = letter ] ||
  fail "the converted association's program did not open letter.txt"
echo "convert session: all checks passed"
