#include "tools/fetcher/speed_limit.h"

#include <algorithm>
#include <sstream>

SpeedLimit::SpeedLimit(uint64_t bytesPerSecond) : rate_(bytesPerSecond) {
  // A tenth of a second's worth, at least one network read.
  burst_ = std::max<double>(static_cast<double>(rate_) / 10.0, 16.0 * 1024);
}

void SpeedLimit::Refill(uint64_t nowMs) {
  if (!started_) {
    started_ = true;
    lastMs_ = nowMs;
    budget_ = 0;
    return;
  }
  if (nowMs <= lastMs_) return;
  budget_ =
      std::min(burst_, budget_ + static_cast<double>(rate_) * static_cast<double>(nowMs - lastMs_) / 1000.0);
  lastMs_ = nowMs;
}

bool SpeedLimit::MayTake(uint64_t nowMs) {
  if (Unlimited()) return true;
  Refill(nowMs);
  return budget_ >= 0;
}

void SpeedLimit::Take(uint64_t bytes, uint64_t nowMs) {
  if (Unlimited()) return;
  Refill(nowMs);
  budget_ -= static_cast<double>(bytes);
}

uint64_t SpeedLimit::WaitMs(uint64_t nowMs) {
  if (Unlimited()) return 0;
  Refill(nowMs);
  if (budget_ >= 0) return 0;
  return static_cast<uint64_t>(-budget_ * 1000.0 / static_cast<double>(rate_)) + 1;
}

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

}  // namespace

FetcherSettings ParseFetcherSettings(const std::string& text, std::string* note) {
  FetcherSettings settings;
  std::istringstream in(text);
  std::string line;
  bool inDownload = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      inDownload = line.back() == ']' && EqualNoCase(Trim(line.substr(1, line.size() - 2)), "Download");
      continue;
    }
    const size_t eq = line.find('=');
    if (!inDownload || eq == std::string::npos || !EqualNoCase(Trim(line.substr(0, eq)), "SpeedLimit"))
      continue;
    const std::string value = Trim(line.substr(eq + 1));
    uint64_t kib = 0;
    bool ok = !value.empty() && value.size() <= 9;
    for (char c : value) {
      if (c < '0' || c > '9')
        ok = false;
      else
        kib = kib * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!ok) {
      if (note) *note = "SpeedLimit \"" + value + "\" is not a number of KiB per second; no limit";
      kib = 0;
    }
    settings.speedLimitKiB = kib;
  }
  return settings;
}
