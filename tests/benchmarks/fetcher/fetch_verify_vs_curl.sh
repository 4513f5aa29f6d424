#!/bin/bash
# Times Fetcher.exe fetching and verifying 2,000 update files (about 500 MiB,
# a few KiB to a few MiB each) from a loopback nginx, against, in the same
# run and on the same nginx: the curl tool fetching the same files with
# --parallel --parallel-max 16 and no check, and Fetcher.exe verifying the
# same files alone (a run that finds them all in place and fetches nothing).
# Reports both ratios and Fetcher.exe's peak memory; then a run under a
# speed limit, counting bytes over time. Not run by ctest.
#
#   tests/benchmarks/fetcher/fetch_verify_vs_curl.sh [BUILD_DIR] [ROUNDS] [FILES] [MIB]
#   OUT_DIR (environment): where the downloads land; default /dev/shm.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
count=${3:-2000}
mib=${4:-500}
fetcher=$build/bin/Fetcher.exe
driver=$build/bin/fetcher_bench_launcher
[ -x "$fetcher" ] && [ -x "$driver" ] || { echo "build Fetcher.exe and fetcher_bench_launcher first ($build/bin)" >&2; exit 1; }
command -v curl >/dev/null && [ -x /usr/bin/time ] && command -v python3 >/dev/null ||
  { echo "needs curl, python3 and /usr/bin/time" >&2; exit 1; }

D=$(mktemp -d /tmp/fetcherbench.XXXXXX)
chmod 755 "$D"
out=${OUT_DIR:-/dev/shm}
out=$(mktemp -d "$out/fetcherbench-out.XXXXXX")
L=$out/launcher   # the launcher folder Fetcher.exe runs in
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$D" "$out"
}
trap cleanup EXIT INT TERM
export XDG_RUNTIME_DIR=$D/run   # windows of this run only
mkdir -p "$XDG_RUNTIME_DIR" "$D/www" "$D/tmp" "$L/LauncherCfg/PatchTemp" "$out/curl"
cp "$fetcher" "$L/Fetcher.exe"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port
echo "creating $count update files of about $mib MiB in all..."
python3 - "$D/www" "$L/LauncherCfg/PatchTemp" "$out/curl" "$base" "$count" "$mib" <<'PY'
import hashlib, math, os, random, struct, sys, zlib
www, patch, curl_out, base, count, mib = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
rng = random.Random(11)
# Sizes spread evenly on a log scale from 4 KiB to 4 MiB, scaled to the total.
raw = [math.exp(rng.uniform(math.log(4096), math.log(4 << 20))) for _ in range(count)]
scale = mib * 1048576 / 0.85 / sum(raw)  # the update files, not the content, total MIB
entries, cfg = [], []
for i, r in enumerate(raw):
    size = max(1024, int(r * scale))
    # Mostly random bytes with runs between: zlib shrinks it a little, like game data.
    blocks = []
    left = size
    while left > 0:
        n = min(left, 8192)
        blocks.append(os.urandom(n) if rng.random() < 0.85 else bytes([rng.randrange(256)]) * n)
        left -= n
    content = b"".join(blocks)
    name = "data\\%02d\\file%04d.pak.gz" % (i % 40, i)
    path = os.path.join(www, "xclient_unpack", name.replace("\\", "/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<I", len(content)) + zlib.compress(content, 1))
    entries.append('<File FileName="%s" MD5="%s" Size="%d" />' % (name, hashlib.md5(content).hexdigest(), len(content)))
    rel = name.replace("\\", "/")
    cfg.append('url = "%s/xclient_unpack/%s"\noutput = "%s/%s"\n' % (base, rel, curl_out, rel))
with open(os.path.join(patch, "TmpDownloadList.xml"), "w") as f:
    f.write('<Root>\n<UpdateUrl Value="%s" />\n<WndName Value="Bench Launcher" />\n<LogTime Value="bench" />\n%s\n</Root>\n'
            % (base, "\n".join(entries)))
with open(os.path.join(os.path.dirname(curl_out), "curl.cfg"), "w") as f:
    f.write("".join(cfg))
