#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything, and runs many short stress runs on
# the stand-in build, several at once on one display and one Wine server, each with
# a seed of its own. Prints a line a run and their sums; fails on any fault, crash or
# failed run. Arguments: runs, runs at once, seconds a run, sessions a run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

runs=${1:-300}
parallel=${2:-6}
seconds=${3:-4}
sessions=${4:-2}

prepare
"$build_dir/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
wineserver -p 2>/dev/null || true
logs="$build_dir/stress-many"
rm -rf "$logs"
mkdir -p "$logs"
base_seed=$RANDOM$RANDOM
echo "stress-many: $runs runs of $seconds s on $sessions sessions, $parallel at once, seeds from $base_seed"

cd "$build_dir/bin"
# Runs every parallel-th run from its first; each leaves its output and exit status.
run_batch() {
    local run status
    for ((run = $1; run < runs; run += parallel)); do
        status=0
        "$build_dir/wine-run" stress.exe "$seconds" $((base_seed + run)) "$sessions" >"$logs/$run.log" 2>&1 ||
            status=$?
        echo "$status" >"$logs/$run.status"
        echo "run $run, seed $((base_seed + run)), exit $status: $(grep -h '^sessions ' "$logs/$run.log" || echo 'no figures')"
    done
}
batches=()
for ((batch = 0; batch < parallel; ++batch)); do
    run_batch "$batch" &
    batches+=($!)
done
wait "${batches[@]}"

crashes=0
failed=0
for ((run = 0; run < runs; ++run)); do
    log="$logs/$run.log"
    if grep -q 'Unhandled' "$log" || ! grep -q '^sessions ' "$log"; then
        crashes=$((crashes + 1))
        echo "crash in run $run (seed $((base_seed + run))), output in $log"
    fi
    if [ "$(cat "$logs/$run.status")" != 0 ]; then failed=$((failed + 1)); fi
done
# Each run's figures: "sessions 12, frames 3456, polls 7890, faults 0, overlaps 0".
read -r sessions frames polls faults overlaps < <(cat "$logs"/*.log | awk '/^sessions / {
    gsub(",", ""); for (i = 1; i < NF; i += 2) sum[$i] += $(i + 1) }
    END { print sum["sessions"] + 0, sum["frames"] + 0, sum["polls"] + 0, sum["faults"] + 0, sum["overlaps"] + 0 }')
echo "runs $runs, sessions $sessions, frames $frames, polls $polls, faults $faults, overlaps $overlaps," \
    "crashes $crashes, failed runs $failed"
[ "$faults" = 0 ] && [ "$overlaps" = 0 ] && [ "$crashes" = 0 ] && [ "$failed" = 0 ]
