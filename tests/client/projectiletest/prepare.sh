#!/usr/bin/env bash
# Draws the battle projectiles' shapes into the data root beside the images
# folder (tools/makeProjectileShapes.py).
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
root="$(cd "$1/../.." && pwd)"
python3 "$here/../../../tools/makeProjectileShapes.py" "$root"
