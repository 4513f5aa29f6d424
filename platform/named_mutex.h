// A named mutex shared by the user's processes, for the single-instance
// guard, released when the holder closes it or dies. On Windows a named
// kernel mutex of the session; on POSIX an advisory lock on a file in the
// runtime folder.
#pragma once

#include <cstdint>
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
  // (this object holds nothing). Failed: the system refused (on POSIX: the
  // runtime folder is unusable).
  Result Create(const std::string& name);
  bool IsHeld() const { return handle_ != kNone; }
  void Release();

 private:
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;  // the file descriptor, or the HANDLE on Windows
};

}  // namespace platform
