#!/usr/bin/env bash
# Demo database for the trend viewer: a local PostgreSQL sandbox holding "tsdb_demo" (32 process
# tags; 1 s samples for the last two days, minute aggregates for 90 days, hour and day aggregates
# for 400 days), a feeder that appends one sample per tag every second, and ./config.ini in the
# repository root pointing at it.
#
#   demo_db.sh start     start (or reuse) the sandbox, create and load tsdb_demo when missing or stale,
#                        start the feeder unless one runs, write config.ini, print the connection facts
#   demo_db.sh stop      stop the feeder and the server; the data stays for the next start
#   demo_db.sh status    server, feeder, newest sample and row counts
#   demo_db.sh rebuild   drop tsdb_demo and load it afresh, then as start
#   demo_db.sh destroy   stop everything and delete the sandbox with its data
#
# Data older than STALE_AFTER seconds (newest sample; default 6 hours) is reloaded on start, since
# the history is generated relative to now; a shorter pause is caught up sample by sample.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
sandbox=$repo/scripts/pg_sandbox.sh
schema=$repo/db/schema.sql
state_dir=$here/state
state=$state_dir/sandbox.state
feeder_pid_file=$state_dir/feeder.pid
feeder_log=$state_dir/feeder.log
config=$repo/config.ini
pgbin=/usr/lib/postgresql/15/bin

dbname=tsdb_demo
feeder_app=tsdb_demo_feeder
stale_after=${STALE_AFTER:-21600}
load_sessions=8

if [ "$(id -u)" = 0 ]; then as_server=(runuser -u postgres --); else as_server=(); fi

say() { printf '%s\n' "$*"; }
die() { printf 'demo_db: %s\n' "$*" >&2; exit 1; }
state_value() { [ ! -f "$state" ] || sed -n "s/^$1=//p" "$state"; }
now_seconds() { date +%s.%N; }
elapsed_since() { awk -v a="$1" -v b="$(now_seconds)" 'BEGIN { printf "%.1f", b - a }'; }

