// The downloader's diary: one file per run in the download folder, named
// after the run's "LogTime". Lines written before the file is known are
// kept and written first once it is opened.
#pragma once

#include <string>

#include "common/printf_format.h"

// Opens (once) the diary at `path`; later calls are ignored.
void OpenFetcherLog(const std::string& path);

// printf-style line; callable from any thread.
void FetcherLog(const char* format, ...) LAUNCHER_PRINTF(1, 2);
