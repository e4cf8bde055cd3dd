#!/usr/bin/env bash
# The shell and the programs that draw on a shared display never load the
# window library: none of them links it, and a headless session maps it in
# neither the start command nor the shell.
set -u
. "$(dirname "$0")/common.sh"
bin="$(cd "$(dirname "$orvane")" && pwd)"
export ORVANE_SHELL="$bin/ovshell"
data="$(cd "$bin/../share/orvane" && pwd)"

for program in orvane ovshell tumbler convert ov12to13; do
  [ -x "$bin/$program" ] || continue
  if ldd "$bin/$program" | grep -qi 'libSDL'; then
    fail "$program links the window library: $(ldd "$bin/$program" | grep -i sdl)"
  fi
done

mkdir -p "$home"
cp "$data"/* "$home"/
# No script: the session runs until it is ended here.
"$orvane" > "$dir/out" 2>&1 &
pid=$!
shell=""
for _ in $(seq 1 100); do
  shell="$(pgrep -P "$pid" -x ovshell | head -1)"
  [ -n "$shell" ] && break
  sleep 0.05
done
[ -n "$shell" ] || { kill "$pid"; fail "no shell started: $(cat "$dir/out")"; }
sleep 0.5
for id in "$pid" "$shell"; do
  if grep -qi 'libSDL' "/proc/$id/maps"; then
    kill "$pid"
    fail "process $id ($(cat /proc/$id/comm)) mapped the window library"
  fi
done
kill "$pid"
wait "$pid" 2>/dev/null
echo "ok"
