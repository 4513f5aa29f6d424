/*
 * Checks the fixed-size byte records sent to the platform window, comparing each byte against a
 * zero-filled buffer with fields placed at set offsets. It also checks the cutting of double-byte
 * status and version texts, and the profile lookup that gives the platform's window names. The
 * peer tests write a settings file into isolated folders, start a recording fake platform and
 * compare the hex of what it received with records built locally, so delivery and layout are
 * checked together. Which records each reporter mode sends is fixed here: mode 0 sends reply and
 * progress, and mode 2 sends progress and result.
 */
#include "launcher/app/platform_reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "launcher/app/gbk_cut.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr char kCaption[] = "Tarn \xB8\xFC\xD0\xC2";  // "Tarn 更新"

// Every named field sits at its offset; every other byte is zero.
void ExpectRecord(const std::vector<uint8_t>& record, size_t size,
                  const std::map<size_t, std::string>& fields) {
  ASSERT_EQ(record.size(), size);
  std::vector<uint8_t> expected(size, 0);
  for (const auto& field : fields) {
    ASSERT_LE(field.first + field.second.size(), size);
    std::copy(field.second.begin(), field.second.end(), expected.begin() + field.first);
  }
  // A byte-by-byte comparison names the first differing offset. The ASSERT returns from this
  // helper at that byte instead of listing every later one.
  for (size_t i = 0; i < size; ++i) {
    ASSERT_EQ(record[i], expected[i]) << "byte " << i;
  }
}

// Little-endian, low byte first: 82 gives the bytes 0x52, 0, 0, 0.
std::string U32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

TEST(PlatformRecords, CheckVersionReplyLayout) {
  // A 1312-byte reply: the number at 0, the two versions at 12 and 272, a fixed name at 532 and
  // the caption at 792; bytes 4 to 11 stay zero.
  ExpectRecord(BuildCheckVersionReply(82, "2026.12.01.1", "2026.12.05.3", kCaption), 1312,
               {{0, U32(82)},
                {12, "2026.12.01.1"},
                {272, "2026.12.05.3"},
                {532, "VESK_LAUNCHER_TARN"},
                {792, kCaption}});
  // A negative number is stored in two's complement, so -2 becomes 0xFFFFFFFE. Empty strings leave
  // their fields all zero, and only the fixed name is still written.
  ExpectRecord(BuildCheckVersionReply(-2, "1", "", ""), 1312,
               {{0, U32(0xFFFFFFFEu)}, {12, "1"}, {532, "VESK_LAUNCHER_TARN"}});
}

TEST(PlatformRecords, ProgressReportLayout) {
  const std::string status = "\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE....";
  // Both sizes are above 2^31, showing they fill all 32 bits unsigned.
  ExpectRecord(BuildProgressReport(82, status, 3000000000u, 4000000000u, kCaption), 1060,
               {{0, U32(82)},
                {4, U32(3000000000u)},
                {8, U32(4000000000u)},
                {20, status},
                {280, "VESK_LAUNCHER_TARN"},
                {540, kCaption}});
}

TEST(PlatformRecords, UpdateResultLayout) {
  ExpectRecord(BuildUpdateResult(7, true, "1.0", "1.1"), 1316,
               {{0, U32(7)}, {4, U32(1)}, {276, "1.0"}, {536, "1.1"}});
  // The flag takes a whole 32-bit word: true writes 1 at offset 4, and false leaves it zero.
  ExpectRecord(BuildUpdateResult(7, false, "1.0", "1.1"), 1316, {{0, U32(7)}, {276, "1.0"}, {536, "1.1"}});
}

TEST(PlatformRecords, LongTextIsCutBetweenCharactersAndStaysTerminated) {
  std::string caption = "a";
  while (caption.size() < 300) caption += "\xB8\xFC";  // "a" then double-byte characters
  std::vector<uint8_t> record = BuildCheckVersionReply(82, "v", "w", caption);
  // 259 bytes would end inside a character: 1 + 129 * 2 = 259 fits exactly.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[792])), caption.substr(0, 259));
  std::string even = "\xB8\xFC";
  while (even.size() < 300) even += "\xB8\xFC";
  record = BuildCheckVersionReply(82, "v", "w", even);
  // With only double-byte characters, 259 bytes would split the 130th character, so the text stops
  // at 258 and the next two bytes stay zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[792])), even.substr(0, 258));
  EXPECT_EQ(record[792 + 258], 0);
  EXPECT_EQ(record[792 + 259], 0);
}

