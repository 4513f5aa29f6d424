// Where the update code's diary lines go. The engine points the sink at its
// module log; until then (and in tools) lines go to the launcher log.
#pragma once

#include <functional>
#include <string>

#include "common/printf_format.h"

// Level bits as the module log takes them: 1 = log file, 2 = window status.
inline constexpr int kUpdateLogFile = 1;
inline constexpr int kUpdateLogWindow = 2;

// Receives one line without its line end.
using UpdateLogSink = std::function<void(int level, const std::string& text)>;

// Replaces the sink; an empty function restores the launcher-log default.
void SetUpdateLogSink(UpdateLogSink sink);

// printf-style line to the current sink.
void UpdateLog(int level, const char* format, ...) LAUNCHER_PRINTF(2, 3);

// A text that is never used as a format.
void UpdateLogText(int level, const std::string& text);
