#!/usr/bin/env bash
# Runs the benchmark program once whole, then each benchmark alone, and prints
# name / suite / alone / ratio for each, flagging those whose figure alone is
# more than 15 % away from their figure in the suite (a benchmark that leans
# on what ran before it).
#   tools/benchAlone.sh [filter regex] [more benchmark arguments]
#   tools/benchAlone.sh --table FOLDER   (the table again, from a kept run)
# BENCH: the program (build/bench/thaumarchs_bench), CORE: the core to pin to
# (7), FIGURE: cpu_time (the default: it holds on a loaded machine, where
# others share the core) or real_time, KEEP: a folder to keep the outputs in.
set -euo pipefail
bench=${BENCH:-build/bench/thaumarchs_bench}
core=${CORE:-7}
filter=${1:-.}
shift || true
table() # folder
{
python3 - "$1" "${FIGURE:-cpu_time}" <<'PY'
import json, pathlib, sys
work, figure = pathlib.Path(sys.argv[1]), sys.argv[2]

def figures(path):
    # The median where there are repetitions, else the one run.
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
                out[name] = b[figure]
        else:
            runs.setdefault(name, b[figure])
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
        show = lambda v: f"{v:12.4g}" if isinstance(v, float) else f"{str(v):>12}"
        print(f"{name:58} {show(s)} {show(alone)}    --  <-- missing or failed")
print(f"{flagged} flagged")
PY
}

if [ "$filter" = --table ]; then
   table "$1"
   exit
fi
work=$(mktemp -d)
trap 'if [ -n "${KEEP:-}" ]; then cp -r "$work"/. "$KEEP"/; fi; rm -r "$work"' EXIT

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

table "$work"
