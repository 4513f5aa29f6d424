// The text pieces of the HTTP client: urls, redirect targets, response
// heads, dates and requests.
#include <gtest/gtest.h>

#include "launcher/transfer/http_date.h"
#include "launcher/transfer/http_request.h"
#include "launcher/transfer/http_response.h"
#include "launcher/transfer/http_url.h"

namespace {

TEST(HttpUrlTest, SplitsHostPortAndObject) {
  struct Row {
    const char* name;
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* object;
  } rows[] = {
      {"default port", "http://h.example/a/b.zip", true, "h.example", 80, "/a/b.zip"},
      {"explicit port", "http://127.0.0.1:8080/x", true, "127.0.0.1", 8080, "/x"},
      {"scheme in capitals", "HTTP://h/x", true, "h", 80, "/x"},
      {"blank sent as %20", " http://h/a b.txt ", true, "h", 80, "/a%20b.txt"},
      {"no path", "http://h", false, "", 0, ""},
      {"other scheme", "ftp://h/x", false, "", 0, ""},
      {"no scheme", "h/x", false, "", 0, ""},
      {"port not a number", "http://h:8x/y", false, "", 0, ""},
      {"port out of range", "http://h:70000/y", false, "", 0, ""},
  };
  for (const Row& row : rows) {
    HttpUrl parsed;
    EXPECT_EQ(ParseHttpUrl(row.url, parsed), row.ok) << row.name;
    if (!row.ok) continue;
    EXPECT_EQ(parsed.host, row.host) << row.name;
    EXPECT_EQ(parsed.port, row.port) << row.name;
    EXPECT_EQ(parsed.object, row.object) << row.name;
  }
}

TEST(HttpUrlTest, ResolvesRedirectTargets) {
  struct Row {
    const char* name;
    const char* current;
    const char* location;
    const char* expected;  // null: refused
  } rows[] = {
      {"one level up", "http://h/x/y/a.zip", "../b/c.zip", "http://h/x/b/c.zip"},
      {"two levels up", "http://h:81/x/y/z/a.zip", "../../b.zip", "http://h:81/x/b.zip"},
      {"same folder", "http://h/x/y/a.zip", "b.zip", "http://h/x/y/b.zip"},
      {"rooted", "http://h:81/x/y/a.zip", "/b/c.zip", "http://h:81/b/c.zip"},
      {"backslashes", "http://h/x/y/a.zip", "..\\b\\c.zip", "http://h/x/b/c.zip"},
      {"absolute", "http://h/x", "http://other:8/z.zip", "http://other:8/z.zip"},
      {"climbing stops at the root", "http://h/a.zip", "../../../evil/x.zip", "http://h/evil/x.zip"},
      {"unusable absolute", "http://h/x", "http://nohostpath", nullptr},
  };
  for (const Row& row : rows) {
    std::string next;
    HttpUrl parsed;
    bool ok = ResolveRedirect(row.current, row.location, next, parsed);
    EXPECT_EQ(ok, row.expected != nullptr) << row.name;
    if (row.expected) {
      EXPECT_EQ(next, row.expected) << row.name;
      HttpUrl direct;
      ASSERT_TRUE(ParseHttpUrl(row.expected, direct)) << row.name;
      EXPECT_EQ(parsed.host, direct.host) << row.name;
      EXPECT_EQ(parsed.object, direct.object) << row.name;
    }
  }
}

TEST(HttpDateTest, ReadsRfc1123Dates) {
  struct Row {
    const char* name;
    const char* value;
    bool ok;
    int year, month, day, hour, minute, second;
  } rows[] = {
      {"june", "Wed, 15 Jun 2022 08:09:10 GMT", true, 2022, 6, 15, 8, 9, 10},
      {"january", "Sat, 01 Jan 2000 00:00:00 GMT", true, 2000, 1, 1, 0, 0, 0},
      {"december", "Sun, 31 Dec 2023 23:59:59 GMT", true, 2023, 12, 31, 23, 59, 59},
      {"lower case", "wed, 15 jun 2022 08:09:10 gmt", true, 2022, 6, 15, 8, 9, 10},
      {"unknown month counts as january", "Wed, 15 Xyz 2022 08:09:10 GMT", true, 2022, 1, 15, 8, 9, 10},
      {"no comma is absent", "15 Jun 2022 08:09:10 GMT", false, 0, 0, 0, 0, 0, 0},
      {"garbage is absent", "x, yy", false, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    HttpDate d;
    EXPECT_EQ(ParseHttpDate(row.value, d), row.ok) << row.name;
    if (!row.ok) continue;
    EXPECT_EQ(d.year, row.year) << row.name;
    EXPECT_EQ(d.month, row.month) << row.name;
    EXPECT_EQ(d.day, row.day) << row.name;
    EXPECT_EQ(d.hour, row.hour) << row.name;
    EXPECT_EQ(d.minute, row.minute) << row.name;
    EXPECT_EQ(d.second, row.second) << row.name;
  }
  HttpDate d;
  ASSERT_TRUE(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", d));
  EXPECT_EQ(HttpDateToUnix(d), 784111777);  // the date RFC 7231 uses as its example
}

TEST(HttpResponseTest, ReadsStatusLengthAndRedirects) {
  struct Row {
    const char* name;
    const char* head;
    HttpResponseHead::Result result;
    int status;
    uint64_t length;
    const char* location;
  } rows[] = {
      {"ok", "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n", HttpResponseHead::kReady, 200, 1234, ""},
      {"partial", "HTTP/1.1 206 Partial Content\r\ncontent-length:  500 \r\n", HttpResponseHead::kReady, 206,
       500, ""},
      {"large", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n", HttpResponseHead::kReady, 200,
       5000000000ull, ""},
      {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n", HttpResponseHead::kFailed, 0, 0, ""},
      {"no length", "HTTP/1.1 200 OK\r\nServer: x\r\n", HttpResponseHead::kFailed, 200, 0, ""},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n", HttpResponseHead::kFailed, 404, 0, ""},
      {"unavailable", "HTTP/1.1 503 Service Unavailable\r\n", HttpResponseHead::kRetry, 503, 0, ""},
      {"redirect lower-cased", "HTTP/1.1 302 Found\r\nLocation:  ../B/C.zip \r\n",
       HttpResponseHead::kRedirect, 302, 0, "../b/c.zip"},
      {"redirect without location", "HTTP/1.1 301 Moved\r\nServer: x\r\n", HttpResponseHead::kFailed, 301, 0,
       ""},
      {"no line end", "HTTP/1.1 200 OK", HttpResponseHead::kFailed, 0, 0, ""},
      // Numbers are read as the C runtime reads them: leading digits only.
      {"length with trailing text", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n", HttpResponseHead::kReady,
       200, 12, ""},
      {"status with a leading zero", "HTTP/1.0 0200 OK\r\nContent-Length: 5\r\n", HttpResponseHead::kReady,
       200, 5, ""},
      {"status with trailing text", "HTTP/1.1 503x Busy\r\n", HttpResponseHead::kRetry, 503, 0, ""},
      {"length past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n",
       HttpResponseHead::kReady, 200, UINT64_MAX, ""},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n", HttpResponseHead::kReady, 200, 0, ""},
  };
  for (const Row& row : rows) {
    HttpResponseHead head = ParseResponseHead(row.head);
    EXPECT_EQ(head.result, row.result) << row.name;
    EXPECT_EQ(head.status, row.status) << row.name;
    EXPECT_EQ(head.bodyLength, row.length) << row.name;
    EXPECT_EQ(head.location, row.location) << row.name;
  }
  HttpResponseHead dated = ParseResponseHead(
      "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 1\r\n");
  EXPECT_EQ(dated.lastModified, 784111777);
  HttpResponseHead undated = ParseResponseHead(
      "HTTP/1.1 200 OK\r\nLast-Modified: 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 1\r\n");
  EXPECT_EQ(undated.lastModified, 0);
}

TEST(HttpResponseTest, ReadsWhereAPartialAnswerStarts) {
  struct Row {
    const char* field;
    int64_t first;
  } rows[] = {
      {"Content-Range: bytes 400-999/1000\r\n", 400},
      {"content-range:  bytes 0-999/1000 \r\n", 0},
      {"Content-Range: bytes */1000\r\n", -1},
      {"Content-Range: items 4-9/10\r\n", -1},
      {"", -1},
  };
  for (const Row& row : rows) {
    HttpResponseHead head =
        ParseResponseHead(std::string("HTTP/1.1 206 Partial Content\r\nContent-Length: 600\r\n") + row.field);
    EXPECT_EQ(head.result, HttpResponseHead::kReady) << row.field;
    EXPECT_EQ(head.rangeFirst, row.first) << row.field;
  }
}

TEST(HttpRequestTest, BuildsTheRequestHead) {
  HttpRequestParts parts;
  parts.target = "/a/b.zip";
  parts.host = "h";
  parts.userAgent = "HttpDownload/2.0";
  parts.authorization = true;
  parts.user = "Aladdin";
  parts.password = "open sesame";
  parts.resumeFrom = 1000;
  EXPECT_EQ(BuildHttpRequest(parts),
            "GET /a/b.zip HTTP/1.1\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Host: h\r\n"
            "Accept: */*\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "User-Agent: HttpDownload/2.0\r\n"
            "Connection: close\r\n"
            "Range: bytes=1000-\r\n"
            "\r\n");
  parts.rangeStart = 10;
  parts.rangeEnd = 20;
  EXPECT_NE(BuildHttpRequest(parts).find("Range: bytes=10-20\r\n"), std::string::npos);
  parts.rangeEnd = 5;
  EXPECT_NE(BuildHttpRequest(parts).find("Range: bytes=10-\r\n"), std::string::npos);

  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const Row& row : rows) EXPECT_EQ(Base64Encode(row.in), row.out) << row.in;
}

}  // namespace
