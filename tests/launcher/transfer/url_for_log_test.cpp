#include <gtest/gtest.h>

#include "launcher/transfer/url_for_log.h"

namespace {

TEST(UrlForLog, MasksOnlyThePassword) {
  struct Case {
    const char* url;
    const char* logged;
  } cases[] = {
      {"ftp://user:secret@host:21/a/b.gz", "ftp://user:***@host:21/a/b.gz"},
      {"http://u:p@w@host/x", "http://u:***@host/x"},
      {"http://user@host/x", "http://user@host/x"},
      {"http://host:8080/a@b", "http://host:8080/a@b"},
      {"ftp://u:p@host", "ftp://u:***@host"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

}  // namespace
