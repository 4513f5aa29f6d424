#!/bin/sh
# The launcher's window idle on a virtual screen: a game folder whose update
# server does not answer leaves the window open in its error state, repainting
# nothing; its CPU time over a stretch of wall time, as a share of one core.
#   tests/benchmarks/ui/window_idle_cpu.sh [SECONDS]     (after scripts/build.sh release)
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
bin="$root/build/bin"
seconds=${1:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/window-idle.XXXXXX")
trap 'kill $(cat "$work/pid" 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
game="$work/Bin"
mkdir -p "$game/LauncherCfg" "$work/runtime"
chmod 700 "$work/runtime"
cp "$bin/launcher.exe" "$bin/Fetcher.exe" "$game/"
cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$game/LauncherCfg/"
sed "s|127.0.0.1:28080|127.0.0.1:9|g" "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" \
  >"$game/LauncherCfg/NewUpdateCfg.xml"
printf '<Root></Root>\n' >"$game/LauncherCfg/LauncherFileList.xml"
printf '<Root></Root>\n' >"$game/LauncherCfg/ClientFileList.xml"
mkdir -p "$game/Config"
printf 'news\r\n' >"$game/Config/Bulletin.txt"
"$bin/sample-skin" "$game"

cat >"$work/measure.sh" <<'MEASURE'
cd "$GAME" && ./launcher.exe >/dev/null 2>&1 &
echo $! >"$WORK/pid"
sleep 5 # the network error, the window shown
ticks() { awk '{print $14 + $15}' "/proc/$(cat "$WORK/pid")/stat"; }
before=$(ticks)
sleep "$SECONDS_IDLE"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$SECONDS_IDLE" \
  'BEGIN { printf "idle window: %.3f s of CPU in %d s = %.2f %% of a core\n", t / hz, s, 100 * t / hz / s }'
MEASURE
GAME="$game" WORK="$work" SECONDS_IDLE="$seconds" XDG_RUNTIME_DIR="$work/runtime" \
  xvfb-run -a -s "-screen 0 1600x900x24" sh "$work/measure.sh"
