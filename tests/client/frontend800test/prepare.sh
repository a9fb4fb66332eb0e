#!/usr/bin/env bash
# The front-end shots at 800 x 600: the player's preferences ask for that
# size, and the shots' script and pictures are those of frontendtest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$(dirname "$1")")"
mkdir -p "$root/vexa/system" "$root/frontend800test"
cat > "$root/vexa/system/preferences.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<settings><video><resolution>800 600</resolution></video></settings>
XML
cp "$here/../frontendtest/frontEndShots.cs" "$root/frontend800test/"
"$here/../frontendtest/prepare.sh" "$1"
