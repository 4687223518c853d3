#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything, and runs the sample host: it
# captures a window with moving content for a few seconds through the library
# (on the stand-in capture runtime, since Wine has no capture service), prints
# what it sees and writes the last frame to build/last-frame.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$root/scripts/setup.sh"
configure_and_build
start_display
export WINEPREFIX="$build_dir/wineprefix"
cd "$build_dir/bin"
"$build_dir/wine-run" sample_host.exe libvorla-wgc-standin.dll ../last-frame.png "${1:-3}"
echo "picture: $build_dir/last-frame.png"
