#!/usr/bin/env bash
# Draws the mod's pictures (the decal's blue mark, the volume light's white
# shaft texture) and writes the glade's terrain into the run's data root
# (the images folder's grandparent).
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
convert -size 16x16 xc:'#0000ff' PNG32:"$1/mark.png"
convert -size 16x16 xc:'#ffffff' PNG32:"$1/shaft.png"
python3 "$here/../../../tools/makeBattleProps.py" "$1/../.." >/dev/null
