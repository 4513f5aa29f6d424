#include "tests/support/env_var.h"

#include <cstdlib>

namespace testing_support {

// The C runtime's own calls: they also change the environment the system
// hands to programs started later.
bool SetEnvVar(const std::string& name, const std::string& value) {
#ifdef _WIN32
  if (value.empty()) return false;  // "NAME=" removes the variable there
  return _putenv_s(name.c_str(), value.c_str()) == 0;
#else
  return setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

bool UnsetEnvVar(const std::string& name) {
#ifdef _WIN32
  return _putenv_s(name.c_str(), "") == 0;
#else
  return unsetenv(name.c_str()) == 0;
#endif
}

ScopedEnvVar::ScopedEnvVar(const std::string& name, const std::string& value) : name_(name) {
  if (const char* previous = std::getenv(name.c_str())) {
    previous_ = previous;
    hadPrevious_ = true;
  }
  SetEnvVar(name, value);
}

ScopedEnvVar::~ScopedEnvVar() {
  if (hadPrevious_)
    SetEnvVar(name_, previous_);
  else
    UnsetEnvVar(name_);
}

}  // namespace testing_support
