#!/bin/sh
# Soak run (not part of CI): scripts/soak.sh [RUNS]
# Publishes RUNS (default 50) releases of the sample game whose contents
# alternate between two sets, A and B (each with a launcher of its own, so
# every update also replaces the launcher), serves them with nginx on
# loopback, and runs the launcher in one game folder after each publication.
# Per run it records, from /proc while the launcher runs (its restarted copy
# included): the most open files, the most threads and the peak resident
# memory; and afterwards: the version the game reports, files left in the
# game folder and in "PatchTemp", and the size of the packs. It prints a
# table and a summary, and fails when an update did not complete, a process
# stayed behind, or a figure grew from the early runs to the last ones (logs
# excepted: the clean-up keeps them by design).
# Needs a built tree (scripts/build.sh release) and nginx.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
runs=${1:-50}
for program in launcher.exe Fetcher.exe sample_game publish-release; do
  [ -x "$bin/$program" ] || { echo "soak: $bin/$program missing; run scripts/build.sh release" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/launcher-soak.XXXXXX")
www="$work/www"
game="$work/game"
mkdir -p "$www"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export SAMPLE_GAME_OUTPUT="$work/game.txt"

# The two contents: the files of A and of B, the same sizes, other bytes.
make_content() {
  content="$work/content-$1"
  mkdir -p "$content/Bin/LauncherCfg" "$content/data/maps" "$content/data/sound" "$content/data/many"
  cp "$bin/launcher.exe" "$bin/Fetcher.exe" "$content/Bin/"
  [ "$1" = B ] && printf '\n# release B\n' >>"$content/Bin/launcher.exe"
  cp "$bin/sample_game" "$content/Bin/Game.exe"
  cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$content/Bin/LauncherCfg/"
  printf 'game library of release %s\n' "$1" >"$content/Bin/game.dll"
  head -c 3000000 /dev/urandom >"$content/data/maps/world.map"
  head -c 200000 /dev/urandom >"$content/data/sound/theme.ogg"
  i=0
  while [ "$i" -lt 200 ]; do
    head -c 4096 /dev/urandom >"$content/data/many/$i.bin"
    i=$((i + 1))
  done
}
make_content A
make_content B

# Release number $1: content A for odd numbers, B for even ones.
make_release() {
  release="$work/release"
  rm -rf "$release"
  if [ $(($1 % 2)) = 1 ]; then content=A; else content=B; fi
  cp -R "$work/content-$content" "$release"
  # Versions of one length: a pack entry that grows moves to the end of its
  # pack, and only the organiser reclaims the space it leaves.
  version=$(printf '2026.12.01.%03d' "$1")
  printf '%s\n' "$version" >"$release/data/version.txt"
  sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>$version</ClientVersion>|;
       s|<InnerVersion>.*</InnerVersion>|<InnerVersion>$1</InnerVersion>|;
       s|127.0.0.1:28080|127.0.0.1:$port|" \
    "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$release/Bin/LauncherCfg/NewUpdateCfg.xml"
}

user=""
[ "$(id -u)" = 0 ] && user="user root;"
# A port of its own: the next one when nginx cannot listen on it.
port=$((20000 + $$ % 20000))
tries=0
while :; do
  cat >"$work/nginx.conf" <<CONF
$user
worker_processes 1;
daemon on;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 256; }
http {
  access_log $work/nginx-access.log;
  server { listen 127.0.0.1:$port; root $www; }
}
CONF
  nginx -p "$work" -c "$work/nginx.conf" 2>/dev/null && break
  tries=$((tries + 1))
  [ "$tries" -lt 20 ] || { echo "soak: nginx did not start" >&2; cat "$work/nginx-error.log" >&2; exit 1; }
  port=$((port + 1))
done
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true' EXIT

# A new game folder: launcher and downloader of A, client version 0.
mkdir -p "$game/Bin/LauncherCfg"
cp "$work/content-A/Bin/launcher.exe" "$work/content-A/Bin/Fetcher.exe" "$game/Bin/"
cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$game/Bin/LauncherCfg/"
sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>0</ClientVersion>|; s|127.0.0.1:28080|127.0.0.1:$port|" \
  "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$game/Bin/LauncherCfg/NewUpdateCfg.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/LauncherFileList.xml"
printf '<Root></Root>\n' >"$game/Bin/LauncherCfg/ClientFileList.xml"
: >"$game/Bin/Data.vsk"

# The ids of running processes whose program is $1 (also as a ".new" copy).
pids_of() {
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in
      "$1"*) echo "${p#/proc/}" ;;
    esac
  done
}

