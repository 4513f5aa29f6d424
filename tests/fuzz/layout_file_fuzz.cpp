// The layout file with its string table through the XML loader (plain, else
// the raw input as its scrambled twin); a readable one is also written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/scramble_key.h"
#include "launcher/app/layout_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  fuzz_support::WriteNative("LauncherCfg/NewLauncherCfg.xml", bytes);
  fuzz_support::WriteNative("LauncherCfg/NewLauncherCfg.eml", bytes);
  Layout layout;
  PatchException error;
  if (ReadLayout("LauncherCfg\\NewLauncherCfg.xml", "", layout, error)) {
    SaveNetType(layout, "netcom");
  } else {
    LayoutErrorText(error);
  }
  return 0;
}
