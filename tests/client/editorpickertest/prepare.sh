#!/usr/bin/env bash
# Draws the windows', the standard controls' and the trees' pictures
# (tools/makeGuiContainerArt.py, makeGuiControlArt.py, makeGuiTreeArt.py,
# makeGuiListArt.py) into the data root that
# holds IMAGES-FOLDER's mod, as ./run.sh draws them into its root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
root="$(cd "$1/../.." && pwd)"
python3 "$here/../../../tools/makeGuiContainerArt.py" "$root"
python3 "$here/../../../tools/makeGuiControlArt.py" "$root"
python3 "$here/../../../tools/makeGuiTreeArt.py" "$root"
python3 "$here/../../../tools/makeGuiListArt.py" "$root"
