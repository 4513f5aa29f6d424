/*
 * Reads the download list XML into a FetchList. The header values come from Root's child elements,
 * and the entries come from the shared download-list reader. Each entry whose name passes
 * WhyDownloadNameRefused becomes an item with its URL, its update-file path and its part path.
 * Entries the reader dropped and those refused here are counted in refused rather than fetched.
 * FileUrl and FetcherLogPath derive the other strings the downloader needs from list values.
 */
#include "tools/fetcher/fetch_list.h"

#include <tinyxml.h>

#include "common/xml_file.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_log.h"
#include "platform/text.h"

namespace {

constexpr char kUnpackFolder[] = "\\xclient_unpack\\";

// A missing element and a missing Value attribute both give an empty string.
std::string HeaderValue(const TiXmlElement* root, const char* element) {
  const TiXmlElement* e = root->FirstChildElement(element);
  const char* value = e ? e->Attribute("Value") : nullptr;
  return value ? value : "";
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool NeedsEscape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '?' || c == '"' || c == '<' || c == '>' ||
         c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
}

}  // namespace

const char* WhyDownloadNameRefused(std::string_view downloadName) {
  std::string_view name = downloadName;
  // The leading '#' is stripped as FileUrl strips it, so the checks see the same name the URL
  // carries.
  if (!name.empty() && name[0] == '#') name.remove_prefix(1);
  // The list reader accepts a leading "..\\" as the game root; in a download
  // name it would climb out of the download folder.
  if (name.substr(0, 3) == "..\\" || name.substr(0, 3) == "../") return "leaves the download folder";
  if (const char* why = WhyNameRefused(name)) return why;
  // When FetchedFilePath gives only the download folder itself, the name leaves nothing to write
  // to.
  if (fetcher::FetchedFilePath(downloadName) == fetcher::kFileFolder) return "no file name";
  return nullptr;
}

std::string FileUrl(std::string_view baseUrl, std::string_view downloadName) {
  std::string_view base = baseUrl;
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.remove_suffix(1);
  std::string_view name = downloadName;
  if (!name.empty() && name[0] == '#') name.remove_prefix(1);
  std::string url;
  // The base is lower-cased and its backslashes turned to slashes, but it is not escaped.
  for (char c : base) url += c == '\\' ? '/' : LowerAscii(c);
  for (char c : std::string_view(kUnpackFolder)) url += c == '\\' ? '/' : c;
  static const char kHex[] = "0123456789ABCDEF";
  // Names are GBK; URLs carry UTF-8 (RFC 3986), which is also how the
  // published tree names its files on disk. Lowering after the conversion
  // leaves every multi-byte character alone.
  for (char raw : platform::text::AnsiToUtf8(name)) {
    const char c = raw == '\\' ? '/' : LowerAscii(raw);
    const auto byte = static_cast<unsigned char>(c);
    // Each escaped byte becomes three characters; for example, a space (0x20) gives "%20" and '#'
    // (0x23) gives "%23". '/' is never escaped, so folder separators survive.
    if (c != '/' && NeedsEscape(byte)) {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    } else {
      url += c;
    }
  }
  return url;
}

std::string FetcherLogPath(std::string_view logTime) {
  // The stamp goes into the file name only when it has 1 to 64 characters and no separator,
  // reserved character or "..". For example, "run7" gives "Fetcher run7.log", while "a/b" or an
  // empty stamp gives "Fetcher.log".
  const bool plain = !logTime.empty() && logTime.size() <= 64 &&
                     logTime.find_first_of("\\/:*?\"<>|") == std::string_view::npos &&
                     logTime.find("..") == std::string_view::npos;
  std::string path = fetcher::kFileFolder;
  path += plain ? "Fetcher " + std::string(logTime) + ".log" : std::string("Fetcher.log");
  return path;
}

bool ReadFetchList(const std::string& path, FetchList& list, std::string& why) {
  TiXmlDocument doc;
  // Names are GBK bytes: read them as they are (see the file-list reader).
  if (!LoadXmlFile(doc, path, TIXML_ENCODING_LEGACY) && !LoadXmlFile(doc, path)) {
    why = std::string("not loaded: ") + doc.ErrorDesc();
    return false;
  }
  const TiXmlElement* root = doc.FirstChildElement("Root");
  if (!root || !root->FirstChildElement("UpdateUrl")) {
    why = root ? "no UpdateUrl" : "no Root";
    return false;
  }
  list.baseUrl = HeaderValue(root, "UpdateUrl");
  list.windowName = HeaderValue(root, "WndName");
  list.logTime = HeaderValue(root, "LogTime");
  size_t elements = 0;
  // Every File element is counted, so entries the shared reader skips still show up in refused.
  for (const TiXmlElement* f = root->FirstChildElement("File"); f; f = f->NextSiblingElement("File"))
    ++elements;

  FileEntryList entries;
  // The entries are read from the file a second time through ReadDownloadList. The document above
  // serves only the header and the element count.
  if (!ReadDownloadList(path, nullptr, &entries)) {
    why = "entries not read";
    return false;
  }
  list.items.clear();
  // Elements minus the entries read gives the number the reader dropped.
  list.refused = elements - entries.size();
  for (const FileEntry& e : entries) {
    // A refused name is logged and skipped, so items keep the list order of the accepted names
    // only.
    if (const char* reason = WhyDownloadNameRefused(e.name)) {
      UpdateLog(kUpdateLogFile, "download list entry \"%s\" refused: %s", e.name.c_str(), reason);
      ++list.refused;
      continue;
    }
    FetchItem item;
    item.downloadName = e.name;
    item.md5 = e.md5;
    item.size = e.size;
    item.url = FileUrl(list.baseUrl, e.name);
    item.target = fetcher::FetchedFilePath(e.name);
    item.part = item.target + kPartSuffix;
    list.items.push_back(std::move(item));
  }
  return true;
}
