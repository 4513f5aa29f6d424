/*
 * Builds a full client package in a work folder beside the target. The launcher's package
 * installer installs the release's client files into root\Bin from copied update files, then the
 * launcher files, lists, configuration and optional server list are added. Bin is moved to
 * pkg\Install\Tarn, the signed content list is written when a key is given, and 7z archives pkg
 * into "<target>.writing", which is then renamed onto the target. Paths are made absolute first
 * because InstallClientFiles and RunSevenZip change the working folder and restore it afterwards.
 */
#include "tools/publish/full_package_writer.h"

#include "launcher/archive/pack_names.h"
#include "launcher/archive/package_installer.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_writer.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "tools/publish/full_package_signer.h"
#include "tools/publish/published_tree.h"

namespace fs = platform::fs;

namespace {

// The installer works in the working folder; every other path must not
// depend on it.
std::string Absolute(const std::string& path) {
  // A leading slash or backslash, or any colon, counts as absolute; otherwise "out\a.7z" becomes
  // the current folder + "\out\a.7z".
  if (!path.empty() && (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos))
    return path;
  return fs::CurrentDir() + "\\" + path;
}

bool CopyInto(const std::string& from, const std::string& to, std::string& error) {
  const size_t slash = to.find_last_of('\\');
  // CreateDirs's result is not checked; a folder that cannot be made shows up as the copy failing.
  if (slash != std::string::npos) fs::CreateDirs(to.substr(0, slash));
  if (fs::CopyFile(from, to, false)) return true;
  error = "cannot copy " + from + " to " + to;
  return false;
}

bool Write(const std::string& path, const std::string& bytes, std::string& error) {
  const size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) fs::CreateDirs(path.substr(0, slash));
  if (fs::WriteFileAtomic(path, bytes)) return true;
  error = "cannot write " + path;
  return false;
}

// The release installed into `bin` by the launcher's own installer, from the
// published update files, as a client's update would.
bool InstallClientFiles(const FullPackageSource& source, const std::string& bin, const std::string& downloads,
                        std::string& error) {
  std::vector<_tstringA> items;
  for (const auto& [name, entry] : source.clientList) {
    const std::string file = published::ClientFilePath(name);
    // The downloader leaves each file under its download name without ".gz".
    if (!CopyInto(Absolute(source.updateFiles) + file, downloads + pack_names::CutAtGz(file), error))
      return false;
    items.push_back(DownloadName(name));
  }
  // An installed client has its main pack, empty or not.
  if (!Write(bin + "Data.vsk", "", error)) return false;
  // The previous working folder is put back whether the install succeeds or not.
  const std::string previous = fs::CurrentDir();
  if (!fs::SetCurrentDir(bin)) {
    error = "cannot work in " + bin;
    return false;
  }
  std::string why;
  CPackageInstaller installer;
  installer.SetBaseFolder(downloads);
  // Only the installer's last message is kept; it becomes the reason given in error.
  installer.SetMessageCallback([&why](const std::string& text) { why = text; });
  const bool installed = installer.InstallFiles(items);
  fs::SetCurrentDir(previous);
  if (!installed) error = "installing the release for the full package failed: " + why;
  return installed;
}

bool RunSevenZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& names,
                 std::string& error) {
  const std::string previous = fs::CurrentDir();
  if (!fs::SetCurrentDir(folder)) {
    error = "cannot work in " + folder;
    return false;
  }
  platform::Process sevenZip;
  // 7z runs as another process, so the archive path is passed in native form; the entry names stay
  // relative because 7z starts in `folder`.
  std::vector<std::string> arguments = {"a", "-t7z", "-bso0", "-bsp0", platform::ToNativePath(archive)};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const bool started = sevenZip.Start("7z.exe", arguments, true);
  // The working folder is restored right after starting, since the child already has its own.
  fs::SetCurrentDir(previous);
  int code = -1;
  // code stays -1 when no exit code is reported, and any nonzero exit counts as failure.
  if (!started || sevenZip.WaitForExit(UINT32_MAX, &code) != platform::Process::Wait::Exited || code != 0) {
    error = started ? "7z could not write " + archive + " (exit code " + std::to_string(code) + ")"
                    : "7z cannot be started (install p7zip-full)";
    return false;
  }
  return true;
}

}  // namespace

bool WriteFullPackage(const std::string& path, const FullPackageSource& source, size_t& files,
                      std::string& error) {
  const std::string target = Absolute(path);
  const std::string work = target + ".work\\";
  const std::string written = target + ".writing";
  // Leftovers of an earlier failed run are removed before anything is built.
  fs::DeleteTree(work);
  fs::DeleteFile(written);
  const std::string bin = work + "root\\Bin\\";
  const std::string tarn = work + "pkg\\Install\\Tarn";
  // Each later step runs only while ok holds, so error keeps the first failure's message.
  bool ok = fs::CreateDirs(bin) && fs::CreateDirs(work + "pkg\\Install");
  if (!ok) error = "cannot create " + work;
  ok = ok && InstallClientFiles(source, bin, work + "downloads\\", error);
  for (const ReleaseFile& file : source.files) {
    // Only launcher files are copied as they are; client files reach Bin through the installer.
    if (ok && file.role == FileRole::kLauncher)
      ok = CopyInto(Absolute(file.source), work + "root\\" + file.relative, error);
  }
  ok = ok && Write(bin + "LauncherCfg\\NewUpdateCfg.xml", source.config, error) &&
       Write(bin + "LauncherCfg\\ClientFileList.xml", PrintFileList(source.clientList), error) &&
       Write(bin + "LauncherCfg\\LauncherFileList.xml", PrintFileList(source.launcherList), error);
  if (ok && !source.serverList.empty())
    ok = CopyInto(Absolute(source.serverList), bin + "config\\serverlist.ini", error);
  // Bin without its trailing backslash is renamed to become pkg\Install\Tarn.
  if (ok && !fs::MoveFile(bin.substr(0, bin.size() - 1), tarn)) {
    error = "cannot move " + bin + " to " + tarn;
    ok = false;
  }
  // "Install" is the single top-level entry unless signing adds the list and its signature.
  std::vector<std::string> names = {"Install"};
  if (ok && source.signing) ok = WriteFullPackageContentList(work + "pkg\\", *source.signing, names, error);
  ok = ok && RunSevenZip(work + "pkg", written, names, error);
  if (ok && !fs::MoveFile(written, target)) {
    error = "cannot put the full package in place at " + target;
    ok = false;
  }
  // files is set from the two lists' sizes even on failure.
  files = source.clientList.size() + source.launcherList.size();
  fs::DeleteTree(work);
  // The work folder is always removed; the partial archive is removed only on failure, and on
  // success it has already been renamed.
  if (!ok) fs::DeleteFile(written);
  return ok;
}
