#!/usr/bin/env bash
# Configures and builds the program and its tests into build/ (KELVO_BUILD_DIR
# names another folder, KELVO_JOBS the number of parallel jobs). Arguments
# go to CMake as they are, e.g. -DKELVO_BUILD_BENCH=ON for the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "${KELVO_BUILD_DIR:-$root/build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "${KELVO_BUILD_DIR:-$root/build}" --parallel "${KELVO_JOBS:-$(nproc)}"
