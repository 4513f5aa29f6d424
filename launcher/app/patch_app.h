// The launcher's start-up and end: rights, working directory, command line,
// the guards against a running client and a second launcher, a pending
// self-replacement, the layout file, the package association, and the main
// window's run, which is given in (the window itself is built elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/app/command_line.h"
#include "launcher/app/layout_file.h"
#include "platform/named_mutex.h"

inline constexpr char kInstanceMutexName[] = "{D8337120-1C3E-46b2-8A89-A6A303EB5182}";
inline constexpr char kLoginSettingsName[] = "VeskLogin.ini";

class CPatchApp;

// The main window object of start-up: made before the layout is read, run
// modally, gone when start-up ends.
struct MainWindowStart {
  int launchMode = kLaunchNormal;
  Layout layout;
};

class CPatchApp {
 public:
  // Runs the main window until it closes.
  using MainWindowRun = std::function<void(CPatchApp& app, MainWindowStart& window)>;

  struct Options {
    std::string programPath;  // launcher path; empty: the running program
    uint32_t clientWaitMs = 10000;
    uint32_t instanceRetryMs = 2000;
    int instanceAttempts = 4;
    uint32_t selfUpdateDelayMs = 1000;
  };

  // Where start-up ended.
  enum class Stop {
    None,  // the main window ran
    NotElevated,
    ClientRunning,
    AnotherInstance,
    SelfReplaced,
    SelfUpdateFailed,
    LayoutError,
  };

  explicit CPatchApp(MainWindowRun run) : CPatchApp(std::move(run), Options()) {}
  CPatchApp(MainWindowRun run, Options options);

  // argv[0] is the program. Always false: the process ends afterwards, with
  // ExitCode().
  bool InitInstance(const std::vector<std::string>& argv);

  int ExitCode() const { return exitCode_; }
  Stop StoppedAt() const { return stop_; }

  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& ProgramFileName() const { return programFileName_; }
  const std::string& ProgramPath() const { return programPath_; }
  // The name message boxes are titled with: the file name before its first dot.
  std::string ProgramName() const;
  int LaunchMode() const { return launchMode_; }
  const std::vector<std::string>& Arguments() const { return arguments_; }
  const std::string& ChannelTag() const { return channelTag_; }

  std::string FirstPathArgument() const { return ::FirstPathArgument(arguments_); }
  std::string OtherArguments() const { return ::OtherArguments(arguments_); }
  std::string ModeOption() const { return ::ModeOption(launchMode_, repair_); }
  bool Repair() const { return repair_; }

 private:
  bool Start(const std::vector<std::string>& argv);
  bool AcquireInstanceMutex();
  void CopyChannelLoginSettings() const;
  // Removes what earlier runs left in PatchTemp (patch_temp_leftovers.h).
  void CleanPatchTempLeftovers() const;
  void RegisterPackageAssociation(const LayoutValues& values) const;

  MainWindowRun run_;
  Options options_;
  std::string programFolder_, programFileName_, programPath_;
  int launchMode_ = kLaunchNormal;
  std::vector<std::string> arguments_;
  std::string channelTag_;
  bool repair_ = false;
  platform::NamedMutex instanceMutex_;
  int exitCode_ = 0;
  Stop stop_ = Stop::None;
};
