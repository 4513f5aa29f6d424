#!/bin/bash
# The repair's verification of a whole client (packs inflated entry by entry,
# loose files) against its installed lists, next to md5sum over the same
# files, in the same run, from the page cache; the best of ROUNDS runs each.
# The verifier on one and on two threads; md5sum is one process. Not run by
# ctest.
#
#   tests/benchmarks/update/repair_verify_vs_md5sum.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   SIZE_MIB default 2048; ROUNDS default 3.
#   WORK_DIR (environment): where the client goes (default /tmp; needs SIZE_MIB
#   plus 10% free).
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mib=${2:-2048}
rounds=${3:-3}
bench=$build/bin/repair_verify_bench
[ -x "$bench" ] || { echo "build repair_verify_bench first ($bench)" >&2; exit 1; }
[ -x /usr/bin/time ] && command -v bc >/dev/null || { echo "needs /usr/bin/time and bc" >&2; exit 1; }
work=${WORK_DIR:-/tmp}
free_mib=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
[ "$free_mib" -gt $((mib + mib / 10 + 100)) ] || { echo "$work has $free_mib MiB free; $mib MiB needed" >&2; exit 1; }

D=$(mktemp -d "$work/repairbench.XXXXXX")
trap 'rm -rf "$D"' EXIT INT TERM

# "<wall seconds> <CPU seconds>" of one command (its children included).
timed() {
  /usr/bin/time -f "%e %U %S" -o "$D/time.txt" "$@" >"$D/out.txt" 2>"$D/err.txt" || { cat "$D/err.txt" >&2; return 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$D/time.txt"
}
# Keeps the run with the smaller wall time: "<wall> <cpu>" in the named variable.
best() { if [ -z "${!1}" ] || awk -v a="${2%% *}" -v b="${!1%% *}" 'BEGIN { exit !(a < b) }'; then printf -v "$1" '%s' "$2"; fi; }

echo "making a client of $mib MiB in $D..."
"$bench" make "$D" "$mib" > "$D/files.txt"
cd "$D"
mapfile -t files < files.txt
bytes=$(cat "${files[@]}" | wc -c)   # also brings them into the page cache

load=$(cut -d' ' -f1-3 /proc/loadavg)
m1="" v1="" v2=""
for round in $(seq "$rounds"); do
  echo "round $round..."
  t=$(timed md5sum "${files[@]}"); best m1 "$t"
  t=$(timed "$bench" verify "$D" 1); best v1 "$t"
  t=$(timed "$bench" verify "$D" 2); best v2 "$t"
done
checked=$(cut -d' ' -f1 out.txt)

rate() { echo "scale=0; $bytes / 1048576 / $1" | bc; }
row() { printf '%-26s %8s %8s %10s\n' "$1" "${2%% *}" "${2##* }" "$(rate "${2%% *}")"; }
echo "load average before the runs: $load"
printf '%-26s %8s %8s %10s\n' "$((bytes / 1048576)) MiB on disk" seconds "CPU s" "MiB/s"
row "md5sum, one process" "$m1"
row "verify, one thread" "$v1"
row "verify, two threads" "$v2"
echo "verifier read $((checked / 1048576)) MiB; two threads against md5sum: $(echo "scale=2; ${m1%% *} / ${v2%% *}" | bc)x (goal 0.9x)"
# Other work on the machine takes the second core from both; then the CPU
# seconds say what two free cores would give.
echo "with two free cores (verify's CPU seconds / 2): $(echo "scale=2; ${m1%% *} / (${v2##* } / 2)" | bc)x"
