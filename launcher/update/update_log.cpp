/*
 * Sends update log lines to a sink that can be replaced, falling back to the launcher log when
 * none is set. The sink is shared under a mutex but copied out before it is called. UpdateLog
 * first formats its printf-style arguments into a string, then hands that string on.
 */
#include "launcher/update/update_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "common/launcher_log.h"

namespace {

std::mutex g_sinkMutex;
UpdateLogSink g_sink;

UpdateLogSink CurrentSink() {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  return g_sink;
}

}  // namespace

void SetUpdateLogSink(UpdateLogSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_sink = std::move(sink);
}

void UpdateLogText(int level, const std::string& text) {
  // Called outside the lock: a sink may log again or swap itself.
  UpdateLogSink sink = CurrentSink();
  if (sink)
    sink(level, text);
  else
    LauncherLog("%s", text.c_str());
}

void UpdateLog(int level, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  // A copy of the list is used for measuring because vsnprintf consumes its va_list; the length
  // excludes the terminator, so "%d" with 42 gives 2 and a buffer of 3.
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    va_end(args);
    return;
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  va_end(args);
  // Drops the terminator that vsnprintf wrote into the last byte.
  text.resize(static_cast<size_t>(length));
  UpdateLogText(level, text);
}
