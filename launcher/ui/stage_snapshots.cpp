#include "launcher/ui/stage_snapshots.h"

#include <cstdio>

#include "common/launcher_log.h"
#include "platform/screen.h"

namespace {

std::string SnapshotPath(const std::string& folder, int count, const char* kind) {
  char name[48];
  std::snprintf(name, sizeof name, "%03d-%s.png", count, kind);
  return folder + "\\" + name;
}

}  // namespace

void StageSnapshots::Composed(const platform::Canvas& picture, const platform::LayeredWindow& window,
                              const std::string& status) {
  if (folder_.empty() || status == lastStatus_ || !window.IsVisible()) return;
  lastStatus_ = status;
  ++count_;
  picture.SavePng(SnapshotPath(folder_, count_, "composed"));
  frame_ = window.Frame();
  grabPending_ = true;
}

void StageSnapshots::Tick() {
  if (!grabPending_) return;
  grabPending_ = false;
  if (!platform::GrabScreen(frame_, SnapshotPath(folder_, count_, "screen")))
    LauncherLog("window snapshot %d not taken", count_);
}
