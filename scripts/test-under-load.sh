#!/usr/bin/env bash
# Runs the whole suite, as scripts/test.sh does, while every core of the machine is
# kept busy: no test may depend on an idle or fast machine. Arguments go to ctest.
# WGC_LOAD_JOBS sets how many busy loops run beside the suite (one a core by default).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

jobs=${WGC_LOAD_JOBS:-$(nproc)}
load_pids=()
stop_load() {
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT
for _ in $(seq "$jobs"); do
    sh -c 'while :; do :; done' &
    load_pids+=("$!")
done
echo "$jobs busy loops beside the suite" >&2
"$root/scripts/test.sh" "$@"
