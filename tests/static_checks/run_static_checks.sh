#!/bin/sh
# Static checks of the library's sources: clang (as a second compiler for the
# same i686 mingw target), clang-tidy and cppcheck must each report nothing.
# usage: run_static_checks.sh clang|clang-tidy|cppcheck <library dir> [extra include dirs...]
set -eu
tool=$1
library=$2
shift 2

gcc_dir=$(ls -d /usr/lib/gcc/i686-w64-mingw32/*-posix | tail -n 1)
includes="-I$library/include -I$library/platform -I$library/change_detection -I$library/session"
for dir in "$@"; do includes="$includes -I$dir"; done
defines="-DLIBVORLA_WGC_BUILD -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00"
target="--target=i686-w64-mingw32 -std=c++20 -isystem $gcc_dir/include/c++ -isystem $gcc_dir/include/c++/i686-w64-mingw32"
sources=$(find "$library" -name '*.cpp' | sort)

case $tool in
clang)
    for source in $sources; do
        clang++ $target $includes $defines -fsyntax-only -Wall -Wextra -Wpedantic -Werror "$source"
    done
    ;;
clang-tidy)
    out=$(clang-tidy --quiet --config-file="$(dirname "$0")/clang-tidy.yaml" $sources -- $target $includes $defines 2>/dev/null)
    if printf '%s\n' "$out" | grep -q -E 'warning:|error:'; then
        printf '%s\n' "$out"
        exit 1
    fi
    ;;
cppcheck)
    cppcheck --std=c++20 --enable=warning,performance,portability --inline-suppr --quiet --error-exitcode=1 \
        --platform=win32A -D_WIN32 $includes $defines $sources
    ;;
*)
    echo "unknown tool $tool" >&2
    exit 2
    ;;
esac
echo "$tool: no findings in $(echo $sources | wc -w) sources"
