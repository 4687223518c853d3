#!/bin/sh
# check_vkd3d_rejects_changed_byte.sh VKD3D_COMPILER CONTAINER WORK_DIR
# vkd3d-compiler reads DXBC on its own terms: it must accept the container, and reject a copy
# with one byte changed for its checksum.
set -eu
compiler=$1
container=$2
copy=$3/changed_byte.dxbc

"$compiler" -o /dev/null "$container"
cp "$container" "$copy"
# Byte 76 is the compile-flags field of RDEF, the first chunk: only the checksum covers it.
printf '\377' | dd of="$copy" bs=1 seek=76 conv=notrunc status=none
if output=$("$compiler" -o /dev/null "$copy" 2>&1); then
    echo "accepted with a changed byte"
    exit 1
fi
case "$output" in
    *checksum*) ;;
    *) echo "rejected for another reason: $output"; exit 1 ;;
esac
