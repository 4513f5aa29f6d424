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
. "$root/scripts/cache-env.sh"
configure=false
needs_configure "$dir" && configure=true
# The release tree also runs the Windows build's programs under Wine, once
# scripts/build-windows.sh has made them.
if [ "$kind" = release ] && [ -d "$root/build-win32/bin" ]; then
  flags="$flags -DLAUNCHER_WINDOWS_BIN=$root/build-win32/bin"
  grep -q "^LAUNCHER_WINDOWS_BIN:" "$dir/CMakeCache.txt" 2>/dev/null || configure=true
fi
if $configure; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -G Ninja $flags $compiler_launcher >/dev/null
fi
cmake --build "$dir" -- --quiet
