#!/usr/bin/env bash
# Runs the real client on a copy of the bundled data root with a mod whose
# scripts check the audio script functions (OpenAL Soft's null backend, SDL's
# offscreen window), and compares what they logged. Lengths are truncated to
# whole milliseconds: the 35 ms click holds 771 frames at 22050 Hz, 34.97 ms.
# Usage: clientAudioTest.sh PATH-TO-THAUMARCHS PATH-TO-DSOC
set -euo pipefail
client="$1"
dsoc="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source_root="$here/../.."
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp -R "$source_root/data/." "$root"/
cp -R "$here/audiotest" "$root"/
python3 "$source_root/tools/makeSounds.py" "$root"
find "$root" -type f -name '*.cs' -print0 | xargs -0 "$dsoc" >/dev/null
cd "$root"
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 \
   timeout 60 "$client" -m:audiotest >"$root/out.txt" 2>&1 || { cat "$root/out.txt"; exit 1; }

expected="check driver 1
check theme length 16000
check click length 34
check playing 1
check fps limit 30
check still playing 1
check stopped 0"
actual=$(tr -d '\r' < console.log | grep '^check ' || true)
if [ "$actual" != "$expected" ]; then
   echo "expected:"; echo "$expected"; echo "logged:"; echo "$actual"
   cat console.log
   exit 1
fi
echo "client audio ok"
