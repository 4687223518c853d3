#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything, and runs the sample host: it
# captures a window with moving content for a few seconds through the library
# (on the stand-in capture runtime, since Wine has no capture service), prints
# what it sees and writes the last frame to build/last-frame.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

prepare
cd "$build_dir/bin"
# Wine reads a path from the root as one on its current drive, which maps Linux's root
# here, so the host writes to and prints the very path a Linux user opens.
"$build_dir/wine-run" sample_host.exe libvorla-wgc-standin.dll "$build_dir/last-frame.png" "${1:-3}"
