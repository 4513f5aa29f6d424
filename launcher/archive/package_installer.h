// The package installer: puts the downloaded update files of a client update
// in place (into the four resource packs, or as loose files) and organises
// the packs on request. One object for the process, owned by the update
// engine; used by one worker thread at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "launcher/archive/retired_files.h"
#include "launcher/archive/update_file.h"

class ResourcePack;
struct InstallStep;

class CPackageInstaller {
 public:
  // Receives every installer text (GBK), never to be used as a format.
  using MessageCallback = std::function<void(const std::string& text)>;
  // Shows a message box with a text and a caption (GBK) to the player.
  using MessageBoxCallback = std::function<void(const std::string& text, const std::string& caption)>;
  // Entries copied so far in the pack being organised, of how many.
  using ProgressCallback = std::function<void(int done, int total)>;

  static constexpr int kPackCount = 4;

  // Where the downloaded update files lie (ends with a backslash).
  void SetBaseFolder(const _tstringA& folder) { baseFolder_ = folder; }
  // Installs the items of a download list in order. Everything that can be
  // known beforehand (update files, names, links, pack room, disk space,
  // writable folders) is checked first, and a refusal writes nothing. A
  // missing update file is reported and skipped; a write that fails ends the
  // run with false, keeping what was installed before it. Temporary packs
  // left by an organiser that was cut off are deleted first.
  bool InstallFiles(const std::vector<_tstringA>& items);
  // Signed releases: each item's content MD5 (lower case), keyed by the
  // item's name in lower case, from the verified file list. Once set, an
  // item whose update file does not hold exactly that content, or that has
  // none, refuses the install before anything is written.
  void ExpectContent(std::map<std::string, std::string> md5ByItem) {
    expectedMd5_ = std::move(md5ByItem);
    checkContent_ = true;
  }
  // True once "launcher.exe" has been written as "launcher.exe.new".
  bool LauncherReplaced() const { return launcherReplaced_; }
  void SetMessageCallback(MessageCallback callback) { message_ = std::move(callback); }
  void SetMessageBoxCallback(MessageBoxCallback callback) { messageBox_ = std::move(callback); }
  void SetOrganiseProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }

  // Compacts packs 0..3 through temporary packs and puts them in place.
  // On failure the packs stay as they were and no temporary pack is left.
  bool OrganisePacks();
  // Index >= 0: renames temporary pack `index` over the pack, in one step.
  // Index < 0: deletes temporary pack index + 4.
  bool ReplacePack(int index);
  // The old packs of the last organising are freed on a thread of their own;
  // this waits until they are.
  void WaitForRetiredPacks();

 private:
  // False ends the run; a missing update file is reported and skipped.
  bool RunStep(const InstallStep& step, ResourcePack* packs, UpdateFile& file);
  bool InstallPackFile(const std::string& entry, const UpdateFile& file, ResourcePack* packs);
  bool InstallLooseFile(const InstallStep& step, const UpdateFile& file);
  bool FailLooseFile(const std::string& target);
  void DeleteTemporaryPacks();
  // ReplacePack; with `retiring`, an old pack is kept under its retired
  // name, added there, instead of being freed by the rename.
  bool PutPackInPlace(int index, std::vector<std::string>* retiring);
  void Report(const std::string& text) const;

  _tstringA baseFolder_;
  bool launcherReplaced_ = false;
  bool checkContent_ = false;
  std::map<std::string, std::string> expectedMd5_;
  MessageCallback message_;
  MessageBoxCallback messageBox_;
  ProgressCallback progress_;
  std::shared_ptr<RetiredFiles> retired_ = std::make_shared<RetiredFiles>();
};
