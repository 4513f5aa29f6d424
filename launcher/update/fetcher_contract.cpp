/*
 * Encodes and decodes the fetcher's fixed-size progress record and its NUL-ended file-name record,
 * and maps a download name to its local path. Numbers are stored as 4 little-endian bytes at the
 * header's offsets. The signed byte count travels as its unsigned bit pattern and is cast back on
 * decode.
 */
#include "launcher/update/fetcher_contract.h"

namespace fetcher {
namespace {

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const unsigned char* bytes, size_t offset) {
  uint32_t value = 0;
  // The value is built from the highest byte down, so the bytes 04 03 02 01 give 0x01020304.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

}  // namespace

std::string EncodeProgressRecord(const ProgressRecord& record) {
  std::string bytes(kProgressRecordSize, '\0');
  PutU32(bytes, kBytesDownloadedOffset, record.bytesDownloaded);
  bytes[kNoSpeedOffset] = record.noSpeed ? 1 : 0;
  PutU32(bytes, kSpeedOffset, record.speedKBps);
  PutU32(bytes, kBytesReceivedOffset, static_cast<uint32_t>(record.bytesReceived));
  return bytes;
}

bool DecodeProgressRecord(const void* data, size_t size, ProgressRecord& record) {
  // Shorter buffers are refused, and bytes beyond the record's size are ignored.
  if (!data || size < kProgressRecordSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  record.bytesDownloaded = GetU32(bytes, kBytesDownloadedOffset);
  record.noSpeed = bytes[kNoSpeedOffset] != 0;
  record.speedKBps = GetU32(bytes, kSpeedOffset);
  record.bytesReceived = static_cast<int32_t>(GetU32(bytes, kBytesReceivedOffset));
  return true;
}

std::string DecodeFileNameRecord(const void* data, size_t size) {
  if (!data) return {};
  const char* text = static_cast<const char*>(data);
  size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

std::string EncodeFileNameRecord(std::string_view name) {
  std::string bytes(name);
  bytes += '\0';
  return bytes;
}

std::string FetchedFilePath(std::string_view downloadName) {
  std::string_view name = downloadName;
  // For example, "#a/b.dat.gz" becomes kFileFolder followed by "a/b.dat".
  if (!name.empty() && name[0] == '#') name.remove_prefix(1);
  constexpr std::string_view kGz = ".gz";
  if (name.size() >= kGz.size() && name.substr(name.size() - kGz.size()) == kGz)
    name.remove_suffix(kGz.size());
  return kFileFolder + std::string(name);
}

}  // namespace fetcher
