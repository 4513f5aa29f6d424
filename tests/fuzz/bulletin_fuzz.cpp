// The bulletin file as the window reads it: every line fits the board, and
// nothing of the text but its CR LF line ends goes missing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/app/lobby_content.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  fuzz_support::WriteNative("Config/Bulletin.txt", bytes);
  CLobbyContent lobby;
  bool missing = false;
  if (!lobby.ReadBulletin([&] { missing = true; }) || missing) __builtin_trap();

  const std::u16string wide = platform::text::AnsiToUtf16(bytes);
  size_t lineEnds = 0;
  for (size_t at = wide.find(u"\r\n"); at != std::u16string::npos; at = wide.find(u"\r\n", at + 2))
    ++lineEnds;
  size_t kept = 0;
  for (const _tstringW& line : lobby.BulletinText()) {
    if (line.size() > kBulletinLineChars || line.find(u"\r\n") != std::u16string::npos) __builtin_trap();
    kept += line.size();
  }
  if (kept + 2 * lineEnds != wide.size()) __builtin_trap();
  return 0;
}
