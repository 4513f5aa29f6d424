#!/bin/sh
# The demo (scripts/demo.sh) with the launcher's window on a virtual screen
# (Xvfb): the window saves its picture, and what the screen showed, at every
# stage into the folder given (default ./window-shots): the full package's
# download and unpacking (spinner), the launcher's own update, the client's
# download with speed and time, installing, done. Then one more start with the
# update server gone shows the network error with its buttons, and a click on
# the close button ends it. The demo's server sends at most 2 MB/s here
# (DEMO_RATE), so that downloads last a few of the window's 100 ms ticks.
#   scripts/window-demo.sh [FOLDER]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
shots=$(mkdir -p "${1:-window-shots}" && cd "${1:-window-shots}" && pwd)
rm -f "$shots"/*.png "$shots"/*.txt
"$root/scripts/bootstrap.sh"
runtime=$(mktemp -d "${TMPDIR:-/tmp}/launcher-runtime.XXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" LAUNCHER_SNAPSHOTS="$shots"
unset LAUNCHER_HEADLESS
screen="-screen 0 1600x900x24"

log="$shots/demo.log"
DEMO_RATE=${DEMO_RATE:-2m} timeout 900 xvfb-run -a -s "$screen" "$root/scripts/demo.sh" | tee "$log"
game=$(sed -n 's/^== game folder: //p' "$log")

# The error stage: no update server answers now (the demo's nginx is gone).
timeout 120 xvfb-run -a -s "$screen" sh -c '
  cd "$1/Bin" && ./launcher.exe &
  for i in $(seq 1 200); do
    grep -qs . $(ls "$2"/*-status.txt | tail -1) && [ -e "$(ls "$2"/*-screen.png | tail -1)" ] &&
      [ "$(ls "$2"/*-status.txt | wc -l)" -gt "$3" ] && break
    sleep 0.1
  done
  sleep 0.5
  # The close button of the sample skin, the window being centred.
  xdotool mousemove $((160 + 1244)) $((82 + 34)) mousedown 1 sleep 0.1 mouseup 1
  wait
' error-stage "$game" "$shots" "$(ls "$shots"/*-status.txt | wc -l)"

echo "== the window's stages (picture as composed, and as the screen showed it):"
for status in "$shots"/*-status.txt; do
  n=$(basename "$status" -status.txt)
  printf '  %s  %s\n' "$n" "$(iconv -f CP936 -t UTF-8 "$status")"
done
echo "== in $shots"
