#include "launcher/update/installed_verifier.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "launcher/update/content_md5.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

namespace fs = platform::fs;

constexpr size_t kChunk = 1 << 20;
constexpr int kPacks = 4;
// Progress is reported at most this many times.
constexpr uint64_t kProgressReports = 200;

struct PackSlot {
  int pack = 0;
  uint32_t offset = 0;
  uint32_t stored = 0;
  uint32_t uncompressed = 0;
};

// One file or pack entry to hash.
struct Task {
  const FileEntry* entry = nullptr;
  std::string path;  // a file; empty for a pack entry
  PackSlot slot;
  uint64_t bytes = 0;  // what is read for it
  std::optional<Damage>* result = nullptr;
};

bool Md5Matches(const std::string& computed, const _tstringA& listed) {
  if (computed.size() != listed.size()) return false;
  for (size_t i = 0; i < computed.size(); ++i) {
    char c = listed[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != computed[i]) return false;
  }
  return true;
}

// The live entries of the packs, each under the first pack that holds it
// (the order the installer fills them in).
std::map<std::string, PackSlot> ReadPackDirectories(const std::string& launcherFolder,
                                                    std::array<std::string, kPacks>& packPaths) {
  std::map<std::string, PackSlot> slots;
  for (int index = 0; index < kPacks; ++index) {
    const std::string path = launcherFolder + pack_names::PackFileName(index);
    if (!fs::IsFile(path)) continue;
    ResourcePack pack;
    if (!pack.OpenForReading(path) || !pack.LoadDirectory()) continue;
    packPaths[static_cast<size_t>(index)] = path;
    for (const auto& [name, entry] : pack.Entries()) {
      slots.emplace(name, PackSlot{index, entry.DataOffset(), entry.StoredSize(), entry.UncompressedSize()});
    }
    pack.ClosePack();
  }
  return slots;
}

class Verifier {
 public:
  Verifier(std::vector<Task>& tasks, const std::array<std::string, kPacks>& packPaths,
           const VerifyOptions& options)
      : tasks_(tasks), packPaths_(packPaths), options_(options) {
    for (const Task& task : tasks_) total_ += task.bytes;
  }

  void Run() {
    const int threads = std::max(1, options_.threads);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this] { Work(); });
    Work();
    for (std::thread& helper : helpers) helper.join();
    if (options_.progress && !Cancelled()) options_.progress(total_, total_);
  }

  bool Cancelled() const { return options_.cancel && options_.cancel->load(); }
  uint64_t Done() const { return done_.load(); }

 private:
  struct Worker {
    std::array<fs::File, kPacks> packs;
    std::unique_ptr<char[]> in{new char[kChunk]};
    std::unique_ptr<char[]> out{new char[kChunk]};
  };

  void Work() {
    Worker worker;
    for (size_t i; (i = next_++) < tasks_.size();) {
      if (Cancelled()) return;
      Task& task = tasks_[i];
      *task.result = task.path.empty() ? CheckPackEntry(worker, task) : CheckFile(worker, task);
    }
  }

  void Advance(uint64_t bytes) {
    const uint64_t done = done_ += bytes;
    if (!options_.progress || total_ == 0) return;
    const uint64_t mark = done * kProgressReports / total_;
    uint64_t last = lastReport_.load();
    while (mark > last) {
      if (lastReport_.compare_exchange_weak(last, mark)) {
        options_.progress(done, total_);
        return;
      }
    }
  }

  std::optional<Damage> CheckFile(Worker& worker, const Task& task) {
    fs::File file;
    if (!file.Open(task.path, fs::File::Mode::Read)) {
      Advance(task.bytes);
      return fs::Exists(task.path) ? Damage::kWrongMd5 : Damage::kMissing;
    }
    if (file.Size() != static_cast<int64_t>(task.entry->size)) {
      Advance(task.bytes);
      return Damage::kWrongSize;
    }
    ContentMd5 md5;
    uint64_t left = task.entry->size;
    while (left > 0) {
      if (Cancelled()) return std::nullopt;
      const int64_t got = file.Read(worker.in.get(), std::min<uint64_t>(left, kChunk));
      if (got <= 0) {
        Advance(left);
        return Damage::kWrongSize;
      }
      md5.Update(worker.in.get(), static_cast<size_t>(got));
      left -= static_cast<uint64_t>(got);
      Advance(static_cast<uint64_t>(got));
    }
    return Md5Matches(md5.FinalHex(), task.entry->md5) ? std::nullopt
                                                       : std::optional<Damage>(Damage::kWrongMd5);
  }

  std::optional<Damage> CheckPackEntry(Worker& worker, const Task& task) {
    const PackSlot& slot = task.slot;
    fs::File& file = worker.packs[static_cast<size_t>(slot.pack)];
    if (!file.IsOpen() && !file.Open(packPaths_[static_cast<size_t>(slot.pack)], fs::File::Mode::Read)) {
      Advance(task.bytes);
      return Damage::kMissing;
    }
    if (!file.Seek(slot.offset)) {
      Advance(task.bytes);
      return Damage::kWrongMd5;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
      Advance(task.bytes);
      return Damage::kWrongMd5;
    }
    ContentMd5 md5;
    uint64_t produced = 0;
    uint64_t left = slot.stored;
    int rc = Z_OK;
    while (rc != Z_STREAM_END && left > 0 && !Cancelled()) {
      const int64_t got = file.Read(worker.in.get(), std::min<uint64_t>(left, kChunk));
      if (got <= 0) break;
      left -= static_cast<uint64_t>(got);
      Advance(static_cast<uint64_t>(got));
      stream.next_in = reinterpret_cast<Bytef*>(worker.in.get());
      stream.avail_in = static_cast<uInt>(got);
      do {
        stream.next_out = reinterpret_cast<Bytef*>(worker.out.get());
        stream.avail_out = static_cast<uInt>(kChunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        const size_t out = kChunk - stream.avail_out;
        produced += out;
        if (produced > slot.uncompressed) rc = Z_DATA_ERROR;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
        md5.Update(worker.out.get(), out);
      } while (stream.avail_out == 0 && rc != Z_STREAM_END);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    Advance(left);
    if (Cancelled()) return std::nullopt;
    if (rc != Z_STREAM_END || produced != slot.uncompressed) return Damage::kWrongMd5;
    return Md5Matches(md5.FinalHex(), task.entry->md5) ? std::nullopt
                                                       : std::optional<Damage>(Damage::kWrongMd5);
  }

  std::vector<Task>& tasks_;
  const std::array<std::string, kPacks>& packPaths_;
  const VerifyOptions& options_;
  uint64_t total_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<uint64_t> done_{0};
  std::atomic<uint64_t> lastReport_{0};
};

}  // namespace

