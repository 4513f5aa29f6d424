// WM_COPYDATA records from the downloader program, read as each kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/fetcher_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fetcher::ProgressRecord record;
  // A record that decodes must survive a round trip: encoding it and decoding the result has to
  // give back the same four fields, else the run traps.
  if (fetcher::DecodeProgressRecord(data, size, record)) {
    fetcher::ProgressRecord again;
    const std::string encoded = fetcher::EncodeProgressRecord(record);
    if (!fetcher::DecodeProgressRecord(encoded.data(), encoded.size(), again) ||
        again.bytesDownloaded != record.bytesDownloaded || again.noSpeed != record.noSpeed ||
        again.speedKBps != record.speedKBps || again.bytesReceived != record.bytesReceived)
      __builtin_trap();
  }
  const std::string name = fetcher::DecodeFileNameRecord(data, size);
  // A decoded name longer than the whole input would hold bytes that did not come from the record,
  // so that case traps.
  if (name.size() > size) __builtin_trap();
  fetcher::FetchedFilePath(name);
  return 0;
}
