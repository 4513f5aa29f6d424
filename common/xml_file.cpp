#include "common/xml_file.h"

#include <cstdio>
#include <utility>

#include "common/scramble_key.h"
#include "platform/fs.h"

namespace {

// TinyXML's own load: CR LF and lone CR become LF, and the text ends at the
// first zero byte. Done in place: lists run to megabytes.
std::string NormaliseLineEnds(std::string bytes) {
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  size_t out = bytes.find('\r');
  if (out == std::string::npos) return bytes;
  for (size_t i = out; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      bytes[out++] = '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      bytes[out++] = c;
    }
  }
  bytes.resize(out);
  return bytes;
}

void RecordOpenError(TiXmlDocument& doc) {
  doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// Opens and reads a file for one of the loads; false with the open error
// recorded when it cannot be read whole.
bool ReadForLoad(TiXmlDocument& doc, const std::string& fileName, std::string& bytes) {
  if (!platform::fs::ReadWholeFile(fileName, bytes, kMaxXmlFileBytes)) {
    RecordOpenError(doc);
    return false;
  }
  return true;
}

bool LoadPlainXmlFile(TiXmlDocument& doc, const std::string& fileName, TiXmlEncoding encoding) {
  doc.Clear();
  doc.ClearError();
  doc.SetValue(fileName);
  std::string bytes;
  if (!ReadForLoad(doc, fileName, bytes)) return false;
  if (bytes.empty()) {
    doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  return ParseXmlText(doc, NormaliseLineEnds(std::move(bytes)), encoding);
}

}  // namespace

bool LoadScrambledXmlFile(TiXmlDocument& doc, const std::string& fileName, TiXmlEncoding encoding) {
  // The error of the plain attempt stays: TinyXML keeps the first error
  // recorded until the next parse begins.
  doc.Clear();
  doc.SetValue(fileName);
  std::string bytes;
  if (!ReadForLoad(doc, fileName, bytes)) return false;
  if (bytes.empty()) return false;
  scramble::ScrambleXmlBytes(bytes);
  return ParseXmlText(doc, NormaliseLineEnds(std::move(bytes)), encoding);
}

// TinyXML steps over a whole UTF-8 sequence as its lead byte announces, so a
// text ending in a lead byte takes it past the terminating zero. More zeros
// than the longest step follow the text, so every step lands on one.
constexpr size_t kParsePadding = 8;

bool ParseXmlText(TiXmlDocument& doc, std::string text, TiXmlEncoding encoding) {
  text.append(kParsePadding, '\0');
  doc.Parse(text.c_str(), nullptr, encoding);
  return !doc.Error();
}

bool LoadXmlFile(TiXmlDocument& doc, const std::string& fileName, TiXmlEncoding encoding) {
  if (LoadPlainXmlFile(doc, fileName, encoding)) return true;
  return LoadScrambledXmlFile(doc, scramble::TwinName(fileName), encoding);
}

bool SaveXmlFile(const TiXmlDocument& doc, const std::string& fileName) {
  const std::string temp = fileName + ".saving";
  std::FILE* out = platform::fs::OpenStdioFile(temp, "wb");
  if (!out) return false;
  bool ok = doc.SaveFile(out);
  if (std::fclose(out) != 0) ok = false;
  if (ok) ok = platform::fs::MoveFile(temp, fileName);
  if (!ok) platform::fs::DeleteFile(temp);
  return ok;
}
