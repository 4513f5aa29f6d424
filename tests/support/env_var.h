// Setting the process's environment for a test, on every system; programs
// started afterwards inherit it.
#pragma once

#include <string>

namespace testing_support {

// False when it cannot be set; Windows holds no variable with an empty value.
bool SetEnvVar(const std::string& name, const std::string& value);
bool UnsetEnvVar(const std::string& name);

// Sets a variable for one scope and puts back what was there before.
class ScopedEnvVar {
 public:
  ScopedEnvVar(const std::string& name, const std::string& value);
  ~ScopedEnvVar();
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testing_support
