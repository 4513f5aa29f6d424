# The specified third-party libraries: from Debian packages (scripts/packages/)
# on Linux, cross-built from Debian's sources by scripts/windows-deps.sh for
# Windows, under the same target names; minizip from third_party/ on both.
if(WIN32)
  include(WindowsDependencies)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem system)
find_package(GTest REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
# Debian's minizip source with a zip64 mend for 64-bit builds
# (third_party/minizip/README.md), under the target name the package has.
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/minizip ${PROJECT_BINARY_DIR}/third_party/minizip)
# Binary deltas of updated files (zstd with the old content as its prefix).
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
# Ed25519 signatures of published releases (launcher/update/release_signature.*).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The screen (platform/qt/): only the launcher links it.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
if(LAUNCHER_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
include(GoogleTest)
