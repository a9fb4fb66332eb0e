#!/usr/bin/env bash
# Long fuzzing runs that keep what they find: runs every target (or those
# named) for some minutes each, a few at a time, on a corpus kept between
# runs under build/fuzz/corpus/<target>/ (started from the committed corpus
# and seeds, which are added again each time). After its run each target's
# corpus is minimised (libFuzzer's merge keeps the smallest set of inputs
# that covers all it reached) and a crash's input is minimised too (next to
# the input, "minimized-" before its name, in build/fuzz/artifacts/ or the
# build folder's). Prints a table: target, inputs, inputs per second,
# coverage gained over the corpus it started from, inputs the corpus gained,
# crashes. Exits non-zero when a target crashed; the logs of such runs are
# printed and kept in build/fuzz/logs/.
#
# Usage: tools/fuzz/long.sh [-m minutes] [-j jobs] [target...]
#   -m  minutes per target (default 5; decimals allowed, e.g. 0.5)
#   -j  targets at once (default 3)
# FUZZ_BUILD names the build folder (default build/fuzz; ./test.sh's
# build/test holds the same targets); FUZZ_CORPUS the folder of kept corpora
# (default build/fuzz/corpus). FUZZ_BUILD_JOBS caps the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
minutes=5
jobs=3
while getopts 'm:j:' option; do
  case "$option" in
    m) minutes="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')

export CCACHE_BASEDIR="$PWD"
build="${FUZZ_BUILD:-build/fuzz}"
# Absolute: some targets work in a scratch folder of their own.
kept=$(realpath -m "${FUZZ_CORPUS:-build/fuzz/corpus}")
logs=build/fuzz/logs
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source tools/fuzz/common.sh

if [ $# -gt 0 ]; then
  targets=("$@")
  for target in "${targets[@]}"; do
    if [ ! -f "tools/fuzz/$target.cpp" ]; then
      echo "long.sh: no fuzz target $target (tools/fuzz/$target.cpp)" >&2
      exit 2
    fi
  done
else
  mapfile -t targets < <(fuzz_all_targets)
fi
fuzz_configure
fuzz_build "${targets[@]}"
fuzz_make_seeds
fuzz_sanitizer_options
mkdir -p "$kept" "$logs"

# A target's run on its kept corpus, then the corpus minimised (into a fresh
# folder that replaces it once the merge succeeded) and a crash's input too.
long_target() {
  local target="$1" corpus="$kept/$1" minimal="$scratch/minimal/$1" artifact
  fuzz_copy_seeds "$target" "$corpus"
  fuzz_run "$target" "$corpus" "$seconds"
  cp "$scratch/$target.log" "$logs/$target.log"
  mkdir -p "$minimal"
  if "$build/$target" -merge=1 -max_len=4096 -timeout=10 "$minimal" "$corpus" \
      >"$scratch/$target.merge.log" 2>&1; then
    rm -rf "$corpus"
    mv "$minimal" "$corpus"
  fi
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$scratch/$target.log" | tail -1)
  if [ -n "$artifact" ] && [ -f "$artifact" ]; then
    "$build/$target" -minimize_crash=1 -max_total_time=60 -timeout=10 \
      -exact_artifact_path="$(dirname "$artifact")/minimized-$(basename "$artifact")" \
      "$artifact" >"$scratch/$target.minimize.log" 2>&1 || true
  fi
}

fuzz_parallel "$jobs" long_target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" != 0 ]; then
    cat "$scratch/$target.log"
    echo "fuzz $target: FAILED (log in $logs/$target.log)" >&2
    failed=1
  fi
done
echo "fuzz: ${seconds} s per target, $jobs at once, corpora in $kept/"
fuzz_table_heading
for target in "${targets[@]}"; do
  fuzz_table_row "$target"
done
exit "$failed"
