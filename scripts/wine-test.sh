#!/bin/sh
# ctest's runner for the Windows test programs: wine-test.sh PROGRAM ARGS...
# Wine starts helpers on a program's behalf (a console host for each console
# program it starts, the desktop's explorer.exe) that inherit the program's
# output and can outlive it: a console host left by a killed program has been
# seen to run on for good. So the output goes through a file, not ctest's
# pipe, and once the program has ended every process still holding that file
# is ended, but for the Wine session's own (its server and services, the
# desktop), which serve every program after it. A program still running
# after $WINE_TEST_SECONDS (default 240) is ended too, so a hang costs
# minutes, not ctest's whole time-out.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/wine-test.XXXXXX")
timeout -k 5 "${WINE_TEST_SECONDS:-240}" wine "$@" >"$out" 2>&1 </dev/null
status=$?
for fd in $(find /proc/[0-9]*/fd -maxdepth 1 -lname "$out" 2>/dev/null); do
  pid=${fd#/proc/}
  pid=${pid%%/*}
  # The session's own processes stay: they serve every program after this.
  case "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" in
    *wineserver* | *\\services.exe* | *\\winedevice.exe* | *\\plugplay.exe* | *\\svchost.exe* | *\\rpcss.exe* | *\\explorer.exe*) ;;
    *) kill -KILL "$pid" 2>/dev/null ;;
  esac
done
cat "$out"
rm -f "$out"
[ "$status" -eq 124 ] && echo "wine-test: ${1##*/} still ran after ${WINE_TEST_SECONDS:-240} s and was ended" >&2
exit "$status"
