#!/bin/sh
# Prepares the Wine prefix the Windows programs and tests run in
# (build-win32/wine, made once) and keeps its server running, so that each
# program started under Wine does not pay for starting it. Use it as
#   export WINEPREFIX=<root>/build-win32/wine WINEDEBUG=-all; scripts/wine-prefix.sh
# Without a display the prefix uses Wine's null graphics driver: windows
# exist and exchange messages, nothing is drawn. "scripts/wine-prefix.sh x11"
# makes a prefix whose programs draw on the X display named by DISPLAY when
# they run (the window's tests use build-win32/wine-display on Xvfb).
# A new prefix is a copy of a pristine one kept per machine in
# $LAUNCHER_CACHE/wine/, made once for this script and this Wine; each clone
# gets its own copy, so no test sees what another clone's tests left.
set -eu
graphics=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$root/build-win32/wine}"
export WINEPREFIX WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.prepared" ]; then
  . "$root/scripts/cache-env.sh"
  driver=$graphics
  [ -z "$driver" ] && [ -z "${DISPLAY:-}" ] && driver=null
  key=$({ cat "$0"; wine --version; } | sha256sum | cut -c1-16)
  pristine="$LAUNCHER_CACHE/wine/${driver:-default}-$key"
  if [ ! -f "$pristine/.prepared" ]; then
    made="$pristine.new.$$"
    rm -rf "$made"
    mkdir -p "$made"
    # No Mono or Gecko installers: nothing here needs them, and without a
    # display they would only wait.
    WINEPREFIX="$made" WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    if [ -n "$driver" ]; then
      WINEPREFIX="$made" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null 2>&1
    fi
    WINEPREFIX="$made" wineserver -w
    : >"$made/.prepared"
    rm -rf "$pristine"
    mv "$made" "$pristine"
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  cp -a "$pristine" "$WINEPREFIX"
fi
# A server that already runs for the prefix answers with an error: fine.
wineserver -p </dev/null >/dev/null 2>&1 || true
# The session's services (services.exe, rpcss.exe …) start with its first
# program and live as long as the server: started here, they hold nobody's
# output, and no test pays for starting them.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
