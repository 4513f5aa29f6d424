#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr UINT kGbk = 936;

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Without a console the text goes to a file or pipe, which is read as UTF-8
// nowadays (and under Wine reaches the Unix terminal); the ANSI code page
// would turn the Chinese texts into '?' on any system that is not Chinese.
UINT OrUtf8(UINT codePage) { return codePage != 0 ? codePage : CP_UTF8; }

std::string FromWide(UINT codePage, const std::u16string& wide) {
  if (wide.empty()) return {};
  const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
  const int inLen = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(codePage, 0, in, inLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, in, inLen, out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int inLen = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), inLen, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), inLen, reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

}  // namespace

void UseParentConsole() {
  // A handle the parent passed on (a file, a pipe) stays as it is.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  SetStdHandle(STD_ERROR_HANDLE, console);
  if (std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

// Longer input is nobody's path; the rest of the line is dropped.
constexpr size_t kMaxLineBytes = 4096;

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  bool any = false;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLineBytes) line += static_cast<char>(c);
  }
  // A line from a binary stream may still end in "\r\n".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

std::string ToConsoleText(std::string_view ansi) {
  const UINT cp = OrUtf8(GetConsoleOutputCP());
  if (text::IsAscii(ansi) || cp == kGbk) return std::string(ansi);
  if (cp == CP_UTF8) return text::AnsiToUtf8(ansi);
  return FromWide(cp, text::AnsiToUtf16(ansi));
}

std::string FromConsoleText(std::string_view console) {
  const UINT cp = OrUtf8(GetConsoleCP());
  if (text::IsAscii(console) || cp == kGbk) return std::string(console);
  if (cp == CP_UTF8) return text::Utf8ToAnsi(console);
  return text::Utf16ToAnsi(ToWide(cp, console));
}

}  // namespace platform
