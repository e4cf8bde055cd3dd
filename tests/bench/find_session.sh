#!/usr/bin/env bash
# Find Files as a whole program against `find DIR -iname MASK`, timed side by
# side with /usr/bin/time in paired runs. Each round runs, in turn:
#   search:   a headless scripted session that opens the File Manager, the
#             find dialog, and searches drive D (the tree) for the mask;
#   baseline: the same session without pressing Find;
#   find:     find TREE -iname MASK > /dev/null.
# The search's own cost is search - baseline, compared with find.
# usage: find_session.sh BUILD_BIN_DIR [ROUNDS] [MASK]
# The tree is the one find_bench makes ($TMPDIR/orvane_find_bench/tree); run
# find_bench once first, or point FIND_TREE at another directory.
set -u
bin="$(cd "$1" && pwd)"
rounds="${2:-5}"
mask="${3:-*.qqq}"
tree="${FIND_TREE:-${TMPDIR:-/tmp}/orvane_find_bench/tree}"
[ -d "$tree" ] || { echo "no tree at $tree (run find_bench first)"; exit 1; }
data="$bin/../share/orvane"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime"
chmod 700 "$scratch/runtime"
export ORVANE_SHELL="$bin/ovshell" XDG_RUNTIME_DIR="$scratch/runtime" ORVANE_VIDEO=headless
export ORVANE_DRIVES="C=/;D=$tree"
unset ORVANE_DISPLAY DISPLAY WAYLAND_DISPLAY

script() {  # file, with or without pressing Find
  {
    printf 'wait 4\nclick 300 242\nwait 1\nkey End\ntype d:\nwait 1\nclick 440 350\nwait 0.5\n'
    printf 'type %s\n' "$mask"
    [ "$2" = yes ] && printf 'key Enter\n'
    printf 'wait 200\nkey Alt+C\nwait 0.5\nkey Esc\nwait 0.5\nkey Esc\n'
  } > "$1"
}
script "$scratch/search.txt" yes
script "$scratch/baseline.txt" no

fresh_home() {
  rm -rf "$scratch/home"
  mkdir -p "$scratch/home"
  cp "$data"/* "$scratch/home"/
  python3 - "$data/orvane.ini" "$scratch/home" <<'PY'
import sys
src, home = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().decode().split('\r\n')
lines[4] = ' 0 '
lines[21] = ' 1 '
open(home + '/orvane.ini', 'wb').write(('\r\n'.join(lines)).encode())
PY
  export ORVANE_HOME="$scratch/home"
}

timed() {  # label command...: prints "elapsed user system"
  /usr/bin/time -f '%e %U %S' -o "$scratch/t" "$@" > /dev/null 2>"$scratch/err"
  cat "$scratch/t"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$scratch/search"; : > "$scratch/baseline"; : > "$scratch/find"
for round in $(seq "$rounds"); do
  fresh_home
  ORVANE_INPUT="$scratch/search.txt" timed "$bin/orvane" >> "$scratch/search"
  fresh_home
  ORVANE_INPUT="$scratch/baseline.txt" timed "$bin/orvane" >> "$scratch/baseline"
  timed find "$tree" -iname "$mask" >> "$scratch/find"
done
printf '%-10s %10s %10s %10s   (median of %s rounds, seconds)\n' run elapsed user system "$rounds"
for run in search baseline find; do
  printf '%-10s %10s %10s %10s\n' $run "$(cut -d' ' -f1 "$scratch/$run" | median)" \
    "$(cut -d' ' -f2 "$scratch/$run" | median)" "$(cut -d' ' -f3 "$scratch/$run" | median)"
done
s=$(cut -d' ' -f1 "$scratch/search" | median)
b=$(cut -d' ' -f1 "$scratch/baseline" | median)
f=$(cut -d' ' -f1 "$scratch/find" | median)
echo "search cost (search - baseline): $(echo "$s - $b" | bc -l) s; find: $f s;" \
  "ratio $(echo "($s - $b) / $f" | bc -l | cut -c1-5)"
