// File lists through the XML loader: the input is both the plain list and,
// raw, its scrambled twin, so a plain text that fails sends its descrambled
// bytes through the same readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/scramble_key.h"
#include "launcher/update/file_list_reader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  const std::string path = "ClientFileList.xml";
  fuzz_support::WriteNative(path, bytes);
  fuzz_support::WriteNative(scramble::TwinName(path), bytes);

  FileEntryList list;
  ReadFileListChecked(path, list);
  FileEntryMap map;
  ReadFileListMap(path, map);
  size_t visited = 0;
  VisitFileList(path, [&](const std::string&, const std::string&, uint32_t) { ++visited; });
  _tstringA baseUrl;
  FileEntryList downloads;
  ReadDownloadList(path, &baseUrl, &downloads);
  // Every entry a list yields is one the visitor saw.
  if (visited != list.size() || map.size() > list.size()) __builtin_trap();
  return 0;
}
