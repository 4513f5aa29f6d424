#!/bin/bash
# Times fetchurl (the launcher's own HTTP and FTP clients) against the curl
# command-line tool as whole processes, side by side in the same run, on a
# loopback nginx and vsftpd; reports throughput, the ratio to curl and each
# process's peak memory; then kills a download half-way and checks that the
# next run transfers only the rest. Not run by ctest.
#
#   tests/benchmarks/transfer/fetch_vs_curl.sh [BUILD_DIR] [SIZE] [ROUNDS]
#   SIZE as head -c understands it (default 1G); ROUNDS default 3.
#   OUT_DIR (environment) is where the downloads land; default /dev/shm, so
#   the figures show the clients rather than the disk.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
size=${2:-1G}
rounds=${3:-3}
fetchurl=$build/bin/fetchurl
[ -x "$fetchurl" ] || { echo "build fetchurl first ($fetchurl)" >&2; exit 1; }
command -v curl >/dev/null && [ -x /usr/bin/time ] || { echo "needs curl and /usr/bin/time" >&2; exit 1; }

D=$(mktemp -d /tmp/fetchbench.XXXXXX)
chmod 755 "$D"
out=${OUT_DIR:-/dev/shm}
out=$(mktemp -d "$out/fetchbench-out.XXXXXX")
pids=""
cleanup() {
  for p in $pids; do
    pkill -KILL -P "$p" 2>/dev/null || true
    kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$D" "$out"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { i=0; until (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null; do i=$((i+1)); [ $i -gt 500 ] && return 1; sleep 0.01; done; }

mkdir -p "$D/www" "$D/tmp" "$D/pub" "$D/empty"
echo "creating $size of random data..."
head -c "$size" /dev/urandom > "$D/www/data.bin"
ln "$D/www/data.bin" "$D/pub/data.bin"
bytes=$(stat -c %s "$D/www/data.bin")

hport=$(free_port)
cat > "$D/nginx.conf" <<CONF
user root;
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
  server { listen 127.0.0.1:$hport; root www; }
}
CONF
nginx -p "$D/" -e "$D/error.log" -c "$D/nginx.conf" & pids="$pids $!"

fport=$(free_port)
cat > "$D/vsftpd.conf" <<CONF
listen=YES
background=NO
listen_address=127.0.0.1
listen_port=$fport
anonymous_enable=YES
anon_root=$D/pub
no_anon_password=YES
local_enable=NO
write_enable=NO
pasv_enable=YES
secure_chroot_dir=$D/empty
xferlog_enable=YES
vsftpd_log_file=$D/vsftpd.log
log_ftp_protocol=YES
CONF
vsftpd "$D/vsftpd.conf" >/dev/null 2>&1 & pids="$pids $!"
wait_port "$hport"; wait_port "$fport"
# Warm the page cache so every run reads memory.
cat "$D/www/data.bin" > /dev/null

H=http://127.0.0.1:$hport/data.bin
F=ftp://127.0.0.1:$fport/data.bin

# run NAME COMMAND...: prints "seconds peak-KiB"
run() {
  rm -f "$out/x.bin" "$out/x.bin.temp"
  /usr/bin/time -f "%e %M" -o "$D/time.txt" "$@" >/dev/null 2>"$D/err.txt" || { cat "$D/err.txt" >&2; exit 1; }
  [ "$(stat -c %s "$out/x.bin")" = "$bytes" ] || { echo "incomplete download: $*" >&2; exit 1; }
  rm -f "$out/x.bin"
  cat "$D/time.txt"
}

report() {  # label, best fetchurl seconds, its peak, best curl seconds, its peak
  awk -v l="$1" -v fs="$2" -v fm="$3" -v cs="$4" -v cm="$5" -v b="$bytes" 'BEGIN {
    printf "%-5s fetchurl %6.2f s %8.0f MiB/s peak %5.1f MiB | curl %6.2f s %8.0f MiB/s peak %5.1f MiB | ratio %5.1f %%\n",
      l, fs, b/1048576/fs, fm/1024, cs, b/1048576/cs, cm/1024, 100*cs/fs }'
}

for proto in http ftp; do
  url=$H; [ $proto = ftp ] && url=$F
  bf=999999; bfm=0; bc=999999; bcm=0
  i=0
  while [ $i -lt "$rounds" ]; do
    set -- $(run "$fetchurl" --quiet "$url" "$out/x.bin"); f=$1; fm=$2
    set -- $(run curl -s -o "$out/x.bin" "$url"); c=$1; cm=$2
    echo "  $proto round $((i+1)): fetchurl $f s ($fm KiB), curl $c s ($cm KiB)"
    bf=$(awk -v a="$bf" -v b="$f" 'BEGIN{print (b<a)?b:a}'); [ "$fm" -gt "$bfm" ] && bfm=$fm
    bc=$(awk -v a="$bc" -v b="$c" 'BEGIN{print (b<a)?b:a}'); [ "$cm" -gt "$bcm" ] && bcm=$cm
    i=$((i+1))
  done
  report $proto "$bf" "$bfm" "$bc" "$bcm"
done

# Kill half-way, then resume: only the rest crosses the wire.
for proto in http ftp; do
  url=$H; [ $proto = ftp ] && url=$F
  rm -f "$out/k.bin" "$out/k.bin.temp"
  "$fetchurl" --quiet "$url" "$out/k.bin" >/dev/null & victim=$!
  while [ "$(stat -c %s "$out/k.bin.temp" 2>/dev/null || echo 0)" -lt $((bytes / 2)) ]; do sleep 0.002; done
  kill -KILL $victim; wait $victim 2>/dev/null || true
  held=$(stat -c %s "$out/k.bin.temp")
  "$fetchurl" --quiet "$url" "$out/k.bin" >/dev/null
  cmp -s "$out/k.bin" "$D/www/data.bin" || { echo "$proto: resumed file differs" >&2; exit 1; }
  if [ $proto = http ]; then
    sent=$(grep '" 206 ' "$D/access.log" | tail -1 | awk '{print $10}')
  else
    grep -q "REST $held" "$D/vsftpd.log" || { echo "ftp: no REST $held" >&2; exit 1; }
    sent=$((bytes - held))
  fi
  echo "$proto resume: killed with $held of $bytes bytes held; the second run transferred $sent bytes (rest $((bytes - held)))"
  rm -f "$out/k.bin"
done
