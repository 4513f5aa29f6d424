// One step of the full-package flow as a process of its own, for
// full_package_vs_curl.sh to time and to measure its peak memory:
//   full_package_bench download FOLDER URL   the engine's download thread
//   full_package_bench unpack FOLDER URL     the engine's unpacking of
//                                            FOLDER/Install/<name of URL>;
//                                            prints "unpack_ms N", its time
// FOLDER becomes the launcher folder (a minimal client is written there).
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/update/launcher_messages.h"
#include "launcher/update/update_module.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "download") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
    std::fprintf(stderr, "usage: full_package_bench download|unpack FOLDER URL\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string folder = platform::FromNativePath(argv[2]) + "\\";
  const std::string url = argv[3];
  platform::fs::SetCurrentDir(folder);
  platform::fs::CreateDirs(folder + "LauncherCfg");
  platform::fs::WriteFileAtomic(folder + "LauncherCfg\\LauncherFileList.xml", "<Root></Root>");
  platform::fs::WriteFileAtomic(folder + "LauncherCfg\\ClientFileList.xml", "<Root></Root>");
  const std::string servers =
      "<Netcom><UpdateInfoURL>x</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>x</UpdateInfoURL></Telecom>";
  platform::fs::WriteFileAtomic(
      folder + "LauncherCfg\\NewUpdateCfg.xml",
      "<Root><Version><ClientVersion>0</ClientVersion><InnerVersion>0</InnerVersion>"
      "</Version><InternetUpdate>" +
          servers + "</InternetUpdate><RDTest>" + servers + "</RDTest></Root>");

  int result = -1;
  const platform::WindowHandle window = platform::CreateWindow(
      "FullPackageBench", "bench",
      [&result](platform::WindowHandle, uint32_t m, platform::WParam w, platform::LParam) {
        if (m == LM_FULL_PACKAGE_DOWNLOADED) result = static_cast<int>(w);
        return platform::LResult{0};
      },
      false);
  CUpdateModule engine;
  UpdateInitParams params;
  params.window = window;
  params.infoOutput = [](const char*) {};
  params.singleProgress = [](float) {};
  params.totalProgress = [](float) {};
  params.modulePath = folder + "launcher.exe";
  if (!engine.InitModule(params)) {
    std::fprintf(stderr, "engine start failed\n");
    return 1;
  }
  engine.StartFullPackage(url);
  // The download thread reports 2080; the unpack mode needs only the source.
  if (!platform::PumpMessagesUntil([&] { return result >= 0 && engine.LiveStageThreads() == 0; }, 3600000)) {
    std::fprintf(stderr, "download did not end\n");
    return 1;
  }
  if (mode == "download") return result == 1 ? 0 : 1;
  // The unpacking alone, without the process's start and the engine's.
  const uint32_t start = platform::TickCount();
  const bool unpacked = engine.UnpackFullPackage(engine.FullPackageArchivePath(), folder);
  std::printf("unpack_ms %u\n", platform::TickCount() - start);
  return unpacked ? 0 : 1;
}
