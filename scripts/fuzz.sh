#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each fuzz target on its regression cases, then for a bounded time from the seed corpus.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS]. A finding fails the run and is left in BUILD_DIR/findings;
# copy it into tests/fuzz/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
total=0
mkdir -p "$build/findings"
targets=(run description run_morphos)
# The regression cases first, each target in turn; then the timed runs side by side, each for the whole
# time (on a machine of fewer cores than targets they share them: fewer executions, the same minute).
for target in "${targets[@]}"; do
    corpus=${target%_morphos}
    binary="$build/mivora_fuzz_$target"
    regressions=(tests/fuzz/regressions/"$corpus"/*)
    if [ -e "${regressions[0]}" ]; then
        "$binary" "${regressions[@]}" >"$build/fuzz-$target-regressions.log" 2>&1 ||
            { echo "fuzz: $target fails a regression case" >&2; tail -30 "$build/fuzz-$target-regressions.log" >&2; exit 1; }
    fi
done
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for target in "${targets[@]}"; do
    corpus=${target%_morphos}
    work="$build/corpus-$target"
    mkdir -p "$work"
    "$build/mivora_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$work" "tests/fuzz/corpus/$corpus" >"$build/fuzz-$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for index in "${!targets[@]}"; do
    target=${targets[$index]}
    if ! wait "${pids[$index]}"; then
        echo "fuzz: $target found a failing input:" >&2
        grep -E "ERROR|SUMMARY|artifact" "$build/fuzz-$target.log" >&2 || tail -30 "$build/fuzz-$target.log" >&2
        failed=1
        continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$target.log")
    echo "fuzz: $target ${runs:-0} executions, no finding"
    total=$((total + ${runs:-0}))
done
pids=() # all waited for: none left to stop
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: $total executions in all"
