#!/usr/bin/env bash
# Builds an optimised client, lays out its data root from data/ and starts the
# client there against the stand-in game, chat and update servers of tools/
# on this machine (tools/launchClient.py starts them, points the preferences
# at them and stops them when the client ends). --server HOST:PORT names a
# real game server instead and starts nothing local; --chat HOST:PORT and
# --update HOST:PORT name a real chat or update server. Other arguments are
# passed on to the client (for example language=de, --edit MISSION for the
# mission editor, --models for the model viewer or --islands for the island
# connections editor).
set -euo pipefail
cd "$(dirname "$0")"
tools/installDeps.sh build
export CCACHE_BASEDIR="$PWD"
build=build/release
# The client is built with the compiler the tests are built with (clang), so
# that what the tests saw is what runs. A build folder configured earlier with
# another compiler is configured afresh.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTHAUM_TESTS=OFF >/dev/null
cmake --build "$build" --target thaumarchs dsoc
# The data root keeps what the client wrote there before (preferences, logs,
# compiled scripts); files shipped in data/ are refreshed.
root=build/root
mkdir -p "$root"
cp -R data/. "$root"/
# The client's sounds are synthesised and its pictures drawn, not shipped.
python3 tools/makeSounds.py "$root"
python3 tools/makeUnitResources.py "$root"
python3 tools/makeSoldier.py "$root"
python3 tools/makeLightingImages.py "$root"
# The streamed terrain test terrain (both texturing schemas).
python3 tools/makeAtlasTerrain.py write "$root"
python3 tools/makeBattleProps.py "$root"
python3 tools/makeGladePaths.py "$root"
python3 tools/makeAudioMaps.py "$root"
python3 tools/makeProjectileShapes.py "$root"
python3 tools/makeIslandShapes.py "$root"
python3 tools/makeViewerShapes.py "$root"
python3 tools/makeHeroShapes.py "$root"
python3 tools/makeInteriors.py "$root"
art=build/art
art_tools=(makeArt.py makeAssemblyArt.py makeCombatHudArt.py makePrecautionsArt.py
           makeHeroPanelArt.py makeBuildingFieldArt.py makeCombatRootArt.py makeVictoryBarArt.py
           makeTrainingBubbleArt.py makeBattleChatArt.py makeCombatResArt.py makeGuiControlArt.py
           makeGuiContainerArt.py makeGuiTreeArt.py makeGuiListArt.py makeFlareArt.py
           makeWeatherArt.py makeFoliageArt.py makeEditorCursorArt.py makeViewerArt.py
           makeWorldEditorHandleArt.py makeIslandEditorArt.py)
# The pictures are drawn again when any of their scripts, or of the helpers
# they import, changed since the last drawing.
drawn=0
if [ -f "$art/.drawn" ]; then
  drawn=1
  for tool in "${art_tools[@]}" makeLobbyArt.py makeArmyHqArt.py makePrecautionPanesArt.py ddsWriter.py; do
    if [ "tools/$tool" -nt "$art/.drawn" ]; then drawn=0; fi
  done
fi
if [ "$drawn" = 0 ]; then
  for tool in "${art_tools[@]}"; do
    python3 "tools/$tool" "$art"
  done
  touch "$art/.drawn"
fi
cp -R "$art"/vexa "$art"/common "$root"/
# A picture drawn as a DDS file leaves no PNG of its name from earlier runs
# in the root: loading would find the PNG first.
find "$art/vexa" -name '*.dds' -print0 | while IFS= read -r -d '' dds; do
  picture="${dds#"$art"/}"
  rm -f "$root/${picture%.dds}.png"
done
# The client runs scripts only from compiled files: compile every script
# (and GUI script) beside its text. A syntax error stops the run.
find "$root" -type f \( -name '*.cs' -o -name '*.gui' \) -print0 | xargs -0 -r "$build/dsoc"
exec python3 tools/launchClient.py --root "$root" --client "$build/thaumarchs" \
  --state build/standIn "$@"
