#!/usr/bin/env bash
# Builds the engine, the game, every test and every fuzz target once, with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (the code is also
# instrumented for libFuzzer's coverage; only the fuzz targets link libFuzzer),
# then runs all tests, the streamed terrain's thread storm under
# ThreadSanitizer (a small build of its own in build/tsan) and a short run of
# every fuzz target (tools/fuzz/run.sh).
# Exits non-zero when any fails.
set -euo pipefail
cd "$(dirname "$0")"
tools/installDeps.sh test
export CCACHE_BASEDIR="$PWD"
# The tests' precompiled headers are cached too.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
build=build/test
# Line tables are all the sanitizers' reports need; full debug information
# would make every statically linked test several times larger and slower
# to link.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DTHAUM_SANITIZE=ON -DTHAUM_FUZZ=ON -DTHAUM_TESTS=ON >/dev/null
cmake --build "$build"
# The leak checker's tracking of dynamically loaded libraries' thread-local
# blocks can report a bogus range for the main thread at exit (and then
# stops with a fatal error of its own). Without that tracking the blocks
# are still found as heap blocks reached from each thread's own block list.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# No session bus: without an address, D-Bus (through SDL, on an X display)
# forks to autolaunch one, and a sanitized client whose other threads hold
# the allocator's lock at that moment hangs in the child.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/thaumarchs-tests-bus"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The streamed terrain file's threads under ThreadSanitizer: a small build of
# their own (THAUM_TSAN in CMakeLists.txt) with the thread storm test.
tsan=build/tsan
CC=clang CXX=clang++ cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DTHAUM_TSAN=ON >/dev/null
cmake --build "$tsan"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" ctest --test-dir "$tsan" --output-on-failure
# A short run of every fuzz target, from the build above.
FUZZ_BUILD="$build" tools/fuzz/run.sh 5
