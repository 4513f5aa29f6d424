// The record the HTTP downloader sends to a window that asked to be told of
// its progress, and the hook through which the window layer delivers it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "launcher/transfer/download_interface.h"

struct HttpNotifyRecord {
  int type = 0;        // 2, 1 and 3 on the first pass; 3 after every block
  uint32_t total = 0;  // low 32 bits of the total size
  uint32_t done = 0;   // low 32 bits of the bytes done
  std::string fileName;
};

// The window layer installs these (the engine connects them); until then no
// window is accepted and nothing is sent. `send` delivers synchronously, so
// the record is valid only during the call.
struct HttpNotifyHooks {
  std::function<bool(DownloadNotifyWindow window)> isWindow;
  std::function<void(DownloadNotifyWindow window, unsigned message, uintptr_t wparam,
                     const HttpNotifyRecord& record)>
      send;
};

void SetHttpNotifyHooks(HttpNotifyHooks hooks);
const HttpNotifyHooks& GetHttpNotifyHooks();
