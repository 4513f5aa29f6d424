#!/bin/bash
# A start of the launcher with nothing to update, timed from outside: the
# whole launcher process, headless, against a loopback nginx serving the
# sample release. Reports the median and the best wall time beyond the waits
# the launcher makes by design (1000 ms before the self-replacement check and
# 500 ms before the probe), the CPU seconds, the requests, the connections
# they came on and the bytes nginx sent, and checks that the starts
# changed nothing in the game folder or the XDG folders (the launcher's logs
# and the lobby content it fetches on every start aside). Not run by ctest.
#
#   tests/benchmarks/update/no_update_start.sh [BUILD_DIR] [RUNS]
#   RUNS default 7. WORK_DIR (environment): where the game folder, the XDG
#   folders and the server go (default /tmp: a real disk, so that a write
#   left in a start shows); KEEP=1 leaves them there.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
bin=$build/bin
waits_ms=1500
for p in launcher.exe Fetcher.exe sample_game sample-skin publish-release; do
  [ -x "$bin/$p" ] || { echo "build $p first ($bin/$p)" >&2; exit 1; }
done
command -v nginx >/dev/null && [ -x /usr/bin/time ] || { echo "needs nginx and /usr/bin/time" >&2; exit 1; }

D=$(mktemp -d "${WORK_DIR:-/tmp}/noupdatestart.XXXXXX")
chmod 755 "$D"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$D"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { i=0; until (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null; do i=$((i+1)); [ $i -gt 500 ] && return 1; sleep 0.01; done; }
port=$(free_port)
# The sample's files name the update server 127.0.0.1:28080; this run's is elsewhere.
to_port() { LC_ALL=C sed -i "s|127\.0\.0\.1:28080|127.0.0.1:$port|g" "$@"; }

www=$D/www game=$D/game release=$D/release
mkdir -p "$www/lobby" "$D/tmp" "$D/home" "$D/xdg-data" "$D/xdg-config"
mkdir -m 700 "$D/run"  # the single-instance guard of this run's launchers only
export HOME=$D/home XDG_DATA_HOME=$D/xdg-data XDG_CONFIG_HOME=$D/xdg-config XDG_RUNTIME_DIR=$D/run
export LAUNCHER_HEADLESS=1 SAMPLE_GAME_OUTPUT=$D/game.txt

# The release: the sample's configuration and skin, the programs of this
# build, a game library and a few data files.
cp -R "$root/sample/release" "$release"
"$bin/sample-skin" "$release/Bin"
sed -i "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>2026.12.01.1</ClientVersion>|;
        s|<InnerVersion>.*</InnerVersion>|<InnerVersion>1</InnerVersion>|" "$release/Bin/LauncherCfg/NewUpdateCfg.xml"
to_port "$release/Bin/LauncherCfg/NewUpdateCfg.xml" "$release/Bin/LauncherCfg/NewLauncherCfg.xml"
mkdir -p "$release/Bin/config" "$release/data/maps" "$release/data/sound"
printf '#ver:1\n[Tarn]\nlogin=127.0.0.1:7000\n' >"$release/Bin/config/serverlist.ini"
cp "$bin/launcher.exe" "$bin/Fetcher.exe" "$release/Bin/"
cp "$bin/sample_game" "$release/Bin/Game.exe"
printf 'game library\n' >"$release/Bin/game.dll"
printf '2026.12.01.1\n' >"$release/data/version.txt"
head -c 3000000 /dev/urandom >"$release/data/maps/world.map"
head -c 200000 /dev/urandom >"$release/data/sound/theme.ogg"
"$bin/publish-release" "$release" "$www" >"$D/publish.txt" 2>&1 || { cat "$D/publish.txt" >&2; exit 1; }
printf 'Release A\r\n' >"$www/lobby/bulletin.txt"
for f in lobby shop activity; do printf '[%s]\n' "$f" >"$www/lobby/$f.ini"; done
head -c 20000 /dev/urandom >"$www/lobby/pic0.jpg"
head -c 20000 /dev/urandom >"$www/lobby/activity0.jpg"

cat >"$D/nginx.conf" <<CONF
$( [ "$(id -u)" = 0 ] && echo "user root;" )
worker_processes 1;
pid nginx.pid;
error_log error.log;
daemon off;
events { worker_connections 64; }
http {
  log_format withconnection '\$connection \$request \$status \$bytes_sent';
  access_log access.log withconnection;
  client_body_temp_path tmp/body; proxy_temp_path tmp/proxy; fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi; scgi_temp_path tmp/scgi;
  default_type application/octet-stream;
  server { listen 127.0.0.1:$port; root www; }
}
CONF
nginx -p "$D/" -e "$D/error.log" -c "$D/nginx.conf" & nginx_pid=$!
wait_port "$port"

