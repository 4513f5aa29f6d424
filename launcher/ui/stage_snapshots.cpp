#include "launcher/ui/stage_snapshots.h"

#include <cstdio>
#include <vector>

#include "common/launcher_log.h"
#include "platform/fs.h"
#include "platform/screen.h"

namespace {

std::string SnapshotPath(const std::string& folder, int count, const char* kind) {
  char name[48];
  std::snprintf(name, sizeof name, "%03d-%s.png", count, kind);
  return folder + "\\" + name;
}

}  // namespace

StageSnapshots::StageSnapshots(std::string folder) : folder_(std::move(folder)) {
  std::vector<platform::fs::DirEntry> entries;
  if (folder_.empty() || !platform::fs::ListDir(folder_, entries)) return;
  for (const auto& entry : entries) {
    if (entry.name.find("-composed.png") != std::string::npos) ++count_;
  }
}

void StageSnapshots::Composed(const platform::Canvas& picture, const platform::LayeredWindow& window,
                              const std::string& status) {
  if (folder_.empty() || status == lastStatus_ || !window.IsVisible()) return;
  lastStatus_ = status;
  ++count_;
  picture.SavePng(SnapshotPath(folder_, count_, "composed"));
  // The stage's status text (GBK) beside its pictures.
  std::string textPath = SnapshotPath(folder_, count_, "status");
  textPath.replace(textPath.size() - 4, 4, ".txt");
  platform::fs::WriteFileAtomic(textPath, status);
  // A window just shown needs a moment before the display server shows it.
  ticksToGrab_ = shownBefore_ ? 1 : 3;
  shownBefore_ = true;
}

void StageSnapshots::Tick(const platform::LayeredWindow& window, const platform::Canvas& shown) {
  if (ticksToGrab_ == 0 || --ticksToGrab_ > 0) return;
  if (!window.IsVisible()) return;
  // The window may have been given a newer picture since the stage began
  // (progress, the page): the pair is what it was given last and the screen.
  shown.SavePng(SnapshotPath(folder_, count_, "composed"));
  if (!platform::GrabScreen(window.Frame(), SnapshotPath(folder_, count_, "screen")))
    LauncherLog("window snapshot %d not taken", count_);
}
