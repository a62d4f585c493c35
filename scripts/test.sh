#!/usr/bin/env bash
# Builds the program and runs every test, on SQLite and on a private
# PostgreSQL server that this script starts in a temporary folder (no TCP
# port, no password) and stops again at the end. Arguments go to ctest
# (-R sales_ runs the sales tests only). KELVO_PG_OPTIONS adds settings of
# that server, e.g. an autovacuum that starts at once:
#   KELVO_PG_OPTIONS="-c autovacuum_naptime=1 -c autovacuum_vacuum_threshold=0
#     -c autovacuum_analyze_threshold=0 -c autovacuum_vacuum_scale_factor=0
#     -c autovacuum_analyze_scale_factor=0" bash scripts/test.sh -R db_ --repeat until-fail:50
#
# The tests are built in build-test/ (KELVO_BUILD_DIR names another folder),
# without debug information, the program's libraries at -O1 and the test
# programs at -O0, where the program's own build in build/ (scripts/run.sh)
# has debug information and -O2: so switching between the two scripts
# rebuilds nothing. KELVO_UNITY_BATCH sets the files of a unity batch (8;
# CI takes 0, every target's files in one batch: see .ci/run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export KELVO_BUILD_DIR="${KELVO_BUILD_DIR:-$root/build-test}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DKELVO_DEBUG_INFO=OFF -DKELVO_OPTIMIZE=1 -DKELVO_TEST_OPTIMIZE=0 \
  -DKELVO_UNITY_BATCH="${KELVO_UNITY_BATCH:-8}"

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/kelvo-pg.XXXXXX)
# The SQLite database with the full schema that the tests copy, made once
# by the first test that needs it (see tests/support/testdb.cpp).
tpldir=$(mktemp -d /tmp/kelvo-tpl.XXXXXX)
# The tests' temporary folder (TMPDIR): whatever a test leaves there, a
# cluster of its own still running when the test was killed among it, goes
# at the end. The server's user passes through it to such clusters.
runtmp=$(mktemp -d /tmp/kelvo-run.XXXXXX)
chmod 711 "$runtmp"
port=55432
cleanup() {
  for pid in "$pgdir"/data/postmaster.pid "$runtmp"/*/data/postmaster.pid; do
    [ -f "$pid" ] || continue
    runas "$pgbin/pg_ctl" -D "$(dirname "$pid")" -m immediate -w stop >/dev/null 2>&1 || true
  done
  rm -rf "$pgdir" "$tpldir" "$runtmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$pgdir"
  runas() { runuser -u postgres -- "$@"; }
  pguser=postgres
else
  runas() { "$@"; }
  pguser=$(id -un)
fi
runas "$pgbin/initdb" -D "$pgdir/data" -A trust -U "$pguser" >/dev/null
# The server's memory from its C library in large pages, kept when freed
# (KELVO_PG_MALLOC= takes the library's own behaviour): the suite opens a few
# thousand short sessions, and on the virtual machines that run it each 4 kB
# page a new session touches for the first time costs about 30 microseconds.
# Page by page, and given back after every large statement, that was about
# half of what a session's first statements cost the server (the rule of the
# login's rights planned at the connect: some 2,000 page faults).
pgmalloc=${KELVO_PG_MALLOC-glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864}
runas env ${pgmalloc:+GLIBC_TUNABLES=$pgmalloc} "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-k $pgdir -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 ${KELVO_PG_OPTIONS:-}" \
  start >/dev/null

# The tests work as a firm's login does: a role that may make databases and
# owns those it made, but is no superuser (the server's own user stays at hand
# for tests that must break something). The socket trusts it: no password.
owner=kelvo_owner
runas "$pgbin/psql" -X -q -h "$pgdir" -p $port -U "$pguser" -d postgres \
  -c "CREATE ROLE $owner LOGIN CREATEDB NOSUPERUSER NOCREATEROLE" >/dev/null
export KELVO_PG_HOST="$pgdir" KELVO_PG_PORT=$port KELVO_PG_USER="$owner" KELVO_PG_SUPERUSER="$pguser"
export KELVO_TEST_TEMPLATE_DIR="$tpldir" TMPDIR="$runtmp"
export QT_QPA_PLATFORM=offscreen
cd "$KELVO_BUILD_DIR"
# Three entries more than there are cores: several entries spend much of
# their time waiting (the lost-connection cases for a bound to pass, the
# PostgreSQL entries for the server's answers, the backups for pg_dump),
# and the cores stay busy meanwhile. On two cores five entries finish the
# suite about a minute sooner than three.
ctest --output-on-failure -j "$(($(nproc) + 3))" "$@"
