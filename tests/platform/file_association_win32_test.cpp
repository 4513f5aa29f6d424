// Windows: the association as the system's own registry tool (reg.exe)
// exports it, in a type of its own that the test removes again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/file_association.h"
#include "platform/path.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;

// "Tarn离线更新包关联" (offline update package association) in GBK and UTF-8.
const std::string kDescriptionGbk = "Tarn\xc0\xeb\xcf\xdf\xb8\xfc\xd0\xc2\xb0\xfc\xb9\xd8\xc1\xaa";
const std::string kDescriptionUtf8 =
    "Tarn\xe7\xa6\xbb\xe7\xba\xbf\xe6\x9b\xb4\xe6\x96\xb0\xe5\x8c\x85\xe5\x85\xb3\xe8\x81\x94";

// reg.exe writes UTF-16LE; the characters here are all in the basic plane.
std::string Utf16LeToUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {  // after the byte order mark
    unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (c < 0x80) {
      if (c != '\r') out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A value as a .reg file spells it.
std::string RegQuoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

class FileAssociationWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    std::string tag = std::to_string(std::random_device()());
    extension_ = ".vtest" + tag;
    type_ = "VESK_TEST_" + tag;
  }
  void TearDown() override {
    for (const std::string& key : {extension_, type_}) Reg({"delete", kClasses + key, "/f"});
  }

  int Reg(const std::vector<std::string>& args) {
    platform::Process reg;
    if (!reg.Start(std::string(std::getenv("SystemRoot")) + "\\system32\\reg.exe", args)) return -1;
    int code = -1;
    return reg.WaitForExit(30000, &code) == platform::Process::Wait::Exited ? code : -1;
  }
  // Both keys as reg.exe exports them, in UTF-8.
  std::string Exported() {
    std::string text;
    for (const std::string& key : {extension_, type_}) {
      if (Reg({"export", kClasses + key, "export.reg", "/y"}) != 0) return "export of " + key + " failed";
      text += Utf16LeToUtf8(ReadFile(dir_ / "export.reg"));
    }
    return text;
  }

  const std::string kClasses = "HKCU\\Software\\Classes\\";
  testing_support::TempDir dir_;
  std::string extension_, type_;
};

TEST_F(FileAssociationWin32Test, WritesTheUsersClassesAndRepairsAChangedValue) {
  std::string program = dir_.path() + "\\My Games\\launcher.exe";
  for (char& c : program) c = c == '/' ? '\\' : c;
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Classes\\";
  const std::string expected =
      "Windows Registry Editor Version 5.00\n\n" + key + extension_ + "]\n@=\"" + type_ +
      "\"\n\nWindows Registry Editor Version 5.00\n\n" + key + type_ + "]\n@=\"" + kDescriptionUtf8 +
      "\"\n\n" + key + type_ + "\\DefaultIcon]\n@=" + RegQuoted(program) + "\n\n" + key + type_ +
      "\\shell]\n\n" + key + type_ + "\\shell\\open]\n\n" + key + type_ +
      "\\shell\\open\\command]\n@=" + RegQuoted("\"" + program + "\" \"%1\"") + "\n\n";

  platform::FileAssociation a{extension_, type_, kDescriptionGbk, platform::FromNativePath(program),
                              platform::FromNativePath(program)};
  ASSERT_TRUE(platform::RegisterFileAssociation(a));
  EXPECT_EQ(Exported(), expected);

  // Another program took the type over and dropped the icon: the next start
  // puts everything back.
  ASSERT_EQ(Reg({"add", kClasses + type_ + "\\shell\\open\\command", "/ve", "/d", "other.exe %1", "/f"}), 0);
  ASSERT_EQ(Reg({"delete", kClasses + type_ + "\\DefaultIcon", "/f"}), 0);
  ASSERT_TRUE(platform::RegisterFileAssociation(a));
  EXPECT_EQ(Exported(), expected);
}

TEST_F(FileAssociationWin32Test, WithoutAnIconThereIsNoIconKey) {
  ASSERT_TRUE(platform::RegisterFileAssociation({extension_, type_, "d", "C:\\launcher.exe", ""}));
  std::string exported = Exported();
  EXPECT_EQ(exported.find("DefaultIcon"), std::string::npos) << exported;
  EXPECT_NE(exported.find("@=\"\\\"C:\\\\launcher.exe\\\" \\\"%1\\\"\""), std::string::npos) << exported;
}

}  // namespace
