#!/bin/sh
# No source or build file of the tree may use the standard shared mutexes; the build
# tree, which holds copies of nothing but generated files, is left out.
# usage: check_no_shared_mutex.sh <source tree> <build tree>
set -eu
tree=$1
build=$2

# The header alone is harmless: it also declares std::shared_lock.
found=$(find "$tree" \( -path "$build" -o -name .git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cmake' -o -name CMakeLists.txt \) \
    -print | sort | xargs grep -n -E '(^|[^<_[:alnum:]])shared(_timed)?_mutex([^_[:alnum:]]|$)' || true)
if [ -n "$found" ]; then
    printf '%s\n' "$found"
    echo "with this toolchain a shared mutex is a pthread rwlock made on first use, and a thread that loses that race runs unlocked: use an SRWLOCK with SRWLOCK_INIT"
    exit 1
fi
echo "no shared mutex in $tree"
