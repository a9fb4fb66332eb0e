# Shared by tools/fuzz/run.sh and tools/fuzz/long.sh (sourced, not run):
# building the targets, the compiler targets' seeds, one target's run and the
# table of results.
#
# Expects the working directory to be the project's root and these set:
#   build    the build folder (configured here when it is not yet)
#   scratch  a scratch folder of the caller's, removed by the caller

# The sanitizers' settings of ./test.sh, unless the caller set its own: leaks
# are reported, except those of system libraries (tools/lsan.supp), and
# undefined behaviour stops the run.
fuzz_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}

# Configures the build folder for the fuzz targets when it is not yet.
fuzz_configure() {
  if [ "${FUZZ_NO_BUILD:-0}" != 1 ] && [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DTHAUM_SANITIZE=ON -DTHAUM_FUZZ=ON -DTHAUM_TESTS=OFF >/dev/null
  fi
}

# Every target's name (tools/fuzz/*.cpp, one executable each).
fuzz_all_targets() {
  local source
  for source in tools/fuzz/*.cpp; do
    basename "$source" .cpp
  done
}

# Builds the named targets and the script compiler their seeds need.
# FUZZ_BUILD_JOBS caps the build's parallel jobs (the build tool's default
# otherwise); FUZZ_NO_BUILD=1 runs the executables as they are.
fuzz_build() {
  local parallel=()
  if [ "${FUZZ_NO_BUILD:-0}" = 1 ]; then
    return
  fi
  if [ -n "${FUZZ_BUILD_JOBS:-}" ]; then
    parallel=(-j "$FUZZ_BUILD_JOBS")
  fi
  cmake --build "$build" "${parallel[@]}" --target "$@" dsoc >/dev/null
}

# The compiler's targets take their seeds from tools/fuzz/seeds/: the script
# text for the parser (the first byte picks the dialect) and the same scripts
# compiled by dsoc, without the 8-byte header, for the compiled-file reader.
# They land in $scratch/seeds/<target>/.
fuzz_make_seeds() {
  local script name prefix
  mkdir -p "$scratch/seeds/fuzzParser" "$scratch/seeds/fuzzDso" "$scratch/compiled"
  for script in tools/fuzz/seeds/*; do
    name=$(basename "$script")
    case "$name" in *.bas) prefix='\x01' ;; *) prefix='\x00' ;; esac
    { printf "$prefix"; cat "$script"; } > "$scratch/seeds/fuzzParser/$name"
    cp "$script" "$scratch/compiled/$name"
    "$build/dsoc" "$scratch/compiled/$name" >/dev/null
    tail -c +9 "$scratch/compiled/$name.dso" > "$scratch/seeds/fuzzDso/$name"
  done
}

# Copies a target's committed corpus and generated seeds into a folder.
fuzz_copy_seeds() {
  local target="$1" corpus="$2" seeds
  mkdir -p "$corpus"
  for seeds in "tools/fuzz/corpus/$target" "$scratch/seeds/$target"; do
    if [ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ]; then
      cp "$seeds"/* "$corpus"/
    fi
  done
}

# Runs a target on a corpus folder for some seconds:
#   fuzz_run <target> <corpus> <seconds> [libFuzzer options...]
# Its log, its exit status and its wall time go to $scratch/<target>.log,
# .status and .time. A crash's input is kept as
# $build/artifacts/<target>-crash-<sha1> (or leak-, timeout-, oom-).
fuzz_run() {
  local target="$1" corpus="$2" seconds="$3" status=0 start end artifacts
  shift 3
  # Absolute (the build folder may be given either way): some targets work
  # in a scratch folder of their own.
  artifacts=$(realpath -m "$build/artifacts")
  mkdir -p "$artifacts"
  start=$(date +%s.%N)
  "$build/$target" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$@" \
    >"$scratch/$target.log" 2>&1 || status=$?
  end=$(date +%s.%N)
  echo "$status" > "$scratch/$target.status"
  echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }' > "$scratch/$target.time"
}

# The table's heading, and one row per target from its run's log:
#   target, inputs run, inputs per second (over the run's wall time, the
#   replay of the corpus included), coverage (edges) gained over the corpus
#   it started from, corpus inputs added, and crashes (0 or 1: a crash ends
#   the run).
fuzz_table_heading() {
  printf '%-26s %10s %9s %8s %7s %7s\n' target inputs inputs/s new-cov new-in crashes
}

fuzz_table_row() {
  local target="$1" log="$scratch/$1.log" status crashes inputs seconds first last added
  status=$(cat "$scratch/$target.status" 2>/dev/null || echo 1)
  crashes=0
  [ "$status" = 0 ] || crashes=1
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
  seconds=$(cat "$scratch/$target.time" 2>/dev/null || echo 0)
  # Edges covered once the corpus is replayed (INITED), and at the end.
  first=$(sed -n 's/^#[0-9]*[[:space:]]*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -1)
  last=$(sed -n 's/^#[0-9]*[[:space:]]*[A-Z]* *cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
  awk -v t="$target" -v n="${inputs:-0}" -v s="$seconds" -v a="${first:-0}" \
    -v b="${last:-0}" -v u="${added:-0}" -v c="$crashes" \
    'BEGIN { printf "%-26s %10d %9.1f %8d %7d %7d\n", t, n, (s > 0 ? n / s : 0), b - a, u, c }'
}

# Runs a shell function once per target, side by side, at most $1 at once:
#   fuzz_parallel <jobs> <function> <target>...
fuzz_parallel() {
  local jobs="$1" function="$2" target
  shift 2
  for target in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
      wait -n || true
    done
    "$function" "$target" &
  done
  wait
}
