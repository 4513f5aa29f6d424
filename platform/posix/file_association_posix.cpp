// The association is written where the freedesktop.org MIME and desktop
// entry rules look for it:
//   $XDG_DATA_HOME/mime/packages/vesk-<type>.xml   the type and its glob
//   $XDG_DATA_HOME/applications/vesk-<type>.desktop the program that opens it
//   $XDG_CONFIG_HOME/mimeapps.list                 that program as the default
// then the MIME cache is rebuilt when update-mime-database is present.
// (xdg-mime writes the same files, but run as root it installs system-wide.)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_association.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace platform {
namespace {

std::string Home() {
  const char* home = getenv("HOME");
  return home && *home ? home : "/root";
}

std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  if (value && *value == '/') return value;
  return Home() + "/" + fallback;
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One argument of a desktop entry's Exec key: quoted, with the characters
// the entry format reserves escaped, and the result escaped as a string value.
std::string ExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A value on one line of a key file.
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

// Every start registers again: a file that already holds the body is left
// alone, so that a start changes nothing on disk. `changed` tells whether it
// was written.
bool WriteNative(const std::string& native, const std::string& body, bool& changed) {
  std::string path = FromNativePath(native);
  std::string present;
  changed = !fs::ReadWholeFile(path, present, body.size() + 1) || present != body;
  if (!changed) return true;
  size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos && !fs::CreateDirs(path.substr(0, slash))) return false;
  return fs::WriteFileAtomic(path, body);
}

// Sets key=value in [Default Applications] of a mimeapps.list, keeping the rest.
std::string WithDefault(const std::string& list, const std::string& key, const std::string& value) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    lines.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  const std::string section = "[Default Applications]";
  std::string entry = key + "=" + value;
  bool inSection = false, done = false;
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      if (inSection && !done) {
        // At the end of the section, before the blank lines that part it.
        auto at = out.end();
        while (at != out.begin() && (at - 1)->empty()) --at;
        out.insert(at, entry);
        done = true;
      }
      inSection = line == section;
    } else if (inSection && line.compare(0, key.size() + 1, key + "=") == 0) {
      if (!done) out.push_back(entry);
      done = true;
      continue;
    }
    out.push_back(line);
  }
  if (inSection && !done) {
    out.push_back(entry);
    done = true;
  }
  if (!done) {
    if (!out.empty() && !out.back().empty()) out.push_back("");
    out.push_back(section);
    out.push_back(entry);
  }
  std::string body;
  for (auto& line : out) body += line + "\n";
  return body;
}

}  // namespace

bool RegisterFileAssociation(const FileAssociation& a) {
  if (a.extension.size() < 2 || a.extension[0] != '.' || a.typeId.empty()) return false;
  std::string mime = MimeTypeFor(a.typeId);
  std::string stem = "vesk-" + mime.substr(mime.find("x-") + 2);
  std::string dataHome = XdgFolder("XDG_DATA_HOME", ".local/share");
  std::string configHome = XdgFolder("XDG_CONFIG_HOME", ".config");
  std::string description = text::AnsiToUtf8(a.description);
  std::string glob = text::AnsiToUtf8(a.extension);
  std::string program = ToNativePath(a.program);

  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      mime +
      "\">\n"
      "    <comment>" +
      XmlEscape(description) +
      "</comment>\n"
      "    <glob pattern=\"*" +
      XmlEscape(glob) +
      "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      OneLine(description) +
      "\n"
      "Exec=" +
      ExecArgument(program) + " %f\n" +
      (a.icon.empty() ? std::string() : "Icon=" + OneLine(ToNativePath(a.icon)) + "\n") + "MimeType=" + mime +
      ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";

  std::string listPath = configHome + "/mimeapps.list";
  std::string list;
  fs::ReadWholeFile(FromNativePath(listPath), list, 1 << 20);

  bool typeChanged = false, entryChanged = false, listChanged = false;
  bool ok = WriteNative(dataHome + "/mime/packages/" + stem + ".xml", xml, typeChanged) &&
            WriteNative(dataHome + "/applications/" + stem + ".desktop", desktop, entryChanged) &&
            WriteNative(listPath, WithDefault(list, mime, stem + ".desktop"), listChanged);
  if (!ok) {
    std::fprintf(stderr, "file association %s: cannot write under %s\n", a.extension.c_str(),
                 dataHome.c_str());
    return false;
  }
  // The glob takes effect once the user's MIME cache is rebuilt; an unchanged
  // type with a cache in place needs no rebuild.
  if (!typeChanged && fs::Exists(FromNativePath(dataHome + "/mime/mime.cache"))) return true;
  Process update;
  if (update.Start("\\usr\\bin\\update-mime-database", {dataHome + "/mime"})) {
    int code = 0;
    if (update.WaitForExit(30000, &code) == Process::Wait::TimedOut)
      update.Kill(), update.WaitForExit(1000, &code);
  }
  return true;
}

}  // namespace platform
