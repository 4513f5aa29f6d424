#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace testing_support {
namespace fs = std::filesystem;

namespace {

// Native paths are UTF-8 on every system the tests run on.
fs::path PathOf(const std::string& native) { return fs::u8path(native); }

// Removes what it can, each entry once. std::filesystem::remove_all spins on
// Windows over a file that another handle holds open (the process-wide
// launcher log), as its name stays listed after the deletion; and Windows
// deletes no read-only file, which tests leave behind on purpose.
void RemoveTree(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    for (const fs::path& child : children) RemoveTree(child);
  } else if (fs::is_regular_file(status)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove(path, ec);
}

}  // namespace

TempDir::TempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = PathOf(tmp);
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path candidate = base / ("launcher-test." + std::to_string(random()));
    if (fs::create_directory(candidate, ec)) {
      // Private to this user, as a folder made by mkdtemp is.
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
      path_ = candidate.u8string();
    }
  }
  if (path_.empty()) ADD_FAILURE() << "no temporary folder could be made under " << base.u8string();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!previous_.empty()) {
    fs::current_path(PathOf(previous_), ec);
    if (ec) ADD_FAILURE() << "cannot return to " << previous_;
  }
  RemoveTree(PathOf(path_));
}

void TempDir::Enter() {
  std::error_code ec;
  previous_ = fs::current_path(ec).u8string();
  fs::current_path(PathOf(path_), ec);
  if (ec) ADD_FAILURE() << "cannot enter " << path_;
}

std::string ReadFile(const std::string& nativePath) {
  std::ifstream in(PathOf(nativePath), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& nativePath, const std::string& bytes) {
  auto parent = PathOf(nativePath).parent_path();
  std::error_code ec;
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::ofstream out(PathOf(nativePath), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
