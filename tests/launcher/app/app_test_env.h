// Start-up tests touch per-user places: the runtime folder where windows and
// the instance mutex meet, the shell association folders and the common
// application-data folder. Each test gets its own, so test programs running
// side by side never meet.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace app_test {

class IsolatedUserFolders {
 public:
  IsolatedUserFolders() {
    Set("XDG_RUNTIME_DIR", root_ / "run");
    Set("XDG_DATA_HOME", root_ / "data");
    Set("XDG_CONFIG_HOME", root_ / "config");
    Set("VESK_COMMON_APPDATA", root_ / "appdata");
    mkdir((root_ / "run").c_str(), 0700);
    mkdir((root_ / "appdata").c_str(), 0755);
  }
  ~IsolatedUserFolders() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second.first) {
        setenv(it->first.c_str(), it->second.second.c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }
  const std::string& path() const { return root_.path(); }
  std::string operator/(const std::string& name) const { return root_ / name; }

 private:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
    setenv(name, value.c_str(), 1);
  }

  testing_support::TempDir root_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

inline std::string BinDir() { return testing_support::BinDir(); }

// An update configuration naming `url` for every line of both sections.
inline std::string UpdateCfg(const std::string& version, int inner, const std::string& url) {
  const std::string servers = "<Netcom><UpdateInfoURL>" + url +
                              "</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>" + url +
                              "</UpdateInfoURL></Telecom>";
  return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Root><Version><ClientVersion>" + version +
         "</ClientVersion><InnerVersion>" + std::to_string(inner) +
         "</InnerVersion></Version><InternetUpdate>" + servers + "</InternetUpdate><RDTest>" + servers +
         "</RDTest></Root>\n";
}

}  // namespace app_test
