/*
 * Maps each extracted file to its place in the client folder. PlanFullPackageMoves strips the
 * extraction folder from each path and normalizes the rest with FullPackageClientName. It refuses
 * names not below the package's leading folder and targets that pass a link. Each file is judged
 * on its own, so every refusal is collected for the log.
 */
#include "launcher/update/full_package_plan.h"

#include "common/gbk_bytes.h"
#include "launcher/archive/zip_entry_name.h"
#include "launcher/archive/zip_target_check.h"
#include "platform/fs.h"

namespace {

constexpr char kPrefix[] = "install\\tarn\\";

}  // namespace

std::string FullPackageClientName(const std::string& relative) {
  std::string name;
  for (size_t i = 0; i < relative.size();) {
    const size_t length = GbkCharLength(relative, i);
    char c = relative[i];
    if (length == 1) {
      if (c == '/') c = '\\';
      // Repeated separators collapse to one unless the previous backslash is the second byte of a
      // double-byte character. Example: "Install//Tarn/Bin" gives "install\tarn\bin".
      if (c == '\\' && !name.empty() && name.back() == '\\' &&
          (name.size() < 2 || GbkCharLength(name, name.size() - 2) != 2)) {
        ++i;
        continue;
      }
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      name += c;
    } else {
      name.append(relative, i, length);
    }
    i += length;
  }
  // Only the leading folder is the package's own: a name that spells it again
  // further in is a client name like any other.
  if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return {};
  name.erase(0, sizeof kPrefix - 1);
  if (!FileIO::IsSafeZipEntryName(name)) return {};
  return name;
}

FullPackagePlan PlanFullPackageMoves(const std::set<std::string>& files, const std::string& extractionFolder,
                                     const std::string& clientFolder) {
  FullPackagePlan plan;
  for (const std::string& file : files) {
    // Goes on after a refusal, so the plan names every refused file, not just the first.
    if (file.compare(0, extractionFolder.size(), extractionFolder) != 0) {
      plan.refused.push_back(file + ": not in the extraction folder");
      continue;
    }
    const std::string name = FullPackageClientName(file.substr(extractionFolder.size()));
    if (name.empty()) {
      plan.refused.push_back(file + ": the name would leave the client folder");
      continue;
    }
    const std::string target = clientFolder + name;
    if (FileIO::ZipTargetPassesLink(target, name) || !platform::fs::StaysInside(target, clientFolder)) {
      plan.refused.push_back(file + ": " + target + " passes a symbolic link");
      continue;
    }
    plan.moves.push_back({file, target});
  }
  return plan;
}
