#!/bin/sh
# Prepares the Wine prefix the Windows programs and tests run in
# (build-win32/wine, made once) and keeps its server running, so that each
# program started under Wine does not pay for starting it. Use it as
#   export WINEPREFIX=<root>/build-win32/wine WINEDEBUG=-all; scripts/wine-prefix.sh
# Without a display the prefix uses Wine's null graphics driver: windows
# exist and exchange messages, nothing is drawn. "scripts/wine-prefix.sh x11"
# makes a prefix whose programs draw on the X display named by DISPLAY when
# they run (the window's tests use build-win32/wine-display on Xvfb).
set -eu
graphics=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$root/build-win32/wine}"
export WINEPREFIX WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.prepared" ]; then
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko installers: nothing here needs them, and without a
  # display they would only wait.
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  if [ -n "$graphics" ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null 2>&1
  elif [ -z "${DISPLAY:-}" ]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  fi
  wineserver -w
  : >"$WINEPREFIX/.prepared"
fi
# A server that already runs for the prefix answers with an error: fine.
wineserver -p 2>/dev/null || true
