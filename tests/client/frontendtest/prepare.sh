#!/usr/bin/env bash
# Draws the front end's pictures (tools/makeArt.py) into the data root, two
# levels above IMAGES-FOLDER.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python3 "$here/../../../tools/makeArt.py" "$(dirname "$(dirname "$1")")"
