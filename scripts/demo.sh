#!/bin/sh
# The launcher's main job on the bundled sample release: installs what is
# missing, builds, lays out a game folder from sample/release and runs the
# launcher in it. Today the launcher reads its configuration and writes its
# log; the update chain joins as it is built.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh" release

game=$(mktemp -d "${TMPDIR:-/tmp}/launcher-demo.XXXXXX")
cp -R "$root/sample/release/." "$game/"
cp "$root/build/bin/launcher.exe" "$game/Bin/launcher.exe"
echo "== game folder: $game"
"$game/Bin/launcher.exe"
echo "== launcher log ($game/Bin/log/launcher.l):"
iconv -f CP936 -t UTF-8 "$game/Bin/log/launcher.l" | tr -d '\r'
