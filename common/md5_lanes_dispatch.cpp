// Which lane kernels this processor runs.
#include <cstdlib>
#include <cstring>

#include "common/md5_lanes.h"
#include "common/md5_lanes_kernels.h"
#include "common/md5_lanes_target.h"

namespace md5_lanes {
namespace {

// Choose walks this list and returns the first supported kind, so the widest usable kernel wins;
// kScalar comes last and is always supported.
constexpr Kind kWidestFirst[] = {Kind::kAvx512, Kind::kAvx2, Kind::kSse2, Kind::kScalar};

// Without the SSE2 build, only scalar counts. __builtin_cpu_init fills in the processor data that
// __builtin_cpu_supports reads.
bool ProcessorHas(Kind kind) {
#if MD5_LANES_HAVE_SSE2
  // The compiler's cpuid probe also checks that the system saves the wide
  // registers.
  __builtin_cpu_init();
  switch (kind) {
    case Kind::kScalar:
      return true;
    case Kind::kSse2:
      return __builtin_cpu_supports("sse2");
    case Kind::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Kind::kAvx512:
      return __builtin_cpu_supports("avx512f");
  }
  // Reached only for a value outside the enumerators.
  return false;
#else
  return kind == Kind::kScalar;
#endif
}

// The kernel factories return null when the compile guards left a kernel out, so this tells
// whether the binary holds that kernel.
bool Built(Kind kind) {
  switch (kind) {
    case Kind::kScalar:
      return true;
    case Kind::kSse2:
      return md5_lanes_kernels::Sse2() != nullptr;
    case Kind::kAvx2:
      return md5_lanes_kernels::Avx2() != nullptr;
    case Kind::kAvx512:
      return md5_lanes_kernels::Avx512() != nullptr;
  }
  return false;
}

// The name in LAUNCHER_MD5_LANES caps the width but still falls back. For "avx2", kAvx512 is
// skipped, kAvx2 is taken if supported, and otherwise kSse2 and then kScalar are tried without
// checking the name.
Kind Choose() {
  const char* wanted = std::getenv("LAUNCHER_MD5_LANES");
  bool named = false;
  for (Kind kind : kWidestFirst) named = named || (wanted && std::strcmp(wanted, KindName(kind)) == 0);
  // For example, "avx" matches no KindName string, so the widest supported kind is chosen.
  if (!named) wanted = nullptr;  // an unknown name changes nothing
  bool narrowed = false;
  for (Kind kind : kWidestFirst) {
    if (wanted && !narrowed) {
      if (std::strcmp(wanted, KindName(kind)) != 0) continue;
      narrowed = true;
    }
    if (Supported(kind)) return kind;
  }
  // Unreached, since Supported(kScalar) is true and the loop returns there.
  return Kind::kScalar;
}

}  // namespace

int LaneCount(Kind kind) {
  switch (kind) {
    case Kind::kScalar:
      return 1;
    case Kind::kSse2:
      return 4;
    case Kind::kAvx2:
      return 8;
    case Kind::kAvx512:
      return 16;
  }
  return 1;
}

// These strings are also the only values of LAUNCHER_MD5_LANES that have an effect.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kScalar:
      return "scalar";
    case Kind::kSse2:
      return "sse2";
    case Kind::kAvx2:
      return "avx2";
    case Kind::kAvx512:
      return "avx512";
  }
  return "";
}

// A kernel needs to be both compiled in and executable here. A built kernel on a processor without
// its instructions would fault with an illegal instruction.
bool Supported(Kind kind) { return Built(kind) && ProcessorHas(kind); }

// The function-local static runs Choose once, with thread-safe initialisation, so later changes to
// the variable are ignored.
Kind BestKind() {
  static const Kind best = Choose();
  return best;
}

}  // namespace md5_lanes
