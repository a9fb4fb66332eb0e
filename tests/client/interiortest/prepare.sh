#!/usr/bin/env bash
# Writes the client's generated house (tools/makeInteriors.py: the two-room
# house with its 8 x 8 gradient light map and its stone and wood pictures)
# under the mod's images folder.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 "$here/../../../tools/makeInteriors.py" "$1"
