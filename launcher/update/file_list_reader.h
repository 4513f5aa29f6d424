// Readers of file lists ("ClientFileList.xml", "LauncherFileList.xml", ...)
// and of the download list "TmpDownloadList.xml". Names are lower-cased
// (A-Z only). Lists are outside input: an entry whose name would leave the
// game root is logged and skipped; one whose "Size" is no 32-bit size is
// logged and kept with size 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "launcher/update/file_entry.h"

// Adds each entry under its lower-cased name; a name already in the map
// keeps its entry. False when the document cannot be loaded or has no "Root".
bool ReadFileListMap(const std::string& path, FileEntryMap& map);

// Appends the entries in document order, duplicates kept.
bool ReadFileList(const std::string& path, FileEntryList& list, const std::string* text = nullptr);

// ReadFileList telling the two failures apart (they are reported apart).
enum class ListReadResult { kRead, kNotLoaded, kNoRoot };
ListReadResult ReadFileListChecked(const std::string& path, FileEntryList& list);

// Hands each accepted entry of the list at `path`, in document order, to
// `visit` (name lower-cased, MD5 text empty when absent) without building
// entries: for readers that keep only some of them.
// With `text`, those bytes are the list (never a file or its scrambled twin)
// and `path` only names it in the log: a signed release's verified bytes.
using FileElementVisitor =
    std::function<void(const std::string& name, const std::string& md5, uint32_t size)>;
ListReadResult VisitFileList(const std::string& path, const FileElementVisitor& visit,
                             const std::string* text = nullptr);

// With `baseUrl`, "Root"/"UpdateUrl" must exist and its "Value" is returned;
// with `list`, the "File" entries are appended as by ReadFileList.
bool ReadDownloadList(const std::string& path, _tstringA* baseUrl, FileEntryList* list);

// The "Size" rule: blanks, an optional sign and decimal digits as far as
// they go; no digits is 0. False, with `size` 0, when the value is negative,
// beyond 32 bits, or a non-empty text without digits.
bool ParseListSize(const char* text, uint32_t& size);
