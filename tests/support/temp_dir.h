// A fresh folder for one test, removed afterwards; the test may chdir into it.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Native path of the folder (ends without a slash).
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Makes it the working directory until destruction.
  void Enter();

 private:
  std::string path_;
  std::string previous_;
};

// Whole-file helpers on native paths.
std::string ReadFile(const std::string& nativePath);
void WriteFile(const std::string& nativePath, const std::string& bytes);

}  // namespace testing_support
