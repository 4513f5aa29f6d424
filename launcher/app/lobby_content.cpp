/*
 * Builds the download lists of the four lobby groups from the layout values, fetches any chosen
 * groups together through one CINetDownLoadGroup, and splits the bulletin file into display lines.
 * SetSources must run first: it fills plans_, which Fetch indexes by group. Fetch runs on the
 * caller's thread or, through StartFetch, on thread_, which FinishFetch or the destructor joins.
 * Stop may come from any thread. ReadBulletin reads the bulletin file after a fetch has stored it,
 * and BulletinText then returns the lines.
 */
#include "launcher/app/lobby_content.h"

#include <cstddef>
#include <system_error>
#include <utility>

#include "common/launcher_log.h"
#include "launcher/app/lobby_texts.h"
#include "launcher/transfer/url_for_log.h"
#include "platform/fs.h"

namespace {

using Item = CINetDownLoadGroup::Item;

// A picture path of the program folder: `pattern` holds %s (the folder) and
// %d (slot + 1).
std::string PicturePath(const char* pattern, const std::string& folder, size_t slot) {
  // Example: folder "C:\\Game\\", slot 0 and "%sLobby\\huodong%d.jpg" give
  // "C:\\Game\\Lobby\\huodong1.jpg".
  _tstringA path;
  path.Format(2, pattern, folder.c_str(), static_cast<int>(slot + 1));
  return path;
}

// Every slot gets an item whatever its URL holds, so a group's count is fixed: 1 + 5 + 5 = 11 for
// the lobby layout, 1 + 6 for the shop, 1 + 40 for activities.
template <size_t N>
void AddPictures(std::vector<Item>& downloads, const std::array<std::string, N>& urls, const char* pattern,
                 const std::string& folder, uint32_t maxSize) {
  for (size_t slot = 0; slot < N; ++slot)
    downloads.push_back({urls[slot], PicturePath(pattern, folder, slot), maxSize});
}

}  // namespace

// List files get paths relative to the current folder, and pictures get paths under `folder`. All
// share the one size limit.
LobbyGroupPlan PlanLobbyGroup(LobbyGroup group, const LayoutValues& v, const std::string& folder) {
  LobbyGroupPlan plan;
  plan.group = group;
  const uint32_t limit = kLobbyMaxFileBytes;
  switch (group) {
    case LobbyGroup::kBulletin:
      plan.statusKey = "DOWNLOAD_BULLETIN";
      // Held whole and split into lines several times its size: a large one
      // would take the whole address space of the 32-bit launcher.
      plan.downloads.push_back({v.bulletinUrl, kBulletinFile, limit});
      break;
    case LobbyGroup::kLobbyLayout:
      plan.statusKey = "DOWNLOAD_lobbylayout";
      plan.downloads.push_back({v.lobbyIniUrl, "Lobby\\lobbylayout.ini", limit});
      AddPictures(plan.downloads, v.lobbyPictureUrls, "%sLobby\\480x220(%d).jpg", folder, limit);
      AddPictures(plan.downloads, v.lobbyActivityUrls, "%sLobby\\huodong%d.jpg", folder, limit);
      break;
    case LobbyGroup::kShopRecommend:
      plan.statusKey = "DOWNLOAD_ShopRecommend";
      plan.downloads.push_back({v.shopRecIniUrl, "Lobby\\ShopRecommend.ini", limit});
      AddPictures(plan.downloads, v.shopRecPictureUrls, "%sLobby\\Adv(%d)_rec.jpg", folder, limit);
      break;
    case LobbyGroup::kActivities:
      plan.statusKey = "DOWNLOAD_ActivityList";
      plan.downloads.push_back({v.activityIniUrl, "Lobby\\Activity.ini", limit});
      AddPictures(plan.downloads, v.activityUrls, "%sLobby\\Activity_(%d).jpg", folder, limit);
      break;
  }
  return plan;
}

// Example: a 65-character line without CR LF becomes three entries of 30, 30 and 5 characters.
std::vector<_tstringW> BulletinLines(const std::string& gbkText) {
  const _tstringW wide{_tstringA(gbkText)};
  std::vector<_tstringW> lines;
  size_t start = 0;
  while (start < wide.size()) {
    size_t end = wide.find(u"\r\n", start);
    // The last line needs no CR LF.
    if (end == std::u16string::npos) end = wide.size();
    // A line longer than the board is wide goes on in the next one.
    size_t at = start;
    // A do-while, so an empty line between two CR LFs still yields one empty entry.
    do {
      const size_t count = std::min(kBulletinLineChars, end - at);
      lines.emplace_back(wide.substr(at, count));
      at += count;
    } while (at < end);
    // Skips the CR LF. A trailing CR LF ends the loop without adding an empty line.
    start = end + 2;
  }
  return lines;
}

