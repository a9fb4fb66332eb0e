#!/usr/bin/env bash
# Checks the dsoc tool: compiled files land beside their scripts (".edso" for
# editor scripts), a bad script is reported and makes the exit code non-zero
# while the good ones are still compiled.
# Usage: dsocTest.sh PATH-TO-DSOC
set -euo pipefail
dsoc="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/ui"
echo 'function f() { return 1; }' > "$dir/main.cs"
echo 'if $a then f() end' > "$dir/rules.bas"
echo 'new GuiControl(Panel) { };' > "$dir/ui/panel.ed.gui"
echo '%a = ;' > "$dir/broken.cs"

"$dsoc" "$dir/main.cs" "$dir/rules.bas" "$dir/ui/panel.ed.gui"
for f in main.cs.dso rules.bas.dso ui/panel.ed.gui.edso; do
   [ -s "$dir/$f" ] || { echo "missing $f"; exit 1; }
done
# Version 36 and magic 623412, little-endian.
[ "$(head -c 8 "$dir/main.cs.dso" | od -An -tx1 | tr -d ' \n')" = "2400000034830900" ] \
   || { echo "bad header"; exit 1; }

if "$dsoc" "$dir/broken.cs" "$dir/main.cs" 2>"$dir/err"; then
   echo "a syntax error must fail"; exit 1
fi
grep -q "broken.cs Line: 1 - Syntax error." "$dir/err" || { cat "$dir/err"; exit 1; }
[ ! -e "$dir/broken.cs.dso" ] || { echo "broken script was written"; exit 1; }
if "$dsoc" "$dir/none.cs" 2>"$dir/err"; then echo "a missing file must fail"; exit 1; fi
grep -q "compile: invalid script file" "$dir/err" || { cat "$dir/err"; exit 1; }
echo "dsoc ok"
