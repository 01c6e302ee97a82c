#!/bin/sh
# Starts or stops the KLayout job server of a test run (klayout_server.rb):
#   klayout_jobs.sh start SOCKET    (the test run's fixture set-up)
#   klayout_jobs.sh stop SOCKET     (its clean-up)
# Without KLayout, or where SOCKET is too long a name for a Unix socket,
# no server starts and each test starts KLayout itself.  A second test run
# in the same build tree uses the server of the first and leaves it to that
# run to stop; once it has stopped, the second run's tests start KLayout
# themselves.
socket=$2
# The server's process id and its test run's, when it is up.
server= owner=
if [ -S "$socket" ] && [ -f "$socket.pid" ]; then
  read -r server owner <"$socket.pid"
  grep -qs klayout_server "/proc/$server/cmdline" || server=
fi
case $1 in
start)
  if ! klayout=$(command -v klayout); then
    echo "klayout is not installed: no job server"
    exit 0
  fi
  if [ ${#socket} -gt 100 ]; then
    echo "$socket: too long a socket name: each test starts KLayout itself"
    exit 0
  fi
  if [ -n "$server" ]; then
    echo "KLayout job server $server of test run $owner on $socket serves this run too"
    exit 0
  fi
  rm -f "$socket" "$socket.pid"
  # Its own session, so that the end of this set-up does not end it; it
  # ends itself when the test run ($PPID) is gone.  It takes the jobs of
  # this KLayout only, by its real path.
  setsid "$klayout" -b -r "$(dirname "$0")/klayout_server.rb" -rd socket="$socket" -rd owner="$PPID" \
    -rd program="$(readlink -f "$klayout")" </dev/null >"$socket.log" 2>&1 &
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
  # Another test run's server is that run's to stop.
  [ -n "$server" ] && [ "$owner" != "$PPID" ] && exit 0
  if [ -n "$server" ]; then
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
