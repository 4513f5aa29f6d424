#!/bin/sh
# Configures and builds one tree: scripts/build.sh [release|asan]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) dir="$root/build"; flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
  asan) dir="$root/build-asan"; flags="-DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_SANITIZE=ON -DLAUNCHER_BENCHMARKS=OFF" ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -G Ninja $flags >/dev/null
fi
cmake --build "$dir" -- --quiet
