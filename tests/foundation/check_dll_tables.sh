#!/bin/sh
# The DLL exports exactly the eight functions, undecorated, and imports only
# system DLLs: no C++ runtime, no thread library, no Windows Runtime entry point.
# A second argument names the one further DLL that this build may import.
set -eu
dll=$1
extra=$(printf '%s' "${2:-}" | tr 'A-Z' 'a-z')
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
tables=$($objdump -p "$dll")

exports=$(printf '%s\n' "$tables" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
expected=$(printf '%s\n' is_wgc_session_supported wgc_free_recent_frame wgc_get_recent_frame wgc_get_status \
    wgc_get_update_ratio wgc_session_create wgc_session_destroy wgc_session_start | sort)
if [ "$exports" != "$expected" ]; then
    echo "unexpected exports:"; printf '%s\n' "$exports"; exit 1
fi

imports=$(printf '%s\n' "$tables" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for name in $imports; do
    if [ -n "$extra" ] && [ "$name" = "$extra" ]; then continue; fi
    case $name in
        kernel32.dll|user32.dll|ole32.dll|msvcrt.dll|advapi32.dll) ;;
        *) echo "unexpected import: $name"; exit 1 ;;
    esac
done

for entry in RoGetActivationFactory CoIncrementMTAUsage WindowsCreateString WindowsDeleteString \
    CreateDispatcherQueueController CreateDirect3D11DeviceFromDXGIDevice CreateDXGIFactory1 D3D11CreateDevice; do
    if printf '%s\n' "$tables" | sed -n '/Import Tables/,/Export Tables/p' | grep -qw "$entry"; then
        echo "statically imported: $entry"; exit 1
    fi
done
echo "exports: $(printf '%s\n' "$exports" | wc -l), imports: $(echo $imports)"
