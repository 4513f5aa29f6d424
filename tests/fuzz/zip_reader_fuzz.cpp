// Any bytes as an offline package: opened, listed, and every listed entry
// extracted below the working folder, as the engine does. Nothing may land
// outside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/tstring.h"
#include "launcher/archive/zip_wrapper.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  fuzz_support::WriteNative("input.zip", fuzz_support::Bytes(data, size));
  {
    FileIO::CZipWrapper zip("input.zip", FileIO::CZipWrapper::kModeRead);
    if (!zip.IsClosed()) {
      for (const _tstringA& name : zip.ListFiles()) {
        _tstringA target = "out\\" + name;
        target.MakeLower();
        target.ReplaceChar('/', '\\');
        zip.ExtractFile(name.c_str(), target.c_str());
      }
    }
  }
  if (fuzz_support::EscapedWrites()) __builtin_trap();
  return 0;
}
