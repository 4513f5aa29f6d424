/*
 * Turns a release folder into the sorted list of files to publish. ScanRelease walks the whole
 * tree with Walk and puts each path in one form with Normalised: lower case, with backslashes. It
 * drops the paths IsLeftOut names and gives each remaining file a role: launcher when a launcher
 * pattern matches, loose when under bin, pack otherwise. Each file's list name from ListName is
 * then checked against the launcher's rules before the file is kept. Patterns and paths share the
 * normalised form, so Matches needs only an exact or a prefix comparison.
 */
#include "tools/publish/release_files.h"

#include <algorithm>
#include <map>

#include "common/tstring.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

// Names of the entries a pack slot can hold (259 bytes and a terminator).
constexpr size_t kMaxPackEntryName = 259;
// Compared against normalised paths, so it is lower case and ends in a backslash; sizeof kBin - 1
// is its four characters without the terminator.
constexpr char kBin[] = "bin\\";

// Gives the form every comparison here uses: "Bin/Launcher.exe" becomes "bin\\launcher.exe".
std::string Normalised(std::string text) {
  _tstringA lower(text);
  lower.MakeLower();
  lower.ReplaceChar('/', '\\');
  return std::move(lower);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A pattern ending in a backslash stands for a folder and matches by prefix, so "bin\\log\\"
// matches "bin\\log\\a.txt" but not "bin\\log"; any other pattern must equal the whole path.
bool Matches(const std::string& relative, const std::string& pattern) {
  if (!pattern.empty() && pattern.back() == '\\') return StartsWith(relative, pattern);
  return relative == pattern;
}

// Depth first; it appends each regular file with its launcher path and its path below the root as
// found, letter case kept. Each file starts as kPack and ScanRelease sets its real role. The first
// folder that cannot be listed stops the whole walk with its error.
bool Walk(const std::string& folder, const std::string& relative, std::vector<ReleaseFile>& files,
          std::string& error) {
  std::vector<platform::fs::DirEntry> entries;
  if (!platform::fs::ListDir(folder, entries)) {
    error = "cannot list " + folder;
    return false;
  }
  for (const auto& entry : entries) {
    const std::string path = folder + "\\" + entry.name;
    const std::string name = relative + entry.name;
    if (entry.isDirectory) {
      if (!Walk(path, name + "\\", files, error)) return false;
    } else if (platform::fs::IsFile(path)) {
      files.push_back({path, name, FileRole::kPack});
    }
  }
  return true;
}

}  // namespace

// Each name gets the game-root prefix, and only loose files also get the loose mark in front,
// which gives the "#" form.
std::string ListName(const ReleaseFile& file) {
  const std::string name = update_paths::kGameRootPrefix + file.relative;
  return file.role == FileRole::kLoose ? update_paths::kLooseFileMark + name : name;
}

std::vector<std::string> DefaultLauncherPatterns() {
  return {"bin\\launcher.exe", "bin\\fetcher.exe", "bin\\launchercfg\\"};
}

// Refuses patterns outside bin and the bare "bin\\" itself, whose size equals kBin's four
// characters. Otherwise one trailing backslash is dropped, so a folder pattern is checked as a
// name by WhyNameRefused.
const char* WhyLauncherPatternRefused(const std::string& pattern) {
  const std::string normalised = Normalised(pattern);
  if (!StartsWith(normalised, kBin) || normalised.size() == sizeof kBin - 1) {
    return "launcher files are files under Bin";
  }
  return WhyNameRefused(normalised.back() == '\\' ? normalised.substr(0, normalised.size() - 1) : normalised);
}

