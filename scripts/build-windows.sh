#!/bin/sh
# Builds the 32-bit Windows programs and their tests into build-win32/:
# cross-builds the libraries once (scripts/windows-deps.sh, kept in
# build-win32/deps/), then every program as a static PE in build-win32/bin/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-win32"
deps="$dir/deps/prefix"
"$root/scripts/windows-deps.sh" "$deps"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DLAUNCHER_WIN32_DEPS="$deps" >/dev/null
fi
cmake --build "$dir" -- --quiet

# What a studio ships, without the debugging information: the launcher and
# the downloader program for the game's Bin folder, and the release tools.
dist="$dir/dist"
rm -rf "$dist"
mkdir -p "$dist/client" "$dist/tools"
for program in launcher.exe Fetcher.exe; do
  i686-w64-mingw32-strip -o "$dist/client/$program" "$dir/bin/$program"
done
for program in publish-release.exe editionstamp.exe packtool.exe xmltwin.exe fetchurl.exe; do
  i686-w64-mingw32-strip -o "$dist/tools/$program" "$dir/bin/$program"
done
