/*
 * Builds end-to-end update scenarios and checks their outcome. MakeRelease writes a release
 * folder, Publish runs publish-release into the nginx document root, NewGameFolder seeds an empty
 * game folder, and StartLauncher or RunLauncher run the real launcher there through a shell,
 * optionally via the runner. WaitLaunchersGone, KillUpdaters and the signal helpers find launcher
 * and downloader processes by scanning /proc, because a launcher that restarts itself is no longer
 * the tracked process. The checks read results back on their own: file lists by regex, packs by
 * inflating each live slot with zlib, and the game folder file by file by MD5. The temp folder
 * dir_ is shared state: the game folder sits at Game/Bin below it, and tally, game output and
 * stderr files land there through environment variables and shell redirects.
 */
#include "tests/launcher/app/release_scenario.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "common/md5.h"
#include "launcher/app/platform_reports.h"
#include "launcher/update/update_cfg.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/test_paths.h"

namespace release_e2e {
namespace fs = std::filesystem;
using app_test::UpdateCfg;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// "門/鐵.txt": Chinese names, with second bytes in GBK that look like capitals.
const std::string kChineseFile = "data/\xE9\x96\x80/\xE9\x90\xB5.txt";

// Creates any missing parent folders first, since copy_file does not, and replaces a target that
// already exists.
void CopyInto(const std::string& source, const std::string& target) {
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

// Takes `program` from the ProgramSet's build folder; the target name may differ, as the sample
// game is shipped as Game.exe.
void CopyProgram(const ProgramSet& programs, const std::string& program, const std::string& target) {
  CopyInto(programs.bin + "/" + program, target);
}

// The sample layout from the source tree, copied into every release and every new game folder;
// ServeLobby and NameFullPackage later edit the game folder's copy in place.
const std::string kSampleLayout =
    testing_support::SourceDir() + "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml";

// Gives the word "missing" instead of a hash for an absent path or a non-regular file, so such a
// file compares unequal to any listed MD5.
std::string Md5OfNative(const std::string& nativePath) {
  if (!fs::is_regular_file(nativePath)) return "missing";
  const std::string bytes = ReadFile(nativePath);
  return Md5Hex(bytes.data(), bytes.size());
}

// A list name below the game root ("#..\\bin\\a.dll", "..\\data\\b.map") as
// a system path below `root`, matched without case as the launcher does.
std::string NativeBelow(const std::string& root, std::string listName) {
  // Only one leading "#" and one leading "..\\" are stripped, so "#..\\bin\\a.dll" becomes
  // "bin\\a.dll" before it is joined to the root in backslash form and turned back into a system
  // path.
  if (!listName.empty() && listName[0] == '#') listName.erase(0, 1);
  if (listName.rfind("..\\", 0) == 0) listName.erase(0, 3);
  return platform::ToNativePath(platform::FromNativePath(root) + "\\" + listName);
}

// Files the launcher keeps in the game folder besides the installed ones (the
// lobby copies with what the server said of them).
bool IsLauncherOwnFile(const std::string& relative) {
  // Matched against the whole relative path without case: "bin/log/x.txt" and
  // "Bin/LauncherCfg/PatchTemp/Fetcher.log" count as the launcher's own, while
  // "Bin/LauncherCfg/PatchTemp/a.txt" does not.
  static const std::regex kOwn(
      "Bin/(Data[1-3]?\\.vsk|log/.*|tally\\.dll|7z\\.exe|Config/Bulletin\\.txt(\\.validators)?|config/"
      "serverlist\\.ini|Lobby/"
      ".*|LauncherCfg/"
      "(NewUpdateCfg\\.xml|ClientFileList\\.xml|LauncherFileList\\.xml"
      "|PatchTemp/([^/]*\\.(log|err)|NewUpdateCfg\\.xml)))",
      std::regex::icase);
  return std::regex_match(relative, kOwn);
}

// readlink does not terminate its result, so the returned length bounds the string; a link that
// cannot be read gives an empty string, which matches no folder.
std::string ReadLink(const fs::path& link) {
  char target[4096];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The program name a process was started as, without its folder.
std::string StartedAs(const fs::path& process) {
  // cmdline holds the arguments separated by NUL bytes, so the text before the first NUL is the
  // program as started; both separators are cut, so "./launcher.exe" and "C:\\x\\launcher.exe"
  // both give "launcher.exe".
  const std::string arguments = ReadFile((process / "cmdline").string());
  const std::string first = arguments.substr(0, arguments.find('\0'));
  const size_t cut = first.find_last_of("/\\");
  return cut == kNpos ? first : first.substr(cut + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // A prefix test without case, so a started name like "Launcher.exe.new" still matches
  // "launcher.exe".
  return text.size() >= prefix.size() && platform::NamesEqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The ids of the processes running one of `programs` of the folder `bin`,
// also as a ".new" copy or after it was replaced (" (deleted)"). A Windows
// program runs as Wine's loader: it is known by the name it was started as
// and by its working folder, which is the game folder for everything the
// launcher starts.
std::vector<int> ProcessesOf(const std::string& bin, const std::vector<std::string>& programs) {
  // Resolved once so it compares with the kernel's exe and cwd links, which hold resolved paths.
  const std::string folder = fs::canonical(bin).string();
  std::vector<int> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only numeric /proc entries are processes; others such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string exe = ReadLink(entry.path() / "exe");
    // A program run under Wine has Wine's loader as its exe link, so it is recognised only when
    // its working folder is exactly the game's Bin folder.
    const bool underWine = exe.find("/wine") != kNpos && ReadLink(entry.path() / "cwd") == folder;
    for (const std::string& program : programs) {
      // Matching only the start of the exe link also covers "launcher.exe.new" and the "
      // (deleted)" suffix the kernel adds once the program file was replaced.
      if (exe.rfind(folder + "/" + program, 0) == 0 ||
          (underWine && StartsWithNoCase(StartedAs(entry.path()), program))) {
        found.push_back(std::stoi(name));
        // One match is enough, so each process is listed once even if several names fit.
        break;
      }
    }
  }
  return found;
}

// The launchers and downloader programs whose program is in `bin`.
std::vector<int> UpdaterProcesses(const std::string& bin) {
  // Both names are needed: waiting for launchers alone would miss a downloader still writing into
  // the game folder.
  return ProcessesOf(bin, {"launcher.exe", "Fetcher.exe"});
}

}  // namespace

FileList ReadFileList(const std::string& nativePath) {
  // The three attributes must appear in exactly this order and quoting, or the element is not
  // read; a repeated FileName keeps its last entry.
  static const std::regex kFile("<File FileName=\"([^\"]*)\" MD5=\"([^\"]*)\" Size=\"([0-9]+)\"");
  FileList list;
  const std::string text = ReadFile(nativePath);
  for (std::sregex_iterator it(text.begin(), text.end(), kFile), end; it != end; ++it) {
    list[(*it)[1].str()] = {(*it)[2].str(), static_cast<uint32_t>(std::stoul((*it)[3].str()))};
  }
  return list;
}

FileList ReadPackEntries(const std::string& bin) {
  FileList entries;
  // The main pack and up to three numbered ones; missing packs are skipped, so a folder without
  // packs gives an empty list.
  for (const char* pack : {"Data.vsk", "Data1.vsk", "Data2.vsk", "Data3.vsk"}) {
    // Found without case, as the launcher and the game find them (a full
    // package leaves them in lower case).
    const std::string path = platform::ToNativePath(platform::FromNativePath(bin) + "\\" + pack);
    if (!fs::exists(path)) continue;
    for (const pack_bytes::Slot& slot : pack_bytes::LiveSlots(pack_bytes::Read(path))) {
      // Slots with this name are skipped and never become entries.
      if (slot.name == "_INVALID_BLOCK_") continue;
      const std::string stored = pack_bytes::Data(path, slot);
      // The buffer is sized to the slot's recorded uncompressed size; uncompress reports the real
      // length, so a stream that fails, or inflates to more or fewer bytes, fails the check below.
      std::string content(slot.uncompressed, '\0');
      uLongf length = static_cast<uLongf>(content.size());
      const int rc =
          uncompress(reinterpret_cast<Bytef*>(content.data()), &length,
                     reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size()));
      EXPECT_TRUE(rc == Z_OK && length == content.size()) << pack << ": " << slot.name << " does not inflate";
      // Checked before storing, so an entry in two packs fails here and the later pack's content
      // is the one kept.
      EXPECT_EQ(entries.count(slot.name), 0u) << slot.name << " is in two packs";
      // Recorded like a list entry (MD5 of the inflated bytes, uncompressed size) so
      // ExpectInstalled can compare it directly with a client file list entry.
      entries[slot.name] = {Md5Hex(content.data(), content.size()), slot.uncompressed};
    }
  }
  return entries;
}

// This build's programs start directly (empty runner), with the plain "sample_game" binary as the
// game.
ProgramSet ThisBuildPrograms() { return {app_test::BinDir(), "sample_game", "", false}; }

// The Windows programs start through "wine" and set `windows`, which makes NewGameFolder ship
// 7z.exe.
ProgramSet WindowsPrograms() { return {testing_support::WindowsBinDir(), "sample_game.exe", "wine", true}; }

ReleaseScenario::ReleaseScenario(const std::string& serverBlock, ProgramSet programs)
    : programs_(std::move(programs)), server_(serverBlock) {}

// When a launcher was started, waits for every updater (killing leftovers) before the temp folder
// and server members are destroyed.
ReleaseScenario::~ReleaseScenario() {
  if (launcher_.IsStarted()) WaitLaunchersGone();
}

std::string ReleaseScenario::MakeRelease(const ReleasePlan& plan) {
  // Each plan gets a folder named after its letter, e.g. "release-A", cleared first so files from
  // an earlier build of it do not linger.
  const std::string root = dir_ / (std::string("release-") + plan.name);
  fs::remove_all(root);
  // B changes most files through other noise seeds or its letter in the content, ships a changed
  // launcher and adds cave.map; theme.ogg, empty.cfg and the copied programs stay the same in
  // both.
  const bool b = plan.name == 'B';
  std::string launcher = ReadFile(programs_.bin + "/launcher.exe");
  if (b) launcher += "\n# release B\n";  // a program still, with another MD5
  WriteFile(root + "/Bin/launcher.exe", launcher);
  // The launcher is written rather than copied, so its executable bit is set here.
  chmod((root + "/Bin/launcher.exe").c_str(), 0755);
  CopyProgram(programs_, "Fetcher.exe", root + "/Bin/Fetcher.exe");
  CopyProgram(programs_, programs_.game, root + "/Bin/Game.exe");
  CopyInto(kSampleLayout, root + "/Bin/LauncherCfg/NewLauncherCfg.xml");
  // Carries the plan's version and inner number and this server's root URL; ExpectInstalled reads
  // the version back from here.
  WriteFile(root + "/Bin/LauncherCfg/NewUpdateCfg.xml",
            UpdateCfg(plan.version, plan.inner, server_.Url("/")));
  WriteFile(root + "/Bin/game.dll",
            std::string("game library ") + plan.name + pack_bytes::Noise(150000, b ? 11 : 1));
  WriteFile(root + "/data/version.txt", plan.version + "\n");
  WriteFile(root + "/data/maps/world.map", pack_bytes::Noise(plan.mapSize, b ? 12 : 2));
  WriteFile(root + "/data/sound/theme.ogg", pack_bytes::Noise(200000, 3));
  // A zero-byte file, so publishing and installing meet empty content.
  WriteFile(root + "/data/empty.cfg", "");
  // Holds 5000 copies of the release letter, so A and B differ.
  WriteFile(root + "/" + kChineseFile, std::string(5000, plan.name));
  // Names with blanks, a launcher file among them, and new nested folders.
  WriteFile(root + "/data/my maps/new world.map", pack_bytes::Noise(30000, b ? 13 : 6));
  WriteFile(root + "/Bin/LauncherCfg/Skin Pack/bg 1.png", std::string("skin ") + plan.name);
  WriteFile(root + "/Bin/plugins/audio/driver.so", std::string("plugin ") + plan.name);
  if (b) WriteFile(root + "/data/maps/cave.map", pack_bytes::Noise(50000, 5));
  // Optional bulk under data/many, e.g. i = 7 gives "/data/many/0007.bin"; seeds 1000+i for A and
  // 100000+i for B make every file change.
  for (int i = 0; i < plan.packFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/data/many/%04d.bin", i);
    WriteFile(root + name, pack_bytes::Noise(4096, static_cast<uint32_t>(b ? 100000 + i : 1000 + i)));
  }
  // Optional loose files under Bin/many, each holding its own path plus the letter, e.g.
  // "/Bin/many/0003.txtB".
  for (int i = 0; i < plan.looseFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Bin/many/%04d.txt", i);
    WriteFile(root + name, std::string(name) + plan.name);
  }
  return root;
}

void ReleaseScenario::Publish(const std::string& release, const std::string& options) {
  // Standard output and errors go to one file, shown only when the command fails; release and
  // document root are single-quoted, while `options` stay unquoted so the shell splits them into
  // words.
  const std::string output = dir_ / "publish.txt";
  const std::string command = app_test::BinDir() + "/publish-release " + options + " '" + release + "' '" +
                              server_.DocRoot() + "' >'" + output + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(output);
}

void ReleaseScenario::NewGameFolder(bool withMainPack) {
  CopyProgram(programs_, "launcher.exe", Bin() + "/launcher.exe");
  CopyProgram(programs_, "Fetcher.exe", Bin() + "/Fetcher.exe");
  CopyProgram(programs_, "tally.dll", Bin() + "/tally.dll");
  // Windows has no archiver of its own: the full package's comes with the launcher.
  if (programs_.windows) CopyProgram(programs_, "7z.exe", Bin() + "/7z.exe");
  // Inherited by the launcher and the programs it starts, so reports and game output land in the
  // test's folder; they are set before any StartLauncher.
  setenv("TALLY_OUTPUT", (dir_ / "tally.txt").c_str(), 1);
  CopyInto(kSampleLayout, Bin() + "/LauncherCfg/NewLauncherCfg.xml");
  // Starts the client at version "0" with inner number 1, pointing at this test's server.
  WriteFile(Bin() + "/LauncherCfg/NewUpdateCfg.xml", UpdateCfg("0", 1, server_.Url("/")));
  // Empty file lists, so nothing counts as installed yet.
  WriteFile(Bin() + "/LauncherCfg/ClientFileList.xml", "<Root></Root>\n");
  WriteFile(Bin() + "/LauncherCfg/LauncherFileList.xml", "<Root></Root>\n");
  if (withMainPack) WriteFile(Bin() + "/Data.vsk", "");
  setenv("SAMPLE_GAME_OUTPUT", (dir_ / "game.txt").c_str(), 1);
}

void ReleaseScenario::StartLauncher(const std::string& arguments) {
  // The shell enters the game's Bin folder first, which makes it the working folder ProcessesOf
  // checks for Wine programs; exec replaces the shell with the runner or launcher, and stderr is
  // appended to stderr.txt across runs.
  ASSERT_TRUE(launcher_.Start(
      "/bin/sh", {"-c", "cd '" + Bin() + "' && exec " + programs_.runner + " ./launcher.exe " + arguments +
                            " >/dev/null 2>>'" + (dir_ / "stderr.txt") + "'"}));
}

void ReleaseScenario::ServeLobby() {
  const std::string layout = Bin() + "/LauncherCfg/NewLauncherCfg.xml";
  // Every occurrence of the sample layout's fixed server address becomes this test's server root;
  // the loop searches again from the start after each replacement.
  const std::string sampleServer = "http://127.0.0.1:28080/";
  std::string text = ReadFile(layout);
  for (size_t at; (at = text.find(sampleServer)) != kNpos;)
    text.replace(at, sampleServer.size(), server_.Url("/"));
  WriteFile(layout, text);
  server_.Put("lobby/bulletin.txt", "news of the day\r\n");
}

void ReleaseScenario::PaintSkin(const std::string& bin) {
  ASSERT_EQ(std::system((testing_support::BinDir() + "/sample-skin '" + bin + "'").c_str()), 0);
}

void ReleaseScenario::NameFullPackage(const std::string& url) {
  const std::string layout = Bin() + "/LauncherCfg/NewLauncherCfg.xml";
  std::string text = ReadFile(layout);
  // The package element is inserted as the first child of the first <usersettings>; a layout
  // without one stops the test.
  const size_t at = text.find("<usersettings>");
  ASSERT_NE(at, kNpos);
  text.insert(at + std::string("<usersettings>").size(), "<FullZipFile URL=\"" + url + "\"/>");
  WriteFile(layout, text);
}

bool ReleaseScenario::WaitLaunchersGone() {
  // One deadline covers both phases below, so waiting for the started process and for restarted
  // copies takes at most 90 s together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int code = 0;
  // The loop body is empty because WaitForExit itself waits up to 100 ms per call.
  while (launcher_.WaitForExit(100, &code) == platform::Process::Wait::TimedOut &&
         std::chrono::steady_clock::now() < deadline) {
  }
  // A launcher that restarts itself leaves a moment with none running: gone
  // means none for a quarter of a second.
  for (int quiet = 0; quiet < 5 && std::chrono::steady_clock::now() < deadline;) {
    // Five quiet checks 50 ms apart are needed in a row; any sighting resets the count, so a
    // restarted copy seen after three quiet checks starts it over.
    quiet = UpdaterProcesses(Bin()).empty() ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Whatever still runs at the deadline is killed, and the result reports whether anything was
  // left.
  const std::vector<int> left = UpdaterProcesses(Bin());
  for (int pid : left) kill(pid, SIGKILL);
  // The tracked shell or launcher is reaped too: killed if it has not exited, then given up to 5
  // s.
  if (launcher_.WaitForExit(0, &code) == platform::Process::Wait::TimedOut) {
    launcher_.Kill();
    launcher_.WaitForExit(5000, &code);
  }
  // Resetting the handle lets the destructor skip a second wait and frees the member for the next
  // start.
  launcher_ = platform::Process();
  return left.empty();
}

bool ReleaseScenario::RunShellCommand(const std::string& command) {
  // Runs from the test's folder, not the game folder, and is tracked through launcher_ so
  // WaitLaunchersGone covers the shell and the launchers it leads to.
  EXPECT_TRUE(launcher_.Start("/bin/sh", {"-c", "cd '" + dir_.path() + "' && " + command +
                                                    " >/dev/null 2>>'" + (dir_ / "stderr.txt") + "'"}));
  return WaitLaunchersGone();
}

bool ReleaseScenario::RunLauncher(const std::string& arguments) {
  StartLauncher(arguments);
  return WaitLaunchersGone();
}

bool ReleaseScenario::WaitForLauncherLog(const std::string& utf8, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Rereads and converts the whole log on each poll, 50 ms apart.
  while (LauncherLog().find(utf8) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void ReleaseScenario::CloseLauncherWindow() {
  platform::WindowHandle window = 0;
  // Up to 200 tries 50 ms apart, about 10 s, for the window to appear.
  for (int i = 0; i < 200 && window == 0; ++i) {
    window = platform::FindWindow(kLauncherWindowClass, nullptr);
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, 0u) << "no launcher window";
  // PostMessage does not wait for the launcher to handle the message.
  platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
}

void ReleaseScenario::KillUpdaters() {
  // A restarted copy may be starting while the first ones die.
  for (int round = 0; round < 3; ++round) {
    // Three rounds 50 ms apart catch copies that start while others die; WaitLaunchersGone then
    // confirms none remain and kills any straggler.
    for (int pid : UpdaterProcesses(Bin())) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(WaitLaunchersGone());
}

std::string ReleaseScenario::Tally() const {
  // Empty when tally.dll never wrote a report.
  return fs::exists(dir_ / "tally.txt") ? ReadFile(dir_ / "tally.txt") : std::string();
}

// done is tested before the deadline, so a condition already true returns true even with a timeout
// of 0.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ReleaseScenario::PostToLauncherWindow(uint32_t message, uintptr_t wParam) {
  // Unlike CloseLauncherWindow this does not wait: the window must already exist.
  const platform::WindowHandle window = platform::FindWindow(kLauncherWindowClass, nullptr);
  ASSERT_NE(window, 0u) << "no launcher window";
  platform::PostMessage(window, message, static_cast<platform::WParam>(wParam), 0);
}

void ReleaseScenario::ListServers(const std::vector<std::string>& telecom,
                                  const std::vector<std::string>& netcom) {
  const std::string path = Bin() + "/LauncherCfg/NewUpdateCfg.xml";
  std::string text = ReadFile(path);
  const std::string single = "<UpdateInfoURL>" + server_.Url("/") + "</UpdateInfoURL>";
  // In each section the single UpdateInfoURL that directly follows the opening tag becomes one
  // element per URL, e.g. {"u1","u2"} gives
  // "<Telecom><UpdateInfoURL>u1</UpdateInfoURL><UpdateInfoURL>u2</UpdateInfoURL>"; an empty list
  // removes it.
  for (const auto& [line, urls] : {std::make_pair("Telecom", telecom), std::make_pair("Netcom", netcom)}) {
    const std::string from = std::string("<") + line + ">" + single;
    std::string to = std::string("<") + line + ">";
    for (const std::string& url : urls) to += "<UpdateInfoURL>" + url + "</UpdateInfoURL>";
    // The search resumes after the inserted text, so a replacement is never matched again.
    for (size_t at = 0; (at = text.find(from, at)) != kNpos; at += to.size())
      text.replace(at, from.size(), to);
  }
  WriteFile(path, text);
}

std::vector<int> ReleaseScenario::LauncherProcesses() const { return ProcessesOf(Bin(), {"launcher.exe"}); }

bool ReleaseScenario::SignalLaunchers(int signal) const {
  // Only launchers found at this moment get the signal; the downloader is not signalled, and a
  // launcher started afterwards is not reached.
  const std::vector<int> launchers = LauncherProcesses();
  for (int pid : launchers) kill(pid, signal);
  return !launchers.empty();
}

std::string ReleaseScenario::InstalledVersion() const {
  _tstringA version, inner;
  std::vector<_tstringA> netcom, telecom;
  // Uses the launcher's own parser and section; only the version is kept, and a failed parse gives
  // an empty string.
  if (!ParseUpdateCfg(platform::FromNativePath(Bin() + "/LauncherCfg/NewUpdateCfg.xml"), version, inner,
                      netcom, telecom, kInternetUpdateSection)) {
    return "";
  }
  return version;
}

std::string ReleaseScenario::LauncherLog() const {
  // Converted with AnsiToUtf8 so tests search it with UTF-8 text.
  return platform::text::AnsiToUtf8(ReadFile(Bin() + "/log/launcher.l"));
}

std::string ReleaseScenario::ModuleLogs() const {
  std::string text;
  const fs::path folder = Bin() + "/LauncherCfg/PatchTemp";
  if (!fs::is_directory(folder)) return text;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Only .log files whose names do not start with "Fetcher"; .err files are left out.
    if (entry.path().extension() == ".log" && name.rfind("Fetcher", 0) != 0) {
      text += platform::text::AnsiToUtf8(ReadFile(entry.path().string()));
    }
  }
  return text;
}

std::string ReleaseScenario::GameOutput() const {
  return fs::exists(dir_ / "game.txt") ? ReadFile(dir_ / "game.txt") : std::string();
}

std::string ReleaseScenario::WaitGameOutput() const {
  // Waits up to 200 × 50 ms = 10 s for the file; one still missing gives an empty string.
  for (int i = 0; i < 200 && !fs::exists(dir_ / "game.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return GameOutput();
}

std::map<std::string, std::string> ReleaseScenario::GameFolderContents(const std::string& game) const {
  // Logs, tally.dll and PatchTemp are skipped with case, pack files without case, since a full
  // package may write them in lower case; packs are then shown by their entries.
  static const std::regex kSkipped("Bin/(log/.*|tally\\.dll|LauncherCfg/PatchTemp/.*)");
  static const std::regex kPack("Bin/Data[1-3]?\\.vsk", std::regex::icase);
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), game).string();
    if (std::regex_match(relative, kSkipped) || std::regex_match(relative, kPack)) continue;
    contents[relative] = Md5OfNative(entry.path().string());
  }
  for (const auto& [name, listed] : ReadPackEntries(game + "/Bin"))
    contents["pack:" + name] = listed.md5 + " " + std::to_string(listed.size);
  return contents;
}

// Lets the next start's output be told apart; removing an absent file does nothing.
void ReleaseScenario::ForgetGameOutput() const { fs::remove(dir_ / "game.txt"); }

void ReleaseScenario::ExpectInstalled(const std::string& release, int number) {
  const std::string n = std::to_string(number);
  const FileList client = ReadFileList(Published("bin/launchercfg/clientfilelist_" + n + ".xml"));
  const FileList launcher = ReadFileList(Published("bin/launchercfg/launcherfilelist_" + n + ".xml"));
  ASSERT_FALSE(client.empty());
  ASSERT_FALSE(launcher.empty());
  // The installed lists must equal the published ones entry for entry.
  EXPECT_EQ(ReadFileList(Bin() + "/LauncherCfg/ClientFileList.xml"), client);
  EXPECT_EQ(ReadFileList(Bin() + "/LauncherCfg/LauncherFileList.xml"), launcher);
  _tstringA version, inner;
  std::vector<_tstringA> netcom, telecom;
  // The expected version comes from the release's own configuration, not from the plan.
  ASSERT_TRUE(ParseUpdateCfg(platform::FromNativePath(release + "/Bin/LauncherCfg/NewUpdateCfg.xml"), version,
                             inner, netcom, telecom, kInternetUpdateSection));
  EXPECT_EQ(InstalledVersion(), version);

  // Each published file: in the release with the listed MD5, and in the game
  // folder as a loose file or a pack entry with the same content.
  const std::string game = dir_ / "Game";
  // Paths of loose files checked below; any other file in the game folder must be one the launcher
  // owns.
  std::set<std::string> installedFiles;
  FileList entries = ReadPackEntries(Bin());
  for (const FileList* list : {&client, &launcher}) {
    for (const auto& [name, listed] : *list) {
      SCOPED_TRACE(platform::text::AnsiToUtf8(name));
      EXPECT_EQ(Md5OfNative(NativeBelow(release, name)), listed.md5) << "the release's file";
      // Launcher-list entries and client entries starting with '#' are loose files; every other
      // client entry must be a pack entry.
      if (list == &launcher || name[0] == '#') {
        const std::string path = NativeBelow(game, name);
        EXPECT_EQ(Md5OfNative(path), listed.md5) << path;
        installedFiles.insert(path);
      } else {
        auto entry = entries.find(name);
        ASSERT_NE(entry, entries.end()) << "no pack entry";
        EXPECT_EQ(entry->second, listed);
        // Matched entries are removed, so any left afterwards were never published.
        entries.erase(entry);
      }
    }
  }
  for (const auto& [name, entry] : entries) ADD_FAILURE() << "pack entry not published: " << name;
  // Every regular file must be one just checked or one IsLauncherOwnFile accepts; the packs pass
  // as launcher files.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), game).string();
    if (installedFiles.count(entry.path().string()) == 0 && !IsLauncherOwnFile(relative)) {
      ADD_FAILURE() << "left in the game folder: " << relative;
    }
  }
}

}  // namespace release_e2e
