#!/usr/bin/env bash
# Configures and builds the program and its tests into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "${KELVO_BUILD_DIR:-$root/build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "${KELVO_BUILD_DIR:-$root/build}" --parallel "${KELVO_JOBS:-$(nproc)}"
