#include "launcher/update/file_list_reader.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/xml_file.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/update_log.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The "Root" of the list at `path`; null, with a log line, when the document
// cannot be loaded or has none.
const TiXmlElement* LoadListRoot(TiXmlDocument& doc, const std::string& path) {
  // Names are GBK under a "utf-8" declaration: read as UTF-8, a GBK byte
  // that looks like a lead byte swallows the closing quote and the list the
  // engine wrote itself no longer parses. Bytes are therefore read as they
  // are; only a document that fails so (one with a byte-order mark) is read
  // again with the encoding its own marks give.
  if (!LoadXmlFile(doc, path, TIXML_ENCODING_LEGACY) && !LoadXmlFile(doc, path)) {
    UpdateLog(kUpdateLogFile, "file list \"%s\" not loaded, TinyXML error %d: %s", path.c_str(),
              doc.ErrorId(), doc.ErrorDesc());
    return nullptr;
  }
  const TiXmlElement* root = doc.FirstChildElement("Root");
  if (!root) UpdateLog(kUpdateLogFile, "file list \"%s\" has no Root", path.c_str());
  return root;
}

// One "File" element as an entry; false, with a log line, when refused.
bool ReadEntry(const TiXmlElement* file, const std::string& path, FileEntry& entry) {
  const char* sizeText = nullptr;
  for (const TiXmlAttribute* a = file->FirstAttribute(); a; a = a->Next()) {
    const char* name = a->Name();
    if (std::strcmp(name, "FileName") == 0) {
      entry.name = a->ValueStr();
    } else if (std::strcmp(name, "MD5") == 0) {
      entry.md5 = a->ValueStr();
    } else if (std::strcmp(name, "Size") == 0) {
      sizeText = a->Value();
    }
  }
  entry.name.MakeLower();
  if (const char* why = WhyNameRefused(entry.name)) {
    UpdateLog(kUpdateLogFile, "file list \"%s\": entry \"%s\" refused: %s", path.c_str(), entry.name.c_str(),
              why);
    return false;
  }
  if (sizeText && !ParseListSize(sizeText, entry.size)) {
    UpdateLog(kUpdateLogFile, "file list \"%s\": entry \"%s\" refused: Size \"%s\" out of range",
              path.c_str(), entry.name.c_str(), sizeText);
    return false;
  }
  return true;
}

template <typename Add>
void ReadEntries(const TiXmlElement* root, const std::string& path, Add add) {
  for (const TiXmlElement* file = root->FirstChildElement("File"); file;
       file = file->NextSiblingElement("File")) {
    FileEntry entry;
    if (ReadEntry(file, path, entry)) add(std::move(entry));
  }
}

void AppendEntries(const TiXmlElement* root, const std::string& path, FileEntryList& list) {
  ReadEntries(root, path, [&list](FileEntry&& entry) { list.push_back(std::move(entry)); });
}

}  // namespace

bool ParseListSize(const char* text, uint32_t& size) {
  size = 0;
  if (!text) return true;
  while (IsBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    if (value > UINT32_MAX) return false;
  }
  if (negative && value != 0) return false;
  size = static_cast<uint32_t>(value);
  return true;
}

bool ReadFileListMap(const std::string& path, FileEntryMap& map) {
  TiXmlDocument doc;
  const TiXmlElement* root = LoadListRoot(doc, path);
  if (!root) return false;
  ReadEntries(root, path, [&map](FileEntry&& entry) {
    // Published lists come sorted: appending at the end is then a constant step.
    if (map.empty() || std::prev(map.end())->first < entry.name) {
      _tstringA key = entry.name;
      map.emplace_hint(map.end(), std::move(key), std::move(entry));
      return;
    }
    _tstringA key = entry.name;
    map.try_emplace(std::move(key), std::move(entry));
  });
  return true;
}

ListReadResult ReadFileListChecked(const std::string& path, FileEntryList& list) {
  TiXmlDocument doc;
  const TiXmlElement* root = LoadListRoot(doc, path);
  if (!root) return doc.Error() ? ListReadResult::kNotLoaded : ListReadResult::kNoRoot;
  AppendEntries(root, path, list);
  return ListReadResult::kRead;
}

bool ReadFileList(const std::string& path, FileEntryList& list) {
  return ReadFileListChecked(path, list) == ListReadResult::kRead;
}

bool ReadDownloadList(const std::string& path, _tstringA* baseUrl, FileEntryList* list) {
  TiXmlDocument doc;
  const TiXmlElement* root = LoadListRoot(doc, path);
  if (!root) return false;
  if (baseUrl) {
    const TiXmlElement* url = root->FirstChildElement("UpdateUrl");
    if (!url) {
      UpdateLog(kUpdateLogFile, "download list \"%s\" has no UpdateUrl", path.c_str());
      return false;
    }
    const char* value = url->Attribute("Value");
    *baseUrl = value ? value : "";
  }
  if (list) AppendEntries(root, path, *list);
  return true;
}
