#include "common/xml_file.h"

#include <cstdio>

#include "common/scramble_key.h"
#include "platform/fs.h"

namespace {

// TinyXML's own load: CR LF and lone CR become LF, and the text ends at the
// first zero byte.
std::string NormaliseLineEnds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\0') break;
    if (c == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  return text;
}

void RecordOpenError(TiXmlDocument& doc) {
  doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

bool ParseText(TiXmlDocument& doc, const std::string& text, TiXmlEncoding encoding) {
  doc.Parse(text.c_str(), nullptr, encoding);
  return !doc.Error();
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
  return ParseText(doc, NormaliseLineEnds(bytes), encoding);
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
  return ParseText(doc, NormaliseLineEnds(bytes), encoding);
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
