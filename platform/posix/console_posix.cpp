#include <langinfo.h>
#include <unistd.h>

#include <clocale>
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

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string ToConsoleText(std::string_view ansi) {
  if (text::IsAscii(ansi) || LocaleIsGbk()) return std::string(ansi);
  return text::AnsiToUtf8(ansi);
}

}  // namespace platform
