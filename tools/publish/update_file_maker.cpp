/*
 * Writes one update file in a single streaming pass. MakeUpdateFile reads the source in 1 MiB
 * chunks and feeds each chunk to an MD5 and to a zlib deflate stream; Deflate drains the stream
 * into the target through a fixed output buffer. The size header is written from the size taken
 * before reading, so the bytes read are checked against it at the end.
 */
#include "tools/publish/update_file_maker.h"

#include <zlib.h>

#include <memory>
#include <vector>

#include "platform/fs.h"
#include "tools/bulk_md5/bulk_md5.h"

namespace {

constexpr size_t kChunk = 1 << 20;

// The text before the last backslash, or empty for a bare name, in which case no folder is
// created.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Deflates everything `in` holds into `out`; `finish` ends the stream.
bool Deflate(z_stream& stream, platform::fs::File& out, std::vector<unsigned char>& buffer, bool finish,
             uint64_t& written) {
  int result = Z_OK;
  // Loops while deflate fills the whole output buffer, since more may be waiting. When finishing
  // it also goes on until Z_STREAM_END, so the stream's end is written.
  do {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) return false;
    const size_t produced = buffer.size() - stream.avail_out;
    if (produced && !out.Write(buffer.data(), produced)) return false;
    written += produced;
  } while (stream.avail_out == 0 || (finish && result != Z_STREAM_END));
  return true;
}

}  // namespace

bool MakeUpdateFile(const std::string& source, const std::string& target, MadeUpdateFile& made,
                    std::string& error) {
  platform::fs::File in;
  if (!in.Open(source, platform::fs::File::Mode::Read)) {
    error = "cannot read " + source;
    return false;
  }
  const int64_t size = in.Size();
  // A negative size means the size could not be read; 4294967295 bytes still fit the 32-bit
  // header.
  if (size < 0 || size > static_cast<int64_t>(UINT32_MAX)) {
    error = source + " is too large for an update file (4 GiB or more)";
    return false;
  }
  const std::string folder = FolderOf(target);
  platform::fs::File out;
  if ((!folder.empty() && !platform::fs::CreateDirs(folder)) ||
      !out.Open(target, platform::fs::File::Mode::Write)) {
    error = "cannot write " + target;
    return false;
  }
  const uint32_t size32 = static_cast<uint32_t>(size);
  // Little-endian: a size of 0x00012345 (74565) is written as the bytes 45 23 01 00.
  const unsigned char header[4] = {
      static_cast<unsigned char>(size32), static_cast<unsigned char>(size32 >> 8),
      static_cast<unsigned char>(size32 >> 16), static_cast<unsigned char>(size32 >> 24)};
  z_stream stream{};
  if (!out.Write(header, sizeof header) || deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    error = "cannot write " + target;
    return false;
  }
  // From here deflateEnd runs on every return, so each error path below frees zlib's state.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
  std::vector<unsigned char> input(kChunk);
  std::vector<unsigned char> output(kChunk);
  BulkMd5 md5;
  uint64_t total = 0;
  uint64_t stored = 0;
  for (;;) {
    const int64_t got = in.Read(input.data(), input.size());
    if (got < 0) {
      error = "cannot read " + source;
      return false;
    }
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    md5.Update(input.data(), static_cast<size_t>(got));
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(got);
    if (!Deflate(stream, out, output, false, stored)) {
      error = "cannot write " + target;
      return false;
    }
  }
  // A file that changed while it was read would get a wrong size field.
  if (total != size32) {
    error = source + " changed while it was read";
    return false;
  }
  // `made` is filled only after a successful finish and close, so a failure leaves it as it was.
  if (!Deflate(stream, out, output, true, stored) || !out.Close()) {
    error = "cannot write " + target;
    return false;
  }
  made.md5 = md5.FinalHex();
  made.size = size32;
  // Counts only the zlib output, not the 4-byte header.
  made.storedBytes = stored;
  return true;
}

std::string Md5Text(const std::string& bytes) {
  BulkMd5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.FinalHex();
}
