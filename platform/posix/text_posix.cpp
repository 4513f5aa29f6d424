// Only code valid on every POSIX system belongs in platform/posix.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace platform::text {
namespace {

// One conversion with iconv; an input sequence the target cannot hold, or
// that is not valid in the source, becomes `replacement` in the output and
// the conversion resumes after skipUnit bytes of input.
// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// skipUnit 0 means: skip one UTF-8 sequence.
template <typename Out>
Out Convert(const char* from, const char* to, const char* in, size_t inLen,
            const char* replacement, size_t replacementLen, size_t skipUnit) {
  Out out;
  if (inLen == 0) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string buffer(inLen * 4 + 16, '\0');
  char* inPtr = const_cast<char*>(in);
  size_t inLeft = inLen;
  std::string result;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    result.append(buffer.data(), buffer.size() - outLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated sequence at the end): replace and skip.
    result.append(replacement, replacementLen);
    size_t unit = skipUnit ? skipUnit : Utf8SequenceLength(static_cast<unsigned char>(*inPtr));
    if (errno == EILSEQ && skipUnit == 0) {
      // A valid sequence the target cannot hold is one character; a broken
      // one is skipped a byte at a time.
      for (size_t k = 1; k < unit && k < inLeft; ++k)
        if ((static_cast<unsigned char>(inPtr[k]) & 0xC0) != 0x80) unit = 1;
    }
    size_t skip = unit < inLeft ? unit : inLeft;
    inPtr += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  out.resize(result.size() / sizeof(typename Out::value_type));
  if (!out.empty()) std::memcpy(out.data(), result.data(), out.size() * sizeof(typename Out::value_type));
  return out;
}

const char kQuestion8[] = "?";
const char16_t kQuestion16[] = u"?";

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  if (IsAscii(ansi)) return std::u16string(ansi.begin(), ansi.end());
  return Convert<std::u16string>("CP936", "UTF-16LE", ansi.data(), ansi.size(),
                                 reinterpret_cast<const char*>(kQuestion16), 2, 1);
}

std::string Utf16ToAnsi(std::u16string_view wide) {
  bool ascii = true;
  for (char16_t c : wide)
    if (c >= 0x80) ascii = false;
  if (ascii) return std::string(wide.begin(), wide.end());
  return Convert<std::string>("UTF-16LE", "CP936", reinterpret_cast<const char*>(wide.data()),
                              wide.size() * 2, kQuestion8, 1, 2);
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return Convert<std::string>("CP936", "UTF-8", ansi.data(), ansi.size(), kQuestion8, 1, 1);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert<std::string>("UTF-8", "CP936", utf8.data(), utf8.size(), kQuestion8, 1, 0);
}

}  // namespace platform::text