port() { state_value port; }
sql() { PGOPTIONS='-c client_min_messages=warning' \
          psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$(port)" -U postgres "$@"; }
sql_value() { sql -At "$@"; }

# --- sandbox server -------------------------------------------------------------------------

# Answers, and is ours: the port could have been taken over after our server stopped.
sandbox_answers() {
  local dir
  "$sandbox" status "$state" 2>/dev/null || return 1
  dir=$(state_value dir)
  [ -n "$dir" ] && "${as_server[@]}" test -f "$dir/data/postmaster.pid"
}

ensure_sandbox() {
  local dir
  if sandbox_answers; then
    say "Reusing the running sandbox on port $(port)."
    return
  fi
  dir=$(state_value dir)
  if [ -n "$dir" ] && "${as_server[@]}" test -f "$dir/data/postmaster.opts"; then
    # A stopped sandbox of ours: start it again with the options it last ran with.
    if (cd / && "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 restart) \
         >/dev/null 2>&1 9>&- && sandbox_answers; then
      say "Restarted the stopped sandbox on port $(port)."
      return
    fi
    say "The stopped sandbox in $dir did not start again; making a new one."
  fi
  mkdir -p "$state_dir"
  (cd / && "$sandbox" start "$state" "$dbname") 9>&-
}

# The demo server serves this machine only: no WAL for replicas (index builds then write none),
# and buffers and WAL room for loading ten million rows without checkpoints. Takes a restart once.
tune_sandbox() {
  local dir
  [ "$(sql_value -d postgres -c "SHOW wal_level")" = minimal ] && return
  dir=$(state_value dir)
  sql -d postgres -c "ALTER SYSTEM SET wal_level = minimal" -c "ALTER SYSTEM SET max_wal_senders = 0" \
      -c "ALTER SYSTEM SET shared_buffers = '512MB'" -c "ALTER SYSTEM SET wal_buffers = '64MB'" \
      -c "ALTER SYSTEM SET max_wal_size = '8GB'"
  (cd / && "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 restart) \
    >/dev/null 9>&- || die "the sandbox did not restart with the demo settings"
}

stop_server() {
  local dir
  dir=$(state_value dir)
  [ -n "$dir" ] || { say "There is no sandbox."; return 0; }
  if "${as_server[@]}" test -f "$dir/data/postmaster.pid"; then
    (cd / && "${as_server[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop) >/dev/null
    say "Sandbox stopped; its data stays in $dir."
  else
    say "The sandbox is not running."
  fi
}

# --- database and data ----------------------------------------------------------------------

database_exists() {
  [ "$(sql_value -d postgres -c "SELECT count(*) FROM pg_database WHERE datname = '$dbname'")" = 1 ]
}

ensure_database() {
  if ! database_exists; then
    sql -d postgres -c "CREATE DATABASE $dbname"
    sql -d "$dbname" -f "$schema"
    say "Created database $dbname."
  fi
  sql -d "$dbname" -f "$here/demo_functions.sql"
}

drop_database() {
  sql -d postgres -c "DROP DATABASE IF EXISTS $dbname WITH (FORCE)"
}

# Seconds since the newest fed sample; empty when the data was never loaded completely.
data_age() {
  sql_value -d "$dbname" -c \
    "SELECT floor(extract(epoch FROM now()))::bigint - fed_until FROM demo.feed_state"
}

# Starting a process or a connection is costly here, so each step of a load runs a few long
# statements side by side, one session each, rather than many small ones.
start_job() {
  { "$@" || touch "$state_dir/load_failed"; } &
}

finish_jobs() {
  wait
  if [ -e "$state_dir/load_failed" ]; then
    rm -f "$state_dir/load_failed"
    die "$1 failed"
  fi
}

sample_tables="tsdata tsdata_minutely tsdata_hourly tsdata_daily"

# The history goes in without indexes: they are set aside while several sessions fill the tables
# and built afterwards in one go. The roll-ups look rows up by index, so they come after.
load_data() {
  local started lap phases t_end k table
  started=$(now_seconds)
  lap=$started
  rm -f "$state_dir/load_failed"
  say "Loading $dbname ..."
  sql -d "$dbname" -f "$here/demo_tags.sql" -o /dev/null \
      -c "TRUNCATE public.tsdata, public.tsdata_minutely, public.tsdata_hourly, public.tsdata_daily,
                   demo.feed_state" \
      -c "SELECT demo.set_aside_sample_indexes()"
  t_end=$(sql_value -d "$dbname" -c "SELECT floor(extract(epoch FROM now()))::bigint")

  for ((k = 0; k < load_sessions; k++)); do
    start_job sql -d "$dbname" -o /dev/null -c "SELECT demo.generate_history(
        ARRAY(SELECT tag_id FROM demo.signal WHERE tag_id % $load_sessions = $k), $t_end)"
  done
  finish_jobs "generating the history"
  phases="generate $(elapsed_since "$lap") s"; lap=$(now_seconds)

  for table in $sample_tables; do
    start_job sql -d "$dbname" -o /dev/null -c "SELECT demo.restore_sample_indexes('$table')"
  done
  finish_jobs "building the indexes"
  phases+=", index $(elapsed_since "$lap") s"; lap=$(now_seconds)

  for ((k = 0; k < load_sessions; k++)); do
    start_job sql -d "$dbname" -o /dev/null -c "SELECT demo.roll_up_history(
        ARRAY(SELECT tag_id FROM demo.signal WHERE tag_id % $load_sessions = $k), $t_end)"
  done
  finish_jobs "rolling up the aggregates"
  phases+=", roll up $(elapsed_since "$lap") s"; lap=$(now_seconds)

  # Vacuum too, so that the first reads need not set hint bits on every page.
  for table in $sample_tables; do
    start_job sql -d "$dbname" -c "VACUUM (ANALYZE) public.$table"
  done
  finish_jobs "vacuuming the sample tables"
  sql -d "$dbname" -c "INSERT INTO demo.feed_state (fed_until) VALUES ($t_end)"
  phases+=", vacuum and analyze $(elapsed_since "$lap") s"
  say "Loaded in $(elapsed_since "$started") s ($phases)."
}

catch_up() {
  local started seconds
  started=$(now_seconds)
  seconds=$(sql_value -d "$dbname" -c "SELECT demo.feed_once()")
  say "Caught up $seconds s of samples in $(elapsed_since "$started") s."
}

# --- feeder ---------------------------------------------------------------------------------

feeder_backends() {
  sql_value -d postgres -c "SELECT count(*) FROM pg_stat_activity
                            WHERE application_name = '$feeder_app' AND datname = '$dbname'"
}

recorded_feeder_pid() {
  local pid
  pid=$(cat "$feeder_pid_file" 2>/dev/null) || return 1
  # Only a live process that is still our feeder client (the PID may have been reused).
  [ -n "$pid" ] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "$feeder_app" \
    && printf '%s\n' "$pid"
}

start_feeder() {
  local pid i
  if [ "$(feeder_backends)" != 0 ]; then
    say "The feeder is already running."
    return
  fi
  setsid psql -X -q -h 127.0.0.1 -p "$(port)" -U postgres \
      -d "dbname=$dbname application_name=$feeder_app" -c "CALL demo.feed()" \
      </dev/null >"$feeder_log" 2>&1 9>&- &
  pid=$!
  printf '%s\n' "$pid" >"$feeder_pid_file"
  for ((i = 0; i < 50; i++)); do
    [ "$(feeder_backends)" != 0 ] && { say "Feeder started (pid $pid)."; return; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  tail -n 5 "$feeder_log" >&2 || true
  die "the feeder did not start"
}

stop_feeder() {
  local pid stopped=0 i
  if sandbox_answers; then
    stopped=$(sql_value -d postgres -c "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
                                        WHERE application_name = '$feeder_app' AND datname = '$dbname'")
  fi
  if pid=$(recorded_feeder_pid); then
    for ((i = 0; i < 50; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    stopped=1
  fi
  rm -f "$feeder_pid_file"
  [ "$stopped" = 0 ] || say "Feeder stopped."
}

# --- config.ini -----------------------------------------------------------------------------

# A new file gets the whole connection section and a logging section that also writes
# viewer.log in the viewer's working directory (the repository root). An existing one keeps
# everything but host, port and dbname of [TSDBConnection]; missing keys or a missing section
# are added.
write_config() {
  local port=$1
  if [ ! -f "$config" ]; then
    cat >"$config" <<EOF
[TSDBConnection]
host = 127.0.0.1
port = $port
user = postgres
password =
dbname = $dbname
autocommit = false

[logging]
level = info
file = viewer.log
EOF
    say "Wrote $config."
    return
  fi
  awk -v port="$port" -v db="$dbname" '
    function section_of(line) { sub(/^[ \t]*\[/, "", line); sub(/\][ \t]*$/, "", line); return line }
    function key_of(line) { sub(/=.*/, "", line); gsub(/[ \t]/, "", line); return tolower(line) }
    function wanted(key) {
      return key == "host" ? "127.0.0.1" : key == "port" ? port : db
    }
    # First pass: which of the three keys the section already has.
    NR == FNR {
      if ($0 ~ /^[ \t]*\[/) { inside = section_of($0) == "TSDBConnection"; if (inside) found = 1 }
      else if (inside && $0 ~ /=/) have[key_of($0)] = 1
      next
    }
    FNR == 1 { inside = 0 }
    /^[ \t]*\[/ {
      print
      inside = section_of($0) == "TSDBConnection"
      if (inside) {
        if (!have["host"]) print "host = 127.0.0.1"
        if (!have["port"]) print "port = " port
        if (!have["dbname"]) print "dbname = " db
      }
      next
    }
    inside && /=/ {
      k = key_of($0)
      if (k == "host" || k == "port" || k == "dbname") { print k " = " wanted(k); next }
    }
    { print }
    END {
      if (!found) printf "\n[TSDBConnection]\nhost = 127.0.0.1\nport = %s\ndbname = %s\n", port, db
    }
  ' "$config" "$config" >"$config.tmp"
  # Rewrite in place, so that the file keeps its owner and mode.
  cat "$config.tmp" >"$config"
  rm -f "$config.tmp"
  say "Updated host, port and dbname in $config."
}

# --- commands -------------------------------------------------------------------------------

print_status() {
  if ! sandbox_answers; then
    if [ -n "$(state_value dir)" ]; then say "Sandbox stopped (data kept in $(state_value dir))."
    else say "No sandbox."; fi
    return 1
  fi
  say "Sandbox: 127.0.0.1:$(port), user postgres, no password, socket $(state_value socket)"
  if ! database_exists; then say "Database $dbname: missing"; return 1; fi
  if [ "$(feeder_backends)" != 0 ]; then
    say "Feeder: running${feeder_pid:+ (pid $feeder_pid)}"
  else
    say "Feeder: not running"
  fi
  sql -d "$dbname" -P footer=off -c "
    SELECT name AS \"table\", rows, first, last FROM (
      SELECT 1, 'tsdata', count(*), min(time_stamp), max(time_stamp) FROM public.tsdata
      UNION ALL SELECT 2, 'tsdata_minutely', count(*), min(time_stamp), max(time_stamp) FROM public.tsdata_minutely
      UNION ALL SELECT 3, 'tsdata_hourly', count(*), min(time_stamp), max(time_stamp) FROM public.tsdata_hourly
      UNION ALL SELECT 4, 'tsdata_daily', count(*), min(time_stamp), max(time_stamp) FROM public.tsdata_daily
      UNION ALL SELECT 5, 'tag_info', count(*), NULL, NULL FROM public.tag_info
    ) AS t (ord, name, rows, first, last) ORDER BY ord"
}

lock() {
  mkdir -p "$state_dir"
  exec 9>"$state_dir/lock"
  flock -w 300 9 || die "another demo_db.sh is busy"
}

cmd_start() {
  local rebuild=${1:-}
  lock
  ensure_sandbox
  tune_sandbox
  if [ -n "$rebuild" ]; then
    stop_feeder
    drop_database
  fi
  ensure_database
  if [ "$(feeder_backends)" = 0 ]; then
    local age
    age=$(data_age)
    if [ -z "$age" ] || [ "$age" -gt "$stale_after" ]; then
      load_data
    else
      catch_up
    fi
  fi
  start_feeder
  write_config "$(port)"
  say ""
  say "Demo database ready: host 127.0.0.1, port $(port), user postgres, no password, dbname $dbname"
  say "Stop it with: $0 stop"
}

cmd_stop() {
  lock
  stop_feeder
  stop_server
}

cmd_destroy() {
  lock
  stop_feeder
  "$sandbox" stop "$state"
  rm -f "$feeder_log"
  say "Sandbox removed."
}

case "${1:-}" in
  start)   cmd_start ;;
  rebuild) cmd_start rebuild ;;
  stop)    cmd_stop ;;
  status)  feeder_pid=$(recorded_feeder_pid || true); print_status ;;
  destroy) cmd_destroy ;;
  *) echo "usage: $0 start|stop|status|rebuild|destroy" >&2; exit 2 ;;
esac
