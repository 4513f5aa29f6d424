#!/bin/sh
# ctest's runner for the Windows test programs: wine-test.sh PROGRAM ARGS...
# Wine starts helpers on a program's behalf (a console host for each console
# program it starts, the desktop's explorer.exe) that inherit the program's
# output and can outlive it: a console host left by a killed program has been
# seen to run on for good. So the output goes through a file, not ctest's
# pipe, and once the program has ended every process still holding that file
# is ended. A program still running after $WINE_TEST_SECONDS (default 240)
# is ended too, so a hang costs minutes, not ctest's whole time-out.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/wine-test.XXXXXX")
timeout -k 5 "${WINE_TEST_SECONDS:-240}" wine "$@" >"$out" 2>&1 </dev/null
status=$?
for fd in /proc/[0-9]*/fd/*; do
  if [ "$(readlink "$fd" 2>/dev/null)" = "$out" ]; then
    pid=${fd#/proc/}
    kill -KILL "${pid%%/*}" 2>/dev/null
  fi
done
cat "$out"
rm -f "$out"
[ "$status" -eq 124 ] && echo "wine-test: ${1##*/} still ran after ${WINE_TEST_SECONDS:-240} s and was ended" >&2
exit "$status"
