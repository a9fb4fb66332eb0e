#!/usr/bin/env bash
# Runs the real client on a copy of the bundled data root with a test mod
# (a folder beside this script) whose scripts check script functions from
# inside the running client and quit, under SDL's offscreen window and
# OpenAL Soft's null backend. The lines the mod logged that start with
# "check " must equal the mod's expected.txt, and no OpenGL error may be
# logged. A mod may bring prepare.sh, run with its images folder before the
# client starts (pictures drawn for the run), and check.py, run with the
# data root after it quit (checks of the files the client wrote); a mod with
# a checkShot.py adds the "check " lines that script prints about the data
# root after the run. Every mod finds the shared scripts of common/ (the
# local 3D view) in its own folder. A mod with
# pointer.py runs on a private Xvfb screen of 1024 x 768 (the size of the
# client's window, which it then fills) instead of the
# offscreen driver, with pointer.py moving the X pointer beside it.
# The client's time limit scales with the machine: it is a multiple of the
# time the script compiler took for the mod's scripts just before (the same
# sanitized engine library, loaded and run on this machine under its present
# load), and never below two minutes. A client stopped at the limit is reported
# with the lines it logged last, which name the step it was in.
# Usage: clientModTest.sh PATH-TO-THAUMARCHS PATH-TO-DSOC MOD
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/clientTimeLimit.sh"
client="$1"
dsoc="$2"
mod="$3"
source_root="$here/../.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp -R "$source_root/data/." "$root"/
cp -R "$here/$mod" "$root"/
# The scripts the mods share (common/), beside each mod's own.
cp "$here/common/"*.cs "$root/$mod/"
python3 "$source_root/tools/makeSounds.py" "$root"
python3 "$source_root/tools/makeLightingImages.py" "$root"
if [ -x "$here/$mod/prepare.sh" ]; then
  "$here/$mod/prepare.sh" "$root/$mod/images"
fi
compile_start=$(date +%s%N)
find "$root" -type f -name '*.cs' -print0 | xargs -0 "$dsoc" >/dev/null
limit=$(client_time_limit "$compile_start")
cd "$root"
driver=offscreen
if [ -f "$here/$mod/pointer.py" ]; then
  pointer=
  exec 5> "$root/display.txt"
  # No key auto-repeat: on a busy machine the typist's release can come late
  # enough for the server to repeat the key.
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -r >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $pointer $xvfb 2>/dev/null || true; rm -rf "$root"' EXIT
  for _ in $(seq 100); do [ -s "$root/display.txt" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$root/display.txt")"
  python3 "$here/$mod/pointer.py" &
  pointer=$!
  driver=x11
fi
# The client's caches (linked GL programs, the driver's own) stay in the
# run's folder.
status=0
SDL_VIDEODRIVER=$driver ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 XDG_CACHE_HOME="$root/.cache" \
   timeout --kill-after=10 "$limit" "$client" "-m:$mod" "testlimit=$limit" >"$root/out.txt" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  cat "$root/out.txt"
  client_stopped_report "$mod" "$status" "$limit" "$root/console.log"
  exit 1
fi

expected=$(cat "$here/$mod/expected.txt")
actual=$(tr -d '\r' < console.log | grep '^check ' || true)
if [ -f "$here/$mod/checkShot.py" ]; then
   actual="$actual"$'\n'"$(python3 "$here/$mod/checkShot.py" "$root")"
fi
if [ "$actual" != "$expected" ] || grep -q "OpenGL error" console.log; then
   echo "expected:"; echo "$expected"; echo "logged:"; echo "$actual"
   cat console.log
   exit 1
fi
echo "client $mod ok"
