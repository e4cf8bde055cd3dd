#!/usr/bin/env bash
# Find Files, Format Disk and Copy Disk in whole sessions of the shell under
# the start command, headless and scripted. Drive D is a fixture tree with a
# symbolic-link loop and a level of 5,000 directories; drives A and B are
# floppy drives whose disks are image files.
# Snapshots are left in the test directory.
set -u
. "$(dirname "$0")/common.sh"
[ -n "$probe" ] || fail "no png_probe given"
ovshell="$(cd "$(dirname "$orvane")" && pwd)/ovshell"
export ORVANE_SHELL="$ovshell"
data="$(cd "$(dirname "$orvane")/../share/orvane" && pwd)"
work="$runtime/orvane"
fixture="$dir/fixture"
images="$dir/images"
mkdir -p "$images"
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE;A=$dir/fda:floppy35::$images/a.img;B=$dir/fdb:floppy35::$images/b.img"
mkdir -p "$dir/fda" "$dir/fdb"

# D:\ holds deep\er\target.qqq, a loop back to D:\ (loop -> ..), a hidden
# directory with a match that must not be found, and wide\ with 5,000
# directories, three of which hold a match.
mkdir -p "$fixture/deep/er" "$fixture/wide" "$fixture/.hidden"
printf 'x\n' > "$fixture/deep/er/target.qqq"
printf 'x\n' > "$fixture/.hidden/secret.qqq"
ln -s .. "$fixture/deep/loop"
( cd "$fixture/wide" && seq -f 'd%04g' 0 4999 | xargs mkdir )
for n in 0007 2500 4999; do printf 'w\n' > "$fixture/wide/d$n/hit$n.qqq"; done
printf 'p\n' > "$fixture/deep/open.qqq"

