/*
 * Checks how a layout's string table is read into the shared StringTable, how the error text for a
 * failed patch is filled in from a table template, and that LoadLayout shows exactly one error box
 * when the layout has no string table. StringTable is global state that each load replaces, so
 * every check sets up the table it needs first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/app/layout_file.h"
#include "launcher/app/string_table_loader.h"
#include "launcher/update/string_table.h"
#include "platform/message_box.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(LayoutStringTable, FirstEntryCountsAndBackslashNBreaksTheLine) {
  TiXmlDocument doc;
  doc.Parse(
      "<stringtable>"
      "<string code=\"TWO_LINES\" text=\"first\\nsecond\\n\"/>"
      "<string code=\"DUP\" text=\"first wins\"/>"
      "<string code=\"DUP\" text=\"ignored\"/>"
      "<other code=\"NOT_A_STRING\" text=\"x\"/>"
      "<string text=\"no code\"/>"
      "<string code=\"EMPTY\"/>"
      "</stringtable>");
  // LoadStringTable keeps only <string> elements that have a code. A repeated code keeps its first
  // text, and an element with no text attribute gives an empty string rather than the missing
  // marker.
  ASSERT_TRUE(LoadStringTable(doc.FirstChildElement("stringtable")));
  // The backslash-n pair inside the attribute becomes CR LF, so "first\nsecond\n" ends in two line
  // breaks, the trailing one included.
  EXPECT_EQ(StringTable::Text("TWO_LINES"), "first\r\nsecond\r\n");
  EXPECT_EQ(StringTable::Text("DUP"), "first wins");
  // Any code that is not in the table gives the literal "nullString". This includes a code that
  // appears only on a non-string element.
  EXPECT_EQ(StringTable::Text("NOT_A_STRING"), "nullString");
  EXPECT_EQ(StringTable::Text("EMPTY"), "");
  EXPECT_EQ(StringTable::Text("ABSENT"), "nullString");

  EXPECT_FALSE(LoadStringTable(nullptr));
  EXPECT_EQ(StringTable::Text("DUP"), "nullString") << "an absent table leaves it empty";
}

TEST(LayoutErrorBox, TextIsFilledFromTheTableTemplate) {
  // Error code 0 and a message holding a backslash, which must reach the filled-in text unchanged.
  const PatchException error(0, _tstringA("bad:LauncherCfg\\NewLauncherCfg.xml"));
  struct Row {
    const char* name;
    const char* templateText;  // nullptr: no entry
    const char* expected;
  } rows[] = {
      {"no entry", nullptr, "nullString"},
      {"code and message", "code %d\r\ninfo %s (100%%)",
       "code 0\r\ninfo bad:LauncherCfg\\NewLauncherCfg.xml (100%)"},
      {"message only", "%s", "bad:LauncherCfg\\NewLauncherCfg.xml"},
      {"a conversion of another kind: shown as it stands", "%d %n %s", "%d %n %s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from an empty table, so a template set by an earlier row cannot leak into
    // the next one.
    StringTable::Load({});
    if (row.templateText) StringTable::Set("PATCH_EXCEPTION_ERROR_INFO", row.templateText);
    // Only %d (the code), %s (the message) and %% are filled in. A template with any other
    // conversion, such as %n, comes back exactly as written.
    EXPECT_EQ(LayoutErrorText(error), row.expected);
  }
}

TEST(LayoutErrorBox, MissingStringTableShowsTheErrorBox) {
  TempDir dir;
  dir.Enter();
  WriteFile(dir / "layout.xml", "<root><window caption=\"c\"/><lineSelectDlg/></root>");
  std::vector<platform::MessageBoxRequest> boxes;
  platform::ScopedMessageBoxHandler recorder([&](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    return platform::MessageBoxAnswer::Ok;
  });
  // A stale entry shows that the failed load clears the table rather than leaving old texts for
  // the box.
  StringTable::Set("ERROR", "stale");
  Layout layout;
  // The layout has no stringtable element, so the load fails and reports through a single error
  // box with an OK button.
  EXPECT_FALSE(LoadLayout("layout.xml", "", layout));
  ASSERT_EQ(boxes.size(), 1u);
  // The table is read last, so a failed load finds none of its own texts.
  EXPECT_EQ(boxes[0].text, "nullString");
  EXPECT_EQ(boxes[0].title, "nullString");
  EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);
  EXPECT_EQ(boxes[0].buttons, platform::MessageBoxButtons::Ok);

  // An empty stringtable element is enough for success, even with no window element.
  WriteFile(dir / "layout.xml", "<root><lineSelectDlg/><stringtable/></root>");
  EXPECT_TRUE(LoadLayout("layout.xml", "", layout));
  EXPECT_EQ(boxes.size(), 1u) << "no box for a good file";
}

}  // namespace
