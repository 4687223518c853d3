#!/bin/sh
# Installs the build into a fresh prefix, stripped, as a host would receive it, and
# checks what lands there: the four files and nothing of the stand-in or the tests,
# a DLL without debug sections whose tables pass the export and import checks, a .def
# naming the DLL's exports, and a C host that builds against the installed header with
# either import library (the one installed, and one made from the .def as an MSVC host
# makes its own) and starts under Wine.
# Arguments: build directory, C compiler, Wine wrapper.
set -eu
build=$1
cc=$2
wine_run=$3
here=$(cd "$(dirname "$0")" && pwd)
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
dlltool=${DLLTOOL:-i686-w64-mingw32-dlltool}

work=$(mktemp -d "${TMPDIR:-/tmp}/wgc-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

files=$(cd "$prefix" && find . -type f | sort)
expected=$(printf '%s\n' ./bin/libvorla-wgc.dll ./include/libvorla_wgc.h ./lib/libvorla-wgc.dll.a ./lib/libvorla-wgc.def | sort)
if [ "$files" != "$expected" ]; then
    echo "installed files:"; printf '%s\n' "$files"; exit 1
fi

dll=$prefix/bin/libvorla-wgc.dll
if $objdump -h "$dll" | grep -q '\.debug'; then
    echo "debug sections left in the installed DLL:"; $objdump -h "$dll" | grep '\.debug'; exit 1
fi
"$here/../foundation/check_dll_tables.sh" "$dll"

def=$prefix/lib/libvorla-wgc.def
if ! grep -q '^LIBRARY "libvorla-wgc.dll"' "$def"; then
    echo "the .def does not name libvorla-wgc.dll:"; cat "$def"; exit 1
fi
def_names=$(sed -n '/^EXPORTS/,$s/^[[:space:]]\{1,\}\([^[:space:]]*\).*/\1/p' "$def" | sort)
dll_names=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort)
if [ "$def_names" != "$dll_names" ]; then
    echo "the .def lists:"; printf '%s\n' "$def_names"; exit 1
fi

# The host starts beside the installed DLL; Wine's C runtime writes text-mode line ends.
start_host() {
    label=$1; shift
    "$cc" -std=c11 -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" "$here/installed_host.c" "$@" \
        -o "$prefix/bin/installed_host.exe"
    answer=$("$wine_run" "$prefix/bin/installed_host.exe" | tr -d '\r')
    if [ "$answer" != "capture supported: no" ]; then
        echo "host linked with $label answered: $answer"; exit 1
    fi
}
start_host "the installed import library" -L"$prefix/lib" -lvorla-wgc
"$dlltool" -d "$def" -l "$work/from-def.a"
start_host "an import library made from the .def" "$work/from-def.a"
echo "installed DLL: $(wc -c <"$dll") bytes, the build's: $(wc -c <"$build/bin/libvorla-wgc.dll") bytes"
