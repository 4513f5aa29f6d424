/*
 * Builds zip archives for the archive tests. Some go through minizip with sizes, checksums and
 * name flags chosen by the test. Others are written byte by byte for layouts minizip will not
 * produce: entries sharing one local header, and end records claiming more entries than exist.
 * Entry pairs RawDeflate and Crc to give ready-made entry data with its stated size and CRC, and
 * WriteZip stores that data without recompressing it. Path helpers help check what an extraction
 * produced, and off Windows a shell runner invokes command-line tools.
 */
#include "tests/launcher/archive/zip_fixtures.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "common/tstring.h"

namespace zip_fixtures {

// The expected on-disk target of an archive name under dest, lowercased with '/' turned into '\'.
// For example, Data/A.txt gives dest\data\a.txt.
std::string EngineTarget(const std::string& name) {
  _tstringA target = "dest\\" + name;
  target.MakeLower();
  target.ReplaceChar('/', '\\');
  return target;
}

std::vector<std::string> FilesBelow(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  // Names are relative to root with '/' separators. Regular files under log/ are left out, and
  // directories are never listed.
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(root))) {
    const std::string name = fs::relative(entry.path(), fs::u8path(root)).generic_u8string();
    if (entry.is_regular_file() && name.rfind("log/", 0) != 0) files.push_back(name);
  }
  return files;
}

std::string RawDeflate(const std::string& content) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream with no zlib header, the form zip entries
  // hold.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so the single Z_FINISH call can finish; the string is then cut
  // to the bytes produced.
  std::string out(deflateBound(&zs, content.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

uint32_t Crc(const std::string& content) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

RawEntry Entry(const std::string& name, const std::string& content, bool deflated) {
  // The stated size and CRC describe the uncompressed content; a test may overwrite statedSize
  // afterwards to make the archive claim more.
  return {name, deflated ? RawDeflate(content) : content, deflated, content.size(), Crc(content)};
}

bool WriteZip(const std::string& nativePath, const std::vector<RawEntry>& entries) {
  zipFile zip = zipOpen(nativePath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const RawEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date = {30, 20, 10, 15, 5, 2020};
    // The raw argument 1 makes minizip write the bytes as given. zipCloseFileInZipRaw then records
    // the stated size and CRC without checking them, and bit 11 of the flag marks a UTF-8 name.
    // Once any step fails, the && chain skips every later call.
    ok = ok &&
         zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              entry.deflated ? Z_DEFLATED : 0, entry.deflated ? Z_BEST_COMPRESSION : 0, 1,
                              -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                              entry.utf8Name ? 1u << 11 : 0u) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
         zipCloseFileInZipRaw(zip, static_cast<uLong>(entry.statedSize), entry.crc) == ZIP_OK;
  }
  // The archive is closed even after a failed entry, and the result is true only if every entry
  // and the close succeeded.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

namespace {

// Appends the low bytes of the value little-endian, the byte order of zip fields; Put32 does the
// same with four bytes.
void Put16(std::string& out, uint32_t value) {
  for (int i = 0; i < 2; ++i) out += static_cast<char>(value >> (8 * i));
}
void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

// The classic end record: entries on this disk and in total, directory size and offset, and an
// empty comment.
std::string EndRecord(uint32_t entries, uint32_t directorySize, uint32_t directoryOffset) {
  std::string out;
  Put32(out, 0x06054b50);
  Put32(out, 0);  // this disk, the directory's disk
  Put16(out, entries);
  Put16(out, entries);
  Put32(out, directorySize);
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

}  // namespace

std::string OverlappingZip(const std::string& data, int copies) {
  const uint32_t crc = Crc(data);
  const auto size = static_cast<uint32_t>(data.size());
  std::string out;
  Put32(out, 0x04034b50);
  Put16(out, 10);
  Put16(out, 0);
  Put16(out, 0);  // stored
  Put32(out, 0);
  Put32(out, crc);
  Put32(out, size);
  Put32(out, size);
  Put16(out, 5);
  Put16(out, 0);
  out += "0.bin";
  out += data;
  // The directory starts right after the one local entry.
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  for (int i = 0; i < copies; ++i) {
    const std::string name = std::to_string(i) + ".bin";
    Put32(out, 0x02014b50);
    Put16(out, 20);
    Put16(out, 10);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);  // every record names the one local header
    out += name;
  }
  const auto directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
  return out + EndRecord(static_cast<uint32_t>(copies), directorySize, directoryOffset);
}

std::string ClaimedEntriesZip(uint64_t entries) {
  // Up to 65535 entries fit the 16-bit fields of a plain end record, here with an empty directory.
  if (entries <= 0xFFFF) return EndRecord(static_cast<uint32_t>(entries), 0, 0);
  // More than 65535 entries need the zip64 end records.
  std::string out;
  // The zip64 end record. Its 44 remaining bytes hold versions, disk numbers and 64-bit entry
  // counts, with directory size and offset left zero.
  Put32(out, 0x06064b50);
  Put32(out, 44);
  Put32(out, 0);
  Put16(out, 45);
  Put16(out, 45);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(entries));
  Put32(out, static_cast<uint32_t>(entries >> 32));
  Put32(out, static_cast<uint32_t>(entries));
  Put32(out, static_cast<uint32_t>(entries >> 32));
  Put32(out, 0);
  Put32(out, 0);  // directory size
  Put32(out, 0);
  Put32(out, 0);  // directory offset
  // The locator, which points at the zip64 record at offset 0 and gives one disk in total.
  Put32(out, 0x07064b50);
  Put32(out, 0);
  Put32(out, 0);  // the zip64 end record's offset
  Put32(out, 0);
  Put32(out, 1);
  // The all-ones fields in the classic record tell a reader to take the real values from the zip64
  // record.
  return out + EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

#ifndef _WIN32
ShellRun Shell(const std::string& command) {
  ShellRun run;
  // Redirects stderr into the pipe so output holds both streams.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // The exit code is -1 when the command did not exit normally, for example when a signal ended
  // it.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Wraps text in single quotes for the shell.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }
#endif

}  // namespace zip_fixtures
