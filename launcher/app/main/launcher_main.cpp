// The launcher program. Until the update chain lands, it does what exists:
// moves to its own folder, opens its diary and reads its configuration
// through the plain-or-twin loader, and reports what it found.
#include <cstdio>
#include <string>

#include "common/launcher_log.h"
#include "common/xml_file.h"
#include "platform/fs.h"

namespace {

std::string ProgramFolder() {
  std::string program = platform::fs::ProgramPath();
  size_t slash = program.find_last_of('\\');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

const char* ElementText(TiXmlHandle root, const char* parent, const char* child) {
  TiXmlElement* e = root.FirstChild(parent).FirstChild(child).ToElement();
  return e && e->GetText() ? e->GetText() : "";
}

}  // namespace

int main() {
  std::string folder = ProgramFolder();
  if (!folder.empty()) platform::fs::SetCurrentDir(folder);

  TiXmlDocument cfg;
  const std::string cfgPath = "LauncherCfg\\NewUpdateCfg.xml";
  if (!LoadXmlFile(cfg, cfgPath)) {
    LauncherLog("LoadXmlFile(\"%s\") failed: %s (%d)", cfgPath.c_str(), cfg.ErrorDesc(), cfg.ErrorId());
    std::fprintf(stderr, "launcher: cannot read %s: %s\n", cfgPath.c_str(), cfg.ErrorDesc());
    return 1;
  }
  TiXmlHandle root = TiXmlHandle(&cfg).FirstChild("Root");
  const char* version = ElementText(root, "Version", "ClientVersion");
  const char* inner = ElementText(root, "Version", "InnerVersion");
  LauncherLog("Read %s from %s: ClientVersion=%s InnerVersion=%s", cfgPath.c_str(), cfg.Value(), version,
              inner);
  std::printf("launcher: installed client version %s (inner %s), read from %s\n", version, inner,
              cfg.Value());
  std::printf(
      "launcher: the update chain is not built yet; this run stops after reading the configuration\n");
  return 0;
}
