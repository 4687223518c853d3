# Shared by the README's commands: the build directory, the build itself, and a private X display.
# shellcheck shell=bash
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${WGC_BUILD_DIR:-$root/build}

configure_and_build() {
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" --parallel "$(nproc)"
}

# Wine's Direct3D needs an X server; Xvfb picks a free display and the server
# ends with this shell.
start_display() {
    local fifo display
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$display"
    # The clean-up must not change the outcome: under set -e a failing command here
    # (wineserver -k finds no server when none is left) would end the shell with its
    # status, before Xvfb is stopped.
    trap 'status=$?; { wineserver -k; kill "$xvfb_pid" && wait "$xvfb_pid"; } >/dev/null 2>&1 || true; exit "$status"' EXIT
}

# Everything a command needs before it runs Windows programs: packages, the build,
# a display and the build's Wine prefix.
prepare() {
    "$root/scripts/setup.sh"
    configure_and_build
    start_display
    export WINEPREFIX="$build_dir/wineprefix"
}
