#!/usr/bin/env bash
# The converters on a full disk: a small file system of its own (a tmpfs,
# which needs the right to mount; the test is skipped without it) filled to
# the last page. With no room at all, and with room for the kept copy but
# not for the new file, OV12TO13 and CONVERT say that nothing was changed,
# and nothing was: the old files are byte for byte as they were and no
# other file is left behind.
set -u
bin="$(cd "$(dirname "$1")" && pwd)"
dir="$2"
fixtures="$(cd "$(dirname "$0")/../tools/data" && pwd)"
rm -rf "$dir"
mkdir -p "$dir/disk"
fail() {
  echo "FAIL: $*"
  exit 1
}
if ! mount -t tmpfs -o size=64k tmpfs "$dir/disk" 2> "$dir/mount.err"; then
  echo "SKIP: cannot mount a small file system here: $(cat "$dir/mount.err")"
  exit 77
fi
trap 'umount "$dir/disk"' EXIT
export ORVANE_DRIVES="C=/"
disk="$dir/disk"

# Fills the disk with 4 KiB files, then frees as many pages as asked.
fill_disk() {  # pages left free
  local n=0
  while dd if=/dev/zero of="$disk/fill.$n" bs=4096 count=1 status=none 2> /dev/null; do
    n=$((n + 1))
  done
  rm -f "$disk/fill.$n"
  local k
  for ((k = 0; k < $1; k++)); do
    rm -f "$disk/fill.$((n - 1 - k))"
  done
}
empty_disk() { rm -f "$disk"/*; }
files_on_disk() { (cd "$disk" && ls -A | grep -v '^fill\.' | tr '\n' ' '); }

for free in 0 1; do
  # OV12TO13: the converted file is larger than the old one (its passwords
  # are protected), so with one free page the copy fits and the new file not.
  empty_disk
  cp "$fixtures/v12_full.ini" "$disk/orvane.ini"
  fill_disk "$free"
  out="$("$bin/ov12to13" "$disk/orvane.ini" 2>&1)"
  code=$?
  echo "ov12to13, $free free pages: $out"
  [ "$code" -eq 2 ] || fail "ov12to13 with $free free pages ended with $code: $out"
  case "$out" in
    *"the disk is full"*"nothing was changed."* | *"the disk is full"*"the file is unchanged."*) ;;
    *) fail "ov12to13 with $free free pages said: $out" ;;
  esac
  cmp -s "$disk/orvane.ini" "$fixtures/v12_full.ini" || fail "ov12to13 changed orvane.ini ($free free pages)"
  [ "$(files_on_disk)" = "orvane.ini " ] || fail "ov12to13 left $(files_on_disk)($free free pages)"

  # CONVERT: an old store is kept when the new one cannot be written.
  empty_disk
  python3 - "$disk" <<'PY'
import struct, sys
rec = lambda i, t: struct.pack('<h', i) + t.ljust(33) + b'prog.exe'.ljust(12) + b'c:\\x\\'.ljust(90) + b''.ljust(90)
open(sys.argv[1] + '/assoc.dat', 'wb').write(b''.join(rec(2 * n, b'Title %d' % n) for n in range(1, 30)))
open(sys.argv[1] + '/newassoc.dat', 'wb').write(b'the old store')
PY
  cp "$disk/newassoc.dat" "$dir/store.before"
  fill_disk "$free"
  out="$(cd "$disk" && echo y | "$bin/convert" 2>&1)"
  code=$?
  echo "convert, $free free pages: ${out##*$'\n'}"
  [ "$code" -eq 2 ] || fail "convert with $free free pages ended with $code: $out"
  case "$out" in
    *"the disk is full"*"nothing was changed."*) ;;
    *) fail "convert with $free free pages said: $out" ;;
  esac
  cmp -s "$disk/newassoc.dat" "$dir/store.before" || fail "convert changed newassoc.dat ($free free pages)"
  [ "$(files_on_disk)" = "assoc.dat newassoc.dat " ] ||
    fail "convert left $(files_on_disk)($free free pages)"
done
echo "converters on a full disk: all checks passed"
