#!/usr/bin/env bash
# Two engine processes play together over loopback UDP: a hosting client
# with the mod gamehosttest and a connecting client with gameclienttest (or
# the two mods named after the paths),
# each on its own copy of the data root, under SDL's offscreen window and
# OpenAL Soft's null backend. The "check " lines of each log must equal the
# mod's expected.txt, and both must list the same class ids, equal to those
# classIds.py derives from the sources.
# KEEP_LOGS=FOLDER keeps both console logs there.
# Usage: gameConnectionTest.sh PATH-TO-THAUMARCHS PATH-TO-DSOC [HOST-MOD CLIENT-MOD]
set -euo pipefail
client="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
dsoc="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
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
  echo "\$testPort = $port;" > "$root/$mod/port.cs"
  python3 "$source_root/tools/makeSounds.py" "$root"
  find "$root" -type f -name '*.cs' -print0 | xargs -0 "$dsoc" >/dev/null
done
run() {
  (cd "$work/$1" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 \
     timeout 60 "$client" "-m:$1" >"$work/$1/out.txt" 2>&1)
}
run "$host_mod" &
host_pid=$!
sleep 4
status=0
run "$client_mod" || status=$?
wait "$host_pid" || status=$?
host_pid=
if [ -n "${KEEP_LOGS:-}" ]; then
  for mod in "$host_mod" "$client_mod"; do cp "$work/$mod/console.log" "$KEEP_LOGS/$mod.log"; done
fi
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
[ "$status" = 0 ] || { echo "a client exited with $status"; exit 1; }
echo "game connection $host_mod $client_mod ok"
