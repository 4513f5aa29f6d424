// The release tool's parse watched by valgrind, which runs on Linux only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "common/scramble_key.h"
#include "common/xml_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string Scrambled(std::string bytes) {
  scramble::ScrambleXmlBytes(bytes);
  return bytes;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Exit status of `command` run under valgrind; 99 reports a memory error,
// described in "valgrind.txt".
int UnderValgrind(const std::string& command) {
  const int status = std::system(
      ("valgrind -q --error-exitcode=99 --log-file=valgrind.txt " + command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// TinyXML steps over a whole UTF-8 sequence as its lead byte says: a text
// ending in a lead byte must not take it past the end of what it was given.
// The library is not instrumented, so valgrind watches the real loader.
TEST(XmlFileValgrind, TextEndingInALeadByteIsParsedWithinItsBuffer) {
  TempDir dir;
  dir.Enter();
  if (kSanitized) GTEST_SKIP() << "valgrind does not run sanitized programs";
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
  const std::string tool = testing_support::BinDir() + "/xmltwin";
  const char* endings[] = {"\xD2", "\xF0"};  // two-byte and four-byte leads
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    const std::string text = std::string("<?xml><t>") + ending;
    WriteFile("list.xml", text);
    WriteFile("twin.eml", Scrambled(text));  // no twin.xml: the twin is read
    TiXmlDocument doc;
    EXPECT_FALSE(LoadXmlFile(doc, "list.xml"));
    EXPECT_EQ(UnderValgrind(tool + " check list.xml"), 1) << ReadFile("valgrind.txt");
    EXPECT_EQ(UnderValgrind(tool + " check twin.xml"), 1) << ReadFile("valgrind.txt");
    // The release tool refuses to scramble it, by the same parse.
    EXPECT_EQ(UnderValgrind(tool + " scramble list.xml out.eml"), 1) << ReadFile("valgrind.txt");
  }
}

}  // namespace
