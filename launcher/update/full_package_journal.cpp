/*
 * Orders, records and replays the moves of an unpacked full package into the client folder.
 * Arrange sorts the planned moves by rank and sends the running program to a ".new" copy. Write
 * stores the moves as tab-separated lines behind a fixed header, and Apply carries them out in
 * order. Read accepts a list back only when every source lies in the download folder and every
 * target lies in the client folder outside it. Resume joins Read and Apply at start and deletes
 * the download folder, list included, once every move is made.
 */
#include "launcher/update/full_package_journal.h"

#include <algorithm>

#include "common/gbk_bytes.h"
#include "common/launcher_log.h"
#include "common/md5.h"
#include "platform/fs.h"

namespace fs = platform::fs;

namespace full_package_journal {
namespace {

// Read treats a file that does not begin with exactly this line as foreign.
constexpr char kHeader[] = "vesk full package moves 1\n";
constexpr char kDownloadFolder[] = "Install\\";
constexpr char kConfigFolder[] = "launchercfg\\";
constexpr char kUpdateConfig[] = "launchercfg\\newupdatecfg.xml";
constexpr char kNewCopySuffix[] = ".new";
// Some hundred thousand files of long names.
constexpr uint64_t kMaxBytes = 64ull << 20;

// Steps one GBK character at a time, so only lead bytes are lowered; a second byte in 'A'..'Z'
// keeps its value.
std::string LowerAscii(std::string text) {
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  return text;
}

// 0: any file; 1: the configuration folder's; 2: the update configuration.
int Rank(const FullPackageMove& move, const std::string& clientFolder) {
  // Assumes `to` begins with `clientFolder`. Example: client folder +
  // "LauncherCfg\NewUpdateCfg.xml" ranks 2, + "launchercfg\a.ini" ranks 1, + "bin\a.dll" ranks 0.
  const std::string name = LowerAscii(move.to.substr(clientFolder.size()));
  if (name == kUpdateConfig) return 2;
  return name.compare(0, sizeof kConfigFolder - 1, kConfigFolder) == 0 ? 1 : 0;
}

bool Unsafe(const std::string& path) {
  // A tab or line break would split the entry differently when Read parses "from<TAB>to<LF>", so
  // such a path cannot be listed.
  return path.empty() || path.find_first_of("\t\r\n") != std::string::npos;
}

bool Inside(const std::string& path, const std::string& folder) {
  // Strictly longer than the folder, so the folder itself does not count as inside it.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         fs::StaysInside(path, folder);
}

// Every folder between `root` and the file `target` is a real folder (no
// link), so the rename cannot be carried elsewhere.
bool ParentsAreRealFolders(const std::string& target, const std::string& root) {
  // Starts at the end of `root`, so only folders below it are checked; stepping by character keeps
  // a backslash that is a second byte from being taken as a separator.
  for (size_t i = root.size(); i < target.size(); i += GbkCharLength(target, i)) {
    if (target[i] != '\\') continue;
    const std::string folder = target.substr(0, i);
    if (fs::IsLink(folder) || !fs::IsDirectory(folder)) return false;
  }
  return fs::StaysInside(target, root);
}

}  // namespace

bool Arrange(std::vector<FullPackageMove>& moves, const std::string& clientFolder,
             const std::string& programName) {
  // Stable, so files of the same rank keep the package's order.
  std::stable_sort(moves.begin(), moves.end(), [&](const FullPackageMove& a, const FullPackageMove& b) {
    return Rank(a, clientFolder) < Rank(b, clientFolder);
  });
  const std::string program = LowerAscii(clientFolder + programName);
  bool newProgram = false;
  for (auto move = moves.begin(); move != moves.end();) {
    if (programName.empty() || LowerAscii(move->to) != program) {
      ++move;
      continue;
    }
    const std::string digest = Md5OfFile(move->from);
    // An empty source digest never counts as a match, so such a program goes to ".new" instead of
    // being dropped.
    if (!digest.empty() && digest == Md5OfFile(move->to)) {
      // The identical program leaves the list; its extracted copy stays in the download folder.
      move = moves.erase(move);
      continue;
    }
    move->to += kNewCopySuffix;
    newProgram = true;
    ++move;
  }
  return newProgram;
}

bool Write(const std::string& path, const std::vector<FullPackageMove>& moves) {
  std::string text = kHeader;
  for (const FullPackageMove& move : moves) {
    // One path that cannot be listed fails the whole list, so no partial list is written.
    if (Unsafe(move.from) || Unsafe(move.to)) {
      LauncherLog("full package: %s cannot be listed for its moves", move.from.c_str());
      return false;
    }
    text += move.from + '\t' + move.to + '\n';
  }
  if (text.size() > kMaxBytes || !fs::WriteFileAtomic(path, text)) {
    LauncherLog("full package: the list of its moves could not be written to %s", path.c_str());
    return false;
  }
  return true;
}

bool Read(const std::string& path, const std::string& downloadFolder, const std::string& clientFolder,
          std::vector<FullPackageMove>& moves) {
  std::string text;
  if (!fs::ReadWholeFile(path, text, kMaxBytes)) return false;
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return false;
  // Cleared only after the header check; on a later false return `moves` holds the lines accepted
  // so far.
  moves.clear();
  for (size_t at = sizeof kHeader - 1; at < text.size();) {
    const size_t end = text.find('\n', at);
    // A last line without its newline marks a list cut short.
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    FullPackageMove move{line.substr(0, tab), line.substr(tab + 1)};
    // Resume passes a download folder inside the client folder, so a target there must be refused
    // on its own.
    if (Unsafe(move.to) || !Inside(move.from, downloadFolder) || !Inside(move.to, clientFolder) ||
        Inside(move.to, downloadFolder))
      return false;
    moves.push_back(std::move(move));
    at = end + 1;
  }
  return true;
}

bool Apply(const std::vector<FullPackageMove>& moves, const std::string& clientFolder) {
  for (const FullPackageMove& move : moves) {
    // A move made before a kill leaves its source gone and its target a file, so a replay skips
    // it.
    if (!fs::Exists(move.from) && fs::IsFile(move.to)) continue;
    // The parent folder with its trailing separator; created before the check so that new folders
    // are checked too.
    fs::CreateDirs(move.to.substr(0, LastGbkSeparator(move.to) + 1));
    if (!ParentsAreRealFolders(move.to, clientFolder)) {
      LauncherLog("UnZipFile: refused %s: a folder on the way is no real folder", move.to.c_str());
      return false;
    }
    if (fs::IsFile(move.to)) fs::SetNormal(move.to);
    if (!fs::MoveFile(move.from, move.to)) {
      LauncherLog("UnZipFile: moving %s to %s failed", move.from.c_str(), move.to.c_str());
      return false;
    }
  }
  return true;
}

Resumed Resume(const std::string& clientFolder) {
  const std::string downloadFolder = clientFolder + kDownloadFolder;
  const std::string path = downloadFolder + kName;
  if (!fs::Exists(path)) return Resumed::kNothing;
  std::vector<FullPackageMove> moves;
  if (!Read(path, downloadFolder, clientFolder, moves)) {
    // Nothing to go by: the package is unpacked again when the layout still names it.
    LauncherLog("full package: the list of its moves in %s is damaged; it is dropped", path.c_str());
    // Deleted so a damaged list is not read again at every start.
    fs::DeleteFile(path);
    return Resumed::kFailed;
  }
  LauncherLog("full package: finishing the %zu moves an earlier run began", moves.size());
  // On failure the list stays, so the next start tries the remaining moves again.
  if (!Apply(moves, clientFolder)) return Resumed::kFailed;
  // Takes the list with the rest of the download folder, so the next start finds nothing to
  // resume.
  fs::DeleteTree(downloadFolder);
  LauncherLog("full package: the earlier run's moves are finished");
  return Resumed::kFinished;
}

}  // namespace full_package_journal
