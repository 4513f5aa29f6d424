/*
 * Returns VESK_COMMON_APPDATA when set and non-empty, else /var/lib, with trailing slashes
 * removed, as a launcher path.
 */
#include <cstdlib>

#include "platform/app_data.h"
#include "platform/path.h"

namespace platform {

std::string CommonAppDataFolder() {
  const char* over = getenv("VESK_COMMON_APPDATA");
  std::string native = over && *over ? over : "/var/lib";
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return FromNativePath(native);
}

}  // namespace platform
