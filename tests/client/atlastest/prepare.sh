#!/usr/bin/env bash
# Writes the streamed terrain test terrain into the data root (beside the
# mod's images folder): vexa/data/terrains/atlasTest/unique.atlas and the
# rest of tools/makeAtlasTerrain.py's files.
# Usage: prepare.sh IMAGES-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
python3 "$here/../../../tools/makeAtlasTerrain.py" write "$1/../.."
