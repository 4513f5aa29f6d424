/*
 * Turns the names listed in an archive into the paths to write them to, checking every name before
 * the plan is returned. One unsafe name discards all targets planned so far and records that name,
 * so the caller writes nothing.
 */
#include "launcher/update/unzip_plan.h"

#include "launcher/archive/zip_entry_name.h"

namespace {

// Only ASCII capitals: the second byte of a GBK character stays as it is.
std::string LowerSlashes(const std::string& name) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    // A byte from 0x81 to 0xFE with a byte after it is taken as a GBK pair, and both bytes are
    // skipped; for example, the pair 0xB0 0x41 keeps its 0x41 instead of becoming 'a'.
    if (byte >= 0x81 && byte <= 0xFE && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (byte >= 'A' && byte <= 'Z') out[i] = static_cast<char>(byte - 'A' + 'a');
    if (byte == '/') out[i] = '\\';
  }
  return out;
}

}  // namespace

UnzipPlan PlanUnzip(const std::vector<_tstringA>& names, const _tstringA& destination,
                    const _tstringA& patchTemp) {
  UnzipPlan plan;
  for (const _tstringA& name : names) {
    if (!FileIO::IsSafeZipEntryName(name)) {
      plan.targets.clear();
      plan.refused = name.empty() ? _tstringA("(empty name)") : name;
      return plan;
    }
    // With a named destination, every entry gets that same path, so later entries overwrite
    // earlier ones.
    const _tstringA target = destination.empty() ? _tstringA(patchTemp + LowerSlashes(name)) : destination;
    plan.targets.push_back({name, target});
  }
  return plan;
}
