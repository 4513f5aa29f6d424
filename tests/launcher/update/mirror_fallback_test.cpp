/*
 * Tests MirrorOrder, which merges the chosen line's and the other line's server addresses into the
 * order of servers to try. The rows show that empty addresses are dropped and repeats, compared
 * without regard to case, keep only their first place. The other line joins only when some line
 * lists two distinct servers, or when the chosen line has none.
 */
#include "launcher/update/mirror_fallback.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Urls = std::vector<_tstringA>;

TEST(MirrorOrder, TheChosenLineFirstThenTheOtherOnlyWhenALineListsMirrors) {
  struct Row {
    const char* name;
    Urls chosen;
    Urls other;
    Urls order;
  } rows[] = {
      {"one server per line: the chosen one alone", {"http://t/"}, {"http://n/"}, {"http://t/"}},
      {"the same server on both lines", {"http://a/"}, {"http://a/"}, {"http://a/"}},
      {"mirrors on the chosen line, then the other line",
       {"http://t1/", "http://t2/"},
       {"http://n1/"},
       {"http://t1/", "http://t2/", "http://n1/"}},
      {"mirrors on the other line only",
       {"http://t1/"},
       {"http://n1/", "http://n2/"},
       {"http://t1/", "http://n1/", "http://n2/"}},
      {"empty addresses passed over",
       {"", "http://t1/", "", "http://t2/"},
       {""},
       {"http://t1/", "http://t2/"}},
      {"a server named twice is tried once, where it first comes",
       {"http://a/", "http://b/"},
       {"http://B/", "http://c/", "HTTP://A/"},
       {"http://a/", "http://b/", "http://c/"}},
      {"a server repeated on one line is no mirror",
       {"http://a/", "http://A/"},
       {"http://n/"},
       {"http://a/"}},
      {"no server on the chosen line: the other line's",
       {""},
       {"http://n1/", "http://n2/"},
       {"http://n1/", "http://n2/"}},
      {"no server on the chosen line, one on the other", {}, {"http://n1/"}, {"http://n1/"}},
      {"no server on either line", {""}, {""}, {}},
  };
  // Each row's name is traced, so a failing row reports which rule broke.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(MirrorOrder(row.chosen, row.other), row.order);
  }
}

}  // namespace
