#!/bin/sh
# The Wine wrapper fails a program that crashed, whatever its exit status, and shows
# winedbg's backtrace with the crashing function and its line named; a program's own
# exit status and output come through unchanged.
# usage: check_wine_run.sh <wine-run> <crashing program>
set -eu
wine_run=$1
crashing=$2
failures=0

# check NAME STATUS PATTERN COMMAND...: STATUS is a number or "nonzero", and some line
# of the output must match PATTERN.
check() {
    name=$1 expected=$2 pattern=$3
    shift 3
    status=0
    output=$("$wine_run" "$@" 2>&1) || status=$?
    failed=
    case $expected in
        nonzero) [ "$status" != 0 ] || failed="exit status 0" ;;
        *) [ "$status" = "$expected" ] || failed="exit status $status, not $expected" ;;
    esac
    line=$(printf '%s\n' "$output" | grep -E -m 1 "$pattern" || true)
    [ -n "$line" ] || failed="${failed:+$failed; }no line matches $pattern"
    if [ -n "$failed" ]; then
        printf '%s\n' "$output"
        printf "%s: %s\n" "$name" "$failed"
        failures=$((failures + 1))
    else
        printf "%s: exit status %s; %s\n" "$name" "$status" "$line"
    fi
}

check "crash" nonzero \
    '^=>0 0x[0-9a-f]+ ReadThroughNullPointer\+0x[0-9a-f]+.*\[.*null_pointer_crash\.c:[0-9]+\]' "$crashing"
# As after a crash whose program still exits 0.
check "crash report, exit 0" nonzero "^wine-run: failed on Wine's report: wine: Unhandled" \
    cmd /c echo wine: Unhandled page fault
check "own status and output" 3 '^out' cmd /c "echo out & exit 3"
[ "$failures" = 0 ]
