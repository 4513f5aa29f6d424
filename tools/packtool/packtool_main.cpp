// packtool: looks inside a resource pack for studios and testers.
//   packtool list <pack>                          every live entry, in name order
//   packtool extract <pack> <entry> <out> [--raw] one entry, inflated (or as stored)
// Entry names may be given as listed ("..\\data\\a.pak") or as a path
// ("data/a.pak"). Exit status: 0 done, 1 failed, 2 wrong usage.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/archive/resource_pack.h"
#include "launcher/archive/update_file.h"
#include "platform/arguments.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: packtool list <pack>\n"
               "       packtool extract <pack> <entry> <output> [--raw]\n");
  return 2;
}

bool Open(ResourcePack& pack, const char* nativePath) {
  if (!pack.OpenForReading(platform::FromNativePath(nativePath)) || !pack.LoadDirectory()) {
    std::fprintf(stderr, "packtool: cannot read the pack %s\n", nativePath);
    return false;
  }
  return true;
}

void PrintToStderr(const std::string& text) {
  std::fprintf(stderr, "packtool: %s\n", platform::text::AnsiToUtf8(text).c_str());
}

int List(const char* packPath) {
  ResourcePack pack(PrintToStderr);
  if (!Open(pack, packPath)) return 1;
  std::printf("%s: %u slots, %zu entries, data ends at %" PRIu64 "\n", packPath, pack.Count(),
              pack.Entries().size(), pack.EndOfData());
  std::printf("%10s %10s %12s  %s\n", "offset", "stored", "uncompressed", "name");
  for (const auto& [name, entry] : pack.Entries()) {
    std::printf("%10u %10u %12u  %s\n", entry.DataOffset(), entry.StoredSize(), entry.UncompressedSize(),
                platform::text::AnsiToUtf8(name).c_str());
  }
  return 0;
}

// The entry as typed: exactly as listed, else as a path below the client.
const PackEntry* Find(const ResourcePack& pack, const std::string& typed) {
  std::string name = platform::text::Utf8ToAnsi(typed);
  auto it = pack.Entries().find(name);
  if (it != pack.Entries().end()) return &it->second;
  for (char& c : name) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (name.compare(0, 3, "..\\") != 0) name.insert(0, "..\\");
  it = pack.Entries().find(name);
  return it == pack.Entries().end() ? nullptr : &it->second;
}

int Extract(const char* packPath, const char* entryName, const char* outPath, bool raw) {
  ResourcePack pack(PrintToStderr);
  if (!Open(pack, packPath)) return 1;
  const PackEntry* entry = Find(pack, entryName);
  if (!entry) {
    std::fprintf(stderr, "packtool: no entry %s in %s\n", entryName, packPath);
    return 1;
  }
  std::string stored;
  if (!pack.ReadData(*entry, stored)) return 1;
  platform::fs::File out;
  if (!out.Open(platform::FromNativePath(outPath), platform::fs::File::Mode::Write)) {
    std::fprintf(stderr, "packtool: cannot write %s\n", outPath);
    return 1;
  }
  bool written = true;
  if (raw || (stored.empty() && entry->UncompressedSize() == 0)) {
    written = out.Write(stored.data(), stored.size());
  } else {
    InflateResult result =
        InflateExact(stored, entry->UncompressedSize(),
                     [&out](const char* data, size_t size) { return out.Write(data, size); });
    if (result == InflateResult::kBadStream) {
      std::fprintf(stderr, "packtool: %s does not inflate to its %u bytes (try --raw)\n", entryName,
                   entry->UncompressedSize());
      out.Close();
      platform::fs::DeleteFile(platform::FromNativePath(outPath));
      return 1;
    }
    written = result == InflateResult::kOk;
  }
  if (!out.Close() || !written) {
    std::fprintf(stderr, "packtool: writing %s failed\n", outPath);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Names outside the system's code page survive only through the platform's
  // reading of the command line.
  const std::vector<std::string> args = platform::NativeArguments(argc, argv);
  std::vector<const char*> arg;
  for (const std::string& a : args) arg.push_back(a.c_str());
  const size_t count = arg.size();
  if (count == 3 && std::strcmp(arg[1], "list") == 0) return List(arg[2]);
  if ((count == 5 || count == 6) && std::strcmp(arg[1], "extract") == 0) {
    bool raw = count == 6;
    if (raw && std::strcmp(arg[5], "--raw") != 0) return Usage();
    return Extract(arg[2], arg[3], arg[4], raw);
  }
  return Usage();
}
