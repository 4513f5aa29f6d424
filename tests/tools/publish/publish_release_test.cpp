// Publishes small releases made here with the real program and reads the
// tree back with the launcher's own readers: lists, update files, launcher
// files under both names, numbered copies, the offline package, and the
// tree served by a real nginx.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/scramble_key.h"
#include "launcher/archive/update_file.h"
#include "launcher/update/binary_delta.h"
#include "launcher/update/delta_index.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/file_list_writer.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_cfg.h"
#include "platform/path.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tools/publish/update_file_maker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The program under test, found among the built binaries; every run below goes through Publish or
// Shell with this path single-quoted.
const std::string kTool = testing_support::BinDir() + "/publish-release";

// Result of one shell command; exitCode stays -1 when popen fails or when the process did not end
// through exit, for example when a signal killed it.
struct ToolRun {
  std::string output;  // standard output and error together
  int exitCode = -1;
};

// Wraps an argument in single quotes for the shell so spaces and backslashes pass through
// unchanged; a single quote inside the argument is not escaped, so arguments given here must hold
// none.
std::string Quoted(const std::string& arg) { return "'" + arg + "'"; }

// Runs the command through popen with standard error merged into the pipe, reads until end of
// file, and turns the wait status from pclose into an exit code.
ToolRun Shell(const std::string& command) {
  ToolRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // fread returns 0 at end of file, which ends the loop; each piece is appended as it is read, so
  // output of any length is kept.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // Only a normal exit yields a code; a death by signal maps to -1, which no expectation below
  // accepts.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The tool path comes first, then each argument quoted and joined with spaces, e.g. {"/t/release",
// "/t/www"} gives '<tool>' '/t/release' '/t/www'.
ToolRun Publish(const std::vector<std::string>& args) {
  std::string command = Quoted(kTool);
  for (const auto& arg : args) command += " " + Quoted(arg);
  return Shell(command);
}

// md5sum prints 32 hex digits and then the file name, so the first 32 characters are the digest;
// if md5sum fails they are the start of its error text, and comparisons fail instead of throwing.
std::string Md5Sum(const std::string& nativePath) {
  return Shell("md5sum " + Quoted(nativePath)).output.substr(0, 32);
}

// Builds the configuration a release carries: ClientVersion and InnerVersion, then the same Netcom
// and Telecom URLs in InternetUpdate and, unless rdTest is false, in RDTest; a refused-release row
// uses the false case.
std::string UpdateCfg(const std::string& version, int inner, bool rdTest = true) {
  const std::string line =
      "<Netcom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Netcom>"
      "<Telecom><UpdateInfoURL>http://update.example/</UpdateInfoURL></Telecom>";
  return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Root>\n    <Version>\n        <ClientVersion>" +
         version + "</ClientVersion>\n        <InnerVersion>" + std::to_string(inner) +
         "</InnerVersion>\n    </Version>\n    <InternetUpdate>" + line + "</InternetUpdate>\n" +
         (rdTest ? "    <RDTest>" + line + "</RDTest>\n" : "") + "</Root>\n";
}

// Bytes that compress, then bytes that do not, across several read pieces.
std::string PakBytes(char seed) {
  // 3 << 20 is 3 MiB of the seed character; this first half is one long run that zlib shrinks to
  // almost nothing.
  std::string bytes(3 << 20, seed);
  // The seed is mixed into the start state so that, say, PakBytes('a') and PakBytes('b') also
  // differ in their second half.
  uint32_t x = static_cast<unsigned char>(seed) * 2654435761u;
  // From the middle on, each byte is the top byte of one linear congruential step; these bytes
  // barely compress, which keeps the pack's update file large for the delta test to compare
  // against.
  for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// A release: launcher program and configuration, a downloader, a DLL and a
// server list in Bin; pack files outside it; files the engine owns.
struct Release {
  // Writes the release below dir/release; version and inner go into NewUpdateCfg.xml, so each test
  // picks the ClientVersion and InnerVersion the program reads from the release.
  explicit Release(const TempDir& dir, const std::string& version = "2026.12.01.1", int inner = 1)
      : root(dir / "release") {
    Put("Bin/launcher.exe", "MZ launcher A");
    Put("Bin/Fetcher.exe", "MZ fetcher");
    Put("Bin/LauncherCfg/NewLauncherCfg.xml", "<root><window caption=\"x\"/></root>");
    Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg(version, inner));
    // PatchTemp and log hold files the published tree must leave out, as
    // TreeHoldsWhatTheLauncherReads checks.
    Put("Bin/LauncherCfg/PatchTemp/old.log", "engine diary");
    Put("Bin/log/launcher.l", "launcher diary");
    Put("Bin/game.dll", "MZ game library");
    // The "#ver:3" tag is what ServerListIsServedAsItIsAndItsVersionChecked compares later lists
    // against.
    Put("Bin/config/serverlist.ini", "#ver:3\nserver=1\n");
    Put("Data/a.pak", PakBytes('a'));
    Put("Data/UI/Icon.DDS", "DDS icon");
  }
  // Creates any missing parent folders, then writes; it is const because it only touches the disk,
  // which lets the refused-release rows spoil a const Release.
  void Put(const std::string& path, const std::string& bytes) const {
    fs::create_directories(fs::path(root + "/" + path).parent_path());
    WriteFile(root + "/" + path, bytes);
  }
  std::string root;
};

// Every file below `root`, relative path -> bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  // A tree that was never published reads as empty instead of making the iterator throw.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // Keys are paths relative to root with '/' between parts; folders are not entries, so an
      // empty folder left behind goes unseen.
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

// Only the names, so trees of binary files can be compared without printing their bytes.
std::set<std::string> Names(const std::map<std::string, std::string>& tree) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : tree) names.insert(name);
  return names;
}

