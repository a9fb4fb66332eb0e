#!/usr/bin/env bash
# Writes the streamed test terrain into the data root (beside the mod's
# images folder) and draws the precipitation's textures into the mod's
# images: raindrop.png and rainsplash.png of tools/makeWeatherArt.py.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 "$here/../../../tools/makeAtlasTerrain.py" write "$1/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 "$here/../../../tools/makeWeatherArt.py" "$scratch"
cp "$scratch/common/weather/raindrop.png" "$scratch/common/weather/rainsplash.png" "$1/"
