// A shared library loaded at run time, and the symbols it exports.
#pragma once

#include <string>

namespace platform {

class Library {
 public:
  Library() = default;
  ~Library() { Unload(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // `path` is a launcher path naming the library file itself; no search.
  bool Load(const std::string& path);
  bool IsLoaded() const { return handle_ != nullptr; }
  // Null when the library is not loaded or has no such export.
  void* Symbol(const char* name) const;
  void Unload();

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