// Compared name by name, so that a difference names the file instead of
// printing whole trees of binary bytes.
void ExpectSameTree(const std::map<std::string, std::string>& actual,
                    const std::map<std::string, std::string>& expected) {
  // Names first; bytes then only for expected names that exist, so a missing file fails once, not
  // twice.
  EXPECT_EQ(Names(actual), Names(expected));
  for (const auto& [name, bytes] : expected) {
    const auto it = actual.find(name);
    if (it != actual.end()) {
      // EXPECT_TRUE on == prints just the name on failure, where EXPECT_EQ would print both
      // contents.
      EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
  }
}

// The content an update file inflates to, as the launcher's installer reads it.
std::optional<std::string> Inflated(const std::string& nativePath) {
  // Parses the size header and stored stream as the launcher does, then inflates to exactly the
  // recorded size; any failure gives nullopt, which never equals the expected content.
  UpdateFile file;
  if (ReadUpdateFile(platform::FromNativePath(nativePath), file) != UpdateFileRead::kOk) return std::nullopt;
  std::string content;
  // The sink appends each inflated piece and returns true so inflating goes on.
  const auto result = InflateExact(file.stored, file.uncompressedSize, [&](const char* data, size_t size) {
    content.append(data, size);
    return true;
  });
  if (result != InflateResult::kOk) return std::nullopt;
  return content;
}

// A failed read is reported with its path, but the list is still returned as the reader left it,
// so the caller's own checks run.
FileEntryList ReadList(const std::string& nativePath) {
  FileEntryList list;
  EXPECT_TRUE(ReadFileList(platform::FromNativePath(nativePath), list)) << nativePath;
  return list;
}

// read is true only when both sections parsed; the versions are kept as text, so InnerVersion
// compares as "1", not 1.
struct PublishedCfg {
  bool read = false;
  std::string clientVersion;
  std::string innerVersion;
};

// Read as the launcher reads the downloaded copy and, after the commit, the
// installed one.
PublishedCfg ReadCfg(const std::string& nativePath) {
  PublishedCfg cfg;
  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  // One parse per section into the same outputs; && skips the RDTest pass when InternetUpdate
  // already fails, so a configuration lacking either section reads as false.
  cfg.read =
      ParseUpdateCfg(platform::FromNativePath(nativePath), client, inner, netcom, telecom,
                     kInternetUpdateSection) &&
      ParseUpdateCfg(platform::FromNativePath(nativePath), client, inner, netcom, telecom, kRDTestSection);
  cfg.clientVersion = client;
  cfg.innerVersion = inner;
  return cfg;
}

// One published file as the tests expect it; listName is the list's spelling: lower case with
// backslashes, "..\" in front and, for client entries under Bin, a leading '#'.
struct ExpectedFile {
  const char* listName;
  const char* source;  // below the release
  const char* served;  // below xclient_unpack: the update file, or the launcher file's folder
};

// In the order the client list holds them, since ExpectListMatches pairs rows and entries by
// position; each client file is served at its lower-case path plus ".gz".
const ExpectedFile kClientFiles[] = {
    {"#..\\bin\\game.dll", "Bin/game.dll", "bin/game.dll.gz"},
    {"..\\data\\a.pak", "Data/a.pak", "data/a.pak.gz"},
    {"..\\data\\ui\\icon.dds", "Data/UI/Icon.DDS", "data/ui/icon.dds.gz"},
};
// The launcher files published without --launcher; each is served twice, in its folder under its
// content's MD5 and as a plain .gz update file.
const ExpectedFile kLauncherFiles[] = {
    {"..\\bin\\fetcher.exe", "Bin/Fetcher.exe", "bin/"},
    {"..\\bin\\launcher.exe", "Bin/launcher.exe", "bin/"},
    {"..\\bin\\launchercfg\\newlaunchercfg.xml", "Bin/LauncherCfg/NewLauncherCfg.xml", "bin/launchercfg/"},
};

// Checks count, names, MD5s from md5sum and sizes against the release, then rereads the list as a
// map and requires the launcher's own PrintFileList of that map to reproduce the file byte for
// byte.
void ExpectListMatches(const std::string& listPath, const Release& release, const ExpectedFile* begin,
                       const ExpectedFile* end) {
  const FileEntryList list = ReadList(listPath);
  // ASSERT ends the helper on a count mismatch, so begin[i] is never read past end.
  ASSERT_EQ(list.size(), static_cast<size_t>(end - begin)) << listPath;
  for (size_t i = 0; i < list.size(); ++i) {
    const ExpectedFile& expected = begin[i];
    const std::string source = release.root + "/" + expected.source;
    EXPECT_EQ(list[i].name, expected.listName);
    EXPECT_EQ(list[i].md5, Md5Sum(source)) << expected.listName;
    EXPECT_EQ(list[i].size, ReadFile(source).size()) << expected.listName;
  }
  // The bytes are those the launcher's own writer gives for the same list.
  FileEntryMap map;
  ASSERT_TRUE(ReadFileListMap(platform::FromNativePath(listPath), map));
  // Any difference from the launcher's writer in spacing, order or attribute spelling fails here.
  EXPECT_EQ(ReadFile(listPath), PrintFileList(map)) << listPath;
}

TEST(PublishRelease, TreeHoldsWhatTheLauncherReads) {
  TempDir dir;
  const Release release(dir);
  const std::string out = dir / "www";
  const ToolRun run = Publish({release.root, out});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string tree = out + "/xclient_unpack/";
  const std::string cfgDir = tree + "bin/launchercfg/";

  // Every name lower case; the engine's own files and the diaries left out.
  std::set<std::string> expected = {"bin/launchercfg/newupdatecfg_1.xml",
                                    "bin/launchercfg/clientfilelist_1.xml",
                                    "bin/launchercfg/launcherfilelist_1.xml", "bin/config/serverlist.ini"};
  for (const auto& file : kClientFiles) expected.insert(file.served);
  // Each launcher file adds two names: its folder plus its MD5, e.g. "bin/" and 32 hex digits, and
  // its list name without the leading "..\" plus ".gz", e.g. "bin\launcher.exe.gz" before
  // separators are turned.
  for (const auto& file : kLauncherFiles) {
    const std::string source = release.root + "/" + file.source;
    expected.insert(std::string(file.served) + Md5Sum(source));
    expected.insert(std::string(file.listName + 3) + ".gz");
  }
  std::set<std::string> served;
  // Backslashes become '/', as Tree spells names; each name is copied because set elements cannot
  // be changed in place.
  for (auto name : expected) {
    for (char& c : name) c = c == '\\' ? '/' : c;
    served.insert(name);
  }
  // Equal sets mean nothing else is served: not the engine's PatchTemp, not the diaries, not
  // NewUpdateCfg under its own name.
  EXPECT_EQ(Names(Tree(tree)), served);
  // Tree(out) names start with "xclient_unpack/", so only the counts are compared; equal counts
  // mean no staging folder or other file is left beside the tree.
  EXPECT_EQ(Names(Tree(out)).size(), served.size()) << "nothing but the tree is left in OUT";

  ExpectListMatches(cfgDir + "clientfilelist_1.xml", release, std::begin(kClientFiles),
                    std::end(kClientFiles));
  ExpectListMatches(cfgDir + "launcherfilelist_1.xml", release, std::begin(kLauncherFiles),
                    std::end(kLauncherFiles));

  // Each client update file must inflate to exactly the release's bytes; nullopt from a bad file
  // fails too.
  for (const auto& file : kClientFiles) {
    EXPECT_TRUE(Inflated(tree + file.served) == ReadFile(release.root + "/" + file.source)) << file.listName;
  }
  // Both copies of a launcher file inflate to its source: the MD5-named one and the .gz one, whose
  // name is rebuilt from listName as above.
  for (const auto& file : kLauncherFiles) {
    const std::string content = ReadFile(release.root + "/" + file.source);
    const std::string md5 = Md5Sum(release.root + "/" + file.source);
    std::string gz = std::string(file.listName + 3) + ".gz";
    for (char& c : gz) c = c == '\\' ? '/' : c;
    EXPECT_EQ(Inflated(tree + file.served + md5), content) << file.listName;
    EXPECT_EQ(Inflated(tree + gz), content) << file.listName;
  }

  // The release's configuration already says 1: published byte for byte.
  EXPECT_EQ(ReadFile(cfgDir + "newupdatecfg_1.xml"),
            ReadFile(release.root + "/Bin/LauncherCfg/NewUpdateCfg.xml"));
  // Read with both sections, as the launcher reads it; the versions must be the ones Release
  // wrote.
  const PublishedCfg cfg = ReadCfg(cfgDir + "newupdatecfg_1.xml");
  EXPECT_TRUE(cfg.read);
  EXPECT_EQ(cfg.clientVersion, "2026.12.01.1");
  EXPECT_EQ(cfg.innerVersion, "1");
  // The server list is served uncompressed and unchanged.
  EXPECT_EQ(ReadFile(tree + "bin/config/serverlist.ini"), "#ver:3\nserver=1\n");
}

// --launcher replaces the default launcher set: a file named in other letter case is matched, and
// a folder brings in the published files below it, here only NewLauncherCfg.xml.
TEST(PublishRelease, NamedLauncherFilesReplaceTheDefaultSet) {
  TempDir dir;
  const Release release(dir);
  const std::string out = dir / "www";
  const ToolRun run = Publish({release.root, out, "--launcher", "Bin/launcher.exe", "--launcher",
                               "bin/GAME.dll", "--launcher", "Bin/LauncherCfg/"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string cfgDir = out + "/xclient_unpack/bin/launchercfg/";
  std::vector<std::string> launcher, client;
  for (const auto& entry : ReadList(cfgDir + "launcherfilelist_1.xml")) launcher.push_back(entry.name);
  for (const auto& entry : ReadList(cfgDir + "clientfilelist_1.xml")) client.push_back(entry.name);
  // Fetcher.exe, no longer named, moves to the client list and gets the '#' that client entries
  // under Bin carry.
  EXPECT_EQ(launcher, (std::vector<std::string>{"..\\bin\\game.dll", "..\\bin\\launcher.exe",
                                                "..\\bin\\launchercfg\\newlaunchercfg.xml"}));
  EXPECT_EQ(client,
            (std::vector<std::string>{"#..\\bin\\fetcher.exe", "..\\data\\a.pak", "..\\data\\ui\\icon.dds"}));

  // A file outside Bin is refused with exit code 2, the code a bad --expires value also gets
  // below, where refused releases get 1.
  const ToolRun outside = Publish({release.root, out, "--launcher", "Data/a.pak"});
  EXPECT_EQ(outside.exitCode, 2);
  EXPECT_NE(outside.output.find("launcher files are files under Bin"), std::string::npos) << outside.output;
}

// Version A is published, then B from the same release folder with a package and scrambled twins
// asked for.
TEST(PublishRelease, NextVersionKeepsNumberedCopiesAndWritesItsPackage) {
  TempDir dir;
  Release release(dir, "A");
  const std::string out = dir / "www";
  ASSERT_EQ(Publish({release.root, out}).exitCode, 0);
  const std::string tree = out + "/xclient_unpack/";
  // Snapshot of A's tree, bytes included, to prove that the numbered copies of 1 survive B.
  const auto before = Tree(tree);

  // Version B: one pack file and the launcher changed, one file added; the
  // release still says InnerVersion 1.
  release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("B", 1));
  release.Put("Data/a.pak", PakBytes('b'));
  release.Put("Data/New.txt", "new in B");
  release.Put("Bin/launcher.exe", "MZ launcher B");
  const std::string package = dir / "B.xpack";
  // --xpack writes the offline package to the given path; --twins asks for the .eml copies checked
  // below.
  const ToolRun run = Publish({release.root, out, "--xpack", package, "--twins"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto after = Tree(tree);

  // A's documents under number 1 stay byte for byte.
  for (const char* kept : {"bin/launchercfg/newupdatecfg_1.xml", "bin/launchercfg/clientfilelist_1.xml",
                           "bin/launchercfg/launcherfilelist_1.xml"}) {
    ASSERT_TRUE(after.count(kept)) << kept;
    EXPECT_TRUE(after.at(kept) == before.at(kept)) << kept << " changed";
  }
  // The tree already holds 1, so B is published as 2 and its InnerVersion is rewritten to "2"
  // although the release says 1.
  const PublishedCfg cfg = ReadCfg(tree + "bin/launchercfg/newupdatecfg_2.xml");
  EXPECT_TRUE(cfg.read);
  EXPECT_EQ(cfg.clientVersion, "B");
  EXPECT_EQ(cfg.innerVersion, "2");
  // Changed and added files replace or join the unnumbered update files.
  EXPECT_TRUE(Inflated(tree + "data/a.pak.gz") == PakBytes('b'));
  EXPECT_EQ(Inflated(tree + "data/new.txt.gz"), "new in B");
  // The new launcher is served under its new MD5 in bin/.
  EXPECT_EQ(Inflated(tree + "bin/" + Md5Sum(release.root + "/Bin/launcher.exe")), "MZ launcher B");
  // A's three client files plus Data/New.txt.
  EXPECT_EQ(ReadList(tree + "bin/launchercfg/clientfilelist_2.xml").size(), 4u);
  // Neither staging name is left behind after a successful run.
  EXPECT_FALSE(fs::exists(out + "/.xclient_unpack.new"));
  EXPECT_FALSE(fs::exists(out + "/.xclient_unpack.old"));

  // Each new document has its scrambled twin beside it.
  for (const char* name : {"newupdatecfg_2", "clientfilelist_2", "launcherfilelist_2"}) {
    const std::string plain = "bin/launchercfg/" + std::string(name) + ".xml";
    const std::string twin = "bin/launchercfg/" + std::string(name) + ".eml";
    ASSERT_TRUE(after.count(twin)) << twin;
    std::string bytes = after.at(twin);
    // Applying the XML scramble to a twin must give back the plain document.
    scramble::ScrambleXmlBytes(bytes);
    EXPECT_EQ(bytes, after.at(plain)) << twin;
  }

  // The package: what changed since A, the documents, and "A|B".
  const ToolRun listing = Shell("unzip -Z1 " + Quoted(package));
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  std::set<std::string> entries;
  // Only text ending in '\n' is taken as an entry.
  for (size_t start = 0, end; (end = listing.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    entries.insert(listing.output.substr(start, end - start));
  }
  // Unchanged files such as game.dll and icon.dds stay out; the documents go in under mixed-case
  // names without a number, and the launcher as an ordinary .gz update file.
  EXPECT_EQ(entries, (std::set<std::string>{"version.ini", "NewUpdateCfg.xml", "NewUpdateCfg.eml",
                                            "ClientFileList.xml", "ClientFileList.eml",
                                            "LauncherFileList.xml", "LauncherFileList.eml", "serverlist.ini",
                                            "data/a.pak.gz", "data/new.txt.gz", "bin/launcher.exe.gz"}));
  // version.ini holds the client versions before and after, joined by '|'.
  EXPECT_EQ(Shell("unzip -p " + Quoted(package) + " version.ini").output, "A|B");
  EXPECT_EQ(Shell("unzip -p " + Quoted(package) + " NewUpdateCfg.xml").output,
            after.at("bin/launchercfg/newupdatecfg_2.xml"));
  // Package entries are the served update files unchanged, not compressed again.
  EXPECT_EQ(Shell("unzip -p " + Quoted(package) + " data/new.txt.gz").output, after.at("data/new.txt.gz"));
  // unzip -t tests every entry's checksum; -q keeps it quiet, so only the exit code counts.
  EXPECT_EQ(Shell("unzip -tq " + Quoted(package)).exitCode, 0);
}

// Moving the tree to .xclient_unpack.old mimics a run stopped after it set the old tree aside; the
// next run must find it, keep number 1, add 2 and remove the aside copy.
TEST(PublishRelease, TreeLeftAsideByAnInterruptedRunIsBuiltOn) {
  TempDir dir;
  Release release(dir);
  const std::string out = dir / "www";
  ASSERT_EQ(Publish({release.root, out}).exitCode, 0);
  fs::rename(out + "/xclient_unpack", out + "/.xclient_unpack.old");
  const ToolRun run = Publish({release.root, out});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::exists(out + "/xclient_unpack/bin/launchercfg/newupdatecfg_1.xml"));
  EXPECT_TRUE(ReadCfg(out + "/xclient_unpack/bin/launchercfg/newupdatecfg_2.xml").read);
  EXPECT_FALSE(fs::exists(out + "/.xclient_unpack.old"));
}

// Each row publishes once or twice and lists the newupdatecfg documents that result.
TEST(PublishRelease, NumbersFollowThePreviousTreeAndLeaveNoGap) {
  struct Row {
    const char* name;
    int previousInner;  // -1: nothing published before
    int releaseInner;
    int expected;
    std::set<std::string> configs;
  };
  // E.g. "release ahead": the tree holds 1 and the release says 4, so 2 and 3 are filled and 4 is
  // published; "first at 0" publishes names without a number.
  const Row rows[] = {
      {"first at 0 has no number", -1, 0, 0, {"newupdatecfg.xml"}},
      {"first keeps the release's number", -1, 4, 4, {"newupdatecfg_4.xml"}},
      {"next after the highest", 1, 1, 2, {"newupdatecfg_1.xml", "newupdatecfg_2.xml"}},
      {"release ahead: the gap is filled",
       1,
       4,
       4,
       {"newupdatecfg_1.xml", "newupdatecfg_2.xml", "newupdatecfg_3.xml", "newupdatecfg_4.xml"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The first publication uses previousInner when there is one, else releaseInner; the release
    // is then switched to releaseInner before the run under test.
    Release release(dir, "V", row.previousInner < 0 ? row.releaseInner : row.previousInner);
    const std::string out = dir / "www";
    if (row.previousInner >= 0) {
      ASSERT_EQ(Publish({release.root, out}).exitCode, 0);
      release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("V", row.releaseInner));
    }
    const ToolRun run = Publish({release.root, out});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string cfgDir = out + "/xclient_unpack/bin/launchercfg/";
    std::set<std::string> configs;
    for (const auto& name : Names(Tree(cfgDir))) {
      // rfind with position 0 only tests the start of the name.
      if (name.rfind("newupdatecfg", 0) == 0) configs.insert(name);
    }
    EXPECT_EQ(configs, row.configs);
    // Number 0 means names without a suffix, e.g. newupdatecfg.xml.
    const std::string suffix = row.expected == 0 ? "" : "_" + std::to_string(row.expected);
    const PublishedCfg cfg = ReadCfg(cfgDir + "newupdatecfg" + suffix + ".xml");
    EXPECT_TRUE(cfg.read);
    EXPECT_EQ(cfg.innerVersion, std::to_string(row.expected));
    // Each list holds the release's three client or three launcher files, whatever number it got.
    EXPECT_EQ(ReadList(cfgDir + "clientfilelist" + suffix + ".xml").size(), 3u);
    EXPECT_EQ(ReadList(cfgDir + "launcherfilelist" + suffix + ".xml").size(), 3u);
    // Filled numbers are copies of the new configuration.
    for (int k = row.previousInner + 1; k < row.expected && row.previousInner >= 0; ++k) {
      // For previousInner 1 and expected 4, k runs over 2 and 3; rows without a previous tree or
      // without a gap skip the loop.
      EXPECT_EQ(ReadFile(cfgDir + "newupdatecfg_" + std::to_string(k) + ".xml"),
                ReadFile(cfgDir + "newupdatecfg" + suffix + ".xml"));
    }
  }
}

// Each row spoils a published release, republishes with --xpack, and expects exit code 1, its
// message, an untouched OUT and no package.
TEST(PublishRelease, RefusedReleaseLeavesThePublishedTreeAsItWas) {
  struct Row {
    const char* name;
    std::function<void(const Release&)> spoil;
    const char* message;
    const char* package = "p.xpack";
  };
  // "A.PAK" next to "a.pak", ".gz" inside a name, a path of two 130-character parts, a
  // configuration without RDTest, none at all, and a package path in a folder that does not exist.
  const Row rows[] = {
      {"names differing in case", [](const Release& r) { r.Put("Data/A.PAK", "twin"); },
       "only in letter case"},
      {"\".gz\" inside a name", [](const Release& r) { r.Put("Data/maps.gz.bak", "x"); }, "contains \".gz\""},
      {"pack entry name too long",
       [](const Release& r) { r.Put("Data/" + std::string(130, 'a') + "/" + std::string(130, 'b'), "x"); },
       "too long for a pack entry"},
      {"configuration without RDTest",
       [](const Release& r) { r.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("B", 1, false)); },
       "is not a configuration the launcher reads"},
      {"no configuration", [](const Release& r) { fs::remove(r.root + "/Bin/LauncherCfg/NewUpdateCfg.xml"); },
       "cannot read"},
      // Fails after every file was written: the staging folder goes, the tree stays.
      {"package cannot be written", [](const Release&) {}, "cannot create", "missing/p.xpack"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const Release release(dir, "A");
    const std::string out = dir / "www";
    // A good first publication gives OUT something to preserve.
    ASSERT_EQ(Publish({release.root, out}).exitCode, 0);
    // Snapshot with bytes, taken before the spoil, so any write to OUT shows.
    const auto before = Tree(out);
    row.spoil(release);
    const ToolRun run = Publish({release.root, out, "--xpack", dir / row.package});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    ExpectSameTree(Tree(out), before);
    // The refused run leaves no package file at the given path.
    EXPECT_FALSE(fs::exists(dir / row.package));
  }
}

// Installed server lists are replaced only by a higher "#ver:"; a release
// without a list keeps the one published before.
TEST(PublishRelease, ServerListIsServedAsItIsAndItsVersionChecked) {
  // Four runs: the same tag with new content, a scrambled higher tag, no list at all, and a list
  // without a tag.
  TempDir dir;
  Release release(dir);
  const std::string out = dir / "www";
  const std::string served = out + "/xclient_unpack/bin/config/serverlist.ini";
  ASSERT_EQ(Publish({release.root, out}).exitCode, 0);

  // Same "#ver:3" with new content: served anyway, with a warning naming both numbers.
  release.Put("Bin/config/serverlist.ini", "#ver:3\nserver=2\n");
  ToolRun run = Publish({release.root, out});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(
      run.output.find("warning: the server list changed but its \"#ver:\" 3 is not above the published 3"),
      std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(served), "#ver:3\nserver=2\n");

  // Scrambled with the server-list key: its tag is still found.
  std::string scrambled = "#ver:4\nserver=3\n";
  // Scrambled with the server-list key and tagged 4: the program still reads the tag, finds it
  // above 3, and prints no warning.
  scramble::ScrambleServerListBytes(scrambled);
  release.Put("Bin/config/serverlist.ini", scrambled);
  run = Publish({release.root, out});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(served), scrambled);

  // A release without a list keeps the scrambled one served before.
  fs::remove(release.root + "/Bin/config/serverlist.ini");
  run = Publish({release.root, out});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(served), scrambled);

  // A list without any tag is reported; the exit code is not checked here.
  release.Put("Bin/config/serverlist.ini", "server=4\n");
  run = Publish({release.root, out});
  EXPECT_NE(run.output.find("has no \"#ver:\" tag"), std::string::npos) << run.output;
}

// A first publication has no earlier tree to give the package's source version, so --xpack alone
// is refused with exit code 1 before anything is published.
TEST(PublishRelease, PackageOfAFirstPublicationNeedsItsSourceVersion) {
  TempDir dir;
  const Release release(dir, "B");
  const ToolRun refused = Publish({release.root, dir / "www", "--xpack", dir / "p.xpack"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("--xpack-from"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(dir / "www/xclient_unpack"));

  const ToolRun run = Publish({release.root, dir / "www", "--xpack", dir / "p.xpack", "--xpack-from", "A"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The given source version goes before B in version.ini.
  EXPECT_EQ(Shell("unzip -p " + Quoted(dir / "p.xpack") + " version.ini").output, "A|B");
  // Nothing to compare with: every update file goes in.
  const ToolRun listing = Shell("unzip -Z1 " + Quoted(dir / "p.xpack") + " '*.gz'");
  // Six .gz entries: the three client files and the .gz copies of the three launcher files.
  EXPECT_EQ(std::count(listing.output.begin(), listing.output.end(), '\n'), 6) << listing.output;
}

// Publishes straight into nginx's document root and fetches each file over HTTP by the URL the
// launcher would form.
TEST(PublishRelease, NginxServesTheTreeAsItIs) {
  testing_support::NginxServer nginx;
  // Without a running nginx the test stops here.
  ASSERT_TRUE(nginx.running());
  TempDir dir;
  const Release release(dir);
  const ToolRun run = Publish({release.root, nginx.DocRoot()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string tree = nginx.DocRoot() + "/xclient_unpack/";
  // The MD5-named launcher copy sits in bin/ under its content's digest.
  const std::string launcherMd5 = Md5Sum(release.root + "/Bin/launcher.exe");

  // Paths as the launcher forms them, then lower-cases the whole URL.
  const std::pair<std::string, std::string> fetches[] = {
      {"Bin\\LauncherCfg\\NewUpdateCfg_1.xml", "bin/launchercfg/newupdatecfg_1.xml"},
      {"Bin\\LauncherCfg\\ClientFileList_1.xml", "bin/launchercfg/clientfilelist_1.xml"},
      {"Bin\\LauncherCfg\\LauncherFileList_1.xml", "bin/launchercfg/launcherfilelist_1.xml"},
      {"Bin\\config\\serverlist.ini?r=1765584000", "bin/config/serverlist.ini"},
      {"bin\\" + launcherMd5, "bin/" + launcherMd5},
      {"bin\\launcher.exe.gz", "bin/launcher.exe.gz"},
      {"data\\ui\\icon.dds.gz", "data/ui/icon.dds.gz"},
      {"bin\\game.dll.gz", "bin/game.dll.gz"},
  };
  for (const auto& [remote, local] : fetches) {
    // The URL is built with backslashes, then every backslash becomes '/' and every letter lower
    // case, query included, so "Bin\LauncherCfg\NewUpdateCfg_1.xml" ends in
    // "/xclient_unpack/bin/launchercfg/newupdatecfg_1.xml".
    std::string url = nginx.Url("/") + "\\xclient_unpack\\" + remote;
    for (char& c : url) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string file = dir / "fetched";
    // -f turns an HTTP error into a nonzero exit; -sS hides progress but keeps the error text.
    const ToolRun fetched = Shell("curl -sSf -o " + Quoted(file) + " " + Quoted(url));
    ASSERT_EQ(fetched.exitCode, 0) << url << ": " << fetched.output;
    // The query string on the server list does not change the file nginx serves, so the same bytes
    // come back.
    EXPECT_EQ(ReadFile(file), ReadFile(tree + local)) << url;
  }
}

namespace signed_release {

namespace rs = release_statement;

// The "ReleaseKey" of a published configuration; "-" when it has none.
std::string KeyOf(const std::string& nativePath) {
  bool present = false;
  std::string key;
  // A failed read fails the test; a configuration read without a ReleaseKey yields "-", which no
  // 64-character key equals.
  EXPECT_TRUE(ReadReleaseKey(platform::FromNativePath(nativePath), present, key)) << nativePath;
  return present ? key : "-";
}

// The signed statement of a published number, read with `key`; fails the
// test when it is missing or not signed with it.
rs::Statement StatementOf(const std::string& path, const std::string& key) {
  rs::Statement statement;
  std::string why;
  // Only `key` is offered to ReadSigned, so a statement signed with any other key fails with its
  // reason.
  EXPECT_TRUE(rs::ReadSigned(ReadFile(path), {key}, statement, why)) << path << ": " << why;
  return statement;
}

// Two key pairs, a signed publication of A at 1, then B at 3 handing over to the next key with a
// 30-day expiry; then refused option combinations and an unsigned release.
TEST(PublishRelease, SignedTreeHasAStatementNamingEveryDocument) {
  TempDir dir;
  const std::string secret = dir / "studio.key", pub = dir / "studio.pub", next = dir / "next.pub";
  ASSERT_EQ(Publish({"--generate-key", secret, pub}).exitCode, 0);
  ASSERT_EQ(Publish({"--generate-key", dir / "next.key", next}).exitCode, 0);
  // Generating into an existing secret path fails with exit code 1.
  EXPECT_EQ(Publish({"--generate-key", secret, dir / "other.pub"}).exitCode, 1)
      << "a key is never overwritten";
  // The first 64 characters of a public key file are the key text that ReadSigned and KeyOf
  // compare against.
  const std::string studioKey = ReadFile(pub).substr(0, 64);
  const std::string nextKey = ReadFile(next).substr(0, 64);

  Release release(dir, "A", 1);
  const std::string out = dir / "www";
  ASSERT_EQ(Publish({release.root, out, "--sign-key", secret}).exitCode, 0);
  const std::string cfgDir = out + "/xclient_unpack/bin/launchercfg/";
  // Kept to prove the second run does not rewrite it.
  const std::string firstStatement = ReadFile(cfgDir + "releasestatement_1.txt");
  // B jumps to 3: number 2 is filled with a copy, statement included. Its
  // configurations hand over to the next key; its statement expires.
  release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("B", 3));
  // Taken before the run so the expiry can be bounded on both sides.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  ToolRun run = Publish({release.root, out, "--sign-key", secret, "--next-key", next, "--expires", "30"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  EXPECT_EQ(ReadFile(cfgDir + "releasestatement_1.txt"), firstStatement) << "a published statement stays";
  // The filled number 2 carries a copy of statement 3.
  EXPECT_EQ(ReadFile(cfgDir + "releasestatement_2.txt"), ReadFile(cfgDir + "releasestatement_3.txt"));
  const rs::Statement three = StatementOf(cfgDir + "releasestatement_3.txt", studioKey);
  EXPECT_EQ(three.number, 3);
  EXPECT_EQ(three.clientVersion, ReadCfg(cfgDir + "newupdatecfg_3.xml").clientVersion);
  // 30 days of 86400 seconds from a moment between the two clock readings: at least before +
  // 2592000, at most now + 2592000.
  EXPECT_GE(three.expires, before + 30 * 86400);
  EXPECT_LE(three.expires, static_cast<int64_t>(std::time(nullptr)) + 30 * 86400);
  // Statement 1 was signed without --expires and reads 0.
  EXPECT_EQ(StatementOf(cfgDir + "releasestatement_1.txt", studioKey).expires, 0);
  // Statement 3 must name the exact bytes of each document of number 3 and of the served server
  // list.
  const std::pair<rs::Kind, std::string> documents[] = {
      {rs::Kind::kConfig, cfgDir + "newupdatecfg_3.xml"},
      {rs::Kind::kClientList, cfgDir + "clientfilelist_3.xml"},
      {rs::Kind::kLauncherList, cfgDir + "launcherfilelist_3.xml"},
      {rs::Kind::kServerList, out + "/xclient_unpack/bin/config/serverlist.ini"}};
  for (const auto& [kind, path] : documents) {
    std::string why;
    EXPECT_TRUE(rs::Matches(three, kind, ReadFile(path), why)) << path << ": " << why;
  }
  EXPECT_EQ(ReadFile(cfgDir + "newupdatecfg_2.xml"), ReadFile(cfgDir + "newupdatecfg_3.xml"));
  // Signatures live only in the statements, so no file under OUT ends in ".sig"; the ternary keeps
  // substr in range for names shorter than 4 characters.
  for (const auto& name : Names(Tree(out)))
    EXPECT_NE(name.substr(name.size() > 4 ? name.size() - 4 : 0), ".sig")
        << name << ": no detached signatures";
  // Number 1 still names the studio key; numbers 2 and 3, published with --next-key, name the next
  // one.
  EXPECT_EQ(KeyOf(cfgDir + "newupdatecfg_1.xml"), studioKey);
  EXPECT_EQ(KeyOf(cfgDir + "newupdatecfg_2.xml"), nextKey);
  EXPECT_EQ(KeyOf(cfgDir + "newupdatecfg_3.xml"), nextKey);
  EXPECT_EQ(ReadCfg(cfgDir + "newupdatecfg_3.xml").innerVersion, "3");

  // Refused: an expiry without signing, and one that is no number of days.
  run = Publish({release.root, out, "--expires", "30"});
  // --expires alone is refused with 1, and the message names the missing --sign-key.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("--expires needs --sign-key"), std::string::npos) << run.output;
  // Zero days is refused with 2, like other bad arguments.
  EXPECT_EQ(Publish({release.root, out, "--sign-key", secret, "--expires", "0"}).exitCode, 2);
  // Refused: a next key without signing, and a secret key that is none.
  run = Publish({release.root, out, "--next-key", next});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("--next-key needs --sign-key"), std::string::npos) << run.output;
  // The public key is made owner-only so that the refusal below comes from its content, not from
  // the check on others' read access.
  fs::permissions(pub, fs::perms::owner_read | fs::perms::owner_write);
  run = Publish({release.root, out, "--sign-key", pub});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("is no secret key"), std::string::npos) << run.output;
  // Unsigned publications carry neither statements nor a key.
  TempDir plainDir;
  Release plain(plainDir);
  ASSERT_EQ(Publish({plain.root, plainDir / "www"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(plainDir / "www/xclient_unpack/bin/launchercfg/releasestatement_1.txt"));
  EXPECT_EQ(KeyOf(plainDir / "www/xclient_unpack/bin/launchercfg/newupdatecfg_1.xml"), "-");
}

// The secret key is its owner's alone, is refused once others can read it,
// and never travels with the release; a server list carried over from OUT is
// vouched for only when the statement published before names its bytes.
TEST(PublishRelease, KeysStayPrivateAndOnlyWhatTheStudioSignedIsSigned) {
  TempDir dir;
  const std::string secret = dir / "studio.key", pub = dir / "studio.pub";
  // Under umask 022 a new file would be readable by group and others; the secret key must still
  // come out with owner read and write only.
  ASSERT_EQ(Shell("umask 022 && " + Quoted(kTool) + " --generate-key " + Quoted(secret) + " " + Quoted(pub))
                .exitCode,
            0);
  // Masked with all, so set-id and sticky bits do not count.
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string studioKey = ReadFile(pub).substr(0, 64);

  Release release(dir, "A", 1);
  const std::string out = dir / "www";
  const std::string served = out + "/xclient_unpack/bin/config/serverlist.ini";
  // Group read alone is enough for the refusal; it is removed again before the next step.
  fs::permissions(secret, fs::perms::group_read, fs::perm_options::add);
  ToolRun run = Publish({release.root, out, "--sign-key", secret});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("can be read by other users"), std::string::npos) << run.output;
  fs::permissions(secret, fs::perms::group_read, fs::perm_options::remove);

  // A secret key lying under the release folder is refused before anything is published, here on
  // the very first run.
  const std::string inside = release.root + "/Bin/studio.key";
  fs::copy_file(secret, inside);
  run = Publish({release.root, out, "--sign-key", inside});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("lies inside the release folder"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(out + "/xclient_unpack")) << "nothing published";
  fs::remove(inside);

  ASSERT_EQ(Publish({release.root, out, "--sign-key", secret}).exitCode, 0);
  // The bytes that the first signed statement names.
  const std::string list = ReadFile(served);
  // Without a list in the release the published one is carried over, and
  // the new statement names it again.
  fs::remove(release.root + "/Bin/config/serverlist.ini");
  // No list in the release and number 2: the published list is carried over, and statement 2 must
  // name the same bytes.
  release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("B", 2));
  run = Publish({release.root, out, "--sign-key", secret});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string why;
  EXPECT_TRUE(
      rs::Matches(StatementOf(out + "/xclient_unpack/bin/launchercfg/releasestatement_2.txt", studioKey),
                  rs::Kind::kServerList, list, why))
      << why;

  // A list replaced in the web root is not signed by the next publication.
  WriteFile(served, "#ver:9\nserver=evil\n");
  // Snapshot after the list was replaced in the web root; the refused run must leave even that
  // list in place.
  const auto before = Tree(out);
  release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("C", 3));
  run = Publish({release.root, out, "--sign-key", secret});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("not vouched for by a statement signed with this key"), std::string::npos)
      << run.output;
  // operator== on the maps compares both names and bytes.
  EXPECT_EQ(Tree(out), before) << "the published tree stays as it was";
}

}  // namespace signed_release

}  // namespace

namespace {

// A game-like edit of a pack: a few bytes here and there, a line inserted.
std::string EditedPak(std::string bytes, const std::string& line) {
  // Flips one byte every 512 KiB from offset 4096, six in a pack of about 3 MiB, then inserts the
  // line at a third of the size (1 MiB for 3 MiB, inside the run of seed bytes), shifting
  // everything after it.
  for (size_t at = 4096; at < bytes.size(); at += 512 * 1024) bytes[at] = static_cast<char>(~bytes[at]);
  bytes.insert(bytes.size() / 3, line);
  return bytes;
}

// The index's entries for one content, by base.
std::map<std::string, delta_index::Entry> DeltasOf(const std::string& indexPath, const std::string& md5) {
  // Parses the whole index, expects no entry dropped by the parser, and keys this content's
  // entries by their base MD5; a content without entries gives an empty map.
  delta_index::Index index;
  EXPECT_TRUE(delta_index::Parse(ReadFile(indexPath), index)) << indexPath;
  EXPECT_EQ(index.dropped, 0u);
  std::map<std::string, delta_index::Entry> byBase;
  if (index.byTarget.count(md5))
    for (const auto& entry : index.byTarget.at(md5)) byBase[entry.baseMd5] = entry;
  return byBase;
}

// Versions A, B, C, D of a pack, published one after the other; deltas are
// asked for from B on, from the 2 releases before. A's contents were never
// stored: B takes its base from the tree published before.
TEST(PublishRelease, DeltasFromTheReleasesBeforeRebuildTheNewContent) {
  TempDir dir;
  Release release(dir, "A");
  // Deltas are served under the tree; their bases are stored in OUT/delta-bases beside it.
  const std::string out = dir / "www", tree = out + "/xclient_unpack/", store = out + "/delta-bases/";
  // A; B is A edited; C is B edited again; D starts from another seed and shares nothing with the
  // others.
  const std::string paks[] = {PakBytes('a'), EditedPak(PakBytes('a'), "B's table"),
                              EditedPak(EditedPak(PakBytes('a'), "B's table"), "C's table"),
                              EditedPak(PakBytes('d'), "D's own")};
  std::vector<std::string> md5s;
  // Each pass writes version i, publishes, then checks deltaindex_<i+1>; the release always says
  // InnerVersion 1, so numbers follow the tree from 1 to 4.
  for (int i = 0; i < 4; ++i) {
    const std::string version(1, static_cast<char>('A' + i));
    SCOPED_TRACE(version);
    release.Put("Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg(version, 1));
    release.Put("Data/a.pak", paks[i]);
    md5s.push_back(Md5Sum(release.root + "/Data/a.pak"));
    std::vector<std::string> args = {release.root, out};
    // From B on, deltas are asked for against the two releases before.
    if (i > 0) args.insert(args.end(), {"--deltas", "2"});
    const ToolRun run = Publish(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string index = tree + "bin/launchercfg/deltaindex_" + std::to_string(i + 1) + ".xml";
    if (i == 0) {
      // A was published without --deltas, so number 1 has no index.
      EXPECT_FALSE(fs::exists(index));
      continue;
    }
    const auto deltas = DeltasOf(index, md5s[i]);
    // B: from A (in the tree); C: from B and from A (both stored); D shares
    // nothing with them, so its deltas save only what zstd saves over zlib.
    const bool edited = i < 3;
    std::set<std::string> bases;
    for (const auto& [base, entry] : deltas) bases.insert(base);
    if (i == 1) {
      EXPECT_EQ(bases, std::set<std::string>{md5s[0]});
    } else if (i == 2) {
      EXPECT_EQ(bases, (std::set<std::string>{md5s[0], md5s[1]}));
    }
    for (const auto& [base, entry] : deltas) {
      SCOPED_TRACE(entry.name);
      const std::string delta = ReadFile(tree + entry.name);
      // The served delta's size and MD5 must be the ones the index lists.
      EXPECT_EQ(delta.size(), entry.deltaSize);
      EXPECT_EQ(Md5Text(delta), entry.deltaMd5);
      const uint64_t whole = fs::file_size(tree + "data/a.pak.gz");
      // Every delta, even D's, must be smaller than the whole update file of the new content.
      EXPECT_LT(delta.size(), whole);
      if (edited) {
        // For edited packs the delta must be under a twentieth of the whole update file's size.
        EXPECT_LT(delta.size() * 20, whole) << "a delta costs what changed";
      }
      // Every listed base is an earlier version, found by its MD5 in md5s; its position picks the
      // base bytes from paks.
      const size_t from = std::find(md5s.begin(), md5s.end(), base) - md5s.begin();
      std::string rebuilt;
      // Applying the delta to the base's bytes, with the expected size, must give the new pack
      // exactly.
      ASSERT_EQ(binary_delta::Apply(paks[from], delta, paks[i].size(), rebuilt), binary_delta::Applied::kOk);
      EXPECT_TRUE(rebuilt == paks[i]);
    }
    // Only this release's deltas are served.
    std::set<std::string> served;
    // Files under deltas/ must be exactly those this index names, so deltas of older releases are
    // gone.
    if (fs::exists(tree + "deltas"))
      for (const auto& e : fs::recursive_directory_iterator(tree + "deltas"))
        if (e.is_regular_file()) served.insert(fs::relative(e.path(), tree).string());
    std::set<std::string> listed;
    for (const auto& [base, entry] : deltas) listed.insert(entry.name);
    EXPECT_EQ(served, listed);
  }
  // After D the store keeps C's and D's contents, for E's two bases.
  std::set<std::string> stored;
  // After D the store holds C's and D's contents and no longer A's or B's, matching --deltas 2.
  for (const auto& e : fs::directory_iterator(store)) stored.insert(e.path().filename().string());
  EXPECT_TRUE(stored.count(md5s[2] + ".gz"));
  EXPECT_TRUE(stored.count(md5s[3] + ".gz"));
  EXPECT_FALSE(stored.count(md5s[0] + ".gz"));
  EXPECT_FALSE(stored.count(md5s[1] + ".gz"));
}

}  // namespace
