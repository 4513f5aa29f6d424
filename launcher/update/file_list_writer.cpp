/*
 * Renders file maps and download lists as XML text through XmlListPrinter, and writes each one
 * with WriteFileAtomic, logging a failed write. Each printer first sums an estimated size to
 * reserve once, then emits its elements in a fixed order. File lists walk the map in key order;
 * the download list writes its three header elements, then the files in the given order.
 */
#include "launcher/update/file_list_writer.h"

#include "launcher/update/update_log.h"
#include "launcher/update/xml_list_printer.h"
#include "platform/fs.h"

namespace {

// Room for one "File" line besides its texts.
constexpr size_t kLineOverhead = 48;

// The name comes apart from the entry because file lists write the map key, while the download
// list writes entry.name as it stands.
void PrintFile(XmlListPrinter& printer, const std::string& name, const FileEntry& entry) {
  printer.Open("File", 1);
  printer.Attribute("FileName", name);
  printer.Attribute("MD5", entry.md5);
  printer.Attribute("Size", entry.size);
  printer.EndEmpty();
}

bool WriteList(const std::string& path, const std::string& text) {
  if (platform::fs::WriteFileAtomic(path, text)) return true;
  UpdateLog(kUpdateLogFile, "cannot write \"%s\"", path.c_str());
  return false;
}

}  // namespace

std::string PrintFileList(const FileEntryMap& map) {
  XmlListPrinter printer;
  // The estimate is the base bytes plus each entry's name and MD5 lengths plus kLineOverhead; it
  // is only handed to Reserve.
  size_t bytes = 128;
  for (const auto& [key, entry] : map) bytes += key.size() + entry.md5.size() + kLineOverhead;
  printer.Reserve(bytes);
  printer.Declaration();
  // An empty map gives a single empty Root element rather than an open and close pair.
  if (map.empty()) {
    printer.EmptyRoot("Root");
    return printer.Text();
  }
  printer.OpenRoot("Root");
  for (const auto& [key, entry] : map) PrintFile(printer, key, entry);
  printer.CloseRoot("Root");
  return printer.Text();
}

bool SaveFileList(const std::string& path, const FileEntryMap& map) {
  return WriteList(path, PrintFileList(map));
}

std::string PrintDownloadList(const DownloadListHeader& header, const FileEntryList& files) {
  XmlListPrinter printer;
  size_t bytes = 256 + header.updateUrl.size() + header.wndName.size() + header.logTime.size();
  for (const FileEntry& entry : files) bytes += entry.name.size() + entry.md5.size() + kLineOverhead;
  printer.Reserve(bytes);
  printer.OpenRoot("Root");
  // Each header value becomes an empty element carrying one "Value" attribute, all written by the
  // same loop.
  const std::pair<const char*, const _tstringA*> values[] = {
      {"UpdateUrl", &header.updateUrl}, {"WndName", &header.wndName}, {"LogTime", &header.logTime}};
  for (const auto& [element, value] : values) {
    printer.Open(element, 1);
    printer.Attribute("Value", *value);
    printer.EndEmpty();
  }
  for (const FileEntry& entry : files) PrintFile(printer, entry.name, entry);
  printer.CloseRoot("Root");
  return printer.Text();
}

bool WriteDownloadList(const std::string& path, const DownloadListHeader& header,
                       const FileEntryList& files) {
  return WriteList(path, PrintDownloadList(header, files));
}
