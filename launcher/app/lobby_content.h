// The lobby content: the news and lobby files that the game client reads,
// fetched from the layout's sources into the program folder, and the
// bulletin text the window holds. The downloads of a fetch run at once, so a
// fetch waits at most one downloader time-out however many sources are slow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/tstring.h"
#include "launcher/app/layout_values.h"
#include "launcher/transfer/inet_download_group.h"

enum class LobbyGroup { kBulletin, kLobbyLayout, kShopRecommend, kActivities };

// What the window fetches when it starts, and again after a full client
// package has been unpacked.
inline const std::vector<LobbyGroup> kStartLobbyGroups = {
    LobbyGroup::kBulletin, LobbyGroup::kLobbyLayout, LobbyGroup::kShopRecommend, LobbyGroup::kActivities};
inline const std::vector<LobbyGroup> kUnpackedLobbyGroups = {
    LobbyGroup::kLobbyLayout, LobbyGroup::kShopRecommend, LobbyGroup::kActivities};

// Every lobby file, the bulletin included, holds less.
inline constexpr uint32_t kLobbyMaxFileBytes = 0x100000;
inline constexpr char kBulletinFile[] = "Config\\Bulletin.txt";
inline constexpr char kBulletinReadPath[] = ".\\Config\\Bulletin.txt";
inline constexpr size_t kBulletinLineChars = 30;

struct LobbyGroupPlan {
  LobbyGroup group = LobbyGroup::kBulletin;
  const char* statusKey = "";  // the string table key of the group's status text
  // The list file first, then the pictures in slot order.
  std::vector<CINetDownLoadGroup::Item> downloads;
};

// The (URL, local file, size limit) of every download of a group. The
// picture of source slot n is stored under the number n + 1.
LobbyGroupPlan PlanLobbyGroup(LobbyGroup group, const LayoutValues& values, const std::string& programFolder);

// Bulletin text (GBK) as the window holds it: wide lines, each ending at a
// CR LF or after 30 characters (the rest goes on in the next line).
std::vector<_tstringW> BulletinLines(const std::string& gbkText);

struct LobbyTimeLimits {
  uint32_t transferMs = CINetDownLoad::kTransferTimeoutMs;
  uint32_t waitMs = CINetDownLoad::kWaitMs;
};

class CLobbyContent {
 public:
  // (string table key) of the earliest group still running, whenever that
  // changes; on the thread that downloads.
  using StatusCallback = std::function<void(const char* statusKey)>;

  CLobbyContent() = default;
  ~CLobbyContent();  // stops a fetch still running and waits for its thread
  CLobbyContent(const CLobbyContent&) = delete;
  CLobbyContent& operator=(const CLobbyContent&) = delete;

  // Where the files come from and go; before any fetch.
  void SetSources(const LayoutValues& values, const std::string& programFolder);
  void SetTimeLimits(LobbyTimeLimits limits) { limits_ = limits; }

  // One group each, waiting for it: the result of the group's last download
  // (0 on success). Every failed download is logged.
  int FetchBulletin() { return Fetch({LobbyGroup::kBulletin}).back(); }
  int FetchLobbyLayout() { return Fetch({LobbyGroup::kLobbyLayout}).back(); }
  int FetchShopRecommend() { return Fetch({LobbyGroup::kShopRecommend}).back(); }
  int FetchActivities() { return Fetch({LobbyGroup::kActivities}).back(); }
  // The downloads of all these groups at once; per group the result of its
  // last download. The failure lines follow the groups' order.
  std::vector<int> Fetch(const std::vector<LobbyGroup>& groups, const StatusCallback& status = nullptr);

  // Fetch on a thread of its own; `done` runs on that thread at the end.
  // False (and nothing runs) when a fetch is still running or no thread
  // could be made.
  bool StartFetch(std::vector<LobbyGroup> groups, StatusCallback status, std::function<void()> done);
  // True from StartFetch until its thread has been waited for.
  bool Fetching() const { return thread_.joinable(); }
  // Waits for the thread of a fetch whose `done` has run.
  void FinishFetch();
  // From any thread: the downloads running now and later end at once.
  void Stop() { downloads_.Stop(); }

  // Reads ".\\Config\\Bulletin.txt" into BulletinText(); when it cannot be
  // opened, `missing` runs and the result is false. One of kLobbyMaxFileBytes
  // or more is logged and not shown.
  bool ReadBulletin(const std::function<void()>& missing);
  const std::vector<_tstringW>& BulletinText() const { return bulletin_; }

 private:
  std::vector<LobbyGroupPlan> plans_;  // by LobbyGroup
  LobbyTimeLimits limits_;
  CINetDownLoadGroup downloads_;
  std::thread thread_;
  std::vector<_tstringW> bulletin_;
};
