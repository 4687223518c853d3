#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the library, its tools and tests, and runs every test under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prepare
# One Wine server for the whole run spares every test program its start-up.
"$build_dir/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
wineserver -p 2>/dev/null || true
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
