#include <algorithm>
#include <string>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {

// The file system matches names without case itself: no lookup needed.
std::string ToNativePath(std::string_view path) {
  std::string native = text::AnsiToUtf8(path);
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

PathLookupScope::PathLookupScope() = default;
PathLookupScope::~PathLookupScope() = default;

std::string FromNativePath(std::string_view native) {
  std::string path = text::Utf8ToAnsi(native);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace platform
