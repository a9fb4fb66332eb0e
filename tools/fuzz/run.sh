#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UBSan and
# coverage over the whole engine) and runs each for a while.
# Usage: tools/fuzz/run.sh [seconds per target, default 60]
# Exits non-zero when a target finds a crash, a leak or undefined behaviour;
# the reproducer is left in build/fuzz/ as crash-*, leak-* or timeout-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"
export CCACHE_BASEDIR="$PWD"
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
   -DTHAUM_FUZZ=ON -DTHAUM_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzParser fuzzDso dsoc >/dev/null

# Seeds: the script seeds for the parser (the first byte picks the dialect),
# and the same scripts compiled for the file reader (without the 8-byte header).
corpus="$build/corpus"
mkdir -p "$corpus/parser" "$corpus/dso"
for script in tools/fuzz/seeds/*; do
   name=$(basename "$script")
   case "$name" in *.bas) prefix='\x01' ;; *) prefix='\x00' ;; esac
   { printf "$prefix"; cat "$script"; } > "$corpus/parser/$name"
   cp "$script" "$build/$name"
   "$build/dsoc" "$build/$name" >/dev/null
   tail -c +9 "$build/$name.dso" > "$corpus/dso/$name"
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
for target in fuzzParser fuzzDso; do
   dir=corpus/parser
   [ "$target" = fuzzDso ] && dir=corpus/dso
   echo "fuzzing $target for ${seconds}s"
   ./"$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "$dir" 2>"$target.log" \
      || { tail -n 40 "$target.log"; echo "$target found a failure (build/fuzz/$target.log)"; exit 1; }
done
echo "fuzzing found nothing"
