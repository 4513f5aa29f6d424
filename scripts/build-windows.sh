#!/bin/sh
# Builds the 32-bit Windows programs and their tests into build-win32/:
# cross-builds the libraries once per machine (scripts/windows-deps.sh, kept
# in $LAUNCHER_CACHE/windows-deps/ under a key of what builds them), then
# every program as a static PE in build-win32/bin/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-win32"
. "$root/scripts/cache-env.sh"

# The libraries depend on the script that builds them, the toolchain file,
# the cross compiler and Debian's versions of their source packages (those
# of the Linux builds' packages, which the same sources make): any change
# gives a new key and so a new build, whichever clone asks.
key=$(
  {
    cat "$root/scripts/windows-deps.sh" "$root/cmake/toolchain-i686-w64-mingw32.cmake"
    i686-w64-mingw32-g++-posix --version | head -n1
    dpkg-query -W -f='${source:Package} ${source:Version}\n' libzstd-dev libtinyxml-dev libcurl4-openssl-dev \
      libgtest-dev libboost-filesystem1.74-dev libsodium-dev libdeflate-dev 2>/dev/null
  } | sha256sum | cut -c1-16
)
store="$LAUNCHER_CACHE/windows-deps"
deps="$store/$key/prefix"
if [ ! -f "$store/$key/complete" ]; then
  # Stamps inside let an interrupted build go on where it stopped.
  "$root/scripts/windows-deps.sh" "$deps"
  rm -rf "$store/$key/work"
  : >"$store/$key/complete"
  # Keep this key and the two used before it.
  for old in $(ls -t "$store" | tail -n +4); do rm -rf "${store:?}/$old"; done
fi
touch "$store/$key"
if needs_configure "$dir" || ! grep -qx "LAUNCHER_WIN32_DEPS:[A-Z]*=$deps" "$dir/CMakeCache.txt"; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $compiler_launcher \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DLAUNCHER_WIN32_DEPS="$deps" \
    -U "LIBDEFLATE_*" >/dev/null
fi
cmake --build "$dir" -- --quiet
# The full client package's archiver, shipped beside the launcher.
cp "$deps/bin/7z.exe" "$dir/bin/7z.exe"

# What a studio ships, without the debugging information: the launcher, the
# downloader program and the archiver for the game's Bin folder, and the
# release tools.
dist="$dir/dist"
rm -rf "$dist"
mkdir -p "$dist/client" "$dist/tools"
for program in launcher.exe Fetcher.exe 7z.exe; do
  i686-w64-mingw32-strip -o "$dist/client/$program" "$dir/bin/$program"
done
for program in publish-release.exe editionstamp.exe packtool.exe xmltwin.exe fetchurl.exe; do
  i686-w64-mingw32-strip -o "$dist/tools/$program" "$dir/bin/$program"
done
