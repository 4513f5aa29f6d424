/*
 * Finds the platform's window from two names read from an INI-style file under the common
 * application data folder, builds three fixed-size byte records, and hands them to that window as
 * copy-data messages. Each build function zero-fills a record of its declared size, writes
 * integers little-endian and places texts in 260-byte slots, so bytes left untouched stay zero.
 * CPlatformReporter keeps the names, launch mode, game id and caption given at construction. It
 * looks the window up again on every send, so a platform that starts or closes later is noticed.
 */
#include "launcher/app/platform_reports.h"

#include <cstring>

#include "common/ini_file.h"
#include "common/launcher_log.h"
#include "launcher/app/command_line.h"
#include "launcher/app/gbk_cut.h"
#include "platform/app_data.h"

namespace {

constexpr size_t kIniValueLimit = 259;

void PutU32(std::vector<uint8_t>& record, size_t offset, uint32_t value) {
  // Little-endian: 0x01020304 becomes bytes 04 03 02 01 at offset through offset+3.
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(std::vector<uint8_t>& record, size_t offset, const std::string& text) {
  // At most 259 bytes go into a zero-filled slot, so the slot's last byte stays the terminator.
  std::string cut = CutGbkText(text, kRecordTextField - 1);
  std::memcpy(record.data() + offset, cut.data(), cut.size());
}

}  // namespace

PlatformWindowNames ReadPlatformWindowNames() {
  const std::string path = platform::CommonAppDataFolder() + "\\Vesknet\\" + "Vesknet.db";
  PlatformWindowNames names;
  names.className = ReadIniString(path, "VeskNet", "WndClassName", "", kIniValueLimit);
  names.windowName = ReadIniString(path, "VeskNet", "WindowName", "", kIniValueLimit);
  return names;
}

platform::WindowHandle FindPlatformWindow(const PlatformWindowNames& names) {
  if (names.className.empty() && names.windowName.empty()) return 0;
  // An empty name is passed as null, so only the other name is matched.
  return platform::FindWindow(names.className.empty() ? nullptr : names.className.c_str(),
                              names.windowName.empty() ? nullptr : names.windowName.c_str());
}

std::vector<uint8_t> BuildCheckVersionReply(int32_t gameId, const std::string& currentVersion,
                                            const std::string& latestVersion, const std::string& caption) {
  std::vector<uint8_t> record(kCheckVersionReplySize, 0);
  PutU32(record, 0, static_cast<uint32_t>(gameId));
  // Text slots lie 260 bytes apart, at 12, 272, 532 and 792; the last one ends at 1052, inside the
  // 1312-byte record.
  PutText(record, 12, currentVersion);
  PutText(record, 272, latestVersion);
  PutText(record, 532, kLauncherWindowClass);
  PutText(record, 792, caption);
  return record;
}

std::vector<uint8_t> BuildProgressReport(int32_t gameId, const std::string& statusText, uint32_t downloaded,
                                         uint32_t total, const std::string& caption) {
  std::vector<uint8_t> record(kProgressReportSize, 0);
  PutU32(record, 0, static_cast<uint32_t>(gameId));
  PutU32(record, 4, downloaded);
  PutU32(record, 8, total);
  // The counters sit at offsets 4 and 8, and the texts at 20, 280 and 540; the last one ends at
  // 800 of 1060.
  PutText(record, 20, statusText);
  PutText(record, 280, kLauncherWindowClass);
  PutText(record, 540, caption);
  return record;
}

std::vector<uint8_t> BuildUpdateResult(int32_t gameId, bool succeeded, const std::string& currentVersion,
                                       const std::string& latestVersion) {
  std::vector<uint8_t> record(kUpdateResultSize, 0);
  PutU32(record, 0, static_cast<uint32_t>(gameId));
  PutU32(record, 4, succeeded ? 1u : 0u);
  PutText(record, 276, currentVersion);
  PutText(record, 536, latestVersion);
  return record;
}

bool CPlatformReporter::Send(uintptr_t kind, const std::vector<uint8_t>& record) {
  platform::WindowHandle window = FindPlatformWindow(names_);
  if (!window) return false;
  platform::CopyDataStruct data;
  data.dwData = kind;
  data.cbData = static_cast<uint32_t>(record.size());
  data.lpData = record.data();
  // data.lpData points into `record`, so the record must stay alive while the message is sent.
  platform::SendMessage(window, platform::WM_COPYDATA, 0, reinterpret_cast<platform::LParam>(&data));
  // This reports whether the window still exists after the message, not whether it accepted the
  // record.
  return platform::IsWindow(window);
}

bool CPlatformReporter::SendCheckVersionReply(const std::string& currentVersion,
                                              const std::string& latestVersion) {
  // In update-by-platform mode this returns false without looking for the window.
  if (launchMode_ == kLaunchUpdateByPlatform) return false;
  return Send(kCheckVersionReply, BuildCheckVersionReply(gameId_, currentVersion, latestVersion, caption_));
}

bool CPlatformReporter::SendProgressReport(const std::string& statusText, uint32_t downloaded,
                                           uint32_t total) {
  return Send(kProgressReport, BuildProgressReport(gameId_, statusText, downloaded, total, caption_));
}

bool CPlatformReporter::SendUpdateResult(bool succeeded, const std::string& currentVersion,
                                         const std::string& latestVersion) {
  if (launchMode_ != kLaunchUpdateByPlatform) return false;
  if (!Send(kUpdateResult, BuildUpdateResult(gameId_, succeeded, currentVersion, latestVersion))) {
    LauncherLog("platform window not found; update result (%d) not sent", succeeded ? 1 : 0);
  }
  // Returns true even when Send failed, because the mode's run ends either way; the failure is
  // only logged.
  return true;
}
