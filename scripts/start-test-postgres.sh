#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server for the database tests.
#
#   eval "$(scripts/start-test-postgres.sh start DIR)"
#       creates a cluster in DIR, starts it on 127.0.0.1 at a free port, makes
#       a role (allowed to create databases) and a database with a random
#       password, and prints on stdout only:
#       export USWS_TEST_PG='Provider=PostgreSQL;Data Source=127.0.0.1;Port=...'
#   scripts/start-test-postgres.sh stop DIR
#
# Run as root, the server runs as the "postgres" system user. Messages go to
# stderr; the server log is DIR/server.log.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/pg_ctl" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  echo "start-test-postgres: no PostgreSQL server installed (package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

case "$action" in
start)
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir"
    # The server user must be able to pass through every parent folder
    # (mktemp makes them 0700); grant passage only, not listing.
    p=$(dirname "$dir")
    while [ "$p" != "/" ]; do
      runuser -u postgres -- test -x "$p" || chmod o+x "$p"
      p=$(dirname "$p")
    done
  fi
  chmod 700 "$dir"
  data="$dir/data"
  sock="$dir/sock"
  as_owner mkdir -p "$sock"
  if [ ! -f "$data/PG_VERSION" ]; then
    as_owner "$bindir/initdb" -D "$data" -U usws_admin --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      echo "start-test-postgres: initdb failed, see $dir/initdb.log" >&2; exit 1; }
  fi
  started=""
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    if as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
         -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$sock -c fsync=off" \
         start >&2; then
      started=1
      break
    fi
    echo "start-test-postgres: start on port $port failed (attempt $attempt)" >&2
  done
  [ -n "$started" ] || { echo "start-test-postgres: server did not start, see $dir/server.log" >&2; exit 1; }
  echo "$port" >"$dir/port"
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  psql_admin() { as_owner "$bindir/psql" -h "$sock" -p "$port" -U usws_admin -d postgres -v ON_ERROR_STOP=1 -q "$@"; }
  psql_admin -c "DROP DATABASE IF EXISTS usws_test" >&2
  psql_admin -c "DROP ROLE IF EXISTS usws_test" >&2
  psql_admin -c "CREATE ROLE usws_test LOGIN CREATEDB PASSWORD '$password'" >&2
  psql_admin -c "CREATE DATABASE usws_test OWNER usws_test ENCODING 'UTF8'" >&2
  echo "export USWS_TEST_PG='Provider=PostgreSQL;Data Source=127.0.0.1;Port=$port;Initial Catalog=usws_test;User ID=usws_test;Password=$password'"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >&2 || true
  fi
  ;;
*)
  usage
  ;;
esac
