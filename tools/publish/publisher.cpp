/*
 * Publishes a release folder as the next numbered tree beside the earlier one. Publish runs one
 * Publication. Its Run first checks the release configuration and the keys, puts back a tree left
 * aside by an interrupted swap, reads the earlier tree, scans the release and picks the number. It
 * then builds everything in a staging folder and swaps that folder into place with two renames.
 * The writing steps share member state: WriteFiles fills the lists, package files and new files
 * that the delta, statement, package and store steps read later. The call order matters, because
 * the statement hashes what was written before it and the package carries the statement.
 */
#include "tools/publish/publisher.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/scramble_key.h"
#include "common/tstring.h"
#include "common/xml_file.h"
#include "editionstamp/edition_stamp.h"
#include "launcher/update/delta_index.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/file_list_writer.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tools/publish/delta_publisher.h"
#include "tools/publish/full_package_writer.h"
#include "tools/publish/published_tree.h"
#include "tools/publish/release_files.h"
#include "tools/publish/release_signer.h"
#include "tools/publish/server_list_version.h"
#include "tools/publish/update_file_maker.h"
#include "tools/publish/xpack_writer.h"

namespace {

constexpr char kReleaseCfg[] = "\\Bin\\LauncherCfg\\NewUpdateCfg.xml";
constexpr char kReleaseServerList[] = "\\Bin\\config\\serverlist.ini";
// Both names sit in OUT next to kTreeName, so PutInPlace moves folders only within one folder.
constexpr char kStagingName[] = ".xclient_unpack.new";
constexpr char kRetiredName[] = ".xclient_unpack.old";

// The raw bytes are kept so that StampedConfig can edit them without rebuilding the rest of the
// file.
struct ReleaseConfig {
  std::string bytes;
  std::string clientVersion;
  int innerVersion = 0;
};

// The launcher reads the published copy with "InternetUpdate" selected, and
// the same copy, once committed, with "RDTest" at its next start: both must
// be there.
bool LauncherReadsConfig(const std::string& path) {
  // Each section is parsed on its own, and failing either one rejects the file.
  for (bool section : {kInternetUpdateSection, kRDTestSection}) {
    _tstringA client, inner;
    std::vector<_tstringA> netcom, telecom;
    if (!ParseUpdateCfg(path, client, inner, netcom, telecom, section)) return false;
  }
  return true;
}

bool ReadReleaseConfig(const std::string& releaseDir, ReleaseConfig& config, std::string& error) {
  const std::string path = releaseDir + kReleaseCfg;
  // Reading stops at kMaxXmlFileBytes, so an oversized file is refused before parsing.
  if (!platform::fs::ReadWholeFile(path, config.bytes, kMaxXmlFileBytes)) {
    error = "cannot read " + path;
    return false;
  }
  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  // LauncherReadsConfig only checks both sections; the second parse fetches the InternetUpdate
  // values that are kept.
  if (!LauncherReadsConfig(path) ||
      !ParseUpdateCfg(path, client, inner, netcom, telecom, kInternetUpdateSection)) {
    error = path +
            " is not a configuration the launcher reads (Root/Version/ClientVersion, and InternetUpdate "
            "and RDTest, each with Netcom and Telecom UpdateInfoURL)";
    return false;
  }
  config.clientVersion = client;
  const int64_t number = inner.ToInt();
  // Negative values and values above INT32_MAX - 1 are refused, so the number fits an int: -1 and
  // 2147483647 both fail.
  if (number < 0 || number > INT32_MAX - 1) {
    error = path + ": InnerVersion " + inner + " is not a number from 0 up";
    return false;
  }
  config.innerVersion = static_cast<int>(number);
  return true;
}

// The release's configuration with InnerVersion set to the published number
// and, when signing, "ReleaseKey" set to `releaseKey`; every other byte stays.
bool StampedConfig(const ReleaseConfig& config, int number, const std::string& releaseKey, std::string& bytes,
                   std::string& error) {
  auto document = editionstamp::XmlEditDocument::Parse(config.bytes);
  if (!document) {
    error = "the release's NewUpdateCfg.xml cannot be edited";
    return false;
  }
  editionstamp::StampUpdateConfig(*document, config.clientVersion, std::to_string(number));
  if (!releaseKey.empty()) {
    editionstamp::ElementId key = document->FindChild(document->Root(), kReleaseKeyElement);
    // An existing ReleaseKey element is reused, and one is added only when absent, so the result
    // holds one ReleaseKey.
    if (key == editionstamp::kNoElement) key = document->AddChildAfter(document->Root(), kReleaseKeyElement);
    document->SetText(key, releaseKey);
  }
  bytes = document->Serialize();
  return true;
}

// Writes the document and, on request, its scrambled twin.
bool WriteXml(const std::string& path, const std::string& bytes, bool twins, std::string& error) {
  std::string twin = bytes;
  scramble::ScrambleXmlBytes(twin);
  // The plain file is written first. A failure of either write reports the plain path.
  if (!platform::fs::WriteFileAtomic(path, bytes) ||
      (twins && !platform::fs::WriteFileAtomic(scramble::TwinName(path), twin))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string ZipName(std::string path) {
  // Package entry names use forward slashes: "bin\\a.dll.gz" becomes "bin/a.dll.gz".
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// With no basis every file counts as changed. Otherwise a file counts when its name is new to the
// chosen list or its MD5 differs. `list` picks the client or the launcher list as a pointer to
// member.
bool Changed(const published::PreviousTree* basis, const FileEntryMap published::PreviousTree::*list,
             const std::string& name, const std::string& md5) {
  if (!basis) return true;
  const auto& map = basis->*list;
  const auto it = map.find(name);
  return it == map.end() || it->second.md5 != md5;
}

// Holds one run's state from reading to swapping. The option and summary references must outlive
// the object, which Publish ensures by using it only within the call.
class Publication {
 public:
  Publication(const PublishOptions& options, PublishSummary& summary)
      : options_(options), summary_(summary) {}

  bool Run(std::string& error) {
    if (!ReadReleaseConfig(options_.releaseDir, config_, error)) return false;
    if (!ReadKeys(error)) return false;
    // An expiry goes only into the signed statement, so it is refused without a key.
    if (options_.expiresDays > 0 && !signing_) {
      error = "--expires needs --sign-key: only a signed statement expires";
      return false;
    }
    // This runs before ReadPrevious, so a tree put back here is read as the earlier tree.
    RecoverInterruptedSwap();
    if (!ReadPrevious(error)) return false;
    if (!ScanRelease(options_.releaseDir, Patterns(), files_, error)) return false;
    // Number needs the earlier tree's numbers and the release's InnerVersion, so it comes after
    // both are read.
    Number();
    if (!platform::fs::CreateDirs(options_.outDir)) {
      error = "cannot create " + options_.outDir;
      return false;
    }
    staging_ = options_.outDir + "\\" + kStagingName + "\\";
    // Any staging folder left by an earlier run is removed before building.
    platform::fs::DeleteTree(staging_);
    if (!platform::fs::CreateDirs(staging_ + published::kConfigDir)) {
      error = "cannot create " + staging_;
      return false;
    }
    // The statement binds every document, the full package included; the
    // offline package carries the statement.
    const bool built = KeepPrevious(error) && WriteFiles(error) && WriteLists(error) && WriteDeltas(error) &&
                       WriteConfigs(error) && WriteServerList(error) && WriteFull(error) &&
                       WriteStatement(error) && WritePackage(error) && PutInPlace(error) && StoreBases();
    // After a successful swap the staging folder no longer exists; after a failure this removes
    // the half-built tree.
    platform::fs::DeleteTree(staging_);
    return built;
  }

 private:
  bool ReadKeys(std::string& error) {
    if (options_.signKeyPath.empty()) {
      if (!options_.nextKeyPath.empty()) {
        error = "--next-key needs --sign-key: only a signed configuration can hand over to a new key";
        return false;
      }
      // Launchers that commit it would refuse every unsigned file after it.
      bool present = false;
      std::string key;
      if (ReadReleaseKey(options_.releaseDir + kReleaseCfg, present, key) && present) {
        error = "the release's NewUpdateCfg.xml holds a ReleaseKey: publish it with --sign-key";
        return false;
      }
      return true;
    }
    // Every file of the release folder is published: a key there would be too.
    for (const std::string* path : {&options_.signKeyPath, &options_.nextKeyPath}) {
      // Both the signing key and the next key are checked.
      if (!path->empty() && platform::fs::StaysInside(*path, options_.releaseDir)) {
        error = *path + " lies inside the release folder, whose files are all published: keep keys elsewhere";
        return false;
      }
    }
    if (!LoadReleaseSigningKey(options_.signKeyPath, key_, error)) return false;
    signing_ = &key_;
    // The configurations carry this key's public half, unless a next key is given, in which case
    // LoadReleasePublicKey replaces it. This key still signs this release, while launchers that
    // commit it expect the next key afterwards.
    releaseKey_ = key_.publicHex;
    return options_.nextKeyPath.empty() || LoadReleasePublicKey(options_.nextKeyPath, releaseKey_, error);
  }

  std::vector<std::string> Patterns() const {
    // Options without patterns fall back to DefaultLauncherPatterns.
    return options_.launcherPatterns.empty() ? DefaultLauncherPatterns() : options_.launcherPatterns;
  }

  // A run stopped between the two renames of PutInPlace left the old tree
  // aside: it is the tree published before, not something to lose.
  void RecoverInterruptedSwap() const {
    const std::string tree = options_.outDir + "\\" + published::kTreeName;
    const std::string retired = options_.outDir + "\\" + kRetiredName;
    // The retired tree moves back only when no tree exists. A tree that is present is left alone,
    // and the retired folder is cleared later by PutInPlace.
    if (!platform::fs::Exists(tree) && platform::fs::IsDirectory(retired))
      platform::fs::MoveFile(retired, tree);
  }

  bool ReadPrevious(std::string& error) {
    // With OUT as the source, a missing tree just means a first publication. With an explicit
    // previous folder, a missing tree is an error.
    const std::string root = options_.previousDir.empty() ? options_.outDir : options_.previousDir;
    if (!published::ReadPreviousTree(root, previous_, error)) return false;
    if (!options_.previousDir.empty() && !previous_.present) {
      error = options_.previousDir + " holds no published tree (" + published::kTreeName + ")";
      return false;
    }
    // The base is set even without a tree. keptNames is empty then, so KeepPrevious copies
    // nothing.
    previousBase_ = root + "\\" + published::kTreeName + "\\";
    return true;
  }

  // The next number after the tree's highest, or the release's own when that
  // is higher. A client of this release starts its probe at the release's
  // number and walks up one by one, so every number from there to the new
  // one must exist: missing ones become copies of the new configuration.
  void Number() {
    // With numbers {5} and InnerVersion 3, the new number is 6 and numbers 3 and 4 are filled.
    // With highest 5 and InnerVersion 9, it is 9 with 6, 7 and 8 filled. Without a tree, it is the
    // InnerVersion and nothing is filled.
    number_ =
        previous_.present ? std::max(previous_.highest + 1, config_.innerVersion) : config_.innerVersion;
    const int first =
        previous_.present ? std::min(config_.innerVersion, previous_.highest + 1) : config_.innerVersion;
    for (int k = first; k < number_; ++k) {
      if (!previous_.numbers.count(k)) summary_.filled.push_back(k);
    }
    summary_.number = number_;
    summary_.clientVersion = config_.clientVersion;
  }

  bool KeepPrevious(std::string& error) {
    // Every earlier numbered file is copied into staging, so clients still probing older numbers
    // find them in the new tree.
    for (const std::string& name : previous_.keptNames) {
      const std::string from = previousBase_ + published::kConfigDir + name;
      if (!platform::fs::CopyFile(from, staging_ + published::kConfigDir + name, false)) {
        error = "cannot copy " + from;
        return false;
      }
    }
    return true;
  }

  bool WriteFiles(std::string& error) {
    for (const ReleaseFile& file : files_) {
      const std::string name = ListName(file);
      const bool launcher = file.role == FileRole::kLauncher;
      // Launcher files are stored as their path plus ".gz", and client files under their download
      // name.
      const std::string path =
          launcher ? published::LauncherGzPath(file.relative) : published::ClientFilePath(name);
      MadeUpdateFile made;
      if (!MakeUpdateFile(file.source, staging_ + path, made, error)) return false;
      newFiles_.push_back({name, made.md5, made.size, file.source, made.storedBytes + 4});
      servedPaths_[name] = path;
      FileEntry entry;
      entry.name = name;
      entry.md5 = made.md5;
      entry.size = made.size;
      // The comparison is against the package's source version, so only files that differ from it
      // go into the package.
      const bool changed =
          Changed(xpackBasis(),
                  launcher ? &published::PreviousTree::launcherList : &published::PreviousTree::clientList,
                  name, made.md5);
      if (launcher) {
        // The same .gz file is also copied under the folder plus MD5 name, so a launcher file is
        // served under both names.
        const std::string md5Path = staging_ + published::LauncherMd5Path(file.relative, made.md5);
        if (!platform::fs::CopyFile(staging_ + path, md5Path, false)) {
          error = "cannot write " + md5Path;
          return false;
        }
        launcherList_[name] = entry;
        ++summary_.launcherFiles;
      } else {
        clientList_[name] = entry;
        ++(file.role == FileRole::kLoose ? summary_.looseFiles : summary_.packFiles);
      }
      if (changed) {
        // packagedClient_ lets PackageDeltas find client files by their index in packageFiles_.
        // Launcher files are never replaced by deltas.
        if (!launcher) packagedClient_[packageFiles_.size()] = name;
        packageFiles_.push_back({ZipName(path), staging_ + path, true});
      }
    }
    return true;
  }

  // The lists of up to K releases before this one, newest first: numbers
  // that are only copies of a configuration have none.
  bool ReadEarlierLists(std::string& error) {
    // The walk goes from the highest number down and stops after options_.deltas lists. With
    // numbers {4, 5, 6}, where 5 is only a copy, and deltas 2, it reads 6 and then 4.
    for (auto number = previous_.numbers.rbegin();
         number != previous_.numbers.rend() && earlier_.size() < static_cast<size_t>(options_.deltas);
         ++number) {
      const std::string dir = previousBase_ + published::kConfigDir;
      if (!platform::fs::IsFile(dir + published::NumberedName(published::kClientListStem, *number))) continue;
      FileEntryMap lists;
      // Both lists of a number go into one map, so each earlier release is a single name-to-entry
      // map.
      for (const char* stem : {published::kClientListStem, published::kLauncherListStem}) {
        const std::string path = dir + published::NumberedName(stem, *number);
        if (!ReadFileListMap(path, lists)) {
          error = "cannot read the published list " + path;
          return false;
        }
      }
      earlier_.push_back(std::move(lists));
    }
    return true;
  }

  bool WriteDeltas(std::string& error) {
    if (options_.deltas <= 0) return true;
    if (!ReadEarlierLists(error)) return false;
    delta_publish::Job job;
    job.files = newFiles_;
    job.earlier = earlier_;
    job.storeDir = StoreDir();
    // Gives the update file the earlier tree serves for a list name, depending on which earlier
    // list holds that name.
    job.previousUpdateFile = [this](const std::string& name) {
      return previousBase_ + (previous_.launcherList.count(name) ? published::LauncherGzPath(name.substr(3))
                                                                 : published::ClientFilePath(name));
    };
    job.outDir = staging_;
    delta_publish::Result result;
    if (!delta_publish::MakeDeltas(job, result, error)) return false;
    // The release before stays a base for the next publications: kept from
    // the tree published before, which is gone once this one is in place.
    if (options_.deltas > 1 && !earlier_.empty()) {
      std::vector<std::pair<std::string, std::string>> contents;
      // Stored contents are keyed by MD5, with the earlier tree's file as the source.
      for (const auto& [name, entry] : earlier_.front())
        contents.emplace_back(entry.md5, job.previousUpdateFile(name));
      if (!delta_publish::AddToStore(StoreDir(), contents, error)) return false;
    }
    summary_.deltas = result.entries.size();
    deltaEntries_ = result.entries;
    summary_.deltaBytes = result.deltaBytes;
    summary_.deltaWholeBytes = result.wholeBytes;
    if (result.unreadableBases > 0) {
      summary_.warnings.push_back(std::to_string(result.unreadableBases) +
                                  " earlier contents were neither in " + StoreDir() +
                                  " nor in the tree: those files get no delta from them");
    }
    // The delta index is written at the new number without a twin.
    return WriteXml(ConfigPath(published::kDeltaIndexStem, number_), delta_index::Print(result.entries),
                    false, error);
  }

  std::string StoreDir() const { return options_.outDir + "\\" + delta_publish::kStoreName + "\\"; }

  // After the tree is in place: this release's contents join the store,
  // which keeps what the next publication's K releases before it hold. The
  // release is published by then, so a store that cannot keep them is a
  // warning (the next publication has fewer bases), not a failure.
  bool StoreBases() {
    if (options_.deltas <= 0) return true;
    const std::string tree = options_.outDir + "\\" + published::kTreeName + "\\";
    std::vector<std::pair<std::string, std::string>> contents;
    std::set<std::string> keep;
    for (const delta_publish::NewFile& file : newFiles_) {
      // The files are taken from the final tree, since staging has already been renamed into
      // place.
      contents.emplace_back(file.md5, tree + servedPaths_.at(file.listName));
      keep.insert(file.md5);
    }
    std::string why;
    if (!delta_publish::AddToStore(StoreDir(), contents, why)) {
      summary_.warnings.push_back(why + ": the next publication has no delta from this release's files");
      return true;
    }
    // Keeps this release plus up to deltas - 1 earlier ones. With deltas 3 and three earlier
    // lists, it keeps this release and the two newest earlier ones; PruneStore drops every other
    // MD5.
    const size_t earlierKept = std::min(earlier_.size(), static_cast<size_t>(options_.deltas - 1));
    for (size_t i = 0; i < earlierKept; ++i) {
      for (const auto& [name, entry] : earlier_[i]) keep.insert(entry.md5);
    }
    delta_publish::PruneStore(StoreDir(), keep);
    return true;
  }

  std::string ConfigPath(const std::string& stem, int number) const {
    return staging_ + published::kConfigDir + published::NumberedName(stem, number);
  }

  bool WriteLists(std::string& error) {
    for (auto [stem, list] : {std::make_pair(published::kClientListStem, &clientList_),
                              std::make_pair(published::kLauncherListStem, &launcherList_)}) {
      // Each list goes to the new number, with a twin when options_.twins is set.
      if (!WriteXml(ConfigPath(stem, number_), PrintFileList(*list), options_.twins, error)) return false;
    }
    return true;
  }

  bool WriteConfigs(std::string& error) {
    std::string bytes;
    // One stamped text serves the new number and every filled number, so each filled copy carries
    // the new number as its InnerVersion.
    if (!StampedConfig(config_, number_, releaseKey_, bytes, error)) return false;
    const std::string path = ConfigPath(published::kUpdateCfgStem, number_);
    if (!WriteXml(path, bytes, options_.twins, error)) return false;
    // The written file is parsed again in both sections before it is accepted.
    if (!LauncherReadsConfig(path)) {
      error = "the launcher cannot read the configuration written to " + path;
      return false;
    }
    for (int k : summary_.filled) {
      // A filled number gets the same bytes as the new configuration and so points a probing
      // client at the new number.
      if (!WriteXml(ConfigPath(published::kUpdateCfgStem, k), bytes, options_.twins, error)) return false;
    }
    return true;
  }

  // The release's server list, served as it is; without one, the list
  // published before stays.
  bool WriteServerList(std::string& error) {
    const std::string released = options_.releaseDir + kReleaseServerList;
    const bool fromRelease = platform::fs::IsFile(released);
    // With no list in the release and none published before, the tree gets no server list and
    // hasServerList_ stays false.
    if (!fromRelease && !previous_.hasServerList) return true;
    const std::string from = fromRelease ? released : previousBase_ + published::kServerListPath;
    const std::string to = staging_ + published::kServerListPath;
    if (!platform::fs::CreateDirs(staging_ + "bin\\config") || !platform::fs::CopyFile(from, to, false)) {
      error = "cannot copy " + from;
      return false;
    }
    hasServerList_ = true;
    if (signing_ && !fromRelease) {
      std::string bytes;
      if (!platform::fs::ReadWholeFile(to, bytes) || !CheckCarriedServerList(bytes, error)) {
        // A failed read leaves `error` empty, while a failed check has already set it.
        if (error.empty()) error = "cannot read " + to;
        return false;
      }
    }
    if (!fromRelease) return true;
    const int version = ReadServerListVersion(to);
    // A version of 0 means the file has no "#ver:" tag.
    if (version == 0) {
      summary_.warnings.push_back("the server list has no \"#ver:\" tag: it never replaces an installed one");
    } else if (previous_.hasServerList && version <= previous_.serverListVersion) {
      std::string previousBytes, bytes;
      platform::fs::ReadWholeFile(previousBase_ + published::kServerListPath, previousBytes);
      platform::fs::ReadWholeFile(to, bytes);
      if (bytes != previousBytes) {
        summary_.warnings.push_back("the server list changed but its \"#ver:\" " + std::to_string(version) +
                                    " is not above the published " +
                                    std::to_string(previous_.serverListVersion) +
                                    ": installed lists keep the old one");
      }
    }
    return true;
  }

  // Only what this run takes from the release folder is vouched for anew: a
  // list carried over from OUT, which anyone with write access to the web
  // root could have replaced, is carried only when the statement published
  // before, signed with this key, names exactly its bytes.
  bool CheckCarriedServerList(const std::string& bytes, std::string& error) const {
    const std::string path =
        previousBase_ + published::kConfigDir + published::StatementName(previous_.highest);
    std::string text, why;
    release_statement::Statement statement;
    if (platform::fs::ReadWholeFile(path, text, release_statement::kMaxBytes) &&
        release_statement::ReadSigned(text, {key_.publicHex}, statement, why) &&
        release_statement::Matches(statement, release_statement::Kind::kServerList, bytes, why))
      return true;
    error =
        "the server list published before is not vouched for by a statement signed with this key, and only "
        "the release's own list is signed anew: put the list to publish in the release's "
        "Bin\\config\\serverlist.ini";
    return false;
  }

  // The release statement, signed, beside the configuration of each number
  // this run writes, and beside the full package.
  bool WriteStatement(std::string& error) {
    if (!signing_) return true;
    namespace rs = release_statement;
    rs::Statement statement;
    statement.number = number_;
    statement.clientVersion = config_.clientVersion;
    if (options_.expiresDays > 0)
      statement.expires = platform::UnixNow() + int64_t{options_.expiresDays} * 86400;
    // Records each document's kind, size, SHA-256 and the file name after the last backslash.
    const auto add = [&](rs::Kind kind, const std::string& path) {
      std::string bytes;
      if (!platform::fs::ReadWholeFile(path, bytes, kMaxXmlFileBytes)) {
        error = "cannot read " + path;
        return false;
      }
      const size_t slash = path.find_last_of('\\');
      statement.documents.push_back({kind, bytes.size(), rs::Sha256(bytes), path.substr(slash + 1)});
      return true;
    };
    // The configuration and both lists are always named. The server list is named only when
    // staging holds one.
    if (!add(rs::Kind::kConfig, ConfigPath(published::kUpdateCfgStem, number_)) ||
        !add(rs::Kind::kClientList, ConfigPath(published::kClientListStem, number_)) ||
        !add(rs::Kind::kLauncherList, ConfigPath(published::kLauncherListStem, number_)) ||
        (hasServerList_ && !add(rs::Kind::kServerList, staging_ + published::kServerListPath)))
      return false;
    if (!options_.fullPackagePath.empty()) {
      rs::Document full{rs::Kind::kFullPackage, 0, {}, {}};
      if (!rs::Sha256File(options_.fullPackagePath, full.size, full.sha256)) {
        error = "cannot read " + options_.fullPackagePath;
        return false;
      }
      const size_t slash = options_.fullPackagePath.find_last_of('\\');
      // Without a backslash in the path, the whole path is the name.
      full.name = options_.fullPackagePath.substr(slash == std::string::npos ? 0 : slash + 1);
      statement.documents.push_back(full);
    }
    // The body is signed once, so every copy written below is the same text.
    statement_ = rs::Sign(rs::WriteBody(statement), key_.secret.data());
    std::vector<std::string> paths = {StatementPath(number_)};
    // A copy goes beside each filled number and, with a full package, beside that package.
    for (int k : summary_.filled) paths.push_back(StatementPath(k));
    if (!options_.fullPackagePath.empty())
      paths.push_back(options_.fullPackagePath + update_paths::kFullPackageStatementSuffix);
    for (const std::string& path : paths) {
      if (!platform::fs::WriteFileAtomic(path, statement_)) {
        error = "cannot write " + path;
        return false;
      }
    }
    return true;
  }

  std::string StatementPath(int number) const {
    return staging_ + published::kConfigDir + published::StatementName(number);
  }

  // Only a package for the previous tree's version can leave out what that
  // version already has; any other source version gets every file.
  const published::PreviousTree* xpackBasis() const {
    // Returns null without an earlier tree, or when the package is asked for from another version;
    // every file then counts as changed.
    if (!previous_.present) return nullptr;
    const std::string& from = options_.xpackFrom.empty() ? previous_.clientVersion : options_.xpackFrom;
    return from == previous_.clientVersion ? &previous_ : nullptr;
  }

  bool WritePackage(std::string& error) {
    if (options_.xpackPath.empty()) return true;
    // The source version defaults to the earlier tree's client version, and is empty when there is
    // no earlier tree and no --xpack-from.
    const std::string from = options_.xpackFrom.empty() ? previous_.clientVersion : options_.xpackFrom;
    if (from.empty()) {
      error = "the package needs the version it applies to (--xpack-from) when there is no previous tree";
      return false;
    }
    std::vector<XpackEntry> entries;
    // The three documents enter the package under fixed names, whatever their numbered names in
    // the tree.
    const std::pair<std::string, std::string> documents[] = {
        {"NewUpdateCfg.xml", ConfigPath(published::kUpdateCfgStem, number_)},
        {"ClientFileList.xml", ConfigPath(published::kClientListStem, number_)},
        {"LauncherFileList.xml", ConfigPath(published::kLauncherListStem, number_)},
    };
    for (const auto& [name, source] : documents) {
      entries.push_back({name, source, false});
      if (options_.twins) entries.push_back({scramble::TwinName(name), scramble::TwinName(source), false});
    }
    if (hasServerList_) entries.push_back({"serverlist.ini", staging_ + published::kServerListPath, false});
    if (signing_) entries.push_back({update_paths::kReleaseStatementName, StatementPath(number_), false});
    // This must run before the loop, which replaces a file by its delta only where PackageDeltas
    // recorded one.
    const bool withDeltas = PackageDeltas();
    for (size_t i = 0; i < packageFiles_.size(); ++i) {
      const auto delta = packagedDeltas_.find(i);
      if (delta != packagedDeltas_.end()) {
        entries.push_back(delta->second);
        ++summary_.xpackDeltas;
      } else {
        entries.push_back(packageFiles_[i]);
      }
    }
    if (withDeltas)
      entries.push_back(
          {update_paths::kDeltaIndexName, ConfigPath(published::kDeltaIndexStem, number_), false});
    summary_.xpackFiles = packageFiles_.size();
    // The package is labelled with the source and target versions joined by "|".
    return WriteXpack(options_.xpackPath, from + "|" + config_.clientVersion, entries, error);
  }

  // A package for the release just before carries a client file as its
  // delta from that release's content where there is one (the publication
  // keeps deltas only where they are smaller), under the name the downloader
  // grows deltas at: the launcher unpacks it there and the downloader builds
  // the file from what is installed, without the network.
  bool PackageDeltas() {
    packagedDeltas_.clear();
    // Without deltas or a basis, every changed file goes into the package whole.
    if (deltaEntries_.empty() || !xpackBasis()) return false;
    for (const auto& [index, name] : packagedClient_) {
      const auto before = previous_.clientList.find(name);
      // A file new to this release has no earlier content, so it stays whole.
      if (before == previous_.clientList.end()) continue;
      const std::string& md5 = clientList_.at(name).md5;
      for (const delta_index::Entry& entry : deltaEntries_) {
        // The delta must turn the earlier content of the same name into this release's content.
        if (entry.md5 != md5 || entry.baseMd5 != std::string(before->second.md5)) continue;
        std::string zipName = packageFiles_[index].name;
        // Only ".gz" entries can be swapped: "bin/a.dll.gz" becomes "bin/a.dll" plus the delta
        // suffix. Other entries stay whole.
        if (zipName.size() < 3 || zipName.compare(zipName.size() - 3, 3, ".gz") != 0) break;
        zipName.resize(zipName.size() - 3);
        packagedDeltas_[index] = {zipName + fetcher::kDeltaPartSuffix,
                                  delta_publish::DeltaPath(staging_, entry.name), true};
        break;
      }
    }
    return !packagedDeltas_.empty();
  }

  bool WriteFull(std::string& error) {
    if (options_.fullPackagePath.empty()) return true;
    FullPackageSource source;
    // The full package reuses the update files already made in staging, with the same stamped
    // configuration and key.
    source.files = files_;
    source.clientList = clientList_;
    source.launcherList = launcherList_;
    source.updateFiles = staging_;
    if (!StampedConfig(config_, number_, releaseKey_, source.config, error)) return false;
    if (hasServerList_) source.serverList = staging_ + published::kServerListPath;
    source.signing = signing_;
    return WriteFullPackage(options_.fullPackagePath, source, summary_.fullPackageFiles, error);
  }

  // The old tree steps aside only for the moment of the second rename, and
  // comes back when that fails.
  bool PutInPlace(std::string& error) {
    const std::string tree = options_.outDir + "\\" + published::kTreeName;
    const std::string retired = options_.outDir + "\\" + kRetiredName;
    // A retired folder left by an earlier run is removed first, so the move aside has a free
    // target.
    platform::fs::DeleteTree(retired);
    const bool hadTree = platform::fs::Exists(tree);
    if (hadTree && !platform::fs::MoveFile(tree, retired)) {
      error = "cannot move " + tree + " aside";
      return false;
    }
    // The trailing backslash is dropped from staging_ to name the folder for the rename.
    if (!platform::fs::MoveFile(staging_.substr(0, staging_.size() - 1), tree)) {
      // When the new tree cannot move in, the old tree is moved back to its place.
      if (hadTree) platform::fs::MoveFile(retired, tree);
      error = "cannot put the new tree in place at " + tree;
      return false;
    }
    platform::fs::DeleteTree(retired);
    return true;
  }

  const PublishOptions& options_;
  PublishSummary& summary_;
  ReleaseConfig config_;
  published::PreviousTree previous_;
  std::string previousBase_;
  std::vector<ReleaseFile> files_;
  int number_ = 0;
  std::string staging_;
  FileEntryMap clientList_;
  FileEntryMap launcherList_;
  // Changed files for the package, in WriteFiles order; their indexes key packagedClient_ and
  // packagedDeltas_.
  std::vector<XpackEntry> packageFiles_;
  std::map<size_t, std::string> packagedClient_;  // package file -> its client list name
  std::vector<delta_index::Entry> deltaEntries_;
  std::map<size_t, XpackEntry> packagedDeltas_;  // package file -> the delta standing for it
  std::vector<delta_publish::NewFile> newFiles_;
  std::map<std::string, std::string> servedPaths_;  // list name -> update file below the tree
  std::vector<FileEntryMap> earlier_;               // lists of the releases before, newest first
  bool hasServerList_ = false;
  ReleaseSigningKey key_;
  const ReleaseSigningKey* signing_ = nullptr;  // null: unsigned
  std::string releaseKey_;                      // the configurations' "ReleaseKey"
  std::string statement_;                       // signed; empty when unsigned
};

}  // namespace

// The summary is reset so that nothing from an earlier call remains.
bool Publish(const PublishOptions& options, PublishSummary& summary, std::string& error) {
  summary = PublishSummary();
  return Publication(options, summary).Run(error);
}
