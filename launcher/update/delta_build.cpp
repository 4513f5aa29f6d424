/*
 * Rebuilds an update file from a delta. BuildFromDelta reads the delta and checks it, reads the
 * installed base through the reader, decodes with binary_delta::Apply and checks the result's MD5
 * against the build's. It then hands the content to WriteUpdateFile, which writes a 4-byte
 * little-endian size and a zlib stream into the part file, and that file is then moved to the
 * target. UPDATE_WITH_LIBDEFLATE chooses which WriteUpdateFile is built: one call into a buffer,
 * or deflate in 1 MiB pieces. Describe gives each outcome a text.
 */
#include "launcher/update/delta_build.h"

#include <zlib.h>

#ifdef UPDATE_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <memory>
#include <vector>

#include "common/md5.h"
#include "launcher/update/binary_delta.h"
#include "platform/fs.h"

namespace {

namespace fs = platform::fs;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return text;
}

// The low byte comes first, so 0x01020304 gives the bytes 04 03 02 01.
std::string SizeField(uint32_t size) {
  const char field[4] = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                         static_cast<char>(size >> 24)};
  return std::string(field, sizeof field);
}

#ifdef UPDATE_WITH_LIBDEFLATE
// The size, 4 bytes little-endian, then `content` deflated at the publisher's
// level in one call; the stream is held once beside the content.
bool WriteUpdateFile(const std::string& path, const std::string& content, uint64_t& fileBytes) {
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(6), libdeflate_free_compressor);
  if (!compressor) return false;
  std::string file = SizeField(static_cast<uint32_t>(content.size()));
  // The bound leaves room for the stream however the content compresses; libdeflate returns 0 when
  // the output does not fit, which is checked next.
  file.resize(4 + libdeflate_zlib_compress_bound(compressor.get(), content.size()));
  const size_t stored = libdeflate_zlib_compress(compressor.get(), content.data(), content.size(),
                                                 file.data() + 4, file.size() - 4);
  if (stored == 0) return false;
  file.resize(4 + stored);
  fs::File out;
  fileBytes = file.size();
  return out.Open(path, fs::File::Mode::Write) && out.Write(file.data(), file.size()) && out.Close();
}
#else
constexpr size_t kChunk = 1 << 20;

// The size, 4 bytes little-endian, then `content` deflated as the publisher
// does, written to `path` in pieces.
bool WriteUpdateFile(const std::string& path, const std::string& content, uint64_t& fileBytes) {
  fs::File out;
  if (!out.Open(path, fs::File::Mode::Write)) return false;
  const std::string header = SizeField(static_cast<uint32_t>(content.size()));
  z_stream stream{};
  if (!out.Write(header.data(), header.size()) || deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  // deflateEnd runs on every return after a successful init, including the early failures inside
  // the loop.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
  std::vector<unsigned char> buffer(kChunk);
  fileBytes = header.size();
  size_t offset = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    // Input is handed over one piece at a time, and only once zlib has used up the last piece.
    if (stream.avail_in == 0 && offset < content.size()) {
      const size_t piece = std::min(kChunk, content.size() - offset);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + offset));
      stream.avail_in = static_cast<uInt>(piece);
      offset += piece;
    }
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    // Z_FINISH is asked for once the last piece has been handed over, and again each round until
    // deflate reports Z_STREAM_END; empty content goes straight to Z_FINISH.
    result = deflate(&stream, offset == content.size() ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) return false;
    const size_t produced = buffer.size() - stream.avail_out;
    if (produced > 0 && !out.Write(buffer.data(), produced)) return false;
    fileBytes += produced;
  }
  return out.Close();
}
#endif

}  // namespace

const char* Describe(DeltaApplied result) {
  switch (result) {
    case DeltaApplied::kOk:
      return "applied";
    case DeltaApplied::kDeltaDamaged:
      return "the delta is not the one the index names";
    case DeltaApplied::kNoBase:
      return "its base is not installed";
    case DeltaApplied::kBaseDamaged:
      return "the installed content is not its base";
    case DeltaApplied::kUndecodable:
      return "the delta does not decode against its base";
    case DeltaApplied::kWrongContent:
      return "the delta decodes to other content than the list's";
    case DeltaApplied::kWriteFailed:
      return "the update file cannot be written";
  }
  return "";
}

DeltaApplied BuildFromDelta(const DeltaBuild& build, InstalledContentReader& installed, uint64_t& fileBytes) {
  const delta_index::Entry& entry = build.entry;
  std::string delta;
  // The delta is read up to the index's size; a short read, a size that differs and a wrong MD5
  // all count as a damaged delta.
  if (!fs::ReadWholeFile(build.deltaPath, delta, entry.deltaSize) || delta.size() != entry.deltaSize ||
      Md5Hex(delta.data(), delta.size()) != entry.deltaMd5) {
    return DeltaApplied::kDeltaDamaged;
  }
  std::string base;
  if (installed.Read(build.baseName, entry.baseSize, base) != InstalledRead::kOk)
    return DeltaApplied::kNoBase;
  // The result's MD5 decides; the base's is only taken to say why it failed.
  const auto failed = [&](DeltaApplied otherwise) {
    // This runs only on failure, so a good result never pays for hashing the base.
    return Md5Hex(base.data(), base.size()) != entry.baseMd5 ? DeltaApplied::kBaseDamaged : otherwise;
  };
  std::string content;
  if (binary_delta::Apply(base, delta, build.size, content) != binary_delta::Applied::kOk)
    return failed(DeltaApplied::kUndecodable);
  // The list's MD5 is lowered before it is compared with the computed one, so either case matches.
  if (Md5Hex(content.data(), content.size()) != Lower(build.md5)) return failed(DeltaApplied::kWrongContent);
  // Base and delta are released before deflating, so only the new content and its stream are held
  // during the write.
  base = std::string();
  delta = std::string();
  // A failed write or move deletes the part file, so no half-written file is left under the part
  // name.
  if (!WriteUpdateFile(build.part, content, fileBytes) || !fs::MoveFile(build.part, build.target)) {
    fs::DeleteFile(build.part);
    return DeltaApplied::kWriteFailed;
  }
  return DeltaApplied::kOk;
}
