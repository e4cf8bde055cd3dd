#!/usr/bin/env bash
# Builds Orvane, installs it into ./out and starts it. Arguments are passed
# on to the start command.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
orvane_install_missing

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$root/out"
cmake --build "$root/build" -j"$jobs"
cmake --install "$root/build" >/dev/null
exec "$root/out/bin/orvane" "$@"
