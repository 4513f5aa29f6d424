# The libraries of the Windows build, all static, under LAUNCHER_WIN32_DEPS
# (see scripts/windows-deps.sh). TinyXML, libsodium and zstd have no CMake
# package: they get the target names pkg-config gives them on Linux.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL CONFIG REQUIRED)
set(Boost_USE_STATIC_LIBS ON)
set(Boost_USE_STATIC_RUNTIME ON)
find_package(Boost CONFIG REQUIRED COMPONENTS filesystem system)
find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

add_library(PkgConfig::TINYXML STATIC IMPORTED)
set_target_properties(PkgConfig::TINYXML PROPERTIES
  IMPORTED_LOCATION ${LAUNCHER_WIN32_DEPS}/lib/libtinyxml.a
  INTERFACE_INCLUDE_DIRECTORIES ${LAUNCHER_WIN32_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)

# Debian's minizip source, as on Linux (third_party/minizip/README.md).
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/minizip ${PROJECT_BINARY_DIR}/third_party/minizip)

add_library(PkgConfig::ZSTD STATIC IMPORTED)
set_target_properties(PkgConfig::ZSTD PROPERTIES
  IMPORTED_LOCATION ${LAUNCHER_WIN32_DEPS}/lib/libzstd.a
  INTERFACE_INCLUDE_DIRECTORIES ${LAUNCHER_WIN32_DEPS}/include)

# Static libsodium: its headers must not declare the functions as imported
# from a DLL; its random source is RtlGenRandom in advapi32.
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${LAUNCHER_WIN32_DEPS}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${LAUNCHER_WIN32_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
  INTERFACE_LINK_LIBRARIES advapi32)
