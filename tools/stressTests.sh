#!/usr/bin/env bash
# Shakes the test suite of an existing build: every CTest test runs until it
# fails, at most three times, in a random order, twice as many at once as
# there are processors, while stress-ng keeps every processor busy. A test
# that only passes on an idle machine fails here, as it would in CI.
# Prints each failing test with its log, then the failures' names, and exits
# non-zero when any test failed.
#
# Usage: tools/stressTests.sh [BUILD-FOLDER] [more ctest options...]
#   BUILD-FOLDER defaults to build/test (./test.sh's sanitizer build);
#   for example: tools/stressTests.sh build/test -R '^gfx_'
# STRESS_REPEAT sets the number of runs per test (default 3), STRESS_LOAD the
# number of stress-ng workers (default: one per processor, 0 for none).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
shift || true
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stressTests: $build holds no tests; build it first (./test.sh)" >&2
  exit 2
fi
tools/installDeps.sh test
source tools/testEnvironment.sh

cores=$(nproc)
load="${STRESS_LOAD:-$cores}"
scratch=$(mktemp -d)
stressor=
cleanup() {
  [ -z "$stressor" ] || kill "$stressor" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ "$load" -gt 0 ]; then
  stress-ng --cpu "$load" --quiet >/dev/null 2>&1 &
  stressor=$!
fi

start=$(date +%s)
status=0
ctest --test-dir "$build" --repeat "until-fail:${STRESS_REPEAT:-3}" --schedule-random \
  -j "$((2 * cores))" --output-on-failure --output-log "$scratch/ctest.log" "$@" || status=$?
end=$(date +%s)

echo "stressTests: $((end - start)) s, $load stress-ng workers on $cores processors," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed="$build/Testing/Temporary/LastTestsFailed.log"
if [ "$status" -ne 0 ] && [ -s "$failed" ]; then
  echo "stressTests: failed:"
  sed 's/^[0-9]*:/  /' "$failed"
fi
exit "$status"
