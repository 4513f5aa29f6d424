#!/bin/sh
# Pictures of the launcher's window at each stage of an update, the Linux
# window (Qt) and the Windows one (GDI+ and a layered window, under Wine)
# side by side: runs both window tests on Xvfb, keeping what they saw, and
# puts each Windows stage beside the Linux stage with the same status (Linux
# on the left).
# Run after scripts/test.sh (it uses the built trees); writes OUT (default
# build/window-shots): linux/, windows/ and NNN-side.png.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/window-shots}
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
export WINEDEBUG=-all
LAUNCHER_WINDOW_SHOTS="$out/linux" "$root/build/bin/app_tests" \
  --gtest_filter='WindowE2eTest.EachStage*' >"$out/linux.log" 2>&1 || echo "the Linux window's test failed: $out/linux.log"
LAUNCHER_WINDOW_SHOTS="$out/windows" WINEPREFIX="$root/build-win32/wine-display" \
  "$root/build/bin/windows_program_tests" --gtest_filter='WindowsWindowTest.*' >"$out/windows.log" 2>&1 ||
  echo "the Windows window's test failed: $out/windows.log"
for status in "$out"/windows/*-status.txt; do
  [ -f "$status" ] || continue
  number=$(basename "$status" -status.txt)
  shot="$out/windows/$number-screen.png"
  [ -f "$shot" ] || continue
  for twin in "$out"/linux/*-status.txt; do
    cmp -s "$status" "$twin" || continue
    twin_shot="${twin%-status.txt}-screen.png"
    [ -f "$twin_shot" ] || continue
    montage "$twin_shot" "$shot" -tile 2x1 -geometry +4+4 "$out/$number-side.png"
    break
  done
done
ls "$out"/*-side.png 2>/dev/null || echo "no stage seen by both windows"
