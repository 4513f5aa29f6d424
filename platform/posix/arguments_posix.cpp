/*
 * Copies argv unchanged, turning any null entry into an empty string.
 */
#include "platform/arguments.h"

namespace platform {

std::vector<std::string> NativeArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return arguments;
}

}  // namespace platform
