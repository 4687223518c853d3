#!/usr/bin/env bash
# Sets up, builds, and runs the benchmarks under Wine; they print ratios.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/setup.sh"
configure_and_build
start_display
export WINEPREFIX="$build_dir/wineprefix"
cd "$build_dir/bin"
"$build_dir/wine-run" frame_copy_bench.exe
