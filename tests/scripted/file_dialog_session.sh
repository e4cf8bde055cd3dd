#!/usr/bin/env bash
# The file dialog in a scripted headless session, one dialog after the other:
# Open File picks a file two directories down by double clicks; Change Dir
# picks a directory, and a typed directory that does not exist is refused;
# Save As asks about an existing file (No keeps the dialog) and takes a new
# name, which it leaves uncreated; Browse Disk lists a directory of hostile
# names, a FIFO and a link to /dev/zero, and typing the FIFO's or the
# device's name neither blocks nor chooses them; Cancel and Esc give "".
# Snapshots of each mode are left in the test directory.
#
#   file_dialog_session.sh DEMO DIR PNG_PROBE
set -u
demo="$1"
dir="$2"
probe="$3"
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$dir"
mkdir -p "$dir/program" "$dir/tree/docs/reports" "$dir/tree/hostile/sub" "$dir/tree/cd"
tree="$dir/tree"
echo notes > "$tree/docs/notes.txt"
for name in q1.txt old.txt Summary.TXT; do echo "$name" > "$tree/docs/reports/$name"; done
(
  cd "$tree/hostile" || exit 1
  mkfifo fifo
  ln -s /dev/zero zero
  touch 'a\b.txt' 'star*.txt' $'line\nbreak.txt' $'tab\tname.txt' 'quote".txt' 'Café.txt' \
    README readme 'with space.txt' plain.txt "$(printf 'L%.0s' $(seq 1 100)).txt"
) || fail "cannot build the fixture"

cat > "$dir/script.txt" <<'EOF'
# 1 Open File from D:\: docs, reports, then q1.txt, all by double clicks
wait 0.3
snap open-root.png
dblclick 253 149
wait 0.1
dblclick 253 149
wait 0.1
click 100 117
wait 0.1
snap open.png
dblclick 100 117
wait 0.3
# 2 Change Dir from D:\: docs by a double click, then OK
dblclick 253 149
wait 0.2
snap changedir.png
click 100 292
wait 0.3
# 3 Change Dir on D:\docs: a letter typed after *.* replaces the pattern; the directory
# does not exist; then Cancel
type x
wait 0.1
key Enter
wait 0.2
snap changedir-invalid.png
key Enter
wait 0.2
click 350 292
wait 0.3
# 4 Save As: an existing file asks, No keeps the dialog; Enter takes new.txt
dblclick 100 101
wait 0.2
snap saveas-ask.png
key Esc
wait 0.2
snap saveas.png
key Enter
wait 0.3
# 5 Browse Disk over the hostile directory; the FIFO and the device typed
snap browse.png
type fifo
key Enter
wait 0.2
type zero
key Enter
wait 0.2
snap browse-after.png
click 350 292
wait 0.3
# 6 Open File with the FIFO's full name given: Enter lists it (and falls
# back); the path drop-down goes up to D:\, the drive drop-down is looked at,
# help is shown over the dialog; Esc cancels
key Enter
wait 0.2
click 395 107
wait 0.2
snap path-dropdown.png
click 320 126
wait 0.2
click 395 260
wait 0.2
snap drive-dropdown.png
key Esc
wait 0.2
key F1
wait 0.3
snap help.png
key Esc
wait 0.2
snap open-up.png
key Esc
wait 0.2
EOF

export ORVANE_VIDEO=headless
export ORVANE_INPUT="$dir/script.txt"
export ORVANE_DRIVES="A=$tree/cd:floppy35;C=/;D=$tree:fixed:WORK;E=$tree/cd:cdrom"
timeout 60 "$demo" "$dir/program" "$dir/results.txt" \
  1 'D:\*.*' 3 'D:\' 3 'D:\docs' 2 'D:\docs\reports\new.txt' 4 'D:\hostile\*.*' \
  1 'D:\hostile\fifo' > "$dir/demo.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the demo ended with $code: $(cat "$dir/demo.out")"

expected='1 [D:\docs\reports\q1.txt]
3 [D:\docs\]
3 []
2 [D:\docs\reports\new.txt]
4 []
1 []'
got="$(cat "$dir/results.txt")"
[ "$got" = "$expected" ] || fail "results differ:
$got
--- expected
$expected"

[ ! -e "$tree/docs/reports/new.txt" ] || fail "Save As left the name it checked on disk"
[ -p "$tree/hostile/fifo" ] || fail "the FIFO is gone"
for store in filedlg1.lst filedlg2.lst filedlgr.lst filedlgd.lst; do
  [ ! -e "$dir/program/$store" ] || fail "the dialog left $store behind"
done
for shot in open-root open changedir changedir-invalid saveas-ask saveas browse browse-after \
  path-dropdown drive-dropdown help open-up; do
  [ -s "$dir/$shot.png" ] || fail "no snapshot $shot.png"
done

# Pixels: the title bar (colour role 0, blue), the highlighted q1.txt row
# and the message boxes' frames.
pixels() { "$probe" "$@" | tail -n +2 | tr '\n' ' '; }
[ "$(pixels "$dir/open.png" 120,55 150,117)" = "1 1 " ] ||
  fail "Open File: title bar or highlighted row not as expected: $(pixels "$dir/open.png" 120,55 150,117)"
[ "$(pixels "$dir/saveas-ask.png" 150,101)" = "1 " ] || fail "Save As: old.txt is not highlighted"
# The hostile directory shows six names; none of the refused ones.
[ "$(pixels "$dir/browse.png" 100,197)" = "15 " ] || fail "Browse Disk lists more than six files"
echo "file dialog session: ok"
