#!/usr/bin/env bash
# Installs the Debian packages the client needs that this machine lacks.
# Usage: tools/installDeps.sh [build|test|bench]   (build is the default)
# Runs `apt-get update` at most once, and installs nothing when all is there.
set -euo pipefail

build_pkgs=(g++ clang cmake ninja-build pkg-config libsdl2-dev libssl-dev zlib1g-dev libtinyxml-dev libxkbcommon-dev
            libxkbcommon-x11-dev xkb-data libogg-dev libvorbis-dev libtheora-dev libopenal1 libpng-dev libjpeg-dev libgif-dev
            python3 openssl libepoxy-dev libgl1 libegl1 libgl1-mesa-dri libfreetype-dev libfontconfig-dev
            fonts-liberation fonts-dejavu-core imagemagick lld glslang-dev
            libspirv-cross-c-shared-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev openssl libclang-rt-14-dev zip unzip xvfb x11-xkb-utils
           sox vorbis-tools imagemagick python3 glslang-tools stress-ng)
bench_pkgs=(libbenchmark-dev lua5.4 tcl8.6)
optional_pkgs=(ccache)

wanted=("${build_pkgs[@]}")
case "${1:-build}" in
  test)  wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
esac

missing=()
for p in "${wanted[@]}" "${optional_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "Installing missing packages: ${missing[*]}"
$sudo apt-get update -qq
for p in "${missing[@]}"; do
  if [[ " ${optional_pkgs[*]} " == *" $p "* ]]; then
    $sudo apt-get install -y -qq "$p" >/dev/null || echo "optional package $p not installed"
  else
    $sudo apt-get install -y -qq "$p" >/dev/null
  fi
done
