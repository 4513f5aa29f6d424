// The game platform: where its window is found, and the three copy-data
// records the launcher sends it about versions, progress and the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

inline constexpr char kLauncherWindowClass[] = "VESK_LAUNCHER_TARN";
// Registered messages the platform sends to the launcher window.
inline constexpr char kPlatformRestoreMessage[] = "{4277FC4A-F042-48b8-9040-816558B54811}";
inline constexpr char kPlatformCheckVersionMessage[] = "CHECK_VERSION_MESSAGE_FOR_PLATFORM";

enum PlatformRecordKind : uintptr_t {
  kCheckVersionReply = 10025,
  kProgressReport = 10026,
  kUpdateResult = 10027,
};
inline constexpr size_t kCheckVersionReplySize = 1312;
inline constexpr size_t kProgressReportSize = 1060;
inline constexpr size_t kUpdateResultSize = 1316;
// Text fields are zero-terminated in 260 bytes; longer texts are cut between
// characters.
inline constexpr size_t kRecordTextField = 260;

struct PlatformWindowNames {
  std::string className;
  std::string windowName;
};

// "WndClassName" and "WindowName" of section "VeskNet" in
// "<common application data>\\Vesknet\\Vesknet.db"; empty when missing.
PlatformWindowNames ReadPlatformWindowNames();
// The platform's window; none when neither name is configured (a search
// without criteria would pick any window).
platform::WindowHandle FindPlatformWindow(const PlatformWindowNames& names);

std::vector<uint8_t> BuildCheckVersionReply(int32_t gameId, const std::string& currentVersion,
                                            const std::string& latestVersion, const std::string& caption);
std::vector<uint8_t> BuildProgressReport(int32_t gameId, const std::string& statusText, uint32_t downloaded,
                                         uint32_t total, const std::string& caption);
std::vector<uint8_t> BuildUpdateResult(int32_t gameId, bool succeeded, const std::string& currentVersion,
                                       const std::string& latestVersion);

// What the main window tells the platform, by its launch mode.
class CPlatformReporter {
 public:
  CPlatformReporter(PlatformWindowNames names, int launchMode, int32_t gameId, std::string caption)
      : names_(std::move(names)), launchMode_(launchMode), gameId_(gameId), caption_(std::move(caption)) {}

  // Not in the update-by-platform mode; sent when the platform window exists.
  // True when a record was delivered.
  bool SendCheckVersionReply(const std::string& currentVersion, const std::string& latestVersion);
  bool SendProgressReport(const std::string& statusText, uint32_t downloaded, uint32_t total);
  // Only in the update-by-platform mode, which then ends: the answer says
  // whether the caller must close the launcher window (also when the
  // platform window was not found).
  bool SendUpdateResult(bool succeeded, const std::string& currentVersion, const std::string& latestVersion);

 private:
  bool Send(uintptr_t kind, const std::vector<uint8_t>& record);

  PlatformWindowNames names_;
  int launchMode_;
  int32_t gameId_;
  std::string caption_;
};
