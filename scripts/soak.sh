#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a preset's whole suite several times while busy loops keep every
# core loaded, as CI's machine may be, and says how each run ended. A test
# that passes only on a quiet machine fails here first.
# Usage: scripts/soak.sh [runs, default 3] [preset, default default]
#        [busy loops, default one a core]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
runs=${1:-3}
preset=${2:-default}
hogs=${3:-$(nproc)}

scripts/install-deps.sh soak || exit 1
# Built before the load starts: the runs measure the tests, not the build.
scripts/install-deps.sh "$preset" && cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" >/dev/null || exit 1

logs=build/soak
mkdir -p "$logs"
stress-ng --cpu "$hogs" --cpu-method all --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null' EXIT

passed=0
for run in $(seq "$runs"); do
    start=$SECONDS
    if scripts/test.sh "$preset" >"$logs/$preset-$run.log" 2>&1; then
        passed=$((passed + 1))
        verdict=passed
    else
        verdict="FAILED (build/soak/$preset-$run.log)"
    fi
    echo "run $run of $runs: $verdict in $((SECONDS - start)) s;" \
        "$(grep -E '^[0-9]+% tests passed' "$logs/$preset-$run.log" || echo 'no test summary')"
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted)' "$logs/$preset-$run.log"
done
echo "soak: $passed of $runs runs of the $preset suite passed beside $hogs busy loops"
[ "$passed" -eq "$runs" ]