mkdir -p "$home"
cp "$data"/* "$home"/
# orvane.ini with the Quick Start window; one association: ".qqq" files are
# copied into D:\ as "opened.txt".
python3 - "$data/orvane.ini" "$home" <<'PY'
import struct, sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' 0 '
lines[21] = ' 1 '
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(lines)).encode())
def text(s):
    return s.encode().ljust(80, b' ')
record = bytes(198) + text('Copier') + text('cp') + text('d:\\') + text('% opened.txt')
record += struct.pack('<hh', 2, 0)
open(home + '/newassoc.dat', 'wb').write(record)
open(home + '/ext.dat', 'wb').write(b'QQQ' + struct.pack('<h', 2))
PY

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

# A search takes virtual time (each look for Stop is a few polls), so the
# scripts wait long enough after Find for it to end.
# 1. The Quick Start button opens the File Manager on C:; "d:" lists D:\;
#    Find... opens the dialog; the start directory is set to d:\; mask
#    *.qqq, Find lists every match; Close.
cat > "$dir/find.txt" <<SCRIPT
wait 4
click 300 242
wait 1
key End
type d:
wait 1
click 440 350
wait 0.5
snap $dir/find_dialog.png
type *.qqq
key Enter
wait 20
snap $dir/find_results.png
key Alt+C
wait 0.5
snap $dir/find_closed.png
key Esc
wait 0.5
key Esc
SCRIPT
run_session find.txt
[ "$code" -eq 0 ] || fail "find session ended with $code: $(cat "$dir/find.txt.out")"
# Every match, and only those: the hidden directory's file and anything
# through the loop stay out (five rows, the sixth empty).
# (the stem of each row's "d" at x 205).
probe_is "results" "$dir/find_results.png" "1 0 0 0 0 15" \
  300,123 205,136 205,152 205,168 205,184 205,200

# Black pixels in a rectangle of a snapshot (W H X Y).
ink() {
  convert "$1" -crop "$2x$3+$4+$5" -format "%c" histogram:info:- |
    awk '/#000000/ { n += $1 } END { print n + 0 }'
}
# The status line shows the number of files, which ends before x 240.
[ "$(ink "$dir/find_results.png" 170 14 240 306)" -eq 0 ] || fail "results: status is not \"5 file(s)\""

# 1b. The status line follows the search as it goes ("Searching d:\..."),
#     and Esc stops it: the list keeps what was found and the status says
#     "(stopped)".
cat > "$dir/stop.txt" <<SCRIPT
wait 4
click 300 242
wait 1
key End
type d:
wait 1
click 440 350
wait 0.5
type *.qqq
key Enter
snap $dir/find_searching.png
key Esc
wait 1
snap $dir/find_stopped.png
key Alt+C
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
run_session stop.txt
[ "$code" -eq 0 ] || fail "stop session ended with $code: $(cat "$dir/stop.txt.out")"
[ "$(ink "$dir/find_searching.png" 40 14 176 306)" -gt 20 ] || fail "no progress in the status line"
[ "$(ink "$dir/find_stopped.png" 60 14 240 306)" -gt 20 ] || fail "the status line does not say stopped"

# 1c. All drives: C: (the test directory, which holds the fixture) and D:
#     (the fixture) are searched, drive A (a floppy drive whose directory
#     does not exist) is left out without a word: ten matches, complete.
cat > "$dir/alldrives.txt" <<SCRIPT
wait 4
click 300 242
wait 1
click 440 350
wait 0.5
type *.qqq
key Alt+A
key Enter
wait 40
snap $dir/find_all_drives.png
key Alt+C
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
ORVANE_DRIVES="C=$dir;D=$fixture::FIXTURE;A=$dir/nofloppy:floppy35" run_session alldrives.txt
[ "$code" -eq 0 ] || fail "all-drives session ended with $code: $(cat "$dir/alldrives.txt.out")"
probe_is "all drives" "$dir/find_all_drives.png" "0 0 15" 205,248 205,264 205,280
[ "$(ink "$dir/find_all_drives.png" 170 14 240 306)" -eq 0 ] || fail "all drives: status is not \"10 file(s)\""

# 2. Stop at first match with the mask target.qqq locates it in the source
#    pane; then Find again with *.qqq and Open on the second match: its
#    program runs through the restart and the dialog comes back with the
#    same results.
cat > "$dir/locate.txt" <<SCRIPT
wait 4
click 300 242
wait 1
key End
type d:
wait 1
click 440 350
wait 0.5
type target.qqq
key Alt+S
key Enter
wait 20
snap $dir/find_located.png
click 440 350
wait 0.5
type *.qqq
key Enter
wait 20
click 300 139
wait 0.3
key Alt+O
wait 4
snap $dir/find_reopened.png
key Alt+C
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
rm -f "$fixture/opened.txt"
run_session locate.txt
[ "$code" -eq 0 ] || fail "locate session ended with $code: $(cat "$dir/locate.txt.out")"
[ -f "$fixture/opened.txt" ] || fail "Open did not run the found file's program"
# The located file's directory became the start directory, so the second
# search found the one file there; it is back after the restart.
probe_is "reopened" "$dir/find_reopened.png" "1 1 15" 300,52 300,123 205,136

# 3. Format Disk on drive A (an image file): asked first, then a FAT file
#    system that fsck.fat accepts, with the label. Drive B names a device
#    that does not exist: "not ready". Copy Disk A: onto B: after B becomes
#    an image: byte for byte.
truncate -s 1474560 "$images/a.img"
cat > "$dir/format.txt" <<SCRIPT
wait 4
click 300 242
wait 1
click 115 44
wait 0.5
key Up
key Enter
wait 0.5
snap $dir/format_dialog.png
click 250 201
type my disk.1
key Alt+Q
key Enter
wait 0.5
snap $dir/format_confirm.png
key Enter
wait 2
snap $dir/format_done.png
key Enter
wait 0.3
key Esc
wait 0.5
click 115 44
wait 0.5
key Enter
wait 0.5
snap $dir/copy_dialog.png
key Enter
wait 2
snap $dir/copy_done.png
key Enter
wait 0.3
key Esc
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
export ORVANE_DRIVES="C=/;D=$fixture::FIXTURE;A=$dir/fda:floppy35::$images/a.img;B=$dir/fdb:floppy35::$images/b.img"
truncate -s 1474560 "$images/b.img"
run_session format.txt
[ "$code" -eq 0 ] || fail "format session ended with $code: $(cat "$dir/format.txt.out")"
fsck.fat -n "$images/a.img" > "$dir/fsck.out" 2>&1 || fail "fsck.fat refused the formatted image: $(cat "$dir/fsck.out")"
grep -q "MY DISK1" <(dd if="$images/a.img" bs=1 skip=43 count=11 2>/dev/null) ||
  fail "the volume label is not MY DISK1"
cmp -s "$images/a.img" "$images/b.img" || fail "Copy Disk did not copy A: onto B: byte for byte"
# The drop-down stores of both dialogs are gone once they closed.
for store in fdsize.tmp fmformat.tmp fmcpdsk1.tmp fmcpdisk2.tmp; do
  [ ! -e "$home/$store" ] || fail "$store was left in the program directory"
done

# 4. A missing device: "Drive A: is not ready."
export ORVANE_DRIVES="C=/;A=$dir/fda:floppy35::$images/none.img"
cat > "$dir/missing.txt" <<SCRIPT
wait 4
click 300 242
wait 1
click 115 44
wait 0.5
key Up
key Enter
wait 0.5
key Enter
wait 1
snap $dir/format_missing.png
key Enter
wait 0.3
key Esc
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
run_session missing.txt
[ "$code" -eq 0 ] || fail "missing-device session ended with $code: $(cat "$dir/missing.txt.out")"
[ ! -e "$images/none.img" ] || fail "formatting a missing disk made a file"

# 4b. Copy Disk with one image under both drives is refused; A: onto A:
#     reads the disk into a private file, asks for the target disk, writes
#     it back and removes the file.
export ORVANE_DRIVES="C=/;A=$dir/fda:floppy35::$images/a.img;B=$dir/fdb:floppy35::$images/a.img"
before="$(md5sum < "$images/a.img")"
cat > "$dir/samedrive.txt" <<SCRIPT
wait 4
click 300 242
wait 1
click 115 44
wait 0.5
key Enter
wait 0.5
key Enter
wait 0.5
snap $dir/copy_same_image.png
key Enter
wait 0.3
click 226 157
wait 0.5
click 190 176
wait 0.5
key Alt+V
key Enter
wait 0.5
snap $dir/copy_insert_source.png
key Enter
wait 0.5
snap $dir/copy_insert_target.png
key Enter
wait 0.5
snap $dir/copy_same_drive_done.png
key Enter
wait 0.3
key Esc
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
run_session samedrive.txt
[ "$code" -eq 0 ] || fail "same-drive session ended with $code: $(cat "$dir/samedrive.txt.out")"
[ "$(md5sum < "$images/a.img")" = "$before" ] || fail "copying A: onto A: changed the disk"
[ -z "$(ls "$work" | grep -i diskcopy)" ] || fail "the private copy of the disk was left behind"

# A format session that answers Yes and snaps the outcome.
format_yes() {  # script snapshot
  cat > "$dir/$1" <<SCRIPT
wait 4
click 300 242
wait 1
click 115 44
wait 0.5
key Up
key Enter
wait 0.5
key Enter
wait 0.5
key Enter
wait 1
snap $2
key Enter
wait 0.3
key Esc
wait 0.5
key Esc
wait 0.5
key Esc
SCRIPT
  run_session "$1"
  [ "$code" -eq 0 ] || fail "$1 ended with $code: $(cat "$dir/$1.out")"
}

# 5. A write-protected image (read-only; immutable when run as root):
#    "Disk is write-protected.", and the image is unchanged.
truncate -s 1474560 "$images/ro.img"
printf 'keep' | dd of="$images/ro.img" conv=notrunc 2>/dev/null
chmod 444 "$images/ro.img"
protected=yes
if [ "$(id -u)" -eq 0 ]; then chattr +i "$images/ro.img" 2>/dev/null || protected=no; fi
if [ $protected = yes ]; then
  export ORVANE_DRIVES="C=/;A=$dir/fda:floppy35::$images/ro.img"
  before="$(md5sum < "$images/ro.img")"
  format_yes protected.txt "$dir/format_protected.png"
  [ "$(id -u)" -eq 0 ] && chattr -i "$images/ro.img"
  [ "$(md5sum < "$images/ro.img")" = "$before" ] || fail "a write-protected image was changed"
fi

# 6. A mounted device (a loop device with a mounted file system, where the
#    host lets a test make one): the user is told to unmount it, nothing is
#    written.
if [ "$(id -u)" -eq 0 ] && command -v losetup > /dev/null && command -v mke2fs > /dev/null; then
  truncate -s 1474560 "$images/mounted.img"
  mke2fs -q -F "$images/mounted.img" > /dev/null 2>&1
  loop="$(losetup -f --show "$images/mounted.img" 2>/dev/null)"
  if [ -n "$loop" ]; then
    mkdir -p "$dir/mnt"
    if mount "$loop" "$dir/mnt" 2>/dev/null; then
      export ORVANE_DRIVES="C=/;A=$dir/fda:floppy35::$loop"
      before="$(md5sum < "$loop")"
      format_yes mounted.txt "$dir/format_mounted.png"
      grep -q " $dir/mnt " /proc/self/mountinfo || mounted_gone=yes
      after="$(md5sum < "$loop")"
      umount "$dir/mnt" 2>/dev/null
      losetup -d "$loop"
      [ -z "${mounted_gone:-}" ] || command -v udisksctl > /dev/null ||
        fail "the mounted device was unmounted without udisksctl"
      [ "$after" = "$before" ] || command -v udisksctl > /dev/null ||
        fail "a mounted device was written"
    else
      losetup -d "$loop"
    fi
  fi
fi
echo "PASS"
