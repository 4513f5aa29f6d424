#include "launcher/update/mirror_fallback.h"

#include <algorithm>
#include <string>

#include "launcher/transfer/url_for_log.h"

namespace {

// Appends the line's servers not yet in `order`; returns how many differ
// from each other within the line.
size_t AppendServers(const std::vector<_tstringA>& line, std::vector<_tstringA>& order) {
  size_t distinct = 0;
  std::vector<_tstringA> seen;
  for (const _tstringA& url : line) {
    if (url.empty()) continue;
    const auto same = [&url](const _tstringA& other) { return other.CompareNoCase(url) == 0; };
    if (std::none_of(seen.begin(), seen.end(), same)) {
      seen.push_back(url);
      ++distinct;
    }
    if (std::none_of(order.begin(), order.end(), same)) order.push_back(url);
  }
  return distinct;
}

}  // namespace

std::vector<_tstringA> MirrorOrder(const std::vector<_tstringA>& chosenLine,
                                   const std::vector<_tstringA>& otherLine) {
  std::vector<_tstringA> order;
  const size_t chosenServers = AppendServers(chosenLine, order);
  const size_t otherServers = AppendServers(otherLine, order);
  // A line without a server of its own is served by the other's.
  if (chosenServers != 0 && chosenServers < 2 && otherServers < 2) order.resize(1);
  return order;
}

bool MirrorIsDown(const _tstringA& url, uint32_t answer) {
  _tstringA lower = url;
  lower.MakeLower();
  if (lower.compare(0, 6, "ftp://") == 0) return false;
  return answer == 0 || (answer >= 500 && answer <= 599);
}

_tstringA MirrorSwitchText(const _tstringA& from, uint32_t answer, const _tstringA& to) {
  const std::string reason = answer == 0 ? "no answer" : "HTTP " + std::to_string(answer);
  return "update server " + UrlForLog(from) + " is down (" + reason + "), trying " + UrlForLog(to);
}
