#include <dlfcn.h>

#include "platform/library.h"
#include "platform/path.h"

namespace platform {

bool Library::Load(const std::string& path) {
  Unload();
  // A path with a slash is opened as is: the loader's search list is not used.
  std::string native = ToNativePath(path);
  if (native.find('/') == std::string::npos) native = "./" + native;
  handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* Library::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void Library::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