// Stop comes first, so the running downloads end before the join waits on them.
CLobbyContent::~CLobbyContent() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void CLobbyContent::SetSources(const LayoutValues& values, const std::string& programFolder) {
  plans_.clear();
  // plans_[g] must match LobbyGroup g. This holds because kStartLobbyGroups lists the groups in
  // enum order.
  for (LobbyGroup group : kStartLobbyGroups) plans_.push_back(PlanLobbyGroup(group, values, programFolder));
}

std::vector<int> CLobbyContent::Fetch(const std::vector<LobbyGroup>& groups, const StatusCallback& status) {
  // Decide: every download of every group, in the groups' order.
  std::vector<Item> items;
  std::vector<size_t> groupOf;  // position in `groups` of each item
  std::vector<size_t> left(groups.size(), 0);
  for (size_t g = 0; g < groups.size(); ++g) {
    const size_t index = static_cast<size_t>(groups[g]);
    // Without SetSources a group adds no items and its result stays 0.
    if (index >= plans_.size()) continue;  // no sources given
    for (const Item& item : plans_[index].downloads) {
      items.push_back(item);
      // Fetched at every start: an unchanged file costs only its header.
      items.back().revalidate = true;
      groupOf.push_back(g);
      ++left[g];
    }
  }
  // Starts at a position no group has, so the first call always reports the earliest group that
  // has downloads.
  size_t shown = groups.size();
  auto showEarliestRunning = [&] {
    size_t g = 0;
    while (g < groups.size() && left[g] == 0) ++g;
    // Reports nothing when the earliest running group is unchanged or every group is done.
    if (g == shown || g == groups.size()) return;
    shown = g;
    if (status) status(plans_[static_cast<size_t>(groups[g])].statusKey);
  };
  showEarliestRunning();

  // Do: all at once.
  downloads_.SetTimeLimits(limits_.transferMs, limits_.waitMs);
  // Called once per finished item, with `i` indexing `items`. The counts drop and the status moves
  // on to the next unfinished group.
  const std::vector<int> results = downloads_.Download(items, [&](size_t i, int) {
    --left[groupOf[i]];
    showEarliestRunning();
  });

  std::vector<int> last(groups.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are in group order, so the last write per group is that group's last download.
    last[groupOf[i]] = results[i];
    if (results[i] != CINetDownLoad::kOk)
      LauncherLog(lobby_texts::kDownloadFailed, UrlForLog(items[i].url).c_str(), items[i].localPath.c_str(),
                  results[i]);
  }
  return last;
}

bool CLobbyContent::StartFetch(std::vector<LobbyGroup> groups, StatusCallback status,
                               std::function<void()> done) {
  // Stays joinable after `done` has run, until FinishFetch or the destructor joins it.
  if (thread_.joinable()) {
    LauncherLog("lobby content: a fetch is still running");
    return false;
  }
  try {
    // The thread owns moved copies of its arguments. `this` stays valid because the destructor
    // joins the thread.
    thread_ =
        std::thread([this, groups = std::move(groups), status = std::move(status), done = std::move(done)] {
          Fetch(groups, status);
          if (done) done();
        });
  } catch (const std::system_error& e) {
    LauncherLog("lobby content: no thread for the downloads: %s", e.what());
    return false;
  }
  return true;
}

void CLobbyContent::FinishFetch() {
  if (thread_.joinable()) thread_.join();
}

bool CLobbyContent::ReadBulletin(const std::function<void()>& missing) {
  LauncherLog("%s", lobby_texts::kBulletinStart);
  std::string text;
  const int64_t size = platform::fs::FileSize(kBulletinReadPath);
  // An oversized file clears the old lines and still returns true. `missing` does not run.
  if (size >= static_cast<int64_t>(kLobbyMaxFileBytes)) {
    LauncherLog("%s: %lld bytes, more than a bulletin may hold; not shown", kBulletinReadPath,
                static_cast<long long>(size));
    bulletin_.clear();
    return true;
  }
  if (!platform::fs::ReadWholeFile(kBulletinReadPath, text, kLobbyMaxFileBytes)) {
    LauncherLog("%s: %s", kBulletinReadPath, lobby_texts::kBulletinMissing);
    if (missing) missing();
    return false;
  }
  bulletin_ = BulletinLines(text);
  LauncherLog("%s", lobby_texts::kSliderStart);
  return true;
}
