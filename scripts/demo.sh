#!/bin/sh
# The launcher's main job on the bundled sample release. Installs what is
# missing, builds, makes two releases of the sample game (A and B, each with
# the sample window skin painted by sample-skin), publishes
# them with publish-release and serves them with nginx on 127.0.0.1:28080 (the
# sample's update server). A new game folder (the launcher, the downloader
# program and the update configuration, no client files yet) is brought to A
# by the launcher from A's full client package (a 7z archive that its layout
# names), after which its check finds A current and starts the game; then B is
# published and the launcher runs again: it updates
# itself (B ships a changed launcher.exe), has Fetcher.exe download what
# changed, installs it into the packs and loose files, commits B, cleans up and
# starts the game, which prints its version and the entries of its packs.
#
# DEMO_PROGRAMS=windows runs the Windows build's launcher, downloader program
# and game (scripts/build-windows.sh) under Wine instead; the servers and the
# release tools stay Linux programs. Debian has no Windows 7-Zip, which the
# full package needs, so there the new folder reaches A by the normal update.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/build.sh" release
bin="$root/build/bin"
programs="$bin" runner="" game_program=sample_game full_package=yes
if [ "${DEMO_PROGRAMS:-}" = windows ]; then
  "$root/scripts/build-windows.sh"
  export WINEDEBUG=-all
  if [ -n "${DISPLAY:-}" ]; then
    # The launcher's window on this display: a prefix whose programs draw
    # there, its server started afresh with this display.
    export WINEPREFIX="$root/build-win32/wine-display"
    wineserver -k 2>/dev/null || true
    "$root/scripts/wine-prefix.sh" x11
  else
    # Without a display nobody could answer the system's boxes.
    export WINEPREFIX="$root/build-win32/wine" LAUNCHER_HEADLESS=1
    "$root/scripts/wine-prefix.sh"
  fi
  programs="$root/build-win32/bin" runner=wine game_program=sample_game.exe full_package=no
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-demo.XXXXXX")
www="$work/www"
game="$work/game"
mkdir -p "$www"

# Release $1 (client version $2, inner version $3) in $work/release-$1.
make_release() {
  release="$work/release-$1"
  rm -rf "$release"
  cp -R "$root/sample/release" "$release"
  "$bin/sample-skin" "$release/Bin"
  sed -i "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>$2</ClientVersion>|;
          s|<InnerVersion>.*</InnerVersion>|<InnerVersion>$3</InnerVersion>|" \
    "$release/Bin/LauncherCfg/NewUpdateCfg.xml"
  mkdir -p "$release/Bin/config"
  printf '#ver:%s\n[Tarn]\nlogin=127.0.0.1:7000\n' "$3" >"$release/Bin/config/serverlist.ini"
  cp "$programs/launcher.exe" "$programs/Fetcher.exe" "$release/Bin/"
  cp "$programs/$game_program" "$release/Bin/Game.exe"
  printf 'game library of release %s\n' "$1" >"$release/Bin/game.dll"
  mkdir -p "$release/data/maps" "$release/data/sound"
  printf '%s\n' "$2" >"$release/data/version.txt"
  head -c 3000000 /dev/urandom >"$release/data/maps/world.map"
  head -c 200000 /dev/urandom >"$release/data/sound/theme.ogg"
}

make_release A 2026.12.01.1 1
make_release B 2026.12.02.1 2
# B keeps A's sound, changes the world map and ships a changed launcher.
cp "$work/release-A/data/sound/theme.ogg" "$work/release-B/data/sound/theme.ogg"
printf '\n# release B\n' >>"$work/release-B/Bin/launcher.exe"

user=""
[ "$(id -u)" = 0 ] && user="user root;"
cat >"$work/nginx.conf" <<CONF
$user
worker_processes 1;
daemon on;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  access_log $work/nginx-access.log;
  server { listen 127.0.0.1:28080; root $www; limit_rate ${DEMO_RATE:-0}; }
}
CONF
nginx -p "$work" -c "$work/nginx.conf"
# The news page that the sample layout shows inside the window.
mkdir -p "$www/news"
cp "$root/sample/news/index.html" "$root/sample/news/style.css" "$www/news/"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true' EXIT

