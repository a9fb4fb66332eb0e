#!/usr/bin/env bash
# Builds the engine, the game, every test and every fuzz target once, with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (the code is also
# instrumented for libFuzzer's coverage; only the fuzz targets link libFuzzer),
# then runs all tests, the streamed terrain's thread storm and the video
# texture's threads under ThreadSanitizer (a small build of its own in
# build/tsan) and a short run of
# every fuzz target (tools/fuzz/run.sh).
#
# Every stage runs even when an earlier one failed (a build that fails
# still builds all it can, and the tests that were built run), so that one
# failure never hides another. The end is one line per stage: its result,
# its time and its own closing line. Exits non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")"
tools/installDeps.sh test || { echo "test.sh: the packages could not be installed" >&2; exit 1; }
export CCACHE_BASEDIR="$PWD"
# The tests' precompiled headers are cached too.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
source tools/testEnvironment.sh
build=build/test
tsan=build/tsan
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

summary=()
failed=0
# Runs one stage: stage NAME FUNCTION. Its output goes to the terminal as it
# comes and to a log, whose closing line (what closing() picks) ends the
# stage's summary line.
stage() {
  local name="$1" function="$2" start status
  echo "=== test.sh: $name"
  start=$(date +%s)
  "$function" 2>&1 | tee "$logs/$name.log"
  status=${PIPESTATUS[0]}
  local seconds=$(($(date +%s) - start)) result="ok"
  if [ "$status" -ne 0 ]; then
    result="FAILED"
    failed=1
  fi
  summary+=("$(printf '%-6s %-6s %5d s  %s' "$name" "$result" "$seconds" "$(closing "$name")")")
}

# The line that closes a stage's log: CTest's own count of passed tests, the
# fuzz run's count of crashes, the build's last step.
closing() {
  local log="$logs/$1.log"
  case "$1" in
    tests|tsan) grep -E '^[0-9]+% tests passed' "$log" | tail -1 ;;
    fuzz) grep -E '^fuzz: ' "$log" | tail -1 ;;
    *) grep -v '^$' "$log" | tail -1 | cut -c1-120 ;;
  esac
}

# Line tables are all the sanitizers' reports need; full debug information
# would make every statically linked test several times larger and slower
# to link.
sanitizer_build() {
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DTHAUM_SANITIZE=ON -DTHAUM_FUZZ=ON -DTHAUM_TESTS=ON >/dev/null &&
    cmake --build "$build" -- -k 0
}

tests() {
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}

# The streamed terrain file's and the video texture's threads under
# ThreadSanitizer: a small build of their own (THAUM_TSAN in CMakeLists.txt)
# with their thread tests.
tsan() {
  CC=clang CXX=clang++ cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DTHAUM_TSAN=ON >/dev/null &&
    cmake --build "$tsan" &&
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --test-dir "$tsan" --output-on-failure
}

# A short run of every fuzz target, from the build above.
fuzz() {
  FUZZ_BUILD="$build" tools/fuzz/run.sh 5
}

stage build sanitizer_build
stage tests tests
stage tsan tsan
stage fuzz fuzz

echo "=== test.sh: summary"
printf 'test.sh: %s\n' "${summary[@]}"
exit "$failed"
