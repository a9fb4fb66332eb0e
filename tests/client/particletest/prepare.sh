#!/usr/bin/env bash
# Draws the mod's particle texture: the round white disc of the project's
# generator. Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python3 "$here/../../../tools/makeParticleTexture.py" "$1/spark.png"
