/*
 * Tests the headless view, which writes to a stdio stream and turns status text into UTF-8 through
 * the converter it is given. Each test writes into an in-memory stream so the exact bytes can be
 * compared. With the terminal flag false, only status lines are written, each only when the status
 * changes. With the flag true, one progress line is redrawn in place after every change, using a
 * carriage return and an erase-to-end-of-line sequence. Status lines are printed above it, and the
 * line is closed when the view is destroyed. File choice asks for a typed path only when a line
 * reader is given.
 */
#include "launcher/app/headless_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/text.h"

namespace {

// A console in memory: what the view wrote, byte for byte.
class Console {
 public:
  // open_memstream keeps buffer_ and size_ updated on flush and close; both are declared before
  // stream_ so they are initialised first.
  Console() : stream_(open_memstream(&buffer_, &size_)) {}
  ~Console() {
    // The stream must be closed before its buffer is freed.
    if (stream_) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* stream() { return stream_; }
  std::string Text() {
    // Without the flush, buffer_ and size_ may not yet hold the latest writes.
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

// Converter handed to the view; the test strings are GBK bytes, and the expected output is the
// UTF-8 they convert to.
std::string Utf8(const std::string& gbk) { return platform::text::AnsiToUtf8(gbk); }

const std::string kDownloading = "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8\xCE\xC4\xBC\xFE";  // "正在下载文件"

TEST(HeadlessView, PipeGetsEachNewStatusOnceAndNoProgressLine) {
  Console console;
  {
    CHeadlessView view(console.stream(), false, Utf8);
    view.SetStatusText(kDownloading);
    view.SetTotalProgress(0.25);
    view.SetSpeedText("512kb/s");
    view.SetStatusText(kDownloading);  // repeated with every progress report
    view.SetSizeText("1.00MB / 4.00MB");
    view.SetStatusText("done");
  }
  // Pipe mode: the first status once, its repeat suppressed, then "done"; the progress, speed and
  // size setters write nothing here.
  EXPECT_EQ(console.Text(),
            "\xE6\xAD\xA3\xE5\x9C\xA8\xE4\xB8\x8B\xE8\xBD\xBD\xE6\x96\x87\xE4\xBB\xB6\ndone\n");
}

TEST(HeadlessView, TerminalRedrawsOneProgressLineAroundStatusLines) {
  Console console;
  {
    // An identity converter keeps the expected text readable.
    CHeadlessView view(console.stream(), true, [](const std::string& s) { return s; });
    view.SetStatusText("checking");
    view.SetSizeText("1.00MB / 4.00MB");
    view.SetSpeedText("512kb/s");
    view.SetTimeText("00:00:06");
    view.SetTotalProgress(0.25);
    view.SetTotalProgress(0.25);  // unchanged: not drawn again
    EXPECT_EQ(view.ProgressLine(), "25.00 %  1.00MB / 4.00MB  512kb/s  00:00:06");
    view.SetStatusText("installing");
    view.SetTotalProgress(1.0);
    EXPECT_EQ(view.ProgressLine(), "100 %  1.00MB / 4.00MB  512kb/s  00:00:06");
  }
  const std::string e = "\r\x1b[K";
  // Trace: "checking" comes before any progress line, so it needs no erase. Each setter then
  // redraws the line with defaults for unset parts (0.00 %, 0kb/s, 00:00:00), and the repeated
  // 0.25 draws nothing. "installing" erases the line, prints itself with a newline, and the line
  // is redrawn. 1.0 shows as "100 %", not "100.00 %", and destruction ends the line with "\n".
  EXPECT_EQ(console.Text(), "checking\n" +                                           //
                                e + "0.00 %  1.00MB / 4.00MB  0kb/s  00:00:00" +     //
                                e + "0.00 %  1.00MB / 4.00MB  512kb/s  00:00:00" +   //
                                e + "0.00 %  1.00MB / 4.00MB  512kb/s  00:00:06" +   //
                                e + "25.00 %  1.00MB / 4.00MB  512kb/s  00:00:06" +  //
                                e + "installing\n" +                                 //
                                e + "25.00 %  1.00MB / 4.00MB  512kb/s  00:00:06" +  //
                                e + "100 %  1.00MB / 4.00MB  512kb/s  00:00:06" + "\n");
}

TEST(HeadlessView, KeepsButtonsVisibilityAndAnswersBoxesWithTheDefault) {
  Console console;
  CHeadlessView view(console.stream(), false, Utf8);
  // Buttons start hidden; index 9 is within range.
  EXPECT_EQ(view.Button(9), ButtonState::Hidden);
  view.SetButtonState(9, ButtonState::Disabled);
  view.SetButtonState(17, ButtonState::Normal);  // out of range: ignored
  EXPECT_EQ(view.Button(9), ButtonState::Disabled);
  EXPECT_FALSE(view.Visible());
  view.SetVisible(true, true);
  EXPECT_TRUE(view.Visible());
  // Boxes get no input and return the default answer, Yes for a Yes/No box.
  EXPECT_EQ(
      view.ShowMessage("q", "t", platform::MessageBoxButtons::YesNo, platform::MessageBoxIcon::Question),
      platform::MessageBoxAnswer::Yes);
  view.SetVersionTexts("cur 1.0", "");
  view.SetVersionTexts("cur 1.0", "");
  view.SetVersionTexts("cur 1.0", "srv 1.1");
  // Version texts print only when they change: the repeated call prints nothing, and an empty
  // server text is left out, so the line has no separator.
  EXPECT_EQ(console.Text(), "cur 1.0\ncur 1.0  srv 1.1\n");
}

}  // namespace

// A file is chosen by typing its path; without a terminal nobody can type
// one, and an empty line cancels.
TEST(HeadlessView, FileChoiceReadsATypedPathOnlyWhenSomeoneCanType) {
  // One row per case: whether a reader exists, what it returns, and the expected result and path.
  struct Row {
    const char* name;
    bool reader;       // standard input is a terminal
    const char* line;  // what was typed; nullptr: input ended
    bool chosen;
    const char* path;
  } rows[] = {
      {"no terminal", false, "/games/a.xpack", false, ""},
      {"a typed path, blanks and line end dropped", true, "  /games/My Patch.xpack \r", true,
       "/games/My Patch.xpack"},
      {"an empty line", true, " \r", false, ""},
      {"input ended", true, nullptr, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Console console;
    int asked = 0;
    // Left empty, the reader stands for a standard input that is not a terminal.
    CHeadlessView::LineReader reader;
    if (row.reader) {
      reader = [&](std::string& line) {
        ++asked;
        if (!row.line) return false;
        line = row.line;
        return true;
      };
    }
    CHeadlessView view(
        console.stream(), false, [](const std::string& t) { return t; }, reader);
    // Starting from "left over" checks that every refusal also clears the path.
    std::string path = "left over";
    EXPECT_EQ(view.ChooseFile("*.xpack", "packages|*.xpack", path), row.chosen);
    EXPECT_EQ(path, row.path);
    EXPECT_EQ(asked, row.reader ? 1 : 0);
    // The filter text is printed as the prompt only when someone can type.
    EXPECT_EQ(console.Text().find("packages|*.xpack") != std::string::npos, row.reader) << console.Text();
  }
}
