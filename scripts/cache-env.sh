# Sourced by the build scripts after they set $root. What outlives a clone is
# kept in one fixed place on the machine, $LAUNCHER_CACHE: the compiler cache
# (ccache/), the cross-built Windows libraries (windows-deps/) and prepared
# Wine prefixes (wine/). A new clone, in whatever folder, then rebuilds only
# what changed. Every entry is optional: a machine without it builds it anew.
if [ -z "${LAUNCHER_CACHE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    LAUNCHER_CACHE=/var/cache/vesk-launcher
  else
    LAUNCHER_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/vesk-launcher
  fi
fi
export LAUNCHER_CACHE
mkdir -p "$LAUNCHER_CACHE"

# The compiler cache: paths below the clone are hashed relative to it, and the
# build folder is left out of the hash (the debugging information then names
# the folder of the clone that compiled the object first).
export CCACHE_DIR="${CCACHE_DIR:-$LAUNCHER_CACHE/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
compiler_launcher=""
if command -v ccache >/dev/null 2>&1; then
  compiler_launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi

# needs_configure DIR: true when DIR has no build files yet, or was configured
# without the compiler cache that is now there.
needs_configure() {
  [ -f "$1/build.ninja" ] || return 0
  [ -z "$compiler_launcher" ] && return 1
  ! grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:.*ccache' "$1/CMakeCache.txt" 2>/dev/null
}
