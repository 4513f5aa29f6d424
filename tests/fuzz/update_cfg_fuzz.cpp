// The update configuration through the XML loader (plain, else the raw input
// as its scrambled twin), read for both server sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/scramble_key.h"
#include "launcher/update/update_cfg.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  const std::string path = "NewUpdateCfg.xml";
  fuzz_support::WriteNative(path, bytes);
  fuzz_support::WriteNative(scramble::TwinName(path), bytes);

  for (bool section : {kRDTestSection, kInternetUpdateSection}) {
    _tstringA clientVersion, innerVersion;
    std::vector<_tstringA> netcom, telecom;
    ParseUpdateCfg(path, clientVersion, innerVersion, netcom, telecom, section);
  }
  return 0;
}
