/*
 * Checks the name rules of the file lists: which list names WhyNameRefused accepts, returning null
 * for those and a reason for the rest, and how a list name maps to the name the server offers and
 * back. A list name such as "..\\data\\a.pak" becomes the download name "data\\a.pak.gz". The
 * downloader saves that file under LauncherCfg\\PatchTemp without the '#' mark or the ".gz".
 */
#include "launcher/update/file_list_name.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/update/fetcher_contract.h"

namespace {

TEST(FileListName, NamesInsideTheGameRootAreAccepted) {
  // Dots inside a segment are allowed, as are a leading '#' and a '#' within a name. In
  // "..\\\x95\\..\\x" the ".." follows the two-byte character with no separator between them, so
  // it belongs to that segment.
  const char* accepted[] = {
      "..\\data\\a.pak",
      "#..\\bin\\x.dll",
      "launcher.exe",
      "..\\\xD6\xD0\xCE\xC4\\a.pak",
      "data\\a.pak.gz",
      "#bin\\b.dll.gz",
      "..\\a..b\\c",
      "..\\.x\\y.",
      "..\\vq\\a",
      "..\\a#b\\#c",
      // 0x5C as the second byte of a GBK character (籠, 昞) is no separator.
      "..\\data\\\xBB\\\\a.dat",
      "#..\\bin\\\xBB\\",
      "..\\\x95\\..\\x",
      "..\\\xBB\\\xBB\\",
  };
  for (const char* name : accepted) EXPECT_EQ(WhyNameRefused(name), nullptr) << name;
}

TEST(FileListName, NamesLeavingTheGameRootAreRefused) {
  // Refused here: nothing after the prefix, climbing above the root by '\\' or '/', absolute,
  // drive or UNC paths, any colon, empty segments, "." or ".." segments (also with a trailing
  // space), all-dot or blank segments, and a trailing separator. The GBK rows differ from accepted
  // ones by a single byte, because a further '\\' after the character makes ".." a segment of its
  // own.
  const char* refused[] = {
      "",
      "#",
      "..\\",
      "..\\..\\x",
      "#..\\..\\x",
      "..\\data\\..\\..\\x",
      "..\\data/../../x",
      "..\\a/..\\..\\x",
      "\\x",
      "/x",
      "\\\\server\\s\\x",
      "c:\\x",
      "..\\c:x",
      "..\\a:stream",
      "..\\a\\\\b",
      "..\\a\\",
      "..\\.\\a",
      "..\\.. \\x",
      "..\\...\\x",
      "..\\a\\ \\b",

      "...\\x",
      "..\\\x95\\\\..\\x",
      "..\\\xBB\\\\\\a",
      "..\\\xBB/..\\x",  // '/' cannot be a second byte
      "#\\x",
  };
  for (const char* name : refused) EXPECT_NE(WhyNameRefused(name), nullptr) << name;
}

struct NameRow {
  const char* list;
  const char* download;
  const char* fetched;  // where the downloader leaves the file
};

TEST(FileListName, DownloadNamesRoundTrip) {
  // Only the last ".gz" is taken off on the way back, so a list name that already ends in ".gz"
  // survives the round trip: "a.gz" becomes "a.gz.gz" and then "a.gz" again.
  const NameRow rows[] = {
      {"..\\data\\a.pak", "data\\a.pak.gz", "LauncherCfg\\PatchTemp\\data\\a.pak"},
      {"#..\\bin\\x.dll", "#bin\\x.dll.gz", "LauncherCfg\\PatchTemp\\bin\\x.dll"},
      {"#..\\a#b.txt", "#a#b.txt.gz", "LauncherCfg\\PatchTemp\\a#b.txt"},
      {"..\\data\\a.gz", "data\\a.gz.gz", "LauncherCfg\\PatchTemp\\data\\a.gz"},
      {"..\\data\\a.gzip.pak", "data\\a.gzip.pak.gz", "LauncherCfg\\PatchTemp\\data\\a.gzip.pak"},
      {"..\\\xD6\xD0\\\x95\\x.dat", "\xD6\xD0\\\x95\\x.dat.gz",
       "LauncherCfg\\PatchTemp\\\xD6\xD0\\\x95\\x.dat"},
      {"#..\\bin\\\xBB\\", "#bin\\\xBB\\.gz", "LauncherCfg\\PatchTemp\\bin\\\xBB\\"},
  };
  for (const NameRow& r : rows) {
    SCOPED_TRACE(r.list);
    EXPECT_EQ(DownloadName(r.list), r.download);
    EXPECT_EQ(fetcher::FetchedFilePath(r.download), r.fetched);
    EXPECT_EQ(ListNameFromDownloadName(r.download), r.list);
  }
}

TEST(FileListName, NamesOutsideTheUsualShape) {
  // Without "..\\" nothing is taken off, and the way back adds it.
  EXPECT_EQ(DownloadName("launcher.exe"), "launcher.exe.gz");
  // The '#' mark stays in front: on the way back "..\\" is put after it.
  EXPECT_EQ(ListNameFromDownloadName("launcher.exe.gz"), "..\\launcher.exe");
  // A download name without ".gz" stays whole.
  EXPECT_EQ(ListNameFromDownloadName("data\\a.pak"), "..\\data\\a.pak");
  EXPECT_EQ(ListNameFromDownloadName("#bin\\x"), "#..\\bin\\x");
}

}  // namespace
