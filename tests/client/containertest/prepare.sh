#!/usr/bin/env bash
# Draws the containers' pictures (tools/makeGuiContainerArt.py) into the data
# root that holds IMAGES-FOLDER's mod, as ./run.sh draws them into its root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
root="$(cd "$1/../.." && pwd)"
python3 "$here/../../../tools/makeGuiContainerArt.py" "$root"
