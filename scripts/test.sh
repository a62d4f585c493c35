#!/usr/bin/env bash
# Builds the program and runs every test, on SQLite and on a private
# PostgreSQL server that this script starts in a temporary folder (no TCP
# port, no password) and stops again at the end. Arguments go to ctest
# (-R sales_ runs the sales tests only).
#
# The tests are built in build-test/ (KELVO_BUILD_DIR names another folder),
# without debug information and at -O1, where the program's own build in
# build/ (scripts/run.sh) has both: so switching between the two scripts
# rebuilds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export KELVO_BUILD_DIR="${KELVO_BUILD_DIR:-$root/build-test}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DKELVO_DEBUG_INFO=OFF -DKELVO_OPTIMIZE=1

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/kelvo-pg.XXXXXX)
# The SQLite database with the full schema that the tests copy, made once
# by the first test that needs it (see tests/support/testdb.cpp).
tpldir=$(mktemp -d /tmp/kelvo-tpl.XXXXXX)
port=55432
# Every PostgreSQL test function makes a database from a template and drops
# it again, and a server runs the checkpoints these need one after another:
# beside each other, the tests mostly wait for them. So the tests share
# several servers (one for each two cores, at most four), each in a folder
# of its own under $pgdir (data and socket), and ctest hands each
# PostgreSQL test one of them (see tests/CMakeLists.txt and
# tests/support/runner/testmain.cpp).
cores=$(nproc)
servers=${KELVO_PG_SERVERS:-$(( cores / 2 ))}
[ "$servers" -ge 1 ] || servers=1
[ "$servers" -le 4 ] || servers=4
stop_servers() {
  for dir in "$pgdir"/s*; do
    if [ -f "$dir/data/postmaster.pid" ]; then
      runas "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
  done
}
cleanup() {
  stop_servers
  rm -rf "$pgdir" "$tpldir"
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
start_server() {
  local dir="$pgdir/s$1"
  runas mkdir "$dir"
  runas "$pgbin/initdb" -D "$dir/data" -A trust -U "$pguser" >/dev/null
  runas "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-k $dir -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
}
pids=()
for ((i = 0; i < servers; i++)); do
  start_server "$i" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
slots=$(( (cores + servers - 1) / servers ))
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"pgservers": ['
  for ((i = 0; i < servers; i++)); do
    [ "$i" -eq 0 ] || printf ', '
    printf '{"id": "s%d", "slots": %d}' "$i" "$slots"
  done
  printf ']}]}\n'
} >"$pgdir/servers.json"

# Outside ctest's hand-out (a test run by hand) the first server is used.
export KELVO_PG_HOST="$pgdir/s0" KELVO_PG_SERVERS_DIR="$pgdir" KELVO_PG_PORT=$port KELVO_PG_USER="$pguser"
export KELVO_TEST_TEMPLATE_DIR="$tpldir"
export QT_QPA_PLATFORM=offscreen
cd "$KELVO_BUILD_DIR"
ctest --output-on-failure -j "$cores" --resource-spec-file "$pgdir/servers.json" "$@"
