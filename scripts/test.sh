#!/bin/sh
# Installs what is missing, runs every fuzz target for a few seconds
# (FUZZ_SECONDS each, default 5; 0 skips them), builds the Windows programs,
# the release and the sanitizer trees, runs every test in the two Linux trees
# (the release tree's include the Windows programs updating a game folder
# under Wine), then the Windows build's own tests under Wine. Extra arguments
# go to ctest (for example -R Log). At the end it prints the wall time of each
# phase and the ten slowest tests.
#
# Most tests wait on servers, timers and other processes rather than compute,
# so ctest runs more of them at once than there are cores (TEST_JOBS, default
# three per core); what must run alone says so with a resource lock.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TEST_JOBS:-$(($(nproc) * 3))}
status=0
record=$(mktemp -d "${TMPDIR:-/tmp}/launcher-test-run.XXXXXX")

# phase NAME COMMAND...: runs the command and notes its wall time. (Shell
# functions share their variables: the command's own cannot be these.)
phase() {
  phase_name=$1
  shift
  phase_start=$(date +%s)
  phase_rc=0
  "$@" || phase_rc=$?
  printf '%s\t%s\n' "$(($(date +%s) - phase_start))" "$phase_name" >>"$record/phases"
  return $phase_rc
}

# run_tests NAME DIR CTEST-OPTIONS...: one ctest run, its output kept for the
# summary; a failure fails the whole run at its end.
run_tests() {
  tree=$1 tree_dir=$2
  shift 2
  echo "== tests ($tree)"
  { ctest --test-dir "$tree_dir" --output-on-failure "$@" 2>&1 || echo $? >"$record/$tree.failed"; } |
    tee "$record/$tree.log"
  if [ -f "$record/$tree.failed" ]; then
    status=1
    # Named again at the very end, where a log cut to its tail still shows them.
    echo "  $tree: ctest exited $(cat "$record/$tree.failed")" >>"$record/failures"
    sed -n '/The following tests FAILED:/,$p' "$record/$tree.log" |
      sed -n "s/^[[:space:]]*[0-9]* - \(.*\)/  $tree: \1/p" >>"$record/failures"
  fi
  sed -n "s/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec\$/\2\t$tree\t\1/p" "$record/$tree.log" \
    >>"$record/tests"
}

summary() {
  if [ -s "$record/failures" ]; then
    echo "== what failed"
    cat "$record/failures"
  fi
  echo "== where the time went"
  total=0
  while IFS="$(printf '\t')" read -r seconds name; do
    printf '  %-34s %4d:%02d\n' "$name" $((seconds / 60)) $((seconds % 60))
    total=$((total + seconds))
  done <"$record/phases"
  printf '  %-34s %4d:%02d\n' "all" $((total / 60)) $((total % 60))
  if [ -s "$record/tests" ]; then
    echo "== the ten slowest tests (seconds, tree, test)"
    sort -rn "$record/tests" | head -n 10 | sed 's/^/  /'
  fi
  rm -rf "$record"
}
trap summary EXIT

phase "installs" "$root/scripts/bootstrap.sh"
if [ "${FUZZ_SECONDS:-5}" != 0 ]; then
  echo "== fuzz targets"
  if ! phase "fuzz build and runs" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}"; then
    status=1
    echo "  fuzz: a target failed (its output is above)" >>"$record/failures"
  fi
fi
# Every Windows program of the run shares one Wine prefix and its server.
export WINEPREFIX="$root/build-win32/wine" WINEDEBUG=-all
echo "== Windows build"
phase "Windows build" "$root/scripts/build-windows.sh"
phase "Wine prefix" "$root/scripts/wine-prefix.sh"
# The window's tests draw on Xvfb through a prefix of their own, whose server
# each of them starts with its display.
(
  export WINEPREFIX="$root/build-win32/wine-display"
  phase "Wine prefix (display)" "$root/scripts/wine-prefix.sh" x11
  wineserver -k 2>/dev/null || true
)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
for kind in release asan; do
  phase "$kind build" "$root/scripts/build.sh" "$kind"
  dir="$root/build"
  [ "$kind" = asan ] && dir="$root/build-asan"
  phase "$kind tests" run_tests "$kind" "$dir" -j"$jobs" --timeout 600 "$@"
done
# One at a time: windows, registered messages and named mutexes belong to the
# Wine session, which all of them share. Each program is ended after
# WINE_TEST_SECONDS (scripts/wine-test.sh); ctest's own limit is a backstop.
phase "windows tests" run_tests windows "$root/build-win32" -j1 --timeout 300 "$@"
wineserver -k || true
exit $status
