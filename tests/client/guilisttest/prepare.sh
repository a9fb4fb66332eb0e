#!/usr/bin/env bash
# Draws the pictures the mod's controls use into the run's data root (the
# parent of the mod's folder, whose images folder is IMAGES-FOLDER): the
# tree view's line array and icons, and the directory tree's folders.
set -euo pipefail
root="$(dirname "$(dirname "$1")")"
tools="$(cd "$(dirname "$0")/../../../tools" && pwd)"
python3 "$tools/makeGuiTreeArt.py" "$root"
python3 "$tools/makeGuiListArt.py" "$root"
