# The client runs' time limit and their report when stopped, shared by the
# client test scripts (sourced, not run).

# The limit in seconds for a client run on this machine:
#   client_time_limit START-NANOSECONDS
# where the time since START is what a short run of the script compiler
# took just before. The compiler loads the same sanitized engine library and
# runs on the same, possibly busy, processors as the client: on an idle
# machine it takes a second or two and a client test a few tens of seconds.
# The limit is 40 times the compiler's time, and never below 120 s, so that
# a slow or loaded machine gets the time it needs (its end too: a sanitized
# client's exit checks its whole heap for leaks, which on a machine loaded
# thirty deep took past a minute) and a client that hangs is still stopped.
# CLIENT_TIME_LIMIT (seconds) overrides it.
client_time_limit() {
  if [ -n "${CLIENT_TIME_LIMIT:-}" ]; then
    echo "$CLIENT_TIME_LIMIT"
    return
  fi
  local elapsed_ms=$((($(date +%s%N) - $1) / 1000000))
  local limit=$((elapsed_ms * 40 / 1000))
  [ "$limit" -ge 120 ] || limit=120
  echo "$limit"
}

# Says why a client run ended badly and, for one stopped at the limit,
# which step it was in (the last lines of its console log):
#   client_stopped_report NAME STATUS LIMIT CONSOLE-LOG
client_stopped_report() {
  local name="$1" status="$2" limit="$3" log="$4"
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "$name: the client was stopped at its time limit of $limit s; its last logged lines:"
  else
    echo "$name: the client exited with status $status; its last logged lines:"
  fi
  if [ -f "$log" ]; then
    tr -d '\r' < "$log" | tail -n 15 | sed 's/^/  | /'
  else
    echo "  (it wrote no console log)"
  fi
}
