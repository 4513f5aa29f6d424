#!/bin/bash
# Update time over a player's line, with and without deltas: a release pair
# published as A and then as B with `publish-release --deltas 1`, a launcher
# folder holding A, and the download of B's changed files through a loopback
# link of a set bandwidth and a 40 ms round trip shared by all connections
# (tests/benchmarks/support/link_emulator.py), in one run, side by side:
#   curl --parallel fetching the whole update files (the reference),
#   Fetcher.exe fetching the whole files (no delta index),
#   Fetcher.exe with the delta index, building the files from A's.
# Prints the wall time and the bytes nginx served for each, at 20 and at
# 100 Mbit/s (MBITS and RTT_MS in the environment choose others). Not run by
# ctest.
#
#   tests/benchmarks/update/delta_link_time.sh [BUILD_DIR]
#   PAIR (environment): "game" (default), or "npm:PACKAGE:A:B" for a pair of
#   releases from the npm registry (kept in WORK_DIR/delta-sizes-packages).
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
bin=$build/bin
for program in publish-release Fetcher.exe fetcher_bench_launcher; do
  [ -x "$bin/$program" ] || { echo "build $program first ($bin)" >&2; exit 1; }
done
for tool in nginx curl python3; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
link=$root/tests/benchmarks/support/link_emulator.py
work=${WORK_DIR:-/tmp}
D=$(mktemp -d "$work/deltalink.XXXXXX")
chmod 755 "$D"
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$D"
}
trap cleanup EXIT INT TERM
export XDG_RUNTIME_DIR=$D/run # windows of this run only
mkdir -p "$XDG_RUNTIME_DIR" "$D/www" "$D/tmp"

# The pair's contents, A and B, each a folder of files.
case ${PAIR:-game} in
  game)
    python3 "$root/tests/benchmarks/support/game_like_pair.py" "$D/a" "$D/b"
    ;;
  npm:*)
    IFS=: read -r _ package va vb <<<"$PAIR"
    packages=$work/delta-sizes-packages
    mkdir -p "$packages"
    for v in "$va" "$vb"; do
      [ -f "$packages/$package-$v.tgz" ] || (cd "$packages" && npm pack --silent "$package@$v" >/dev/null)
      mkdir -p "$D/$v" && tar -xzf "$packages/$package-$v.tgz" -C "$D/$v"
    done
    mv "$D/$va/package" "$D/a"
    mv "$D/$vb/package" "$D/b"
    ;;
  *) echo "unknown PAIR $PAIR" >&2; exit 1 ;;
esac

# The content goes below Bin/game/: loose files, which the launcher folder
# below holds as A installed them.
release() {
  rm -rf "$D/release"
  mkdir -p "$D/release/Bin/LauncherCfg" "$D/release/Bin/game"
  sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>$1</ClientVersion>|" \
    "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$D/release/Bin/LauncherCfg/NewUpdateCfg.xml"
  cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$D/release/Bin/LauncherCfg/"
  cp -R "$2/." "$D/release/Bin/game/"
}
release A "$D/a"
"$bin/publish-release" "$D/release" "$D/www" >/dev/null
release B "$D/b"
"$bin/publish-release" "$D/release" "$D/www" --deltas 1 >/dev/null
cfg=$D/www/xclient_unpack/bin/launchercfg

L=$D/launcher
mkdir -p "$L/LauncherCfg/PatchTemp"
cp -R "$D/a" "$L/game"
cp "$cfg/clientfilelist_1.xml" "$L/LauncherCfg/ClientFileList.xml"
cp "$bin/Fetcher.exe" "$L/"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
linkport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# The download list of B's changed files, and curl's configuration for the
# same update files, both through the link.
python3 - "$cfg" "$D" "http://127.0.0.1:$linkport" <<'PY'
import re, sys
cfg, d, base = sys.argv[1:]
def entries(n):
    text = open(f"{cfg}/clientfilelist_{n}.xml", encoding="latin-1").read()
    return {m[0]: (m[1], m[2]) for m in re.findall(r'FileName="([^"]+)" MD5="([^"]+)" Size="(\d+)"', text)}
