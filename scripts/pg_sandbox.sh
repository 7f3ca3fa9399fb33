#!/usr/bin/env bash
# Throwaway PostgreSQL 15 cluster for tests and the demo.
#
#   pg_sandbox.sh start STATE_FILE [DBNAME]   initdb in a fresh /tmp directory, start the server on
#                                             127.0.0.1 at a free port (and a unix socket in that
#                                             directory), create DBNAME (default tsdb_test) from
#                                             db/schema.sql and write the connection facts to STATE_FILE
#   pg_sandbox.sh stop STATE_FILE             stop the server (and its standby) and remove its directory
#   pg_sandbox.sh status STATE_FILE           exit 0 when the recorded server answers
#   pg_sandbox.sh standby STATE_FILE STANDBY_STATE_FILE [NAME]
#                                             add a streaming hot standby NAME (default standby) to
#                                             the running sandbox: pg_basebackup over a replication
#                                             slot, started read-only on a port of its own; its
#                                             facts go to STANDBY_STATE_FILE
#   pg_sandbox.sh standby-restart STANDBY_STATE_FILE
#                                             stop the standby (fast) and start it again, same port
#   pg_sandbox.sh standby-stop STANDBY_STATE_FILE
#                                             stop and remove the standby and drop its slot
#
# initdb refuses to run as root, so as root the server binaries run as the postgres user.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
schema="$here/../db/schema.sql"
pgbin=/usr/lib/postgresql/15/bin

if [ "$(id -u)" = 0 ]; then as_server=(runuser -u postgres --); else as_server=(); fi

state_value() { sed -n "s/^$1=//p" "$2"; }

# psql as the superuser of the server at port $1, stopping at the first error.
admin_psql() {
  local port=$1
  shift
  psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres "$@"
}

