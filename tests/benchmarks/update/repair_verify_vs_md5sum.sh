#!/bin/bash
# The repair's verification of a whole client (packs inflated entry by entry,
# loose files) against its installed lists, next to md5sum over the same
# files, in the same run, from the page cache; the best of ROUNDS runs each.
# The verifier shares the work between THREADS threads; md5sum is one
# process, and also shown as two in parallel for reference. Not run by ctest.
#
#   tests/benchmarks/update/repair_verify_vs_md5sum.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   SIZE_MIB default 2048; ROUNDS default 3.
#   WORK_DIR (environment): where the client goes (default /tmp; needs SIZE_MIB
#   plus 10% free).
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
mib=${2:-2048}
rounds=${3:-3}
bench=$build/bin/repair_verify_bench
[ -x "$bench" ] || { echo "build repair_verify_bench first ($bench)" >&2; exit 1; }
work=${WORK_DIR:-/tmp}
free_mib=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
[ "$free_mib" -gt $((mib + mib / 10 + 100)) ] || { echo "$work has $free_mib MiB free; $mib MiB needed" >&2; exit 1; }

D=$(mktemp -d "$work/repairbench.XXXXXX")
trap 'rm -rf "$D"' EXIT INT TERM

# Seconds of one command (wall clock).
timed() { local s e; s=$(date +%s%N); "$@" >"$D/out.txt" 2>"$D/err.txt" || { cat "$D/err.txt" >&2; return 1; }; e=$(date +%s%N); echo "scale=3; ($e - $s) / 1000000000" | bc; }
best() { if [ -z "${!1}" ] || awk -v a="$2" -v b="${!1}" 'BEGIN { exit !(a < b) }'; then printf -v "$1" '%s' "$2"; fi; }

echo "making a client of $mib MiB in $D..."
"$bench" make "$D" "$mib" > "$D/files.txt"
cd "$D"
mapfile -t files < files.txt
bytes=$(cat "${files[@]}" | wc -c)   # also brings them into the page cache
half=$(( (${#files[@]} + 1) / 2 ))

m1="" m2="" v1="" v2=""
for round in $(seq "$rounds"); do
  echo "round $round..."
  best m1 "$(timed md5sum "${files[@]}")"
  best m2 "$(timed bash -c 'md5sum "${@:2:$1}" >/dev/null & md5sum "${@:$(($1 + 2))}" >/dev/null; wait' _ "$half" "${files[@]}")"
  best v1 "$(timed "$bench" verify "$D" 1)"
  best v2 "$(timed "$bench" verify "$D" 2)"
done
checked=$(cut -d' ' -f1 out.txt)

rate() { echo "scale=0; $bytes / 1048576 / $1" | bc; }
printf '%-34s %8s %10s\n' "$((bytes / 1048576)) MiB on disk" seconds "MiB/s"
printf '%-34s %8s %10s\n' "md5sum, one process" "$m1" "$(rate "$m1")"
printf '%-34s %8s %10s\n' "md5sum, two processes" "$m2" "$(rate "$m2")"
printf '%-34s %8s %10s\n' "verify, one thread" "$v1" "$(rate "$v1")"
printf '%-34s %8s %10s\n' "verify, two threads" "$v2" "$(rate "$v2")"
echo "verifier read $((checked / 1048576)) MiB; two threads vs md5sum: $(echo "scale=2; $m1 / $v2" | bc)x (goal 0.9x)"
