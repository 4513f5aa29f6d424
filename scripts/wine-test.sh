#!/bin/sh
# ctest's runner for the Windows test programs: wine-test.sh PROGRAM ARGS...
# What the program prints goes through a file, not ctest's pipe, since Wine
# starts helpers on a program's behalf (a console host for a console program
# it starts, the desktop's explorer.exe) that inherit the program's output and
# can outlive it. Once the program has ended, whatever is still running in its
# process group is ended too; a program still running after
# $WINE_TEST_SECONDS (default 240) is ended, so ctest never waits on a hang.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/wine-test.XXXXXX")
# timeout leads a process group of its own, which the program and everything
# it starts join.
timeout -k 5 "${WINE_TEST_SECONDS:-240}" wine "$@" >"$out" 2>&1 </dev/null &
group=$!
wait "$group"
status=$?
kill -KILL -- "-$group" 2>/dev/null
cat "$out"
rm -f "$out"
[ "$status" -eq 124 ] && echo "wine-test: ${1##*/} still ran after ${WINE_TEST_SECONDS:-240} s and was ended" >&2
exit "$status"
