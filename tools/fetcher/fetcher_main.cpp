// Fetcher.exe, the launcher's downloader program. Started hidden from the
// launcher folder without arguments; it opens a window titled "Fetcher.exe"
// and waits for the launcher's orders (see fetcher_app.h). The optional
// "Fetcher.ini" beside it sets a download speed limit and the pace a
// transfer must keep (see fetcher_settings.h).
#include <curl/curl.h>

#include <cstdio>

#include "platform/console.h"
#include "tools/fetcher/fetcher_app.h"
#include "tools/fetcher/fetcher_log.h"

int main() {
  platform::UseParentConsole();
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "Fetcher.exe: libcurl cannot start\n");
    return 2;
  }
  int code = 2;
  {
    FetcherApp app;
    if (app.Create()) {
      code = app.Run();
    } else {
      std::fprintf(stderr, "Fetcher.exe: cannot create its window\n");
    }
  }
  curl_global_cleanup();
  return code;
}
