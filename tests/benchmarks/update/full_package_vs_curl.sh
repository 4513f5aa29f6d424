#!/bin/bash
# The full client package on a loopback nginx: the engine's download (its own
# HTTP client) against curl on the same file in the same run, each process's
# peak memory, and the engine's unpacking (7z, the moves into the client
# folder and the clean-up) against 7z alone on the same archive. The best of
# ROUNDS runs of each. Not run by ctest.
#
#   tests/benchmarks/update/full_package_vs_curl.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   SIZE_MIB of noise in four files, stored uncompressed (default 1024);
#   ROUNDS default 3.
#   WORK_DIR (environment): where the package and the client folder go
#   (default /dev/shm, so the figures show the programs rather than the disk).
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
mib=${2:-1024}
rounds=${3:-3}
bench=$build/bin/full_package_bench
[ -x "$bench" ] || { echo "build full_package_bench first ($bench)" >&2; exit 1; }
command -v curl >/dev/null && command -v 7z >/dev/null && [ -x /usr/bin/time ] ||
  { echo "needs curl, 7z and /usr/bin/time" >&2; exit 1; }

D=$(mktemp -d "${WORK_DIR:-/dev/shm}/fullpkgbench.XXXXXX")
chmod 755 "$D"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$D"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { i=0; until (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null; do i=$((i+1)); [ $i -gt 500 ] && return 1; sleep 0.01; done; }
# "<seconds> <peak KiB>" of one command; its standard output in $D/out.txt.
timed() { /usr/bin/time -f "%e %M" -o "$D/time.txt" "$@" >"$D/out.txt" 2>"$D/err.txt" || { cat "$D/err.txt" >&2; return 1; }; cat "$D/time.txt"; }
# Keeps the smaller of two numbers in the named variable (empty: none yet).
best() { if [ -z "${!1}" ] || awk -v a="$2" -v b="${!1}" 'BEGIN { exit !(a < b) }'; then printf -v "$1" '%s' "$2"; fi; }
most() { if [ -z "${!1}" ] || [ "$2" -gt "${!1}" ]; then printf -v "$1" '%s' "$2"; fi; }

echo "making a package of $mib MiB..."
mkdir -p "$D/src/Install/Tarn/Bin" "$D/www" "$D/tmp"
for i in 1 2 3 4; do head -c $((mib / 4))M /dev/urandom > "$D/src/Install/Tarn/Bin/Data$i.PAK"; done
(cd "$D/src" && 7z a -mx0 -bso0 -bsp0 "$D/www/full.7z" Install)
rm -rf "$D/src"
bytes=$(stat -c %s "$D/www/full.7z")

port=$(free_port)
cat > "$D/nginx.conf" <<CONF
$( [ "$(id -u)" = 0 ] && echo "user root;" )
worker_processes 1;
pid nginx.pid;
error_log error.log;
daemon off;
events { worker_connections 64; }
http {
  access_log access.log;
  client_body_temp_path tmp/body; proxy_temp_path tmp/proxy; fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi; scgi_temp_path tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  server { listen 127.0.0.1:$port; root www; }
}
CONF
nginx -p "$D/" -e "$D/error.log" -c "$D/nginx.conf" & nginx_pid=$!
wait_port "$port"
url=http://127.0.0.1:$port/Full.7z
mkdir -p "$D/client" "$D/curl"

l_s="" l_kib="" c_s="" c_kib="" z_s="" z_kib="" u_s="" u_kib=""
for round in $(seq "$rounds"); do
  echo "download round $round..."
  rm -rf "$D/client/Install"
  read -r s kib < <(timed "$bench" download "$D/client" "$url"); best l_s "$s"; most l_kib "$kib"
  cmp -s "$D/client/Install/Full.7z" "$D/www/full.7z" || { echo "the engine's copy differs" >&2; exit 1; }
  read -r s kib < <(timed curl -sS -o "$D/curl/full.7z" "http://127.0.0.1:$port/full.7z"); best c_s "$s"; most c_kib "$kib"
  rm -f "$D/curl/full.7z"
done

# Both unpack a second name of the archive the engine downloaded (its date
# makes the engine's check find it complete).
ln "$D/client/Install/Full.7z" "$D/keep.7z"
for round in $(seq "$rounds"); do
  echo "unpack round $round..."
  read -r s kib < <(timed 7z x "$D/keep.7z" -o"$D/alone" -y); best z_s "$s"; most z_kib "$kib"
  rm -rf "$D/alone"
  mkdir -p "$D/client/Install"
  ln -f "$D/keep.7z" "$D/client/Install/Full.7z"
  read -r s kib < <(timed "$bench" unpack "$D/client" "$url"); most u_kib "$kib"
  best u_s "$(awk '$1 == "unpack_ms" { printf "%.3f", $2 / 1000 }' "$D/out.txt")"
  [ -f "$D/client/bin/data1.pak" ] && [ ! -e "$D/client/Install" ] || { echo "the unpacking did not finish" >&2; exit 1; }
done

awk -v b="$bytes" -v ls="$l_s" -v lk="$l_kib" -v cs="$c_s" -v ck="$c_kib" \
    -v zs="$z_s" -v zk="$z_kib" -v us="$u_s" -v uk="$u_kib" -v r="$rounds" 'BEGIN {
  mb = b / 1048576
  printf "package %.0f MiB, best of %d rounds, peak of all\n", mb, r
  printf "download  launcher %6.2f s %7.1f MiB/s  peak %6.1f MiB\n", ls, mb / ls, lk / 1024
  printf "download  curl     %6.2f s %7.1f MiB/s  peak %6.1f MiB   launcher/curl throughput %.2fx\n", cs, mb / cs, ck / 1024, cs / ls
  printf "unpack    7z alone %6.2f s (process)       peak %6.1f MiB\n", zs, zk / 1024
  printf "unpack    launcher %6.2f s (in process)    peak %6.1f MiB   overhead beyond 7z %+.1f %%\n", us, uk / 1024, (us - zs) / zs * 100
}'
