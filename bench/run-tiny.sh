#!/usr/bin/env bash
# Runs every benchmark once at a tiny size on SQLite, so that a case that
# cannot run (a screen not registered, a refused save, an error) fails here
# instead of going unnoticed until a timing run. The figures mean nothing at
# these sizes and are not shown; a failure shows the benchmark's output.
#   bash bench/run-tiny.sh [bin folder, default build-test/bin]
# A benchmark built without a line here fails the run too.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build-test/bin}
tmp=$(mktemp -d /tmp/kelvo-bench-tiny.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen
export KELVO_TEST_TEMPLATE_DIR="$tmp"

# One line a benchmark: its name, then its arguments. bench_filldb comes
# first: the query benchmarks read the firm it fills.
runs=(
  "bench_filldb --sqlite $tmp/firm.db --items 300 --partners 20 --warehouses 3 --moves 3000 --open-items 50"
  "bench_moneysum $tmp/firm.db"
  "bench_assemblysoak sqlite 2 8 4"
  "bench_queries --sqlite $tmp/firm.db --bare-runs 1"
  "bench_queryframe --sqlite $tmp/firm.db"
  "bench_selectitem --sqlite $tmp/firm.db"
  "bench_deptspeakfor sqlite 50 1"
  "bench_documentload sqlite 20 1"
  "bench_lineimport 50"
  "bench_moneydocs sqlite 20"
  "bench_numbering sqlite 50"
  "bench_orders sqlite 50"
  "bench_posting sqlite 2000"
  "bench_posting sqlite history 6 3"
  "bench_report 50 $tmp/report.pdf"
  "bench_restore --sqlite $tmp/firm.db 1"
  "bench_rightcheck sqlite 50"
  "bench_salesaudit sqlite 2000"
  "bench_stockcount sqlite 200 50"
  "bench_stockinsave sqlite 2000 1"
)

failed=()
covered=()
for run in "${runs[@]}"; do
  name=${run%% *}
  covered+=("$name")
  start=$(date +%s)
  # shellcheck disable=SC2086
  if timeout 600 "$bin/$name" ${run#* } >"$tmp/out.log" 2>&1; then
    echo "ok      $name ($(( $(date +%s) - start )) s)"
  else
    rc=$?
    echo "FAILED  $name (exit $rc)"
    tail -n 30 "$tmp/out.log" | sed 's/^/        /'
    failed+=("$name")
  fi
done
for f in "$bin"/bench_*; do
  name=$(basename "$f")
  if [[ ! " ${covered[*]} " == *" $name "* ]]; then
    echo "FAILED  $name has no tiny run in bench/run-tiny.sh"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks failed: ${failed[*]}"
  exit 1
fi
