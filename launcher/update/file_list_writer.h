// Writers of the file lists and of the download list "TmpDownloadList.xml".
// The bytes are those TinyXML's own save gives for the same document; each
// file is replaced whole (temporary file, then rename).
#pragma once

#include <string>

#include "common/tstring.h"
#include "launcher/update/file_entry.h"

// The header of the download list, in the order it is written.
struct DownloadListHeader {
  _tstringA updateUrl;  // the base URL of this update
  _tstringA wndName;    // the launcher window's text
  _tstringA logTime;    // the stamp naming this run's module log
};

// Declaration, then "Root" with one "File" per entry in map order (ascending
// bytes of the lower-cased names), "FileName" being the map key.
std::string PrintFileList(const FileEntryMap& map);
// False when the file cannot be written.
bool SaveFileList(const std::string& path, const FileEntryMap& map);

// No declaration; "UpdateUrl", "WndName", "LogTime", then one "File" per
// entry in the given order with the entry's name as it stands.
std::string PrintDownloadList(const DownloadListHeader& header, const FileEntryList& files);
bool WriteDownloadList(const std::string& path, const DownloadListHeader& header, const FileEntryList& files);
