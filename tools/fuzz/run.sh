#!/usr/bin/env bash
# Builds the libFuzzer targets (tools/fuzz/*.cpp, one executable each) with
# clang, AddressSanitizer and UBSan, and runs each for a short time on a
# scratch copy of its seed corpus (tools/fuzz/corpus/<target>/, if any), so
# that the committed corpus does not grow. Prints a table of the runs (the
# same as tools/fuzz/long.sh's: inputs, inputs per second, coverage gained,
# crashes). Exits non-zero when a target finds a crash, a leak or undefined
# behaviour; its log is printed then and the input that did it is kept in
# build/fuzz/artifacts/. The targets run in parallel, as many at once as
# there are processors (or FUZZ_JOBS).
# Usage: tools/fuzz/run.sh [seconds per target]   (default: $FUZZ_SECONDS or 5)
# FUZZ_SEED sets libFuzzer's seed (default 1).
# FUZZ_BUILD names the build folder to use (./test.sh passes its own, which
# holds the tests and the fuzz targets alike); the default is build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-${FUZZ_SECONDS:-5}}"
export CCACHE_BASEDIR="$PWD"
build="${FUZZ_BUILD:-build/fuzz}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source tools/fuzz/common.sh

fuzz_configure
mapfile -t targets < <(fuzz_all_targets)
# A target that does not build fails below; the others still run.
built=1
fuzz_build "${targets[@]}" || built=0
fuzz_make_seeds
fuzz_sanitizer_options

# One target's run on a scratch copy of its seeds. The mutations follow a
# fixed seed (FUZZ_SEED, default 1), so that a run is the same sequence of
# inputs on every machine and a slower machine runs a prefix of what a
# faster one ran: what passes here passes in CI. tools/fuzz/long.sh is the
# one that explores with a new seed each time.
run_target() {
  if [ ! -x "$build/$1" ]; then
    echo "fuzz $1: not built" > "$scratch/$1.log"
    echo 1 > "$scratch/$1.status"
    return
  fi
  fuzz_copy_seeds "$1" "$scratch/corpus/$1"
  fuzz_run "$1" "$scratch/corpus/$1" "$seconds" -seed="${FUZZ_SEED:-1}"
}

# The targets run side by side, one per processor (FUZZ_JOBS), each for the
# same time as when they ran one after another.
fuzz_parallel "${FUZZ_JOBS:-$(nproc)}" run_target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" != 0 ]; then
    cat "$scratch/$target.log"
    echo "fuzz $target: FAILED (reproducer in the log above)" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: ${seconds} s per target"
fuzz_table_heading
for target in "${targets[@]}"; do
  fuzz_table_row "$target"
done
[ "$built" = 1 ] || echo "fuzz: some targets did not build"
echo "fuzz: ${#targets[@]} targets, $failed failed"
[ "$failed" = 0 ] && [ "$built" = 1 ]
