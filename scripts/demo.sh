#!/bin/sh
# The launcher's main job on the bundled sample release: installs what is
# missing, builds, publishes two versions of a small client with
# publish-release, serves them with nginx on 127.0.0.1:28080 (the sample's
# update server), lays out a game folder at the first version and runs the
# launcher in it: it finds the newer version, has Fetcher.exe download it and
# then starts the game (a stand-in that only records its start). When the
# launcher updates itself on the way, the demo waits for the restarted copy.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh" release
bin="$root/build/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-demo.XXXXXX")
www="$work/www"
mkdir -p "$www"

# Release of client version $1, inner version $2, in folder $3.
make_release() {
  rm -rf "$3"
  cp -R "$root/sample/release" "$3"
  sed -i "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>$1</ClientVersion>|;
          s|<InnerVersion>.*</InnerVersion>|<InnerVersion>$2</InnerVersion>|" \
    "$3/Bin/LauncherCfg/NewUpdateCfg.xml"
  mkdir -p "$3/data"
  head -c 3000000 /dev/urandom >"$3/data/world.pak"
  printf 'game library %s\n' "$1" >"$3/Bin/game.dll"
  cp "$bin/launcher.exe" "$bin/Fetcher.exe" "$3/Bin/"
}

echo "== publishing versions 1 and 2 into $www"
make_release 2026.12.01.1 1 "$work/release1"
"$bin/publish-release" "$work/release1" "$www"
make_release 2026.12.02.1 2 "$work/release2"
"$bin/publish-release" "$work/release2" "$www"

# nginx in the foreground of its own prefix, stopped when the demo ends.
user=""
[ "$(id -u)" = 0 ] && user="user root;"
cat >"$work/nginx.conf" <<EOF
$user
worker_processes 1;
daemon on;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx-access.log;
  server { listen 127.0.0.1:28080; root $www; }
}
EOF
nginx -p "$work" -c "$work/nginx.conf"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true' EXIT

# The installed client: version 1, with its launcher, the downloader and a
# stand-in game program.
game="$work/game"
cp -R "$work/release1" "$game"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/LauncherFileList.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/ClientFileList.xml"
cp "$bin/fake_client" "$game/Bin/Game.exe"
export FAKE_CLIENT_RECORD="$work/game-started.txt" FAKE_CLIENT_LIFETIME_MS=1000
echo "== game folder: $game"
(cd "$game/Bin" && ./launcher.exe) || echo "== launcher ended with $?"
# A launcher that updated itself has restarted through launcher.exe.new and
# goes on in the background: wait for it (at most two minutes).
launcher_running() {
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      "$game/Bin/launcher.exe" | "$game/Bin/launcher.exe.new") return 0 ;;
    esac
  done
  return 1
}
waited=0
while launcher_running && [ "$waited" -lt 240 ]; do
  sleep 0.5
  waited=$((waited + 1))
done
if launcher_running; then
  echo "== the restarted launcher did not end within two minutes; stopping it"
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      "$game/Bin/launcher.exe" | "$game/Bin/launcher.exe.new") kill "${p#/proc/}" 2>/dev/null || true ;;
    esac
  done
fi
echo "== launcher log ($game/Bin/log/launcher.l):"
iconv -f CP936 -t UTF-8 "$game/Bin/log/launcher.l" | tr -d '\r'
echo "== downloaded by Fetcher.exe ($game/Bin/LauncherCfg/PatchTemp):"
ls -la "$game/Bin/LauncherCfg/PatchTemp" || true
echo "== the game program was started with:"
cat "$FAKE_CLIENT_RECORD" 2>/dev/null || echo "(not started)"
