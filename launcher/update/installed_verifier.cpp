/*
 * Checks installed loose files, launcher files and pack entries against their list entries by size
 * and MD5, and sends nothing to the disk. VerifyInstalledFiles decides absent or wrong-sized pack
 * entries at once and turns everything else into Tasks, with pack entries first in disk order.
 * Verifier::Run shares those tasks among its threads through a single atomic cursor. Each worker
 * hashes several tasks together through the MD5 lanes, and each task writes its verdict through
 * its own result pointer. The report is then built by walking the maps again in the same order.
 */
#include "launcher/update/installed_verifier.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "common/md5_lanes.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

namespace fs = platform::fs;

// Per slot, for what is read and what is inflated.
constexpr size_t kChunk = 256 << 10;
constexpr int kPacks = 4;
// Progress is reported at most this many times.
constexpr uint64_t kProgressReports = 200;

// A pack entry's location: the pack index, the offset of its compressed data, the stored bytes to
// read and the length the data must inflate to.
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
  // Points at this entry's own element of a results vector and is written once by Complete, so no
  // two tasks share a target.
  std::optional<Damage>* result = nullptr;
};

// Only the listed digest is folded to lower case, so the computed one must already be lower case.
// Listed "AB12" matches computed "ab12", but computed "AB12" matches nothing. Different lengths
// never match.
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
      // emplace keeps a key that is already present, so a name found in pack 0 and in pack 2 keeps
      // pack 0's slot.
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
    // The loop starts at 1 because the calling thread is itself the last worker. Every worker
    // takes its tasks from the same cursor next_.
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this] { Work(); });
    Work();
    for (std::thread& helper : helpers) helper.join();
    // Advance reports at most kProgressReports marks, so this closing call makes progress reach
    // total. It is skipped after a cancel.
    if (options_.progress && !Cancelled()) options_.progress(total_, total_);
  }

  bool Cancelled() const { return options_.cancel && options_.cancel->load(); }
  uint64_t Done() const { return done_.load(); }

 private:
  // One task under way; a worker keeps one per MD5 lane so that the lanes
  // hash several files or entries at once.
  struct Slot {
    Task* task = nullptr;
    int stream = -1;
    fs::File file;      // a loose file
    uint64_t left = 0;  // bytes still to read
    // A pack entry.
    z_stream inflater{};
    bool inflating = false;
    int rc = Z_OK;
    bool outFull = false;  // the last inflate filled `out`: more may be waiting
    // position is the absolute pack offset of the next read and moves with each chunk. produced
    // counts inflated bytes so they can be checked against the expected uncompressed size.
    uint64_t position = 0;
    uint64_t produced = 0;
    std::unique_ptr<char[]> in{new char[kChunk]};
    std::unique_ptr<char[]> out{new char[kChunk]};
  };

  struct Worker {
    std::array<fs::File, kPacks> packs;
    md5_lanes::Streams md5;
    std::vector<Slot> slots{static_cast<size_t>(md5.Lanes())};
  };

  void Work() {
    Worker worker;
    std::vector<int> absorbed;
    for (;;) {
      bool busy = false;
      for (Slot& slot : worker.slots) {
        // Keeps feeding this slot until its current piece waits in the lanes. A finished or
        // immediately decided task frees the slot, and the loop then takes the next one.
        while (!Cancelled()) {
          if (!slot.task && !Take(worker, slot)) break;
          if (!slot.task) continue;  // decided without reading
          // Its buffer is the lanes' until they let it go.
          if (worker.md5.Holding(slot.stream)) break;
          if (slot.task->path.empty() ? PumpPackEntry(worker, slot) : PumpFile(worker, slot)) break;
        }
        busy = busy || slot.task;
      }
      // Work stops once every slot is free and the cursor has passed the last task, or as soon as
      // a cancel is seen.
      if (!busy || Cancelled()) break;
      absorbed.clear();
      worker.md5.Hash(absorbed);
    }
    for (Slot& slot : worker.slots) {
      // Tasks can remain here only after a cancel. They end with no damage, so they are left out
      // of the report, which is marked cancelled.
      if (slot.task) Complete(worker, slot, std::nullopt);
    }
  }

  void Advance(uint64_t bytes) {
    const uint64_t done = done_ += bytes;
    if (!options_.progress || total_ == 0) return;
    // For example, with total 1000 and done 15, mark is 15*200/1000 = 3. If the last mark was 2,
    // the thread that swaps in 3 reports, and a thread at done 14 (mark 2) reports nothing.
    const uint64_t mark = done * kProgressReports / total_;
    uint64_t last = lastReport_.load();
    while (mark > last) {
      // When the swap fails, compare_exchange_weak reloads last, so the loop ends as soon as
      // another thread has stored this mark or a later one.
      if (lastReport_.compare_exchange_weak(last, mark)) {
        options_.progress(done, total_);
        return;
      }
    }
  }

  // Starts the next task in `slot`; false when none is left. A task decided
  // at once (missing, wrong size) leaves the slot free again.
  bool Take(Worker& worker, Slot& slot) {
    // The atomic post-increment gives each task index to exactly one worker. An index past the end
    // means no task is left.
    const size_t i = next_++;
    if (i >= tasks_.size()) return false;
    Task& task = tasks_[i];
    slot.task = &task;
    slot.stream = worker.md5.Open();
    if (!task.path.empty()) {
      if (!slot.file.Open(task.path, fs::File::Mode::Read)) {
        // Tasks decided without reading still add their bytes, so that done_ can still reach
        // total_.
        Advance(task.bytes);
        // A file that exists but cannot be opened is judged wrong MD5 rather than missing.
        Complete(worker, slot, fs::Exists(task.path) ? Damage::kWrongMd5 : Damage::kMissing);
      } else if (slot.file.Size() != static_cast<int64_t>(task.entry->size)) {
        Advance(task.bytes);
        Complete(worker, slot, Damage::kWrongSize);
      } else {
        slot.left = task.entry->size;
      }
      return true;
    }
    fs::File& pack = worker.packs[static_cast<size_t>(task.slot.pack)];
    if (!pack.IsOpen() && !pack.Open(packPaths_[static_cast<size_t>(task.slot.pack)], fs::File::Mode::Read)) {
      Advance(task.bytes);
      Complete(worker, slot, Damage::kMissing);
    } else if (!pack.Seek(task.slot.offset)) {
      Advance(task.bytes);
      Complete(worker, slot, Damage::kWrongMd5);
    } else if (slot.inflater = z_stream{}; inflateInit(&slot.inflater) != Z_OK) {
      Advance(task.bytes);
      Complete(worker, slot, Damage::kWrongMd5);
    } else {
      slot.inflating = true;
      slot.rc = Z_OK;
      slot.outFull = false;
      slot.position = task.slot.offset;
      slot.left = task.slot.stored;
      slot.produced = 0;
    }
    return true;
  }

  // Ends the slot's task with `damage`, or, when `compare`, with the verdict
  // of its digest.
  void Complete(Worker& worker, Slot& slot, std::optional<Damage> damage, bool compare = false) {
    // Finish runs for every task, including those decided without reading, so the lane is
    // released. The digest is compared only when compare is set.
    const std::string digest = worker.md5.Finish(slot.stream);
    if (compare && !Md5Matches(digest, slot.task->entry->md5)) damage = Damage::kWrongMd5;
    if (slot.inflating) inflateEnd(&slot.inflater);
    slot.inflating = false;
    slot.file.Close();
    *slot.task->result = damage;
    slot.task = nullptr;
    slot.stream = -1;
  }

  // Reads on until a piece waits for the lanes (true) or the task is done.
  bool PumpFile(Worker& worker, Slot& slot) {
    while (slot.left > 0) {
      if (Cancelled()) {
        Complete(worker, slot, std::nullopt);
        return false;
      }
      const int64_t got = slot.file.Read(slot.in.get(), std::min<uint64_t>(slot.left, kChunk));
      // The size was checked at open, so a read returning nothing means the file shrank or failed
      // to read. Its unread rest is still credited to progress.
      if (got <= 0) {
        Advance(slot.left);
        Complete(worker, slot, Damage::kWrongSize);
        return false;
      }
      slot.left -= static_cast<uint64_t>(got);
      Advance(static_cast<uint64_t>(got));
      // When Feed returns true the lanes hold the buffer, so the slot must wait for the next Hash
      // before it reads again.
      if (worker.md5.Feed(slot.stream, slot.in.get(), static_cast<size_t>(got))) return true;
    }
    Complete(worker, slot, std::nullopt, true);
    return false;
  }

  // Inflates on until a piece waits for the lanes (true) or the entry is done.
  bool PumpPackEntry(Worker& worker, Slot& slot) {
    const PackSlot& entry = slot.task->slot;
    fs::File& pack = worker.packs[static_cast<size_t>(entry.pack)];
    z_stream& stream = slot.inflater;
    // Z_BUF_ERROR only means inflate made no progress this call, so it does not end the entry.
    // Every code other than Z_OK and Z_STREAM_END does.
    const auto failed = [](int rc) { return rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR; };
    while (slot.rc != Z_STREAM_END && !failed(slot.rc)) {
      if (Cancelled()) {
        Complete(worker, slot, std::nullopt);
        return false;
      }
      // New input is read only when the old input is used up and the last inflate left room in
      // out. A full out means inflate may still have output pending without more input.
      if (stream.avail_in == 0 && !slot.outFull) {
        if (slot.left == 0) break;
        // Other lanes read the same pack in between.
        const int64_t got = pack.Seek(static_cast<int64_t>(slot.position))
                                ? pack.Read(slot.in.get(), std::min<uint64_t>(slot.left, kChunk))
                                : -1;
        if (got <= 0) break;
        slot.left -= static_cast<uint64_t>(got);
        slot.position += static_cast<uint64_t>(got);
        Advance(static_cast<uint64_t>(got));
        stream.next_in = reinterpret_cast<Bytef*>(slot.in.get());
        stream.avail_in = static_cast<uInt>(got);
      }
      stream.next_out = reinterpret_cast<Bytef*>(slot.out.get());
      stream.avail_out = static_cast<uInt>(kChunk);
      slot.rc = inflate(&stream, Z_NO_FLUSH);
      const size_t out = kChunk - stream.avail_out;
      slot.outFull = stream.avail_out == 0;
      slot.produced += out;
      // Inflating past the expected length counts as corrupt data, which bounds the work spent on
      // a bad stream.
      if (slot.produced > entry.uncompressed) slot.rc = Z_DATA_ERROR;
      if (failed(slot.rc)) break;
      // No output despite pending input and an empty output buffer cannot progress. Turning this
      // into a data error keeps the loop from spinning.
      if (out == 0 && stream.avail_in > 0 && slot.rc == Z_BUF_ERROR) slot.rc = Z_DATA_ERROR;
      if (out > 0 && worker.md5.Feed(slot.stream, slot.out.get(), out)) return true;
    }
    // Credits the stored bytes never read, so an entry that fails early still advances progress by
    // its whole stored size.
    Advance(slot.left);
    slot.left = 0;
    // The stream must end at exactly the listed uncompressed size before its digest is compared at
    // all.
    if (slot.rc != Z_STREAM_END || slot.produced != entry.uncompressed) {
      Complete(worker, slot, Damage::kWrongMd5);
    } else {
      Complete(worker, slot, std::nullopt, true);
    }
    return false;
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

// Using the header's example, "..\\bin\\res\\skin.png" loses "..\\" and then the four characters
// "bin\\", giving launcherFolder + "res\\skin.png".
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
    // Absent or wrong-sized pack entries are decided here without reading, so they add nothing to
    // the verifier's total.
    if (slot == slots.end()) {
      result = Damage::kMissing;
    } else if (slot->second.uncompressed != entry.size) {
      result = Damage::kWrongSize;
    } else {
      // A pack task's bytes are its stored size, which is the amount read from the pack.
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

  // tasks and the maps behind every Task's entry pointer must outlive Run, which returns only
  // after all helpers have joined.
  Verifier verifier(tasks, packPaths, options);
  verifier.Run();

  DamageReport report;
  report.cancelled = verifier.Cancelled();
  report.checkedBytes = verifier.Done();
  i = 0;
  // The map is walked in the same order as when the results were filled, so index i still names
  // the same entry. Entries that stayed nullopt are skipped.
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
