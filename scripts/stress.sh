#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything, and runs the stress program on the
# stand-in build: sessions on windows that repaint, resize and close, polled by host
# threads, destroyed and made anew. Arguments: seconds, seed, sessions.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/setup.sh"
configure_and_build
start_display
export WINEPREFIX="$build_dir/wineprefix"
cd "$build_dir/bin"
"$build_dir/wine-run" stress.exe "${1:-60}" "${2:-$RANDOM$RANDOM}" "${3:-2}"
