/*
 * Writes status and version texts as permanent console lines. On a terminal, one progress line is
 * rebuilt from the speed, time, size, percentage and spinner state and is redrawn in place.
 * progressShown_ and drawn_ track what the terminal shows. Before each permanent line or message
 * box, the progress line is erased; afterwards it is drawn again below.
 */
#include "launcher/app/headless_view.h"

#include "platform/console.h"

namespace {

// Carriage return to column 0, then the ANSI sequence that erases to the end of the line.
constexpr char kEraseLine[] = "\r\x1b[K";

// Clamps to "0.00 %" below zero and to "100 %" at or above one; 0.4567 gives "45.67 %".
std::string Percentage(double progress) {
  double percent = progress * 100.0;
  char text[32];
  if (percent >= 100.0) {
    std::snprintf(text, sizeof text, "%d %%", 100);
  } else {
    std::snprintf(text, sizeof text, "%.2f %%", percent < 0.0 ? 0.0 : percent);
  }
  return text;
}

}  // namespace

CHeadlessView::CHeadlessView()
    : CHeadlessView(
          stderr, platform::StandardErrorIsTerminal(),
          [](const std::string& text) { return platform::ToConsoleText(text); },
          platform::StandardInputIsTerminal() ? LineReader([](std::string& line) {
            if (!platform::ReadStandardInputLine(line)) return false;
            // Console text is turned back into the launcher's own encoding before it is used.
            line = platform::FromConsoleText(line);
            return true;
          })
                                              : LineReader()) {}

CHeadlessView::CHeadlessView(std::FILE* out, bool terminal, Encoder encode, LineReader readLine)
    : out_(out), terminal_(terminal), encode_(std::move(encode)), readLine_(std::move(readLine)) {}

CHeadlessView::~CHeadlessView() {
  // Ends the progress line so that output after the launcher starts on a new line.
  if (progressShown_) {
    std::fputs("\n", out_);
    std::fflush(out_);
  }
}

std::string CHeadlessView::ProgressLine() const {
  std::string line = Percentage(progress_) + "  " + size_ + "  " + speed_ + "  " + time_;
  if (spinner_) line += "  ...";
  return line;
}

void CHeadlessView::ClearProgress() {
  if (progressShown_) std::fputs(kEraseLine, out_);
}

void CHeadlessView::DrawProgress() {
  // Off a terminal nothing is drawn, so progressShown_ stays false and ClearProgress does nothing.
  if (!terminal_) return;
  std::string line = ProgressLine();
  // Skips a redraw that would show the same text.
  if (progressShown_ && line == drawn_) return;
  std::fputs(kEraseLine, out_);
  std::fputs(encode_(line).c_str(), out_);
  std::fflush(out_);
  drawn_ = line;
  progressShown_ = true;
}

void CHeadlessView::WriteLine(const std::string& text) {
  ClearProgress();
  std::fputs(encode_(text).c_str(), out_);
  std::fputs("\n", out_);
  std::fflush(out_);
  // Resets drawn_ and the flag so that DrawProgress does not skip the line it now draws below the
  // new text.
  if (progressShown_) {
    drawn_.clear();
    progressShown_ = false;
    DrawProgress();
  }
}

void CHeadlessView::SetStatusText(const std::string& text) {
  if (text == status_) return;  // progress reports repeat the status many times a second
  status_ = text;
  WriteLine(text);
}

void CHeadlessView::SetSpeedText(const std::string& text) {
  speed_ = text;
  DrawProgress();
}

void CHeadlessView::SetTimeText(const std::string& text) {
  time_ = text;
  DrawProgress();
}

void CHeadlessView::SetSizeText(const std::string& text) {
  size_ = text;
  DrawProgress();
}

void CHeadlessView::SetVersionTexts(const std::string& current, const std::string& server) {
  if (current == current_ && server == server_) return;
  current_ = current;
  server_ = server;
  // Example: current "1.0.3" and server "1.0.4" give the line "1.0.3  1.0.4".
  WriteLine(server.empty() ? current : current + "  " + server);
}

void CHeadlessView::SetTotalProgress(double value) {
  progress_ = value;
  DrawProgress();
}

void CHeadlessView::SetSpinner(bool on) {
  spinner_ = on;
  // A spinner change alone never brings up the progress line for the first time.
  if (progressShown_) DrawProgress();
}

void CHeadlessView::SetButtonState(int index, ButtonState state) {
  // An index outside 0 to kButtonCount - 1 is ignored; reading such an index gives Hidden.
  if (index >= 0 && index < kButtonCount) buttons_[index] = state;
}

ButtonState CHeadlessView::Button(int index) const {
  return index >= 0 && index < kButtonCount ? buttons_[index] : ButtonState::Hidden;
}

// Only the flag is kept; bringToFront has no effect here.
void CHeadlessView::SetVisible(bool visible, bool) { visible_ = visible; }

platform::MessageBoxAnswer CHeadlessView::ShowMessage(const std::string& text, const std::string& title,
                                                      platform::MessageBoxButtons buttons,
                                                      platform::MessageBoxIcon icon) {
  // Erases the progress line so that nothing is left half drawn on the console while the box is
  // open.
  ClearProgress();
  std::fflush(out_);
  platform::MessageBoxAnswer answer = platform::ShowMessageBox(text, title, buttons, icon);
  if (progressShown_) {
    drawn_.clear();
    progressShown_ = false;
    DrawProgress();
  }
  return answer;
}

bool CHeadlessView::ChooseFile(const std::string& defaultExtension, const std::string& filter,
                               std::string& path) {
  path.clear();
  // Without a line reader nobody can answer, so choosing a file fails at once.
  if (!readLine_) return false;
  WriteLine(filter.empty() ? defaultExtension : filter);
  WriteLine("path (" + defaultExtension + ", empty to cancel):");
  std::string line;
  if (!readLine_(line)) return false;
  // Pasted paths bring their line end and often surrounding blanks.
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  // Example: "  C:\\a.zip \r\n" gives "C:\\a.zip". A line of blanks only counts as a cancel.
  path = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
  return true;
}
