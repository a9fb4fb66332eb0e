#!/usr/bin/env bash
# Builds the engine, the game and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs all tests. Exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")"
tools/installDeps.sh test
export CCACHE_BASEDIR="$PWD"
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHAUM_SANITIZE=ON -DTHAUM_TESTS=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# A short run of each fuzz target (clang's libFuzzer) over the script compiler
# and the compiled file reader.
tools/fuzz/run.sh 5