TEST(GbkCut, StatusTextNeverSplitsACharacter) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  } rows[] = {
      {"75 bytes stay", std::string(75, 'x'), std::string(75, 'x')},
      {"80 bytes: 70 and a mark", std::string(80, 'x'), std::string(70, 'x') + " ..."},
      {"a character across byte 70 is dropped whole", std::string(69, 'x') + "\xD5\xFD" + std::string(9, 'y'),
       std::string(69, 'x') + " ..."},
      {"a character ending at byte 70 stays", std::string(68, 'x') + "\xD5\xFD" + std::string(9, 'y'),
       std::string(68, 'x') + "\xD5\xFD ..."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ShortenStatusText(row.text), row.expected);
  }
  EXPECT_EQ(CutGbkText("ab\xD5", 3), "ab\xD5") << "a lone lead byte at the end counts as one byte";
  EXPECT_EQ(ShortenShownVersion("2026.12.01.10"), "2026.12.01.10");
  // A 13-byte version stays whole. A longer one keeps its first 12 bytes plus "..", or 11 when
  // byte 12 is the first half of a character, as the next case shows.
  EXPECT_EQ(ShortenShownVersion("2026.12.01.1-hotfix-3"), "2026.12.01.1..");
  EXPECT_EQ(ShortenShownVersion("12345678901\xB0\xE6\xB1\xBE"), "12345678901..") << "no half character";
}

