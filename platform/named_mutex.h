// A named mutex shared by the user's processes, for the single-instance
// guard: an advisory lock on a file in the runtime folder, released when the
// holder closes it or dies.
#pragma once

#include <string>

namespace platform {

class NamedMutex {
 public:
  enum class Result { Created, AlreadyExists, Failed };

  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Created: this object now holds it. AlreadyExists: another holder has it
  // (this object holds nothing). Failed: the runtime folder is unusable.
  Result Create(const std::string& name);
  bool IsHeld() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace platform
