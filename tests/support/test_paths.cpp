/*
 * Each folder is copied once, from a macro in the generated header, into a function-local static,
 * and returned by reference.
 */
#include "tests/support/test_paths.h"

#include "launcher_test_paths.h"

namespace testing_support {

const std::string& SourceDir() {
  static const std::string dir = LAUNCHER_SOURCE_DIR;
  return dir;
}

const std::string& BinDir() {
  static const std::string dir = LAUNCHER_BIN_DIR;
  return dir;
}

const std::string& WindowsBinDir() {
  static const std::string dir = LAUNCHER_WINDOWS_BIN;
  return dir;
}

}  // namespace testing_support