// Each table entry goes through Matches, so the entries that end in a backslash leave out whole
// folders; the table is lower case with backslashes, so callers pass normalised paths.
bool IsLeftOut(const std::string& relative) {
  static const char* const kLeftOut[] = {
      "bin\\launchercfg\\newupdatecfg.xml",
      "bin\\launchercfg\\newupdatecfg.eml",
      "bin\\launchercfg\\newupdatecfg.lock",
      "bin\\launchercfg\\clientfilelist.xml",
      "bin\\launchercfg\\clientfilelist.eml",
      "bin\\launchercfg\\launcherfilelist.xml",
      "bin\\launchercfg\\launcherfilelist.eml",
      "bin\\launchercfg\\tmpclientfilelist.xml",
      "bin\\launchercfg\\patchtemp\\",
      "bin\\config\\serverlist.ini",
      "bin\\config\\serverlist.lock",
      "bin\\log\\",
      "bin\\install\\",
      "bin\\launcher.exe.new",
      "bin\\data.vsk",
      "bin\\data1.vsk",
      "bin\\data2.vsk",
      "bin\\data3.vsk",
      "bin\\tempdata0.vsk",
      "bin\\tempdata1.vsk",
      "bin\\tempdata2.vsk",
      "bin\\tempdata3.vsk",
  };
  return std::any_of(std::begin(kLeftOut), std::end(kLeftOut),
                     [&](const char* pattern) { return Matches(relative, pattern); });
}

bool ScanRelease(const std::string& releaseDir, const std::vector<std::string>& launcherPatterns,
                 std::vector<ReleaseFile>& files, std::string& error) {
  if (!platform::fs::IsDirectory(releaseDir + "\\Bin")) {
    error = releaseDir + " has no Bin folder";
    return false;
  }
  std::vector<ReleaseFile> found;
  if (!Walk(releaseDir, "", found, error)) return false;
  std::vector<std::string> patterns;
  // Patterns are normalised once here so that they compare with the normalised paths below.
  for (const auto& pattern : launcherPatterns) patterns.push_back(Normalised(pattern));

  std::map<std::string, std::string> byName;  // lower-case name -> name as found
  files.clear();
  for (ReleaseFile& file : found) {
    const std::string asFound = file.relative;
    file.relative = Normalised(file.relative);
    // The left-out check runs before the duplicate check, so a left-out file never clashes with a
    // kept one.
    if (IsLeftOut(file.relative)) continue;
    // "Data\\A.pak" and "data\\a.pak" normalise to one name and would publish to one file; the map
    // keeps the first spelling found so the error can name both.
    const auto [it, added] = byName.emplace(file.relative, asFound);
    if (!added) {
      error = "\"" + asFound + "\" and \"" + it->second + "\" differ only in letter case";
      return false;
    }
    // Launcher patterns are tried before the bin rule, so "bin\\launcher.exe" becomes kLauncher,
    // not kLoose.
    if (std::any_of(patterns.begin(), patterns.end(),
                    [&](const std::string& pattern) { return Matches(file.relative, pattern); })) {
      file.role = FileRole::kLauncher;
    } else {
      file.role = StartsWith(file.relative, kBin) ? FileRole::kLoose : FileRole::kPack;
    }
    const std::string name = ListName(file);
    // The launcher cuts every name at its first ".gz" when it goes from the
    // download name back to the file.
    if (name.find(".gz") != std::string::npos) {
      error = "\"" + asFound + "\" contains \".gz\", which the launcher cuts off names";
      return false;
    }
    if (const char* why = WhyNameRefused(name)) {
      error = "\"" + asFound + "\": " + why;
      return false;
    }
    // Only pack entries have the 259-byte limit, and it counts the full list name with its prefix.
    if (file.role == FileRole::kPack && name.size() > kMaxPackEntryName) {
      error = "\"" + asFound + "\" is too long for a pack entry";
      return false;
    }
    files.push_back(std::move(file));
  }
  // Sorting by normalised name gives the same order whatever order ListDir returned.
  std::sort(files.begin(), files.end(),
            [](const ReleaseFile& a, const ReleaseFile& b) { return a.relative < b.relative; });
  return true;
}