// The text mixes CRLF endings, a padded section name, a lower-case key, a quoted value, a key
// repeated within one section and a second section of the same name in other case. The first
// WndClassName of the matched section wins over "second".
TEST(IniFile, ProfileRules) {
  const std::string text =
      "; settings\r\n"
      "[Other]\r\nWndClassName=wrong\r\n"
      "[ VESKNET ]\r\n"
      "  wndclassname =  PlatformClass  \r\n"
      "WindowName=\"Vesk Platform\"\r\n"
      "Empty=\r\n"
      "WndClassName=second\r\n"
      "[VeskNet]\r\nLater=x\r\n";
  struct Row {
    const char *name, *section, *key, *expected;
  } rows[] = {
      {"section and key without case, value trimmed", "VeskNet", "WndClassName", "PlatformClass"},
      {"quotes removed", "VeskNet", "WindowName", "Vesk Platform"},
      {"an empty value is empty, not the default", "VeskNet", "Empty", ""},
      {"missing key: default", "VeskNet", "Missing", "(default)"},
      {"missing section: default", "Absent", "WndClassName", "(default)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindIniValue(text, row.section, row.key, "(default)", 259), row.expected);
  }
  // The last argument caps the result: a 300-byte value comes back as 259 bytes.
  EXPECT_EQ(FindIniValue("[s]\nk=" + std::string(300, 'v'), "s", "k", "", 259), std::string(259, 'v'));
  // A file that cannot be read gives the default.
  EXPECT_EQ(ReadIniString("no\\such\\file.db", "s", "k", "dflt", 259), "dflt");
}

class PlatformPeerTest : public ::testing::Test {
 protected:
  void WriteSettings(const std::string& content) {
    mkdir((folders_ / "appdata/Vesknet").c_str(), 0755);
    WriteFile(folders_ / "appdata/Vesknet/Vesknet.db", content);
  }
  app_test::IsolatedUserFolders folders_;
};

// With no settings file, both names are empty.
TEST_F(PlatformPeerTest, NamesComeFromTheSettingsFile) {
  PlatformWindowNames none = ReadPlatformWindowNames();
  EXPECT_EQ(none.className, "");
  EXPECT_EQ(none.windowName, "");
  WriteSettings("[VeskNet]\r\nWndClassName=VeskPlatformWnd\r\nWindowName=Vesk Platform\r\n");
  PlatformWindowNames names = ReadPlatformWindowNames();
  EXPECT_EQ(names.className, "VeskPlatformWnd");
  EXPECT_EQ(names.windowName, "Vesk Platform");
}

TEST_F(PlatformPeerTest, WithoutNamesNoWindowIsChosen) {
  platform::WindowHandle own = platform::CreateWindow(
      "SomeWindow", "Some", [](auto, auto, auto, auto) -> platform::LResult { return 0; });
  ASSERT_NE(own, 0u);
  // With both names empty, nothing is chosen, not the first window. With both given, both must
  // match, as the "Other" title shows.
  EXPECT_EQ(FindPlatformWindow({}), 0u);
  EXPECT_EQ(FindPlatformWindow({"SomeWindow", ""}), own);
  EXPECT_EQ(FindPlatformWindow({"", "Some"}), own);
  EXPECT_EQ(FindPlatformWindow({"SomeWindow", "Other"}), 0u);
  platform::DestroyWindow(own);
}

// The fake platform records what reaches its window; the bytes must be the
// records, and only the ones each mode sends.
TEST_F(PlatformPeerTest, RecordsReachTheRealPeerByMode) {
  WriteSettings("[VeskNet]\r\nWndClassName=VeskPlatformWnd\r\nWindowName=Vesk Platform\r\n");
  const std::string record = folders_ / "platform.rec";
  platform::Process peer;
  // The fake exits after the four records it waits for, and the test expects exit code 0, so a
  // missing or extra record shows up in the exit or in the comparison below.
  ASSERT_TRUE(peer.Start(app_test::BinDir() + "/fake_platform",
                         {"--record", record, "--class", "VeskPlatformWnd", "--title", "Vesk Platform",
                          "--lifetime-ms", "20000", "wait-records", "4"}));
  const PlatformWindowNames names = ReadPlatformWindowNames();
  // Records are only sent once the fake's window can be found by those names.
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return FindPlatformWindow(names) != 0; }, 10000));

  const std::string status = "\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE....";
  CPlatformReporter normal(names, 0, 82, kCaption);
  EXPECT_TRUE(normal.SendCheckVersionReply("1.0", "1.1"));
  EXPECT_TRUE(normal.SendProgressReport(status, 1048576, 4194304));
  // Mode 0 refuses the result and mode 2 refuses the reply, both by returning false, so exactly
  // four records reach the peer.
  EXPECT_FALSE(normal.SendUpdateResult(true, "1.0", "1.1")) << "the result belongs to mode 2 only";

  CPlatformReporter byPlatform(names, 2, 91, kCaption);
  EXPECT_FALSE(byPlatform.SendCheckVersionReply("1.0", "1.1")) << "no reply in mode 2";
  EXPECT_TRUE(byPlatform.SendProgressReport(status, 5, 10));
  EXPECT_TRUE(byPlatform.SendUpdateResult(false, "1.0", "1.1")) << "mode 2 ends after the result";

  int code = -1;
  ASSERT_EQ(peer.WaitForExit(15000, &code), platform::Process::Wait::Exited);
  EXPECT_EQ(code, 0);

  // Lower-case hex, two digits per byte, matching the "copydata <kind> <size> <hex>" lines the
  // fake records.
  auto hex = [](const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
  };
  std::vector<std::string> expected = {
      "copydata 10025 1312 " + hex(BuildCheckVersionReply(82, "1.0", "1.1", kCaption)),
      "copydata 10026 1060 " + hex(BuildProgressReport(82, status, 1048576, 4194304, kCaption)),
      "copydata 10026 1060 " + hex(BuildProgressReport(91, status, 5, 10, kCaption)),
      "copydata 10027 1316 " + hex(BuildUpdateResult(91, false, "1.0", "1.1")),
  };
  std::vector<std::string> got;
  std::istringstream lines(ReadFile(record));
  for (std::string line; std::getline(lines, line);) {
    // Only lines starting with "copydata " are compared, so other lines the fake writes do not
    // matter.
    if (line.rfind("copydata ", 0) == 0) got.push_back(line);
  }
  EXPECT_EQ(got, expected);
}

TEST_F(PlatformPeerTest, ModeTwoClosesEvenWithoutAPlatform) {
  CPlatformReporter byPlatform({"NoSuchPlatform", ""}, 2, 82, kCaption);
  // Mode 2 reports the result as sent even when no window has these names, while a progress report
  // to the same missing window fails.
  EXPECT_TRUE(byPlatform.SendUpdateResult(false, "1.0", "1.1"));
  EXPECT_FALSE(byPlatform.SendProgressReport("x", 1, 2));
}

}  // namespace