const char* DamageText(Damage damage) {
  switch (damage) {
    case Damage::kMissing:
      return "missing";
    case Damage::kWrongSize:
      return "wrong size";
    case Damage::kWrongMd5:
      return "wrong MD5";
  }
  return "";
}

std::string InstalledFilePath(const std::string& launcherFolder, const std::string& listName) {
  std::string name = listName;
  if (!name.empty() && name[0] == update_paths::kLooseFileMark) name.erase(0, 1);
  const std::string prefix = update_paths::kGameRootPrefix;
  if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
  // The launcher folder's own name, "bin\\" on the server.
  name.erase(0, std::min<size_t>(4, name.size()));
  return launcherFolder + name;
}

DamageReport VerifyInstalledFiles(const std::string& launcherFolder, const FileEntryMap& client,
                                  const FileEntryMap& launcher, const VerifyOptions& options) {
  std::array<std::string, kPacks> packPaths;
  const std::map<std::string, PackSlot> slots = ReadPackDirectories(launcherFolder, packPaths);

  // One result per entry, in map order; decided here or by a task.
  std::vector<std::optional<Damage>> clientResults(client.size()), launcherResults(launcher.size());
  std::vector<Task> packTasks, fileTasks;
  size_t i = 0;
  for (const auto& [name, entry] : client) {
    std::optional<Damage>& result = clientResults[i++];
    if (!name.empty() && name[0] == update_paths::kLooseFileMark) {
      fileTasks.push_back({&entry, InstalledFilePath(launcherFolder, name), {}, entry.size, &result});
      continue;
    }
    const auto slot = slots.find(name);
    if (slot == slots.end()) {
      result = Damage::kMissing;
    } else if (slot->second.uncompressed != entry.size) {
      result = Damage::kWrongSize;
    } else {
      packTasks.push_back({&entry, std::string(), slot->second, slot->second.stored, &result});
    }
  }
  i = 0;
  for (const auto& [name, entry] : launcher) {
    fileTasks.push_back(
        {&entry, InstalledFilePath(launcherFolder, name), {}, entry.size, &launcherResults[i++]});
  }
  // Pack entries in the order they lie on the disk, then the files.
  std::sort(packTasks.begin(), packTasks.end(), [](const Task& a, const Task& b) {
    return a.slot.pack != b.slot.pack ? a.slot.pack < b.slot.pack : a.slot.offset < b.slot.offset;
  });
  std::vector<Task> tasks = std::move(packTasks);
  tasks.insert(tasks.end(), fileTasks.begin(), fileTasks.end());

  Verifier verifier(tasks, packPaths, options);
  verifier.Run();

  DamageReport report;
  report.cancelled = verifier.Cancelled();
  report.checkedBytes = verifier.Done();
  i = 0;
  for (const auto& [name, entry] : client) {
    if (const std::optional<Damage>& result = clientResults[i++]) report.client.push_back({name, *result});
  }
  i = 0;
  for (const auto& [name, entry] : launcher) {
    if (const std::optional<Damage>& result = launcherResults[i++])
      report.launcher.push_back({name, *result});
  }
  return report;
}

bool VerifyInstalledLists(const std::string& launcherFolder, const VerifyOptions& options,
                          DamageReport& report) {
  FileEntryMap client, launcher;
  const std::string cfg = launcherFolder + update_paths::kLauncherCfgDir;
  if (!ReadFileListMap(cfg + update_paths::kClientFileListName, client) ||
      !ReadFileListMap(cfg + update_paths::kLauncherFileListName, launcher)) {
    return false;
  }
  const std::string setAside = update_paths::kSetAsidePrefix;
  for (auto it = client.begin(); it != client.end();) {
    it = it->first.compare(0, setAside.size(), setAside) == 0 ? client.erase(it) : std::next(it);
  }
  report = VerifyInstalledFiles(launcherFolder, client, launcher, options);
  return true;
}