PY
cp "$L/LauncherCfg/PatchTemp/TmpDownloadList.xml" "$D/list.xml"
bytes=$(find "$D/www/xclient_unpack" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')

cat > "$D/nginx.conf" <<CONF
user root;
worker_processes 1;
pid nginx.pid;
error_log error.log;
daemon off;
events { worker_connections 256; }
http {
  access_log access.log;
  client_body_temp_path tmp/body; proxy_temp_path tmp/proxy; fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi; scgi_temp_path tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 100000;
  server { listen 127.0.0.1:$port; root www; }
}
CONF
nginx -p "$D/" -e "$D/error.log" -c "$D/nginx.conf" & nginx_pid=$!
i=0; until (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do i=$((i+1)); [ $i -gt 500 ] && exit 1; sleep 0.01; done
find "$D/www" -type f -exec cat {} + > /dev/null   # every run reads memory

requests() { grep -c '"GET ' "$D/access.log" || true; }

# curl_run: prints "seconds peak-KiB"
curl_run() {
  rm -rf "$out/curl"
  /usr/bin/time -f "%e %M" -o "$D/time.txt" curl -s --no-progress-meter --parallel --parallel-max 16 --create-dirs -K "$out/curl.cfg" ||
    { echo "curl failed" >&2; exit 1; }
  [ "$(find "$out/curl" -type f | wc -l)" = "$count" ] || { echo "curl fetched too few files" >&2; exit 1; }
  cat "$D/time.txt"
}

# fetcher_run KEEP: prints "driver-seconds peak-KiB records cpu-seconds"; KEEP=1 keeps
# the files in place (for the verification-only run that follows).
fetcher_run() {
  if [ "$1" = 0 ]; then
    rm -rf "$L/LauncherCfg/PatchTemp"
    mkdir -p "$L/LauncherCfg/PatchTemp"
    cp "$D/list.xml" "$L/LauncherCfg/PatchTemp/TmpDownloadList.xml"
  fi
  (cd "$L" && exec /usr/bin/time -f "%e %M %U %S" -o "$D/ftime.txt" ./Fetcher.exe) & local pid=$!
  set -- $("$driver" "Bench Launcher" 600) || { echo "Fetcher.exe run failed" >&2; kill $pid; exit 1; }
  wait $pid
  [ "$2" = "$count" ] || { echo "only $2 of $count files verified" >&2; exit 1; }
  echo "$1 $(cut -d' ' -f2 "$D/ftime.txt") $4 $5 $(awk '{print $3+$4}' "$D/ftime.txt")"
}

min() { awk -v a="$1" -v b="$2" 'BEGIN{print (b<a)?b:a}'; }
bc_=999999; bf=999999; bv=999999; bfc=999999; bvc=999999; peak=0
r=0
while [ $r -lt "$rounds" ]; do
  set -- $(curl_run); c=$1
  set -- $(fetcher_run 0); f=$1; fm=$2; fc=$5
  before=$(requests)
  set -- $(fetcher_run 1); v=$1; vm=$2; vc=$5
  [ "$(requests)" = "$before" ] || { echo "the verification run fetched files" >&2; exit 1; }
  echo "  round $((r+1)): curl $c s | Fetcher.exe $f s, $fc CPU-s (peak $((fm/1024)) MiB) | verification alone $v s, $vc CPU-s (peak $((vm/1024)) MiB)"
  bc_=$(min "$bc_" "$c"); bf=$(min "$bf" "$f"); bv=$(min "$bv" "$v"); bfc=$(min "$bfc" "$fc"); bvc=$(min "$bvc" "$vc")
  [ "$fm" -gt "$peak" ] && peak=$fm
  [ "$vm" -gt "$peak" ] && peak=$vm
  r=$((r+1))
done
awk -v c="$bc_" -v f="$bf" -v v="$bv" -v fc="$bfc" -v vc="$bvc" -v p="$peak" -v b="$bytes" -v n="$count" 'BEGIN {
  printf "%d files, %.0f MiB (best of the rounds)\n", n, b/1048576
  printf "  curl --parallel-max 16, no check: %6.2f s  %6.0f MiB/s\n", c, b/1048576/c
  printf "  Fetcher.exe fetch + verify:       %6.2f s  %6.0f MiB/s   %5.2f CPU-s   peak memory %.1f MiB\n", f, b/1048576/f, fc, p/1024
  printf "  Fetcher.exe verification alone:   %6.2f s                %5.2f CPU-s\n", v, vc
  printf "  Fetcher.exe / (curl + verification) = %.2f   (goal: at most 1)\n", f/(c+v)
  printf "  Fetcher.exe / curl                   = %.2f   (aim: 1)\n", f/c
}'

# The speed limit over all transfers together: bytes counted over the time taken.
limit=${LIMIT_KIB:-102400}
printf '[Download]\nSpeedLimit=%s\n' "$limit" > "$L/Fetcher.ini"
set -- $(fetcher_run 0); s=$1; recs=$4
rm -f "$L/Fetcher.ini"
awk -v s="$s" -v b="$bytes" -v l="$limit" -v r="$recs" 'BEGIN {
  printf "  speed limit %d KiB/s over 16 transfers: %.2f s, %.0f KiB/s on average (%.1f%% of the limit), %d progress records\n",
    l, s, b/1024/s, 100*b/1024/s/l, r }'
