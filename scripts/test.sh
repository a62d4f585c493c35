#!/usr/bin/env bash
# Builds the program and runs every test, on SQLite and on a private
# PostgreSQL server that this script starts in a temporary folder (no TCP
# port, no password) and stops again at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/kelvo-pg.XXXXXX)
port=55432
cleanup() {
  if [ -f "$pgdir/data/postmaster.pid" ]; then
    runas "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$pgdir"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$pgdir"
  runas() { runuser -u postgres -- "$@"; }
  pguser=postgres
else
  runas() { "$@"; }
  pguser=$(id -un)
fi
runas "$pgbin/initdb" -D "$pgdir/data" -A trust -U "$pguser" >/dev/null
runas "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-k $pgdir -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null

export KELVO_PG_HOST="$pgdir" KELVO_PG_PORT=$port KELVO_PG_USER="$pguser"
export QT_QPA_PLATFORM=offscreen
cd "${KELVO_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