status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

table="$work/table.txt"
printf '%4s %-14s %5s %7s %8s %6s %6s %6s %10s %s\n' run version fds threads peakKiB game temp logs packs result >"$table"
failed=0
run=1
while [ "$run" -le "$runs" ]; do
  make_release "$run"
  "$bin/publish-release" "$work/release" "$www" >"$work/publish.txt" 2>&1 || { cat "$work/publish.txt"; exit 1; }
  rm -f "$SAMPLE_GAME_OUTPUT"
  (cd "$game/Bin" && exec ./launcher.exe >/dev/null 2>>"$work/stderr.txt") &
  fds=0 threads=0 peak=0 waited=0 gone=0
  # Sample every launcher of the folder until none has been seen for 3 s (a
  # launcher restarting itself leaves a moment with none), at most 3 minutes.
  while :; do
    live=$(pids_of "$game/Bin/launcher.exe")
    if [ -z "$live" ]; then gone=$((gone + 1)); else gone=0; fi
    [ "$gone" -gt 60 ] && break
    for pid in $live; do
      n=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
      [ "$n" -gt "$fds" ] && fds=$n
      t=$(status_field "$pid" Threads)
      [ -n "$t" ] && [ "$t" -gt "$threads" ] && threads=$t
      h=$(status_field "$pid" VmHWM)
      [ -n "$h" ] && [ "$h" -gt "$peak" ] && peak=$h
    done
    waited=$((waited + 1))
    [ "$waited" -gt 3600 ] && break
    sleep 0.05
  done
  wait || true
  result=ok
  shown=$(sed -n 's/^Tarn sample game, version //p' "$SAMPLE_GAME_OUTPUT" 2>/dev/null || true)
  [ "$shown" = "$(printf '2026.12.01.%03d' "$run")" ] || result="game-shows-${shown:-nothing}"
  left=$(pids_of "$game/Bin/launcher.exe"; pids_of "$game/Bin/Fetcher.exe")
  if [ -n "$left" ]; then
    result="$result,process-left"
    for pid in $left; do kill -9 "$pid" 2>/dev/null || true; done
  fi
  gamefiles=$(find "$game" -type f ! -path "*/PatchTemp/*" ! -path "$game/Bin/log/*" | wc -l)
  temp=$(find "$game/Bin/LauncherCfg/PatchTemp" -type f ! -name '*.log' ! -name '*.err' 2>/dev/null | wc -l)
  logs=$(find "$game/Bin/LauncherCfg/PatchTemp" -type f \( -name '*.log' -o -name '*.err' \) 2>/dev/null | wc -l)
  packs=$(cat "$game"/Bin/Data*.vsk | wc -c)
  [ "$result" = ok ] || failed=1
  printf '%4s %-14s %5s %7s %8s %6s %6s %6s %10s %s\n' "$run" "${shown:--}" "$fds" "$threads" "$peak" \
    "$gamefiles" "$temp" "$logs" "$packs" "$result" >>"$table"
  tail -1 "$table"
  run=$((run + 1))
done

cat "$table"
# Growth: the highest figure of the last ten runs against the highest of
# ten early ones (from run 3 on, when both contents have been installed over
# each other); peak memory may vary by a quarter and 2 MiB, the packs by
# 64 KiB (a small entry whose compressed size grows by a byte moves).
awk -v runs="$runs" '
  NR > 1 { for (i = 3; i <= 9; i++) v[$1, i] = $i }
  END {
    split("fds threads peakKiB game temp logs packs", name, " ")
    e1 = 3; e2 = runs < 12 ? runs : 12; l1 = runs > 12 ? runs - 9 : 3
    bad = 0
    for (i = 3; i <= 9; i++) {
      a = 0; b = 0
      for (r = e1; r <= e2; r++) if (v[r, i] + 0 > a) a = v[r, i] + 0
      for (r = l1; r <= runs; r++) if (v[r, i] + 0 > b) b = v[r, i] + 0
      n = name[i - 2]
      limit = (n == "peakKiB") ? a * 1.25 + 2048 : (n == "packs") ? a + 65536 : a
      note = ""
      if (n == "logs") note = " (kept by the clean-up; not counted as a failure)"
      else if (b > limit) { note = " GROWTH"; bad = 1 }
      printf "%-8s runs %d-%d: %s, runs %d-%d: %s%s\n", n, e1, e2, a, l1, runs, b, note
    }
    exit bad
  }' "$table" || failed=1
echo "soak folder: $work"
[ "$failed" = 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit "$failed"
