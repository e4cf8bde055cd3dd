#!/bin/bash
# Scripted sessions of the icon editor through its demo program: each runs
# in a fresh program directory holding the installation data, and the
# checks look at the result the editor returned, the files it wrote and the
# pixels of its snapshots.
#   iconedit_sessions.sh DEMO DATA_DIR OUT_DIR PNG_PROBE
set -u
demo="$1"
data="$2"
out="$3"
probe="$4"
here="$(cd "$(dirname "$0")" && pwd)"
export ORVANE_VIDEO=headless ORVANE_DRIVES="C=/"
rm -rf "$out"
mkdir -p "$out"

fail() {
  echo "FAIL: $*"
  exit 1
}

# run NAME SCRIPT MODE [ICON_TEXT]: the session's program directory is
# OUT/NAME/program; the answers land in OUT/NAME/answers.txt.
run() {
  local name="$1" script="$2" mode="$3" text="${4:-}"
  local dir="$out/$name"
  mkdir -p "$dir/program"
  cp "$data"/* "$dir/program/"
  cp "$here/$script.script" "$dir/"
  ORVANE_INPUT="$dir/$script.script" "$demo" "$dir/program" "$mode" "$text" \
    > "$dir/answers.txt" 2> "$dir/stderr.txt" || fail "$name: exit code $? ($(cat "$dir/stderr.txt"))"
}

# pixel PNG X Y: the colour at (X, Y).
pixel() { "$probe" "$1" "$2,$3" | sed -n 2p; }
expect_pixel() {  # PNG X Y COLOUR WHAT
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel ($2, $3) of $(basename "$1") is $got, expected $4"
}

# --- Draw, fill and save: the result is a reference to the saved file.
run draw draw_fill_save 0
d="$out/draw"
grep -qx 'result: IDRAWFILE=myicon.drw' "$d/answers.txt" || fail "draw: $(cat "$d/answers.txt")"
file="$d/program/myicon.drw"
[ -f "$file" ] || fail "draw: myicon.drw was not written"
# Row 1: the transparent corner, then light cyan; row 3: cyan, cyan, then the red frame.
row() { cut -b $((12 + ($1 - 1) * 18))-$((11 + $1 * 18)) "$file"; }
[ "$(head -c 11 "$file")" = "IDRAW018018" ] || fail "draw: header $(head -c 11 "$file")"
[ "$(row 1)" = "GBBBBBBBBBBBBBBBBB" ] || fail "draw: row 1 is $(row 1)"
[ "$(row 3)" = "BB;;;;;;;;;;;;;;BB" ] || fail "draw: row 3 is $(row 3)"
[ "$(row 9)" = "BB;BBBBBB==BBBB;BB" ] || fail "draw: row 9 is $(row 9)"
[ "$(tail -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "101010" ] || fail "draw: no end bytes"
[ "$(stat -c %s "$file")" = "338" ] || fail "draw: size $(stat -c %s "$file")"
# The editor's grid: cell (3, 3) red, cell (2, 2) light cyan; the view pixel (3, 3) red.
expect_pixel "$d/drawn.png" 161 183 4 "draw grid"
expect_pixel "$d/drawn.png" 156 178 11 "draw grid"
expect_pixel "$d/drawn.png" 255 174 4 "draw view"
# The demo draws the returned reference as a menu entry's icon at (20, 90).
expect_pixel "$d/after.png" 23 93 4 "draw shown"
expect_pixel "$d/after.png" 22 92 11 "draw shown"
expect_pixel "$d/after.png" 30 99 6 "draw shown"
# The editor's window is gone: the desktop colour is back beneath it.
expect_pixel "$d/after.png" 300 250 3 "draw closed"

# --- Binary mode: load an installed icon, change it, save it as a new file.
run binary binary_load_save 2
b="$out/binary"
grep -q '^result: IDRAW018016' "$b/answers.txt" || fail "binary: $(cat "$b/answers.txt")"
grep -qx 'size: 18 x 16' "$b/answers.txt" || fail "binary: size"
saved="$b/program/myfloppy.ico"
[ -f "$saved" ] || fail "binary: myfloppy.ico was not written"
[ "$(stat -c %s "$saved")" = "198" ] || fail "binary: size $(stat -c %s "$saved")"
[ "$(head -c 4 "$saved" | od -An -tx1 | tr -d ' ')" = "12001000" ] || fail "binary: header"
# The top row's first five pixels are yellow (14 = planes 1, 2, 3): plane 0 is clear.
[ "$(od -An -tx1 -j 4 -N 12 "$saved" | tr -d ' ')" != "$(od -An -tx1 -j 4 -N 12 "$data/floppy.ico" | tr -d ' ')" ] ||
  fail "binary: the saved icon is the loaded one"
expect_pixel "$b/saved.png" 151 173 14 "binary grid"
# The floppy icon was loaded: its grid is not all white.
expect_pixel "$b/loaded.png" 270 180 15 "binary view"
# The block left in the item record buffer, put by the demo at (20, 140).
expect_pixel "$b/after.png" 20 140 14 "binary buffer"
cmp -s "$data/floppy.ico" "$b/program/floppy.ico" || fail "binary: the loaded file was changed"

# --- Abort gives back the text passed in.
passed="IDRAW002002GG7F"
run abort abort 0 "$passed"
grep -qx "result: $passed" "$out/abort/answers.txt" || fail "abort: $(cat "$out/abort/answers.txt")"

# --- A reference that is not a bare name opens in memory: Done returns pixel
# text and the file outside the program directory is not touched.
o="$out/outside"
mkdir -p "$o"
printf 'IDRAW002002FFFF' > "$o/outside.drw"
run outside done_only 0 "IDRAWFILE=../outside.drw"
grep -q '^result: IDRAW018018' "$o/answers.txt" || fail "outside: $(cat "$o/answers.txt")"
[ "$(cat "$o/outside.drw")" = "IDRAW002002FFFF" ] || fail "outside: the outside file was written"
[ ! -e "$o/program/..outside.drw" ] || fail "outside: a file was made for the reference"

# --- A bare reference left "On Disk": Done rewrites that file (atomically,
# through a new file) and returns the same reference.
r="$out/ref"
mkdir -p "$r/program"
{ printf 'IDRAW018018'; printf '%0324d' 0 | tr 0 B; } > "$r/program/ref.drw"
ln "$r/program/ref.drw" "$r/old-ref.drw"
run ref done_only 0 "IDRAWFILE=ref.drw"
grep -qx 'result: IDRAWFILE=ref.drw' "$r/answers.txt" || fail "ref: $(cat "$r/answers.txt")"
[ "$(head -c 13 "$r/program/ref.drw")" = "IDRAW018018;B" ] ||
  fail "ref: file is $(head -c 13 "$r/program/ref.drw")"
# The old file was replaced, not written over: its other name keeps the old text.
[ "$(head -c 13 "$r/old-ref.drw")" = "IDRAW018018BB" ] || fail "ref: the file was rewritten in place"

echo "icon editor sessions: all passed"
