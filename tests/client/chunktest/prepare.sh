#!/usr/bin/env bash
# Writes the first-generation chunk terrain of the test into the data root
# (beside the mod's images folder): vexa/data/terrains/chunkTest/ gets
# terrain.chu (depth 3, 64 units square) and quadrants.tqt (its picture:
# red, green, blue and yellow by quadrant).
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../../tools"
folder="$1/../../vexa/data/terrains/chunkTest"
mkdir -p "$1" "$folder"
python3 "$tools/makeChunkFile.py" terrain "$folder/terrain.chu" 3
python3 "$tools/makeTQT.py" quadrants "$folder/quadrants.tqt"
