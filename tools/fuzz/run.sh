#!/usr/bin/env bash
# Builds the libFuzzer targets (tools/fuzz/*.cpp, one executable each) with
# clang, AddressSanitizer and UBSan, and runs each for a short time on a
# scratch copy of its seed corpus (tools/fuzz/corpus/<target>/, if any), so
# that the committed corpus does not grow. Exits non-zero when a target
# finds a crash, a leak or undefined behaviour; its log is printed then and
# the input that did it is kept in build/fuzz/artifacts/. The targets run in
# parallel, as many at once as there are processors (or FUZZ_JOBS).
# Usage: tools/fuzz/run.sh [seconds per target]   (default: $FUZZ_SECONDS or 5)
# FUZZ_BUILD names the build folder to use (./test.sh passes its own, which
# holds the tests and the fuzz targets alike); the default is build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-${FUZZ_SECONDS:-5}}"
export CCACHE_BASEDIR="$PWD"
build="${FUZZ_BUILD:-build/fuzz}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTHAUM_SANITIZE=ON -DTHAUM_FUZZ=ON -DTHAUM_TESTS=OFF >/dev/null
fi

targets=()
for source in tools/fuzz/*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --target "${targets[@]}" dsoc >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The compiler's targets take their seeds from tools/fuzz/seeds/: the script
# text for the parser (the first byte picks the dialect) and the same scripts
# compiled by dsoc, without the 8-byte header, for the compiled-file reader.
mkdir -p "$scratch/seeds/fuzzParser" "$scratch/seeds/fuzzDso" "$scratch/compiled"
for script in tools/fuzz/seeds/*; do
  name=$(basename "$script")
  case "$name" in *.bas) prefix='\x01' ;; *) prefix='\x00' ;; esac
  { printf "$prefix"; cat "$script"; } > "$scratch/seeds/fuzzParser/$name"
  cp "$script" "$scratch/compiled/$name"
  "$build/dsoc" "$scratch/compiled/$name" >/dev/null
  tail -c +9 "$scratch/compiled/$name.dso" > "$scratch/seeds/fuzzDso/$name"
done
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts"

# One target's run on a scratch copy of its seeds; its log and exit status
# are left in the scratch folder.
run_target() {
  local target="$1" corpus="$scratch/$1" status=0
  mkdir -p "$corpus"
  for seeds in "tools/fuzz/corpus/$target" "$scratch/seeds/$target"; do
    if [ -d "$seeds" ]; then
      cp "$seeds"/* "$corpus"/
    fi
  done
  "$build/$target" "$corpus" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 -artifact_prefix="$PWD/$build/artifacts/$target-" \
    >"$scratch/$target.log" 2>&1 || status=$?
  echo "$status" > "$scratch/$target.status"
}

# The targets run side by side, one per processor (FUZZ_JOBS), each for the
# same time as when they ran one after another.
jobs="${FUZZ_JOBS:-$(nproc)}"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  log="$scratch/$target.log"
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz $target: $(grep -E '^Done [0-9]+ runs' "$log" | tail -1)"
  else
    cat "$log"
    echo "fuzz $target: FAILED (reproducer in the log above)" >&2
    failed=1
  fi
done
exit "$failed"
