/*
 * Reads LAUNCHER_HEADLESS: any non-empty value other than "0" forces headless.
 */
#include "launcher/app/main/view_choice.h"

#include <cstdlib>
#include <cstring>

bool HeadlessForced() {
  const char* value = std::getenv("LAUNCHER_HEADLESS");
  return value && *value && std::strcmp(value, "0") != 0;
}
