// The engine tests that meet a real nginx (Linux only).
#pragma once

#include <functional>
#include <string>

#include "platform/message_loop.h"
#include "tests/support/nginx_server.h"

namespace engine_test {

// nginx writes a request's log line after answering it: the log once
// `done` holds for it (or as it is after 10 s).
inline std::string WaitForAccessLog(const testing_support::NginxServer& server,
                                    const std::function<bool(const std::string& log)>& done) {
  std::string log;
  platform::PumpMessagesUntil(
      [&] {
        log = server.AccessLog();
        return done(log);
      },
      10000);
  return log;
}

}  // namespace engine_test
