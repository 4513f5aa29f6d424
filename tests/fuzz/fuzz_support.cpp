/*
 * Gives the fuzz harnesses one scratch folder per process, made by the first call that needs it
 * and removed at exit. FreshWorkFolder wipes everything below the root's "a" level, rebuilds
 * root/a/b/work and makes that the working directory. EscapedWrites then checks that each level
 * above the working directory holds only its one expected child. WriteNative and ReadNative do
 * binary file I/O on paths relative to the working directory.
 */
#include "tests/fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/update/update_log.h"

namespace fuzz_support {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path root;
  fs::path work;
};

void RemoveRoot(const fs::path& root) {
  std::error_code ec;
  // Owner permissions are restored first so that folders whose rights were taken away can still be
  // emptied; any errors are swallowed through ec.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

Scratch MakeScratch() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/launcher-fuzz.XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  Scratch s{tmpl, fs::path(tmpl) / "a" / "b" / "work"};
  // A lambda given to atexit cannot capture, so the root is kept in a function-local static that
  // the lambda can name directly.
  static const fs::path root = s.root;
  std::atexit([] { RemoveRoot(root); });
  // Diary lines of the update code are formatted, then dropped.
  SetUpdateLogSink([](int, const std::string&) {});
  return s;
}

const Scratch& TheScratch() {
  static const Scratch scratch = MakeScratch();
  return scratch;
}

}  // namespace

void FreshWorkFolder() {
  const Scratch& s = TheScratch();
  std::error_code ec;
  if (chdir(s.root.c_str()) != 0) std::abort();
  // This is the same permission restore as in RemoveRoot, so folders an input left read-only do
  // not block the wipe.
  fs::permissions(s.root / "a", fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(s.root / "a", ec);
  fs::create_directories(s.work);
  // The launcher log opens "log\\launcher.l" in the working directory; a file
  // named "log" keeps it from ever opening, so its lines are dropped.
  std::ofstream(s.work / "log");
  if (chdir(s.work.c_str()) != 0) std::abort();
}

bool EscapedWrites() {
  const Scratch& s = TheScratch();
  std::error_code ec;
  // Expected: root holds "a", "a" holds "b", "b" holds "work".
  for (const auto& [folder, keep] :
       {std::pair{s.root, std::string("a")}, std::pair{s.root / "a", std::string("b")},
        std::pair{s.root / "a" / "b", std::string("work")}}) {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name != keep) return true;
    }
  }
  return false;
}

void WriteNative(const std::string& relativePath, const std::string& bytes) {
  const fs::path path(relativePath);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadNative(const std::string& relativePath) {
  std::ifstream in(relativePath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace fuzz_support
