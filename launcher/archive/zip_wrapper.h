// Reading zip archives (offline update packages): list the file entries and
// extract one of them to a file. Entries are found by a name in which letter
// case and the direction of slashes do not matter.
//
// An archive is outside input. An entry is refused when its name would lead
// outside the folder it is extracted into, when a symbolic link already there
// would carry the file elsewhere, or when it is encrypted; its data must be
// exactly as long as the archive states and match its checksum. Nothing is
// ever written beyond the stated size, and the data moves through one buffer
// inside the object. Names flagged as UTF-8 are read as such; the others are
// GBK. Zip64 archives and entries beyond 4 GiB are read. Failures return false (an empty list) and log one
// line.
#pragma once

#include <unzip.h>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

#include "common/tstring.h"

namespace FileIO {

class CZipWrapper {
 public:
  static constexpr int kModeRead = 3;  // an existing archive, for reading
  static constexpr size_t kBlockSize = 102400;
  static constexpr size_t kMaxNameLength = 255;
  // An archive is refused whole, before anything is written, beyond these:
  // a game's client has some ten thousand files, and its update files are
  // compressed already.
  static constexpr uint64_t kMaxEntries = 200000;
  static constexpr uint64_t kMaxExpansion = 4;
  static constexpr uint64_t kExpansionMargin = 64ull << 20;

  CZipWrapper() = default;
  CZipWrapper(const char* path, int mode);
  virtual ~CZipWrapper();
  CZipWrapper(const CZipWrapper&) = delete;
  CZipWrapper& operator=(const CZipWrapper&) = delete;

  // Closes what is open, then opens `path` ('/' or '\\' separated) in `mode`
  // (only kModeRead opens anything) and indexes its file entries.
  bool Open(const char* path, int mode);
  bool IsClosed() const { return m_hUnzip == nullptr; }
  void Close();

  // The file entries' names in archive order, as stored (at most 255 bytes);
  // folder entries and entries whose information cannot be read are left out.
  std::vector<_tstringA> ListFiles();

  // Writes the entry `entryName` to the file `target`, creating its folders,
  // and gives it the entry's time (stored as local time). A failure after the
  // target was opened leaves it partly written.
  bool ExtractFile(const char* entryName, const char* target);

 private:
  // Indexes the entries; why the archive is refused, or empty.
  std::string BuildIndex();
  bool WriteEntry(const unz_file_info64& info, const std::string& name, const std::string& target);

  unzFile m_hUnzip = nullptr;
  zipFile m_hZip = nullptr;  // never opened by the launcher; closed when present
  uint64_t m_nEntries = 0;
  _tstringA m_strPath;
  char m_Buffer[kBlockSize];
  [[maybe_unused]] int m_nReader = -1;  // stays -1: an entry is open only inside ExtractFile
  std::map<std::string, unz64_file_pos> m_Index;
  bool m_bIndexBuilt = false;
  _tstringA m_strPassword;  // empty: packages are not encrypted
};

}  // namespace FileIO
