/*
 * Reads update files into memory, checks their stated size and stream length against pack limits,
 * and inflates their zlib stream in bounded chunks to a caller's sink. OpenUpdateFile is the
 * shared first step of both readers, so ReadUpdateFileSizes judges a file exactly as
 * ReadUpdateFile would, without loading the stream. ContentMd5 refuses an implausible stated size,
 * then feeds each inflated chunk to an MD5 and yields its hex only when the stream inflates to
 * exactly the stated size.
 */
#include "launcher/archive/update_file.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "common/md5.h"
#include "platform/fs.h"

namespace {

constexpr size_t kInflateChunk = 256 * 1024;
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kStreamOverhead = 64;  // header, checksum, block framing

UpdateFileRead OpenUpdateFile(const std::string& path, platform::fs::File& in, uint32_t& uncompressedSize,
                              uint64_t& storedSize) {
  uncompressedSize = 0;
  storedSize = 0;
  if (!in.Open(path, platform::fs::File::Mode::Read)) return UpdateFileRead::kMissing;
  unsigned char size[4];
  if (!in.ReadExact(size, sizeof size)) return UpdateFileRead::kMissing;
  uncompressedSize = static_cast<uint32_t>(size[0]) | static_cast<uint32_t>(size[1]) << 8 |
                     static_cast<uint32_t>(size[2]) << 16 | static_cast<uint32_t>(size[3]) << 24;
  int64_t length = in.Size();
  // A file under 4 bytes already failed the read above, so this mostly catches a failing Size()
  // call.
  if (length < 4) return UpdateFileRead::kReadError;
  storedSize = static_cast<uint64_t>(length) - 4;
  // Both sizes are left filled in even when the stream is too large, so the caller can still see
  // them.
  return storedSize > kMaxStoredSize ? UpdateFileRead::kTooLarge : UpdateFileRead::kOk;
}

}  // namespace

UpdateFileRead ReadUpdateFileSizes(const std::string& path, uint32_t& uncompressedSize,
                                   uint64_t& storedSize) {
  platform::fs::File in;
  return OpenUpdateFile(path, in, uncompressedSize, storedSize);
}

UpdateFileRead ReadUpdateFile(const std::string& path, UpdateFile& file) {
  file.stored.clear();  // keeps its capacity for the next file
  platform::fs::File in;
  uint64_t stored = 0;
  const UpdateFileRead opened = OpenUpdateFile(path, in, file.uncompressedSize, stored);
  if (opened != UpdateFileRead::kOk) return opened;
  file.stored.resize(static_cast<size_t>(stored));
  if (!file.stored.empty() && !in.ReadExact(file.stored.data(), file.stored.size())) {
    file.stored.clear();
    return UpdateFileRead::kReadError;
  }
  return UpdateFileRead::kOk;
}

bool PlausibleUncompressedSize(uint64_t storedSize, uint64_t uncompressedSize) {
  // E.g. 100 stored bytes allow at most 100 * 1032 + 64 = 103264 uncompressed bytes.
  return uncompressedSize <= storedSize * kMaxDeflateRatio + kStreamOverhead;
}

InflateResult InflateExact(const std::string& stored, uint32_t expectedSize,
                           const std::function<bool(const char* data, size_t size)>& sink) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return InflateResult::kBadStream;
  // The buffer is expectedSize bytes, capped at 256 KiB and at least 1: 1000 expected gives 1000
  // bytes, 0 gives 1, so avail_out is never zero.
  std::vector<char> out(std::min<size_t>(kInflateChunk, std::max<size_t>(expectedSize, 1)));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  zs.avail_in = static_cast<uInt>(stored.size());
  uint64_t produced = 0;
  InflateResult result = InflateResult::kOk;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {  // also Z_BUF_ERROR: the input ended early
      result = InflateResult::kBadStream;
      break;
    }
    size_t have = out.size() - zs.avail_out;
    produced += have;
    // The check comes before the sink, so a chunk that carries the output past the stated size is
    // never handed on.
    if (produced > expectedSize) {
      result = InflateResult::kBadStream;
      break;
    }
    if (have > 0 && !sink(out.data(), have)) {
      result = InflateResult::kSinkFailed;
      break;
    }
  }
  inflateEnd(&zs);
  // A stream that ends cleanly but short of the stated size is also bad.
  if (result == InflateResult::kOk && produced != expectedSize) result = InflateResult::kBadStream;
  return result;
}

std::string ContentMd5(const UpdateFile& file) {
  // Refused before inflating, so a huge claimed size costs no work.
  if (!PlausibleUncompressedSize(file.stored.size(), file.uncompressedSize)) return std::string();
  CMd5 md5;
  const InflateResult inflated =
      InflateExact(file.stored, file.uncompressedSize, [&md5](const char* data, size_t size) {
        md5.Update(data, size);
        return true;
      });
  return inflated == InflateResult::kOk ? md5.FinalHex() : std::string();
}
