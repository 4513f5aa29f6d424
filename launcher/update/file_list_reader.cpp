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
const TiXmlElement* LoadListRoot(TiXmlDocument& doc, const std::string& path,
                                 const std::string* text = nullptr) {
  // Names are GBK under a "utf-8" declaration: read as UTF-8, a GBK byte
  // that looks like a lead byte swallows the closing quote and the list the
  // engine wrote itself no longer parses. Bytes are therefore read as they
  // are; only a document that fails so (one with a byte-order mark) is read
  // again with the encoding its own marks give.
  const bool loaded = text ? ParseXmlText(doc, *text, TIXML_ENCODING_LEGACY) || ParseXmlText(doc, *text)
                           : LoadXmlFile(doc, path, TIXML_ENCODING_LEGACY) || LoadXmlFile(doc, path);
  if (!loaded) {
    UpdateLog(kUpdateLogFile, "file list \"%s\" not loaded, TinyXML error %d: %s", path.c_str(),
              doc.ErrorId(), doc.ErrorDesc());
    return nullptr;
  }
  const TiXmlElement* root = doc.FirstChildElement("Root");
  if (!root) UpdateLog(kUpdateLogFile, "file list \"%s\" has no Root", path.c_str());
  return root;
}

// Walks the accepted "File" elements, handing `visit` each one's lower-cased
// name, MD5 text and size while they still sit in the document: callers copy
// only what they keep. A refused element is logged and skipped.
void VisitEntries(const TiXmlElement* root, const std::string& path, const FileElementVisitor& visit) {
  static const std::string kNoText;
  std::string name;  // reused: no allocation per entry once it is long enough
  for (const TiXmlElement* file = root->FirstChildElement("File"); file;
       file = file->NextSiblingElement("File")) {
    const std::string* fileName = &kNoText;
    const std::string* md5 = &kNoText;
    const char* sizeText = nullptr;
    for (const TiXmlAttribute* a = file->FirstAttribute(); a; a = a->Next()) {
      const char* attribute = a->Name();
      if (std::strcmp(attribute, "FileName") == 0)
        fileName = &a->ValueStr();
      else if (std::strcmp(attribute, "MD5") == 0)
        md5 = &a->ValueStr();
      else if (std::strcmp(attribute, "Size") == 0)
        sizeText = a->Value();
    }
    name.assign(*fileName);
    LowerGbkInPlace(name);
    if (const char* why = WhyNameRefused(name)) {
      UpdateLog(kUpdateLogFile, "file list \"%s\": entry \"%s\" refused: %s", path.c_str(), name.c_str(),
                why);
      continue;
    }
    // The size only feeds the byte totals: a bad one must not keep the
    // file from being fetched.
    uint32_t size = 0;
    if (sizeText && !ParseListSize(sizeText, size))
      UpdateLog(kUpdateLogFile, "file list \"%s\": entry \"%s\": Size \"%s\" is no size, counted as 0",
                path.c_str(), name.c_str(), sizeText);
    visit(name, *md5, size);
  }
}

void AppendEntries(const TiXmlElement* root, const std::string& path, FileEntryList& list) {
  VisitEntries(root, path, [&list](const std::string& name, const std::string& md5, uint32_t size) {
    list.push_back(FileEntry{name, md5, size, 1});
  });
}

}  // namespace

bool ParseListSize(const char* text, uint32_t& size) {
  size = 0;
  if (!text) return true;
  while (IsBlank(*text)) ++text;
  if (!*text) return true;  // an empty text is an absent size
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return false;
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
  VisitEntries(root, path, [&map](const std::string& name, const std::string& md5, uint32_t size) {
    // Lists come sorted: adding at the end is then a constant step.
    auto hint = map.end();
    if (!map.empty() && !(std::prev(hint)->first < name)) {
      hint = map.lower_bound(name);
      if (hint != map.end() && hint->first == name) return;  // the first of equal names wins
    }
    map.emplace_hint(hint, name, FileEntry{name, md5, size, 1});
  });
  return true;
}

ListReadResult VisitFileList(const std::string& path, const FileElementVisitor& visit,
                             const std::string* text) {
  TiXmlDocument doc;
  const TiXmlElement* root = LoadListRoot(doc, path, text);
  if (!root) return doc.Error() ? ListReadResult::kNotLoaded : ListReadResult::kNoRoot;
  VisitEntries(root, path, visit);
  return ListReadResult::kRead;
}

ListReadResult ReadFileListChecked(const std::string& path, FileEntryList& list) {
  return VisitFileList(path, [&list](const std::string& name, const std::string& md5, uint32_t size) {
    list.push_back(FileEntry{name, md5, size, 1});
  });
}

bool ReadFileList(const std::string& path, FileEntryList& list, const std::string* text) {
  const FileElementVisitor append = [&list](const std::string& name, const std::string& md5, uint32_t size) {
    list.push_back(FileEntry{name, md5, size, 1});
  };
  return VisitFileList(path, append, text) == ListReadResult::kRead;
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
