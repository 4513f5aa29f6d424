#!/bin/sh
# Installs what is missing, runs every fuzz target for a few seconds
# (FUZZ_SECONDS each, default 5; 0 skips them), builds the Windows programs,
# the release and the sanitizer trees, runs every test in the two Linux trees
# (the release tree's include the Windows programs updating a game folder
# under Wine), then the Windows build's own tests under Wine. Extra arguments
# go to ctest (for example -R Log).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
status=0
if [ "${FUZZ_SECONDS:-5}" != 0 ]; then
  echo "== fuzz targets"
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}" || status=1
fi
# Every Windows program of the run shares one Wine prefix and its server.
export WINEPREFIX="$root/build-win32/wine" WINEDEBUG=-all
echo "== Windows build"
"$root/scripts/build-windows.sh"
"$root/scripts/wine-prefix.sh"
# The window's tests draw on Xvfb through a prefix of their own, whose server
# each of them starts with its display.
WINEPREFIX="$root/build-win32/wine-display" "$root/scripts/wine-prefix.sh" x11
WINEPREFIX="$root/build-win32/wine-display" wineserver -k 2>/dev/null || true
for kind in release asan; do
  "$root/scripts/build.sh" "$kind"
  dir="$root/build"; [ "$kind" = asan ] && dir="$root/build-asan"
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600 "$@" || status=1
done
echo "== tests (windows, under Wine)"
# One at a time: windows, registered messages and named mutexes belong to the
# Wine session, which all of them share.
ctest --test-dir "$root/build-win32" --output-on-failure -j1 --timeout 600 "$@" || status=1
wineserver -k || true
exit $status
