#include <windows.h>

#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/win32/wide_utf8.h"

namespace platform {
namespace {

// What a killed program reports on POSIX (128 + SIGKILL), so that callers
// see one value on every system.
constexpr UINT kKilledExitCode = 128 + 9;

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWithExe(const std::string& name) {
  return name.size() > 4 && NamesEqualNoCase(std::string_view(name).substr(name.size() - 4), ".exe");
}

std::string BaseName(const std::string& launcherPath) {
  size_t cut = launcherPath.find_last_of("\\/");
  return cut == std::string::npos ? launcherPath : launcherPath.substr(cut + 1);
}

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// 7-Zip is rarely on the search path; its installer puts it in Program
// Files (the 64-bit folder is ProgramW6432 for a 32-bit process).
std::string FindSevenZip() {
  wchar_t found[MAX_PATH];
  DWORD n = SearchPathW(nullptr, L"7z.exe", nullptr, MAX_PATH, found, nullptr);
  if (n > 0 && n < MAX_PATH && IsFile(found)) return win32::WideToUtf8(std::wstring(found, n));
  for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
    std::wstring folder = Environment(variable);
    if (folder.empty()) continue;
    std::wstring candidate = folder + L"\\7-Zip\\7z.exe";
    if (IsFile(candidate)) return win32::WideToUtf8(candidate);
  }
  return {};
}

}  // namespace

std::string ResolveProgram(const std::string& program) {
  if (program.empty()) return {};
  std::string native = ToNativePath(program);
  if (IsFile(win32::Utf8ToWide(native))) return native;
  if (EndsWithExe(program) && NamesEqualNoCase(BaseName(program), "7z.exe")) return FindSevenZip();
  return {};
}

Process::~Process() { Close(); }

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Close();
    pid_ = other.pid_;
    handle_ = other.handle_;
    reaped_ = other.reaped_;
    exitCode_ = other.exitCode_;
    other.pid_ = -1;
    other.handle_ = -1;
  }
  return *this;
}

// The program keeps running; only our handle to it goes.
void Process::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  pid_ = -1;
  reaped_ = false;
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  Close();
  std::string path = ResolveProgram(program);
  if (path.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::wstring commandLine = win32::Utf8ToWide(JoinCommandLine(all));
  std::wstring application = win32::Utf8ToWide(path);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION info{};
  // No handle is inherited: the program gets no descriptor of ours, and a
  // console program started hidden gets no console (so no input) at all.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      hidden ? CREATE_NO_WINDOW : 0, nullptr, nullptr, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  pid_ = static_cast<int>(info.dwProcessId);
  handle_ = reinterpret_cast<intptr_t>(info.hProcess);
  return true;
}

Process::Wait Process::WaitForExit(uint32_t timeoutMs, int* exitCode) {
  if (handle_ == -1) return Wait::Failed;
  if (!reaped_) {
    HANDLE process = reinterpret_cast<HANDLE>(handle_);
    DWORD r = WaitForSingleObject(process, timeoutMs);
    if (r == WAIT_TIMEOUT) return Wait::TimedOut;
    DWORD code = 0;
    if (r != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return Wait::Failed;
    reaped_ = true;
    exitCode_ = static_cast<int>(code);
  }
  if (exitCode) *exitCode = exitCode_;
  return Wait::Exited;
}

bool Process::Kill() {
  if (handle_ == -1 || reaped_) return false;
  HANDLE process = reinterpret_cast<HANDLE>(handle_);
  // A program that has just ended refuses termination; as on POSIX, where
  // its end is not yet collected, that still counts as ended.
  return TerminateProcess(process, kKilledExitCode) != 0 || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

}  // namespace platform
