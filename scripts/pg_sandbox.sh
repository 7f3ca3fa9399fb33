#!/usr/bin/env bash
# Throwaway PostgreSQL 15 cluster for tests and the demo.
#
#   pg_sandbox.sh start STATE_FILE [DBNAME]   initdb in a fresh /tmp directory, start the server on
#                                             127.0.0.1 at a free port (and a unix socket in that
#                                             directory), create DBNAME (default tsdb_test) from
#                                             db/schema.sql and write the connection facts to STATE_FILE
#   pg_sandbox.sh stop STATE_FILE             stop the server and remove its directory
#   pg_sandbox.sh status STATE_FILE           exit 0 when the recorded server answers
#
# initdb refuses to run as root, so as root the server binaries run as the postgres user.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
schema="$here/../db/schema.sql"
pgbin=/usr/lib/postgresql/15/bin

if [ "$(id -u)" = 0 ]; then as_server=(runuser -u postgres --); else as_server=(); fi

state_value() { sed -n "s/^$1=//p" "$2"; }

stop_cluster() {
  local state=$1 dir
  [ -f "$state" ] || return 0
  dir=$(state_value dir "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/kvpg.*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_cluster() {
  local state=$1 dbname=$2 dir port attempt
  stop_cluster "$state"
  dir=$(mktemp -d /tmp/kvpg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
  "${as_server[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres --auth=trust --no-sync \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; return 1; }
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" && continue
    if "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c work_mem=64MB" \
         start >/dev/null; then
      break
    fi
    port=""
  done
  if [ -z "$port" ]; then
    cat "$dir/server.log" >&2 || true
    rm -rf "$dir"; return 1
  fi
  psql_admin=(psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres)
  "${psql_admin[@]}" -d postgres -c "CREATE DATABASE \"$dbname\""
  "${psql_admin[@]}" -d "$dbname" -f "$schema"
  {
    echo "dir=$dir"
    echo "host=127.0.0.1"
    echo "port=$port"
    echo "user=postgres"
    echo "dbname=$dbname"
    echo "socket=$dir"
  } >"$state"
  echo "PostgreSQL sandbox on 127.0.0.1:$port (socket $dir), database $dbname"
}

case "${1:-}" in
  start)  start_cluster "${2:?state file}" "${3:-tsdb_test}" ;;
  stop)   stop_cluster "${2:?state file}" ;;
  status) [ -f "${2:?state file}" ] && pg_isready -q -h 127.0.0.1 -p "$(state_value port "$2")" ;;
  *) echo "usage: $0 start|stop|status STATE_FILE [DBNAME]" >&2; exit 2 ;;
esac
