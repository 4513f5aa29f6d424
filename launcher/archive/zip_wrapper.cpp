#include "launcher/archive/zip_wrapper.h"

#include <algorithm>
#include <cstdint>

#include "common/launcher_log.h"
#include "launcher/archive/zip_entry_name.h"
#include "launcher/archive/zip_target_check.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/text.h"

namespace FileIO {
namespace {

constexpr uLong kEncryptedFlag = 1;
// The name is UTF-8 (zip tools set it for names beyond ASCII); without it
// the name is in the system's code page, GBK here.
constexpr uLong kUtf8NameFlag = 1 << 11;

// Ends in a separator; a GBK character whose second byte is 0x5C is none.
bool IsFolderName(const std::string& name) {
  return name.empty() || NormaliseZipEntryName(name).back() == '/';
}

// Reads the current entry's information and its name (GBK), cut to 255 bytes.
bool CurrentEntry(unzFile zip, unz_file_info64& info, std::string& name) {
  char buffer[CZipWrapper::kMaxNameLength + 2] = {};
  if (unzGetCurrentFileInfo64(zip, &info, buffer, CZipWrapper::kMaxNameLength + 1, nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return false;
  }
  buffer[CZipWrapper::kMaxNameLength] = '\0';
  name = buffer;
  if (info.flag & kUtf8NameFlag) name = platform::text::Utf8ToAnsi(name);
  return true;
}

// The folder part of a launcher path: everything before its last separator
// (a GBK second byte 0x5C is none).
std::string FolderOf(const std::string& path) {
  const size_t slash = NormaliseZipEntryName(path).rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void SetEntryTime(const std::string& target, const tm_unz& stamp) {
  platform::LocalTime local;
  local.year = static_cast<int>(stamp.tm_year);
  local.month = static_cast<int>(stamp.tm_mon) + 1;
  local.day = static_cast<int>(stamp.tm_mday);
  local.hour = static_cast<int>(stamp.tm_hour);
  local.minute = static_cast<int>(stamp.tm_min);
  local.second = static_cast<int>(stamp.tm_sec);
  int64_t seconds = 0;
  if (!platform::FromLocalTime(local, seconds) || !platform::fs::SetModifiedTime(target, seconds)) {
    LauncherLog("Zip: cannot set the time of %s", target.c_str());
  }
}

}  // namespace

CZipWrapper::CZipWrapper(const char* path, int mode) { Open(path, mode); }

CZipWrapper::~CZipWrapper() { Close(); }

bool CZipWrapper::Open(const char* path, int mode) {
  if (!path) return false;
  std::string archive = path;
  std::replace(archive.begin(), archive.end(), '/', '\\');
  Close();
  if (mode == kModeRead) m_hUnzip = unzOpen64(platform::ToNativePath(archive).c_str());
  if (!m_hUnzip) {
    LauncherLog("Zip: %s is missing or not a zip archive", archive.c_str());
    return false;
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(m_hUnzip, &global) != UNZ_OK) {
    LauncherLog("Zip: %s has no readable directory", archive.c_str());
    Close();
    return false;
  }
  // Refused before its directory is read into memory.
  if (global.number_entry > kMaxEntries) {
    LauncherLog("Zip: %s refused: %llu entries, more than %llu", archive.c_str(),
                static_cast<unsigned long long>(global.number_entry),
                static_cast<unsigned long long>(kMaxEntries));
    Close();
    return false;
  }
  m_nEntries = global.number_entry;
  m_strPath = archive;
  const std::string refusal = BuildIndex();
  if (!refusal.empty()) {
    LauncherLog("Zip: %s refused: %s", archive.c_str(), refusal.c_str());
    Close();
    return false;
  }
  return true;
}

void CZipWrapper::Close() {
  if (m_hUnzip) unzClose(m_hUnzip);
  if (m_hZip) zipClose(m_hZip, nullptr);
  m_hUnzip = nullptr;
  m_hZip = nullptr;
  m_nEntries = 0;
  m_Index.clear();
  m_bIndexBuilt = false;
  m_strPath.clear();
}

std::string CZipWrapper::BuildIndex() {
  if (IsClosed()) return {};
  m_Index.clear();
  m_bIndexBuilt = true;  // also for an archive without entries
  if (unzGoToFirstFile(m_hUnzip) != UNZ_OK) return {};
  uint64_t stored = 0, unpacked = 0;
  for (uint64_t i = 0; i < m_nEntries; ++i) {
    unz_file_info64 info{};
    std::string name;
    if (CurrentEntry(m_hUnzip, info, name)) {
      // Saturating: stated sizes are the archive's to choose.
      stored = info.compressed_size > UINT64_MAX - stored ? UINT64_MAX : stored + info.compressed_size;
      unpacked =
          info.uncompressed_size > UINT64_MAX - unpacked ? UINT64_MAX : unpacked + info.uncompressed_size;
      unz64_file_pos pos{};
      // The first of several entries with the same key is the one found.
      if (!IsFolderName(name) && unzGetFilePos64(m_hUnzip, &pos) == UNZ_OK)
        m_Index.emplace(NormaliseZipEntryName(name), pos);
    }
    if (i + 1 < m_nEntries && unzGoToNextFile(m_hUnzip) != UNZ_OK)
      break;  // a directory shorter than its stated count: what was read is the index
  }
  // Entries whose data overlap, the classic zip bomb, store more than the
  // archive holds; and whatever the compression, a package may unpack to a
  // bounded multiple of itself, so its disk use is known before it starts.
  const int64_t size = platform::fs::FileSize(m_strPath);
  const uint64_t archiveBytes = size > 0 ? static_cast<uint64_t>(size) : 0;
  if (stored > archiveBytes)
    return "its entries store " + std::to_string(stored) + " bytes in an archive of " +
           std::to_string(archiveBytes) + ": they overlap";
  const uint64_t allowed = archiveBytes * kMaxExpansion + kExpansionMargin;
  if (unpacked > allowed)
    return "its entries unpack to " + std::to_string(unpacked) + " bytes, more than the " +
           std::to_string(allowed) + " its size allows";
  return {};
}

std::vector<_tstringA> CZipWrapper::ListFiles() {
  std::vector<_tstringA> names;
  if (IsClosed() || unzGoToFirstFile(m_hUnzip) != UNZ_OK) return names;
  for (uint64_t i = 0; i < m_nEntries; ++i) {
    unz_file_info64 info{};
    std::string name;
    if (CurrentEntry(m_hUnzip, info, name) && !IsFolderName(name)) names.emplace_back(name);
    if (i + 1 < m_nEntries && unzGoToNextFile(m_hUnzip) != UNZ_OK) break;
  }
  return names;
}

bool CZipWrapper::ExtractFile(const char* entryName, const char* target) {
  if (!entryName || !target || IsClosed()) return false;
  const auto found = m_Index.find(NormaliseZipEntryName(entryName));
  if (found == m_Index.end()) {
    LauncherLog("Zip: %s holds no file %s", m_strPath.c_str(), entryName);
    return false;
  }
  unz64_file_pos pos = found->second;
  unz_file_info64 info{};
  std::string name;
  if (unzGoToFilePos64(m_hUnzip, &pos) != UNZ_OK || !CurrentEntry(m_hUnzip, info, name)) {
    LauncherLog("Zip: cannot read the entry %s of %s", entryName, m_strPath.c_str());
    return false;
  }
  // Decide before anything is opened or created.
  const char* refusal = nullptr;
  if (info.size_filename > kMaxNameLength) {
    refusal = "its name is longer than 255 bytes";
  } else if (!IsSafeZipEntryName(name)) {
    refusal = "its name leads outside the folder it is extracted into";
  } else if (info.flag & kEncryptedFlag) {
    refusal = "it is encrypted";
  } else if (ZipTargetPassesLink(target, name)) {
    refusal = "a symbolic link on the way would carry it elsewhere";
  }
  if (refusal) {
    LauncherLog("Zip: entry %s of %s refused: %s", name.c_str(), m_strPath.c_str(), refusal);
    return false;
  }
  if (unzOpenCurrentFilePassword(m_hUnzip, m_strPassword.empty() ? nullptr : m_strPassword.c_str()) !=
      UNZ_OK) {
    LauncherLog("Zip: cannot open the data of %s in %s", name.c_str(), m_strPath.c_str());
    return false;
  }
  const bool written = WriteEntry(info, name, target);
  const int closed = unzCloseCurrentFile(m_hUnzip);
  if (!written) return false;
  if (closed != UNZ_OK) {
    LauncherLog("Zip: the data of %s in %s does not match its checksum", name.c_str(), m_strPath.c_str());
    return false;
  }
  SetEntryTime(target, info.tmu_date);
  return true;
}

bool CZipWrapper::WriteEntry(const unz_file_info64& info, const std::string& name,
                             const std::string& target) {
  std::string path = target;
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::string folder = FolderOf(path);
  if (!folder.empty()) platform::fs::CreateDirs(folder);  // a failure shows at the open
  platform::fs::File out;
  if (!out.Open(path, platform::fs::File::Mode::Write)) {
    LauncherLog("Zip: cannot write %s", path.c_str());
    return false;
  }
  uint64_t remaining = info.uncompressed_size;
  while (remaining > 0) {
    const unsigned n = static_cast<unsigned>(std::min<uint64_t>(remaining, kBlockSize));
    const int got = unzReadCurrentFile(m_hUnzip, m_Buffer, n);
    if (got != static_cast<int>(n)) {
      LauncherLog("Zip: the data of %s in %s is %s", name.c_str(), m_strPath.c_str(),
                  got < 0 ? "damaged" : "shorter than stated");
      out.Close();
      return false;
    }
    if (!out.Write(m_Buffer, n)) {
      LauncherLog("Zip: cannot write %s", path.c_str());
      out.Close();
      return false;
    }
    remaining -= n;
  }
  if (!out.Close()) {
    LauncherLog("Zip: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace FileIO