# A new game folder: the launcher and the downloader program of A, the window
# layout with its skin and the update servers; client version 0, nothing
# installed.
mkdir -p "$game/Bin/LauncherCfg"
cp "$work/release-A/Bin/launcher.exe" "$work/release-A/Bin/Fetcher.exe" "$game/Bin/"
# The layout names A's full package; the package's own layout replaces it.
full_entry='<FullZipFile URL="http://127.0.0.1:28080/full.7z"/>'
[ "$full_package" = yes ] || full_entry=""
sed "s|<usersettings>|<usersettings>$full_entry|" \
  "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" >"$game/Bin/LauncherCfg/NewLauncherCfg.xml"
# The window's pictures come from the launcher's own folder before any update.
"$bin/sample-skin" "$game/Bin"
sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>0</ClientVersion>|" \
  "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$game/Bin/LauncherCfg/NewUpdateCfg.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/LauncherFileList.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/ClientFileList.xml"

# The processes of the game folder's launcher (and its restarted copy); a
# Windows one runs as Wine's loader, started as launcher.exe in the folder.
launcher_processes() {
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      "$game/Bin/launcher.exe"*) echo "${p#/proc/}" ;;
      */wine*)
        if [ "$(readlink "$p/cwd" 2>/dev/null)" = "$game/Bin" ] &&
          tr '\0' '\n' <"$p/cmdline" 2>/dev/null | head -n1 | grep -qi 'launcher\.exe'; then
          echo "${p#/proc/}"
        fi ;;
    esac
  done
}
launcher_running() { [ -n "$(launcher_processes)" ]; }

# Runs the launcher in the game folder and waits for it, and for the copy it
# restarts when it updates itself (at most two minutes).
run_launcher() {
  (cd "$game/Bin" && $runner ./launcher.exe) || echo "== launcher ended with $?"
  waited=0
  while launcher_running && [ "$waited" -lt 240 ]; do
    sleep 0.5
    waited=$((waited + 1))
  done
  if launcher_running; then
    echo "== the launcher did not end within two minutes; stopping it"
    for p in $(launcher_processes); do kill "$p" 2>/dev/null || true; done
  fi
}

# The lobby content the sample layout names: a bulletin (GBK), the lobby,
# shop and activity lists and a picture of each; the other sources are
# absent and only logged.
publish_lobby() {
  mkdir -p "$www/lobby"
  printf '\xbb\xb6\xd3\xad\xc0\xb4\xb5\xbd Tarn\r\nRelease %s is out: the world map changed, the theme stays.\r\n' "$1" \
    >"$www/lobby/bulletin.txt"
  printf '[lobby]\nrelease=%s\n' "$1" >"$www/lobby/lobby.ini"
  printf '[shop]\nrelease=%s\n' "$1" >"$www/lobby/shop.ini"
  printf '[activity]\nrelease=%s\n' "$1" >"$www/lobby/activity.ini"
  head -c 20000 /dev/urandom >"$www/lobby/pic0.jpg"
  head -c 20000 /dev/urandom >"$www/lobby/activity0.jpg"
}

echo "== publishing release A into $www"
if [ "$full_package" = yes ]; then
  "$bin/publish-release" "$work/release-A" "$www" --full-package "$www/full.7z"
  echo "== installing A from its full package: the launcher in $game"
else
  "$bin/publish-release" "$work/release-A" "$www"
  echo "== installing A: the launcher in $game"
fi
publish_lobby A
run_launcher

echo "== publishing release B"
"$bin/publish-release" "$work/release-B" "$www"
publish_lobby B
echo "== updating to B: the launcher in $game"
run_launcher

echo "== game folder: $game"
echo "== logs (GBK; iconv -f CP936 to read them): the launcher's $game/Bin/log/launcher.l;"
echo "   the update module's and Fetcher.exe's in $game/Bin/LauncherCfg/PatchTemp/"
if cmp -s "$game/Bin/launcher.exe" "$work/release-B/Bin/launcher.exe"; then
  echo "== the launcher updated itself: launcher.exe is release B's"
else
  echo "== launcher.exe is not release B's"
fi
echo "== lobby content in the game folder:"
(cd "$game/Bin" && ls -l Config/Bulletin.txt Lobby/lobbylayout.ini Lobby/ShopRecommend.ini Lobby/Activity.ini \
  "Lobby/480x220(1).jpg" "Lobby/Activity_(1).jpg") || echo "== lobby content missing"
