#!/bin/sh
# Starts or stops the KLayout job server of a test run (klayout_server.rb):
#   klayout_jobs.sh start SOCKET    (the test run's fixture set-up)
#   klayout_jobs.sh stop SOCKET     (its clean-up)
# Without KLayout, or where SOCKET is too long a name for a Unix socket,
# no server starts and each test starts KLayout itself.
socket=$2
case $1 in
start)
  if ! command -v klayout >/dev/null 2>&1; then
    echo "klayout is not installed: no job server"
    exit 0
  fi
  if [ ${#socket} -gt 100 ]; then
    echo "$socket: too long a socket name: each test starts KLayout itself"
    exit 0
  fi
  rm -f "$socket" "$socket.pid"
  # Its own session, so that the end of this set-up does not end it; it
  # ends itself when the test run ($PPID) is gone.
  setsid klayout -b -r "$(dirname "$0")/klayout_server.rb" -rd socket="$socket" -rd owner="$PPID" \
    </dev/null >"$socket.log" 2>&1 &
  server=$!
  tries=0
  while [ ! -S "$socket" ]; do
    if ! kill -0 $server 2>/dev/null || [ $tries -ge 600 ]; then
      echo "the KLayout job server did not start:"
      cat "$socket.log"
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "KLayout job server $server on $socket"
  ;;
stop)
  if [ -f "$socket.pid" ]; then
    server=$(cat "$socket.pid")
    kill "$server" 2>/dev/null
    # Its last words: the jobs it ran and their CPU time.
    tries=0
    while kill -0 "$server" 2>/dev/null && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  fi
  rm -f "$socket" "$socket.pid"
  cat "$socket.log" 2>/dev/null
  ;;
*)
  echo "usage: klayout_jobs.sh start|stop SOCKET" >&2
  exit 2
  ;;
esac
