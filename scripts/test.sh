#!/usr/bin/env bash
# Builds Orvane and runs every test, then does the same again with the
# address and undefined-behaviour sanitizers. Exits non-zero on any failure.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
orvane_install_missing || exit 1

jobs="$(nproc 2>/dev/null || echo 2)"
status=0

# Our own builds treat warnings as errors. A packager's build (any build type,
# without ORVANE_WERROR) must build too: the Release suite checks that.
run_suite() {
  local build_dir="$1"
  shift
  echo "=== Building in $build_dir $*"
  if ! cmake -S "$root" -B "$build_dir" "$@"; then
    return 1
  fi
  if ! cmake --build "$build_dir" -j"$jobs"; then
    return 1
  fi
  echo "=== Testing in $build_dir"
  (cd "$build_dir" && ctest --output-on-failure -j"$jobs")
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON || status=1
run_suite "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DORVANE_WERROR=OFF || status=1
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
  LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  run_suite "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
  -DORVANE_SANITIZE=ON || status=1

# ctest's own summary stays the last thing printed.
exit "$status"
