#!/bin/bash
# Runs the scripted demonstrations; the snapshots and answers land in OUT_DIR.
#   run_demos.sh DEMO_EXE OUT_DIR
set -u
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
status=0
run() {  # run NAME SCENE [flag2 flag3 flag4]
  local name="$1" scene="$2"
  mkdir -p "$out/$name/work"
  cp "$here/$scene.script" "$out/$name/"
  DEMO_FLAG2="${3:-0}" DEMO_FLAG3="${4:-0}" DEMO_FLAG4="${5:-0}" ORVANE_VIDEO=headless \
    ORVANE_INPUT="$out/$name/$scene.script" "$demo" "$scene" "" "$out/$name/work" \
    > "$out/$name/answers.txt" 2> "$out/$name/stderr.txt"
  local code=$?
  # The scene ends on its own before the script runs out.
  if [ $code -ne 0 ]; then echo "$name: exit code $code"; status=1; fi
}
run controls controls
run message message
run popup popup
run popup_3d popup 1 1 0
run pulldown pulldown
run pulldown_3d pulldown 1 1 0
exit $status