# A new game folder (client version 0) that its first start brings to the release.
mkdir -p "$game/Bin/LauncherCfg"
cp "$bin/launcher.exe" "$bin/Fetcher.exe" "$game/Bin/"
cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$game/Bin/LauncherCfg/"
"$bin/sample-skin" "$game/Bin"
sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>0</ClientVersion>|" \
  "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$game/Bin/LauncherCfg/NewUpdateCfg.xml"
to_port "$game/Bin/LauncherCfg/NewUpdateCfg.xml" "$game/Bin/LauncherCfg/NewLauncherCfg.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/LauncherFileList.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/ClientFileList.xml"

launcher_running() {
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in "$game/Bin/launcher.exe"*) return 0 ;; esac
  done
  return 1
}
# One start; "<wall s> <user s> <system s>" of the launcher process (the wall
# time from the shell's clock: time's is in hundredths).
start() {
  local t0=$EPOCHREALTIME
  (cd "$game/Bin" && /usr/bin/time -f '%U %S' -o "$D/time.txt" ./launcher.exe >/dev/null 2>"$D/stderr.txt") ||
    { echo "the launcher ended with $?" >&2; cat "$D/stderr.txt" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  i=0
  while launcher_running; do i=$((i+1)); [ $i -gt 1200 ] && { echo "a launcher is still running" >&2; exit 1; }; sleep 0.1; done
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(cat "$D/time.txt")"
}
# Every file and folder under the game folder and the XDG folders with its
# inode, size and modification time, but for what a start writes by design:
# the launcher's log, the update module's log and the probe's downloads in
# PatchTemp, the lobby content (the bulletin in Config, and Lobby).
snapshot() {
  find "$game" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -printf '%p %i %s %T@\n' |
    grep -v -E "^$game/Bin/(log|Lobby|LauncherCfg/PatchTemp)(/| )|^$game/Bin/Config(/Bulletin\.txt(\.validators)?)? " | sort
}

echo "first start: installing the release into $game"
# The install restarts the launcher through its .new copy; the game's output
# tells when the restarted one has finished.
(cd "$game/Bin" && ./launcher.exe >/dev/null 2>"$D/install.txt") || { cat "$D/install.txt" >&2; exit 1; }
i=0
until grep -q 2026.12.01.1 "$D/game.txt" 2>/dev/null; do
  i=$((i+1)); [ $i -gt 1200 ] && { echo "the game did not start at the release" >&2; exit 1; }; sleep 0.1
done
start >/dev/null  # the lobby content and the logs exist from here on
snapshot >"$D/before.txt"
: >"$D/access.log"

rm -f "$D/runs.txt"
for run in $(seq "$runs"); do
  rm -f "$D/game.txt"
  start >>"$D/runs.txt"
  [ -s "$D/game.txt" ] || { echo "run $run: the game did not start" >&2; exit 1; }
done
snapshot >"$D/after.txt"

sort -n "$D/runs.txt" | awk -v w="$waits_ms" -v n="$runs" '
  { wall[NR] = $1; cpu[NR] = $2 + $3 }
  END {
    median = (n % 2) ? wall[(n + 1) / 2] : (wall[n / 2] + wall[n / 2 + 1]) / 2
    for (i = 1; i <= n; ++i) total += cpu[i]
    printf "no-update start, %d runs: wall beyond the %d ms of waits: median %+.1f ms, best %+.1f ms\n",
      n, w, median * 1000 - w, wall[1] * 1000 - w
    printf "CPU seconds per start (user + system): mean %.3f\n", total / n
  }'
echo "requests per start, the connections they came on (nginx's \$connection) and the bytes sent:"
awk -v n="$runs" '{ kind = $3 ~ /^\/lobby\// ? "lobby content" : "update check"; r[kind]++; b[kind] += $NF
    if ($(NF-1) == 304) u[kind]++
    if (!((kind, $1) in seen)) { seen[kind, $1] = 1; c[kind]++ }
    if (!($1 in any)) { any[$1] = 1; all++ }; bytes += $NF }
  END { for (k in r) printf "  %-13s %.1f requests (%.1f unchanged, 304) on %.1f connections, %.1f KiB\n", k, r[k] / n, u[k] / n, c[k] / n, b[k] / n / 1024
        printf "  in all        %.1f connections, %.1f KiB\n", all / n, bytes / n / 1024 }' "$D/access.log"
if diff "$D/before.txt" "$D/after.txt" >"$D/changed.txt"; then
  echo "nothing changed in the game folder and the XDG folders"
else
  echo "the starts changed files (< before, > after):"
  cat "$D/changed.txt"
  exit 1
fi