old, new = entries(1), entries(2)
files, curl = [], []
for name, (md5, size) in sorted(new.items()):
    if old.get(name, (None,))[0] == md5:
        continue
    download = name.replace("..\\", "", 1) + ".gz"  # "#..\bin\x" -> "#bin\x.gz"
    files.append(f'<File FileName="{download}" MD5="{md5}" Size="{size}" />')
    path = download.lstrip("#").replace("\\", "/").lower()
    curl.append(f'url = "{base}/xclient_unpack/{path}"\noutput = "{d}/curl/{path}"\n')
open(f"{d}/list.xml", "w", encoding="latin-1").write(
    f'<Root>\n<UpdateUrl Value="{base}" />\n<WndName Value="Bench Launcher" />\n<LogTime Value="bench" />\n'
    + "\n".join(files) + "\n</Root>\n")
open(f"{d}/curl.cfg", "w").write("".join(curl))
print(len(files), file=open(f"{d}/count", "w"))
PY
count=$(cat "$D/count")

cat >"$D/nginx.conf" <<CONF
user root;
worker_processes 1;
pid nginx.pid;
error_log error.log;
daemon off;
events { worker_connections 256; }
http {
  log_format bytes '\$body_bytes_sent';
  access_log access.log bytes;
  client_body_temp_path tmp/body; proxy_temp_path tmp/proxy; fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi; scgi_temp_path tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  server { listen 127.0.0.1:$port; root www; }
}
CONF
nginx -p "$D/" -e "$D/error.log" -c "$D/nginx.conf" &
pids="$pids $!"
i=0
until (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 500 ] && exit 1
  sleep 0.01
done

served() { awk '{s+=$1} END {print s+0}' "$D/access.log"; }

# fetcher_run WITH_INDEX: prints "seconds bytes-served"
fetcher_run() {
  rm -rf "$L/LauncherCfg/PatchTemp"
  mkdir -p "$L/LauncherCfg/PatchTemp"
  cp "$D/list.xml" "$L/LauncherCfg/PatchTemp/TmpDownloadList.xml"
  [ "$1" = 1 ] && cp "$cfg/deltaindex_2.xml" "$L/LauncherCfg/PatchTemp/DeltaIndex.xml"
  : >"$D/access.log"
  (cd "$L" && exec ./Fetcher.exe) &
  local pid=$!
  set -- $("$bin/fetcher_bench_launcher" "Bench Launcher" 900) || { echo "Fetcher.exe run failed" >&2; kill $pid; exit 1; }
  wait $pid
  [ "$2" = "$count" ] || { echo "only $2 of $count files verified" >&2; exit 1; }
  echo "$1 $(served)"
}

curl_run() {
  rm -rf "$D/curl"
  : >"$D/access.log"
  local t0=$EPOCHREALTIME
  curl -s --no-progress-meter --noproxy '*' --parallel --parallel-max 16 --create-dirs -K "$D/curl.cfg" || { echo "curl failed" >&2; exit 1; }
  awk -v a="$t0" -v b="$EPOCHREALTIME" -v s="$(served)" 'BEGIN {printf "%.2f %d\n", b-a, s}'
}

echo "$count changed files; deltas $(grep -c '<Delta ' "$cfg/deltaindex_2.xml") of them"
for mbit in ${MBITS:-20 100}; do
  python3 "$link" "$linkport" "$port" "$mbit" ${RTT_MS:-40} >"$D/link.txt" &
  lp=$!
  pids="$pids $lp"
  until grep -q ready "$D/link.txt" 2>/dev/null; do sleep 0.05; done
  set -- $(curl_run)
  c=$1 cb=$2
  set -- $(fetcher_run 0)
  w=$1 wb=$2
  set -- $(fetcher_run 1)
  d=$1 db=$2
  kill "$lp"
  wait "$lp" 2>/dev/null || true
  awk -v m="$mbit" -v r="${RTT_MS:-40}" -v c="$c" -v cb="$cb" -v w="$w" -v wb="$wb" -v d="$d" -v db="$db" 'BEGIN {
    printf "%3d Mbit/s, %d ms: curl whole %7.2f s %9.1f KiB | Fetcher.exe whole %7.2f s %9.1f KiB | deltas %7.2f s %9.1f KiB | deltas/whole %.3f (goal at most 0.35)\n",
      m, r, c, cb/1024, w, wb/1024, d, db/1024, d/w
  }'
done
