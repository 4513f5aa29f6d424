# Cross-compiles the 32-bit Windows programs with mingw-w64 (the posix thread
# model, so that std::thread works) into static PE files that need no DLL
# beside them. The dependencies cross-built by scripts/windows-deps.sh sit
# under LAUNCHER_WIN32_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

if(NOT LAUNCHER_WIN32_DEPS AND DEFINED ENV{LAUNCHER_WIN32_DEPS})
  set(LAUNCHER_WIN32_DEPS $ENV{LAUNCHER_WIN32_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${LAUNCHER_WIN32_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 and later; no min/max macros; the wide-character API by default.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX UNICODE _UNICODE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine, through a runner that keeps Wine's helper processes
# off ctest's pipes and ends a test that hangs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test.sh)
