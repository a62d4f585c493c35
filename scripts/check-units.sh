#!/usr/bin/env bash
# Checks that the program and the tests compile whatever files share a
# unity batch: every target's files compiled as one batch, where a name
# defined at file scope in two files of a target clashes as it would in any
# batch that held both (about two minutes on two cores; CI runs it). With
# --file-by-file, also every file alone, where a file that compiles only
# after a neighbour's includes fails (about a quarter of an hour on two
# cores). Only the compiler's front end runs (KELVO_CHECK_ONLY): no object is
# written and nothing links. KELVO_CHECK_DIR names the folder of the builds
# (build-check/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="${KELVO_CHECK_DIR:-$root/build-check}"
export CCACHE_DISABLE=1
status=0
check() {  # folder, CMake arguments...
  local b="$1"; shift
  cmake -S "$root" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_DEBUG_INFO=OFF \
    -DKELVO_CHECK_ONLY=ON "$@" >/dev/null
  # The objects of the program's areas and of the test programs; what they
  # need generated first (moc, resources, the pinyin tables) comes with them.
  mapfile -t objects < <(ninja -C "$b" -t targets all |
    grep -oE '^(src/CMakeFiles/kelvo_[a-z]+|tests/CMakeFiles/tests_[a-z]+)\.dir/[^:]*\.o' |
    grep -vE '^src/CMakeFiles/kelvo_(makedb|maketemplates|pinyingen|pinyin)\.dir/' | sort -u)
  if ! ninja -C "$b" -k 0 "${objects[@]}" >"$b/check.log" 2>&1; then
    grep -E '^FAILED|error:' "$b/check.log" | head -n 60
    status=1
  fi
}
check "$dir/one-batch" -DKELVO_UNITY=ON -DKELVO_UNITY_BATCH=0
if [ "${1:-}" = "--file-by-file" ]; then
  check "$dir/file-by-file" -DKELVO_UNITY=OFF
fi
if [ $status -ne 0 ]; then
  echo "check-units: the files above do not compile in every unity batch (see $dir/*/check.log)" >&2
fi
exit $status
