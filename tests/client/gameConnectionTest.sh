#!/usr/bin/env bash
# Two engine processes play together over loopback UDP: a hosting client
# with the mod gamehosttest and a connecting client with gameclienttest (or
# the two mods named after the paths),
# each on its own copy of the data root, under SDL's offscreen window and
# OpenAL Soft's null backend. The "check " lines of each log must equal the
# mod's expected.txt, and both must list the same class ids, equal to those
# classIds.py derives from the sources.
# The connecting client starts once the host has logged that it listens
# ("host listening on port"). Each client's time limit scales with the
# machine (clientTimeLimit.sh: a multiple of the time the script compiler
# took for the connecting mod's data root just before); a client stopped at
# the limit is reported with the lines it logged last.
# KEEP_LOGS=FOLDER keeps both console logs there.
# Usage: gameConnectionTest.sh PATH-TO-THAUMARCHS PATH-TO-DSOC [HOST-MOD CLIENT-MOD]
set -euo pipefail
client="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
dsoc="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/clientTimeLimit.sh"
host_mod="${3:-gamehosttest}"
client_mod="${4:-gameclienttest}"
source_root="$here/../.."
work=$(mktemp -d)
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for mod in "$host_mod" "$client_mod"; do
  root="$work/$mod"
  mkdir -p "$root"
  cp -R "$source_root/data/." "$root"/
  cp -R "$here/$mod" "$root"/
  cp "$here/common/"*.cs "$root/$mod/"
  echo "\$testPort = $port;" > "$root/$mod/port.cs"
  python3 "$source_root/tools/makeSounds.py" "$root"
  compile_start=$(date +%s%N)
  find "$root" -type f -name '*.cs' -print0 | xargs -0 "$dsoc" >/dev/null
done
limit=$(client_time_limit "$compile_start")
run() {
  (cd "$work/$1" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 \
     timeout --kill-after=10 "$limit" "$client" "-m:$1" "testlimit=$limit" \
     >"$work/$1/out.txt" 2>&1)
}
run "$host_mod" &
host_pid=$!
# The host listens once its mod says so; a host that ends first has failed.
until tr -d '\r' < "$work/$host_mod/console.log" 2>/dev/null | grep -q '^host listening on port'; do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
client_status=0
run "$client_mod" || client_status=$?
host_status=0
wait "$host_pid" || host_status=$?
host_pid=
if [ -n "${KEEP_LOGS:-}" ]; then
  for mod in "$host_mod" "$client_mod"; do cp "$work/$mod/console.log" "$KEEP_LOGS/$mod.log"; done
fi
stopped=0
for side in "$host_mod:$host_status" "$client_mod:$client_status"; do
  mod="${side%%:*}"
  status="${side##*:}"
  if [ "$status" != 0 ]; then
    cat "$work/$mod/out.txt"
    client_stopped_report "$mod" "$status" "$limit" "$work/$mod/console.log"
    stopped=1
  fi
done
[ "$stopped" = 0 ] || exit 1
for mod in "$host_mod" "$client_mod"; do
  expected=$(cat "$here/$mod/expected.txt")
  actual=$(tr -d '\r' < "$work/$mod/console.log" | grep '^check ' || true)
  if [ "$actual" != "$expected" ]; then
    echo "$mod expected:"; echo "$expected"; echo "$mod logged:"; echo "$actual"
    cat "$work/$mod/console.log"
    exit 1
  fi
done
listing() { tr -d '\r' < "$work/$1/console.log" | grep -E '^[0-9]{7}\| '; }
listing "$host_mod" > "$work/host.txt"
listing "$client_mod" > "$work/client.txt"
if ! cmp -s "$work/host.txt" "$work/client.txt"; then
  echo "the class id listings differ"; diff "$work/host.txt" "$work/client.txt" || true
  exit 1
fi
python3 "$here/classIds.py" "$source_root/src" "$work/host.txt"
echo "game connection $host_mod $client_mod ok"
