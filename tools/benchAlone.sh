#!/usr/bin/env bash
# Runs the benchmark program once whole, then each benchmark alone, and prints
# name / suite / alone / ratio for each, flagging those whose figure alone is
# more than 15 % away from their figure in the suite (a benchmark that leans
# on what ran before it).
#   tools/benchAlone.sh [filter regex] [more benchmark arguments]
# BENCH: the program (build/bench/thaumarchs_bench), CORE: the core to pin to (7).
set -euo pipefail
bench=${BENCH:-build/bench/thaumarchs_bench}
core=${CORE:-7}
filter=${1:-.}
shift || true
work=$(mktemp -d)
trap 'rm -r "$work"' EXIT

run() # out.json filter [arguments]
{
   local out=$1 pattern=$2
   shift 2
   taskset -c "$core" "$bench" --benchmark_filter="$pattern" --benchmark_out="$out" \
      --benchmark_out_format=json "$@" >"$out.log" 2>&1 || echo "failed: $pattern (see below)" >&2
}

run "$work/suite.json" "$filter" "$@"
"$bench" --benchmark_list_tests --benchmark_filter="$filter" >"$work/names"
i=0
while IFS= read -r name; do
   i=$((i + 1))
   pattern="^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
   run "$work/alone$i.json" "$pattern" "$@"
done <"$work/names"

python3 - "$work" <<'PY'
import json, pathlib, sys
work = pathlib.Path(sys.argv[1])

def figures(path):
    # The median where there are repetitions, else the one run (real time).
    try:
        data = json.loads(path.read_text())
    except (OSError, ValueError):
        return {}
    out, runs = {}, {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            out[name] = "error: " + b.get("error_message", "")
        elif b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                out[name] = b["real_time"]
        else:
            runs.setdefault(name, b["real_time"])
    for name, t in runs.items():
        out.setdefault(name, t)
    return out

suite = figures(work / "suite.json")
names = (work / "names").read_text().split("\n")
flagged = 0
print(f"{'name':58} {'suite':>12} {'alone':>12} {'ratio':>7}")
for i, name in enumerate(filter(None, names), 1):
    alone = figures(work / f"alone{i}.json").get(name)
    s = suite.get(name)
    if isinstance(s, float) and isinstance(alone, float) and s > 0:
        ratio = alone / s
        flag = "  <-- >15 %" if abs(ratio - 1) > 0.15 else ""
        flagged += bool(flag)
        print(f"{name:58} {s:12.4g} {alone:12.4g} {ratio:7.2f}{flag}")
    else:
        flagged += 1
        print(f"{name:58} {str(s):>12} {str(alone):>12}    --  <-- missing or failed")
print(f"{flagged} flagged")
PY
