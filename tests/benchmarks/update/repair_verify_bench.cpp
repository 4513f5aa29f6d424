// The repair's verification as a process, timed by repair_verify_vs_md5sum.sh.
//
//   repair_verify_bench make FOLDER MIB   a client of about MIB MiB in FOLDER/Bin:
//       two packs written by the launcher's own pack code and loose files, two
//       thirds of the bytes incompressible and one third text-like, with the
//       two installed lists; prints the files md5sum is to read
//   repair_verify_bench verify FOLDER [THREADS]
//       verifies FOLDER/Bin against its lists; prints "<bytes> <damaged>"
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/md5.h"
#include "launcher/archive/resource_pack.h"
#include "launcher/update/file_list_writer.h"
#include "launcher/update/installed_verifier.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {

uint64_t state = 0x9E3779B97F4A7C15ull;
uint64_t Next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Incompressible, or (`text`) drawn from 16 symbols: about 2:1 under zlib.
std::string Content(size_t size, bool text) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t r = Next();
    if (text) r = (r & 0x0F0F0F0F0F0F0F0Full) | 0x6060606060606060ull;
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<char>(r >> (8 * k));
  }
  return bytes;
}

std::string Deflate(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
            static_cast<uLong>(content.size()), 1);
  out.resize(size);
  return out;
}

int Make(const std::string& folder, uint64_t mib) {
  const std::string bin = platform::FromNativePath(folder) + "\\Bin\\";
  if (!platform::fs::CreateDirs(bin + "LauncherCfg") || !platform::fs::SetCurrentDir(bin)) return 1;
  const uint64_t total = mib << 20;
  // Four fifths in the packs (the second takes what the first, at 1.2 GiB,
  // leaves), the rest loose.
  const uint64_t packBytes = total / 5 * 4;
  FileEntryMap client, launcher;
  uint64_t written = 0;
  int n = 0;
  for (int index = 0; index < 2 && written < packBytes; ++index) {
    // The launcher never makes "Data.vsk"; a client ships it.
    if (index == 0 && !platform::fs::WriteFileAtomic("Data.vsk", "")) return 1;
    ResourcePack pack;
    if (!pack.OpenPack(index) || !pack.LoadDirectory()) return 1;
    const uint64_t limit = written + std::min<uint64_t>(packBytes - written, 1200ull << 20);
    while (written < limit) {
      const size_t size = static_cast<size_t>(64 * 1024 + Next() % (8 << 20));
      const std::string content = Content(size, n % 3 == 2);
      const std::string stored = Deflate(content);
      char name[64];
      std::snprintf(name, sizeof name, "..\\data\\bench\\%05d.bin", n++);
      if (!pack.AppendEntry(name, stored.data(), static_cast<uint32_t>(stored.size()),
                            static_cast<uint32_t>(size))) {
        return 1;
      }
      client[name] = FileEntry{name, Md5Hex(content.data(), size).c_str(), static_cast<uint32_t>(size)};
      written += stored.size();
    }
    pack.ClosePack();
    std::printf("Bin/%s\n", index == 0 ? "Data.vsk" : "Data1.vsk");
  }
  for (int i = 0; written < total; ++i) {
    const size_t size = static_cast<size_t>((16 << 20) + Next() % (32 << 20));
    const std::string content = Content(size, i % 3 == 2);
    char file[64];
    std::snprintf(file, sizeof file, "loose%03d.dat", i);
    if (!platform::fs::WriteFileAtomic(file, content)) return 1;
    const std::string name = std::string("#..\\bin\\") + file;
    client[name] = FileEntry{name.c_str(), Md5Hex(content.data(), size).c_str(), static_cast<uint32_t>(size)};
    written += size;
    std::printf("Bin/%s\n", file);
  }
  if (!platform::fs::WriteFileAtomic("launcher.exe", "program")) return 1;
  launcher["..\\bin\\launcher.exe"] = FileEntry{"..\\bin\\launcher.exe", Md5Hex("program", 7).c_str(), 7};
  return SaveFileList("LauncherCfg\\ClientFileList.xml", client) &&
                 SaveFileList("LauncherCfg\\LauncherFileList.xml", launcher)
             ? 0
             : 1;
}

int Verify(const std::string& folder, int threads) {
  VerifyOptions options;
  options.threads = threads;
  DamageReport report;
  if (!VerifyInstalledLists(platform::FromNativePath(folder) + "\\Bin\\", options, report)) return 1;
  std::printf("%llu %zu\n", static_cast<unsigned long long>(report.checkedBytes),
              report.client.size() + report.launcher.size());
  return report.Empty() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make")
    return Make(args[1], std::strtoull(args[2].c_str(), nullptr, 10));
  if (args.size() >= 2 && args[0] == "verify")
    return Verify(args[1], args.size() > 2 ? std::atoi(args[2].c_str()) : 2);
  std::fprintf(stderr, "usage: repair_verify_bench make FOLDER MIB | verify FOLDER [THREADS]\n");
  return 64;
}
