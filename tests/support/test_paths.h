// Where the tests find the sources and the build's programs. The folders are
// written into one generated file of the build tree rather than into every
// test's compile flags, so that a clone in another folder compiles the same
// flags and reuses the compiler cache's objects.
#pragma once

#include <string>

namespace testing_support {

// The source tree, as this system's programs see it (under Wine: on drive Z:).
const std::string& SourceDir();
// The build's program folder.
const std::string& BinDir();
// The Windows build's program folder that the release tree runs under Wine;
// empty when the tree was configured without one.
const std::string& WindowsBinDir();

}  // namespace testing_support
