#!/usr/bin/env bash
# Draws the victory bar's pictures into the run's data root (two folders
# above IMAGES-FOLDER), as ./run.sh lays them out.
set -euo pipefail
source_root="$(cd "$(dirname "$0")/../../.." && pwd)"
python3 "$source_root/tools/makeVictoryBarArt.py" "$(dirname "$(dirname "$1")")"
