// Build with clang and libFuzzer from the source root (bash), then run on a copy of corpus/:
//   clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -I. -lz -o zip_reader_fuzz \
//     tests/fuzz_zip/*.cpp launcher/archive/zip_*.cpp common/{launcher_log,tstring,format_text}.cpp \
//     platform/path.cpp platform/posix/{fs,path,text,clock}_posix.cpp $(pkg-config --cflags --libs minizip)
//
// Any bytes as an archive: opened, listed, and every listed entry extracted
// into a fresh folder below the working directory, as the engine does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/tstring.h"
#include "launcher/archive/zip_wrapper.h"
#include "platform/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string work = "zip_fuzz_" + std::to_string(getpid());
  const std::string archive = work + "\\input.zip";
  const std::string out = work + "\\out";
  platform::fs::DeleteTree(work);
  platform::fs::CreateDirs(work);
  if (!platform::fs::WriteFileAtomic(archive, std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  {
    FileIO::CZipWrapper zip(archive.c_str(), FileIO::CZipWrapper::kModeRead);
    if (!zip.IsClosed()) {
      for (const _tstringA& name : zip.ListFiles()) {
        _tstringA target = out + "\\" + name;
        target.MakeLower();
        target.ReplaceChar('/', '\\');
        zip.ExtractFile(name.c_str(), target.c_str());
      }
    }
  }
  platform::fs::DeleteTree(work);
  return 0;
}
