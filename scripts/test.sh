#!/bin/sh
# Installs what is missing, runs every fuzz target for a few seconds
# (FUZZ_SECONDS each, default 5; 0 skips them), then builds the release and
# the sanitizer trees and runs every test in both, so that the test summary
# closes the output. Extra arguments go to ctest (for example -R Log).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
status=0
if [ "${FUZZ_SECONDS:-5}" != 0 ]; then
  echo "== fuzz targets"
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}" || status=1
fi
for kind in release asan; do
  "$root/scripts/build.sh" "$kind"
  dir="$root/build"; [ "$kind" = asan ] && dir="$root/build-asan"
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600 "$@" || status=1
done
exit $status
