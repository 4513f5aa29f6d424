#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/console.h"
#include "platform/text.h"

namespace platform {
namespace {

bool LocaleIsGbk() {
  static bool gbk = [] {
    // The codeset of the user's locale, asked without changing this
    // program's own locale for good.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!locale) return false;
    const char* codeset = nl_langinfo_l(CODESET, locale);
    bool result = codeset && (strcasecmp(codeset, "GBK") == 0 || strcasecmp(codeset, "GB18030") == 0 ||
                              strcasecmp(codeset, "GB2312") == 0);
    freelocale(locale);
    return result;
  }();
  return gbk;
}

}  // namespace

void UseParentConsole() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// Longer input is nobody's path; the rest of the line is dropped.
constexpr size_t kMaxLineBytes = 4096;

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (c == '\n') return true;
    if (line.size() < kMaxLineBytes) line += static_cast<char>(c);
  }
  return !line.empty();
}

std::string ToConsoleText(std::string_view ansi) {
  if (text::IsAscii(ansi) || LocaleIsGbk()) return std::string(ansi);
  return text::AnsiToUtf8(ansi);
}

std::string FromConsoleText(std::string_view console) {
  if (text::IsAscii(console) || LocaleIsGbk()) return std::string(console);
  return text::Utf8ToAnsi(console);
}

}  // namespace platform
