# launcher_library(<name> [DEPS ...])
# One static library per source folder, made of every .cpp in it (subfolders
# excluded), with the project root as include root: "#include \"common/...\"".
function(launcher_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    # A folder whose step has not landed yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# launcher_test(<name> [DEPS ...] [LABELS ...])
# One GoogleTest program per test folder, made of every .cpp in it. Files
# named *_posix_test.cpp test what only the POSIX layer does, *_win32_test.cpp
# what only the Windows one does; each builds on its own system only.
function(launcher_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  if(NOT srcs)
    return()  # no tests in this folder yet
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Under Wine a program's first start in a session can take several seconds.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# Adds every immediate subfolder that holds a CMakeLists.txt, so that new
# tools and test folders need no edit here.
function(add_all_subdirectories)
  # Globbing the CMakeLists.txt files themselves makes a folder that gains one
  # re-run the configuration.
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(child ${list_file} DIRECTORY)
    add_subdirectory(${child})
  endforeach()
endfunction()
