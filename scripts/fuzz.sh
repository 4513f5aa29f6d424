#!/bin/sh
# Builds the libFuzzer tree (./build-fuzz, clang) and runs each target for a
# number of seconds: scripts/fuzz.sh [SECONDS [TARGET...]] (default 5 s, every
# target). Inputs found go to a scratch folder ($FUZZ_SCRATCH, else a new
# temporary one, removed when every target passes), never into the seed
# corpora in tests/fuzz/corpus/. Fails when any target crashes, leaks, hangs
# or runs out of memory; its reproducer stays in the scratch folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
[ $# -gt 0 ] && shift
dir="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
. "$root/scripts/cache-env.sh"
if needs_configure "$dir"; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $compiler_launcher \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DLAUNCHER_FUZZ=ON -DLAUNCHER_BENCHMARKS=OFF >/dev/null
fi
echo "== building fuzz targets"
cmake --build "$dir" --target fuzz_targets -- --quiet

if [ -n "${FUZZ_SCRATCH:-}" ]; then
  scratch=$FUZZ_SCRATCH
  keep=1
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/launcher-fuzz-run.XXXXXX")
  keep=0
fi
# The readers' own files (written and deleted for every input) go to memory
# when it can hold them: on a disk mounted with "discard" each deletion waits.
files_base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && files_base=/dev/shm
targets=$*
[ -n "$targets" ] || targets=$(ls "$root/tests/fuzz/corpus")

# run_target NAME: one target for its seconds; its verdict goes to its folder.
run_target() {
  t=$1
  work="$scratch/$t"
  mkdir -p "$work/found" "$work/crashes"
  files=$(mktemp -d "$files_base/launcher-fuzz-files.XXXXXX")
  # The first corpus folder receives new inputs; the seeds are only read.
  if TMPDIR="$files" UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" \
    "$work/found" "$root/tests/fuzz/corpus/$t" >"$work/log" 2>&1; then
    : >"$work/passed"
  fi
  rm -rf "$files"
}

# Each target is one process on one core: as many run side by side as there
# are cores, each still for its full time.
cores=$(nproc)
running=0
for t in $targets; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait
    running=0
  fi
done
wait

status=0
for t in $targets; do
  work="$scratch/$t"
  if [ -f "$work/passed" ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
    echo "== fuzz $t: ${runs:-?} inputs in ${seconds}s (${rate:-?}/s)"
  else
    echo "== fuzz $t: FAILED, reproducer in $work/crashes/"
    tail -n 60 "$work/log"
    status=1
  fi
done
if [ "$status" -eq 0 ] && [ "$keep" -eq 0 ]; then rm -rf "$scratch"; fi
exit $status
