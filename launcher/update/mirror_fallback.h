// Mirror fallback of the version probe: a line of "NewUpdateCfg.xml" may list
// several "UpdateInfoURL" servers. When the chosen one does not answer, the
// probe moves on through the others; the first that answers serves the rest
// of the run.
#pragma once

#include <cstdint>
#include <vector>

#include "common/tstring.h"

// The base URLs the probe tries, in order: the chosen line's servers, then
// the other line's; empty addresses and repeats (compared without case, as
// requests are lower-cased) left out. A studio that lists one server per
// line lists no mirrors: then only the chosen line's first server is tried,
// never the other line. A chosen line that names no server is served by the
// other line's servers; empty when neither names one.
std::vector<_tstringA> MirrorOrder(const std::vector<_tstringA>& chosenLine,
                                   const std::vector<_tstringA>& otherLine);

// Whether the failed fetch of `url` says its server is down, not that the
// file is missing: `answer` is the HTTP status the server gave (0: none came,
// as when the connection is refused or times out). No answer and 5xx move on;
// any other status does not (a 404 is the probe's normal end). An "ftp://"
// URL never moves on: the FTP client's reason is not kept.
bool MirrorIsDown(const _tstringA& url, uint32_t answer);

// The diaries' line for a move from one server to the next.
_tstringA MirrorSwitchText(const _tstringA& from, uint32_t answer, const _tstringA& to);
