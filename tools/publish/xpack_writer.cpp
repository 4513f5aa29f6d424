/*
 * Builds an offline package with minizip: "version.ini" is written from memory first, then each
 * entry is streamed from its file. Everything goes into a temporary file beside the target, which
 * is moved into place only when every step has succeeded.
 */
#include "tools/publish/xpack_writer.h"

#include <zip.h>

#include <vector>

#include "platform/fs.h"
#include "platform/path.h"

namespace {

constexpr size_t kChunk = 1 << 20;

zip_fileinfo EntryInfo() {
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2000;  // fixed: equal input, equal package
  info.tmz_date.tm_mday = 1;
  return info;
}

bool AddBytes(zipFile zip, const std::string& name, const std::string& bytes) {
  const zip_fileinfo info = EntryInfo();
  if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
    return false;
  }
  const bool written = zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
  // The entry is closed even after a failed write, and either failure makes the result false.
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

bool AddFile(zipFile zip, const XpackEntry& entry) {
  platform::fs::File in;
  if (!in.Open(entry.source, platform::fs::File::Mode::Read)) return false;
  const zip_fileinfo info = EntryInfo();
  // Zip64 fields are requested only for files of 0xFFFFFFFF bytes or more; smaller files keep
  // plain zip headers.
  const int large = in.Size() >= 0xFFFFFFFFll ? 1 : 0;
  // A stored entry uses method 0 and level 0, so update files that are already deflated are copied
  // without being compressed again.
  if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION,
                            large) != ZIP_OK) {
    return false;
  }
  std::vector<char> buffer(kChunk);
  bool ok = true;
  for (;;) {
    const int64_t got = in.Read(buffer.data(), buffer.size());
    // A negative read is a failure and zero is the end of the file; either ends the loop.
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

}  // namespace

bool WriteXpack(const std::string& path, const std::string& versionIni,
                const std::vector<XpackEntry>& entries, std::string& error) {
  const std::string temporary = path + ".tmp";
  // A temporary file left by an earlier failed run is removed first, so the new package starts
  // empty.
  platform::fs::DeleteFile(temporary);
  zipFile zip = zipOpen64(platform::ToNativePath(temporary).c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    error = "cannot create " + temporary;
    return false;
  }
  bool ok = AddBytes(zip, "version.ini", versionIni);
  if (!ok) error = "cannot write " + temporary;
  for (const XpackEntry& entry : entries) {
    // After the first failure no further entries are added, so the error keeps that failure's
    // message.
    if (!ok) break;
    ok = AddFile(zip, entry);
    if (!ok) error = "cannot add " + entry.source + " to " + temporary;
  }
  // The archive is closed even on failure, and a close error replaces the message only when
  // nothing failed before it.
  if (zipClose(zip, nullptr) != ZIP_OK && ok) {
    ok = false;
    error = "cannot write " + temporary;
  }
  if (ok && !platform::fs::MoveFile(temporary, path)) {
    ok = false;
    error = "cannot write " + path;
  }
  if (!ok) platform::fs::DeleteFile(temporary);
  return ok;
}