stop_cluster() {
  local state=$1 dir
  [ -f "$state" ] || return 0
  dir=$(state_value dir "$state")
  state_value standby_state "$state" | while read -r standby_state; do rm -f "$standby_state"; done
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    stop_standby_servers "$dir"
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/kvpg.*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Starts the server of DATADIR at a free port with its socket and log in SOCKETDIR and prints the
# port. Throwaway servers: durability off, room for many parallel test connections.
launch_server() {
  local datadir=$1 sockdir=$2 extra=${3:-} port attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" && continue
    if "${as_server[@]}" "$pgbin/pg_ctl" -D "$datadir" -l "$sockdir/server.log" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -p $port -k $sockdir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c work_mem=64MB $extra" \
         start >/dev/null; then
      echo "$port"
      return 0
    fi
  done
  cat "$sockdir/server.log" >&2 || true
  return 1
}

write_state() {
  local state=$1 dir=$2 port=$3 dbname=$4
  {
    echo "dir=$dir"
    echo "host=127.0.0.1"
    echo "port=$port"
    echo "user=postgres"
    echo "dbname=$dbname"
    echo "socket=$dir"
  } >"$state"
}

start_cluster() {
  local state=$1 dbname=$2 dir port
  stop_cluster "$state"
  dir=$(mktemp -d /tmp/kvpg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
  "${as_server[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres --auth=trust --no-sync \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; return 1; }
  port=$(launch_server "$dir/data" "$dir") || { rm -rf "$dir"; return 1; }
  admin_psql "$port" -d postgres -c "CREATE DATABASE \"$dbname\""
  admin_psql "$port" -d "$dbname" -f "$schema"
  write_state "$state" "$dir" "$port" "$dbname"
  echo "PostgreSQL sandbox on 127.0.0.1:$port (socket $dir), database $dbname"
}

# --- streaming hot standby ------------------------------------------------------------------
# A standby lives in a directory of its own inside the primary's, so stopping the primary removes
# it too; its replication slot is named after that directory.

stop_standby_servers() {
  local dir=$1 datadir
  for datadir in "$dir"/*/data; do
    [ -d "$datadir" ] || continue
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$datadir" -m immediate -w stop >/dev/null 2>&1 || true
  done
}

stop_standby() {
  local standby_state=$1 dir slot primary_port
  [ -f "$standby_state" ] || return 0
  dir=$(state_value dir "$standby_state")
  slot=$(state_value slot "$standby_state")
  primary_port=$(state_value primary_port "$standby_state")
  if [ -d "$dir/data" ]; then
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  # The primary's sender may hold the slot for a moment after the standby has gone; a slot left
  # behind would keep the primary's log and refuse the next standby of that name.
  local primary_sql=(admin_psql "$primary_port" -At -d postgres) attempt
  for attempt in $(seq 50); do
    "${primary_sql[@]}" -c "SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots
                            WHERE slot_name = '$slot' AND NOT active" >/dev/null 2>&1 || break
    [ "$("${primary_sql[@]}" -c "SELECT count(*) FROM pg_replication_slots
                                  WHERE slot_name = '$slot'" 2>/dev/null)" = 0 ] && break
    sleep 0.1
  done
  case "$dir" in /tmp/kvpg.*/*) rm -rf "$dir" ;; esac
  rm -f "$standby_state"
}

start_standby() {
  local state=$1 standby_state=$2 name=$3 dir primary_port port slot
  [ -f "$state" ] || { echo "no sandbox recorded in $state" >&2; return 1; }
  case "$name" in *[!a-z0-9_]*|"") echo "standby name: lower-case letters, digits, _" >&2; return 1 ;; esac
  stop_standby "$standby_state"
  dir=$(state_value dir "$state")/$name
  primary_port=$(state_value port "$state")
  slot=kv_$name
  local primary_sql=(admin_psql "$primary_port" -At -d postgres)
  # A standby streams what the primary logs; these are the PostgreSQL 15 defaults, checked
  # because a server started by hand may have turned them off.
  [ "$("${primary_sql[@]}" -c "SHOW wal_level")" != minimal ] \
    || { echo "the sandbox runs with wal_level = minimal: no standby possible" >&2; return 1; }
  [ "$("${primary_sql[@]}" -c "SHOW max_wal_senders")" -gt 0 ] \
    || { echo "the sandbox runs with max_wal_senders = 0: no standby possible" >&2; return 1; }
  "${as_server[@]}" rm -rf "$dir"  # left by a start that failed before its state was written
  "${as_server[@]}" mkdir -m 755 "$dir"
  {
    echo "dir=$dir"
    echo "slot=$slot"
    echo "primary_port=$primary_port"
  } >"$standby_state"
  # The slot holds the WAL from now on before the copy starts: a slot that pg_basebackup makes
  # itself can come too late when other sessions write much meanwhile. -R writes standby.signal
  # and primary_conninfo with the slot; initdb's pg_hba trusts replication from 127.0.0.1.
  "${primary_sql[@]}" -c "SELECT pg_create_physical_replication_slot('$slot', true)" >/dev/null
  "${as_server[@]}" "$pgbin/pg_basebackup" -h 127.0.0.1 -p "$primary_port" -U postgres \
      -D "$dir/data" -X stream -S "$slot" -R --no-sync -c fast >"$dir/basebackup.log" 2>&1 \
    || { cat "$dir/basebackup.log" >&2; stop_standby "$standby_state"; return 1; }
  port=$(launch_server "$dir/data" "$dir" "-c hot_standby=on") \
    || { stop_standby "$standby_state"; return 1; }
  write_state "$standby_state" "$dir" "$port" "$(state_value dbname "$state")"
  {
    echo "slot=$slot"
    echo "primary_port=$primary_port"
  } >>"$standby_state"
  echo "standby_state=$standby_state" >>"$state"
  echo "Hot standby of 127.0.0.1:$primary_port on 127.0.0.1:$port (slot $slot)"
}

# Same port: pg_ctl restarts with the options the standby last ran with.
restart_standby() {
  local standby_state=$1 dir
  dir=$(state_value dir "$standby_state")
  (cd / && "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 \
     restart) >/dev/null
}

case "${1:-}" in
  start)  start_cluster "${2:?state file}" "${3:-tsdb_test}" ;;
  stop)   stop_cluster "${2:?state file}" ;;
  status) [ -f "${2:?state file}" ] && pg_isready -q -h 127.0.0.1 -p "$(state_value port "$2")" ;;
  standby) start_standby "${2:?state file}" "${3:?standby state file}" "${4:-standby}" ;;
  standby-restart) restart_standby "${2:?standby state file}" ;;
  standby-stop) stop_standby "${2:?standby state file}" ;;
  *) echo "usage: $0 start|stop|status|standby|standby-restart|standby-stop STATE_FILE [DBNAME|STANDBY_STATE_FILE [NAME]]" >&2
     exit 2 ;;
esac
