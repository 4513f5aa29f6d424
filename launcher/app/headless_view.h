// The main window for a launcher without a display: each new status text is
// one line on the console; on a terminal one more line shows the progress
// (percentage, size, speed, time left) and redraws itself in place.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "launcher/ui/main_view.h"

class CHeadlessView : public IMainView {
 public:
  using Encoder = std::function<std::string(const std::string&)>;
  // One line the player typed (launcher text); false when none came.
  using LineReader = std::function<bool(std::string& line)>;

  // Standard error, in the console's encoding; a file is chosen by typing
  // its path only when standard input is a terminal.
  CHeadlessView();
  // `out` stays the caller's; `encode` turns GBK into what `out` shows; an
  // empty `readLine` means nobody can answer a question.
  CHeadlessView(std::FILE* out, bool terminal, Encoder encode, LineReader readLine = {});
  ~CHeadlessView() override;

  void SetStatusText(const std::string& text) override;
  void SetSpeedText(const std::string& text) override;
  void SetTimeText(const std::string& text) override;
  void SetSizeText(const std::string& text) override;
  void SetVersionTexts(const std::string& current, const std::string& server) override;
  void SetTotalProgress(double value) override;
  void SetSpinner(bool on) override;
  void SetButtonState(int index, ButtonState state) override;
  void SetVisible(bool visible, bool bringToFront) override;
  void Minimise() override {}
  bool ChooseFile(const std::string& defaultExtension, const std::string& filter, std::string& path) override;
  platform::MessageBoxAnswer ShowMessage(const std::string& text, const std::string& title,
                                         platform::MessageBoxButtons buttons,
                                         platform::MessageBoxIcon icon) override;

  // The progress line as it is drawn now.
  std::string ProgressLine() const;
  ButtonState Button(int index) const;
  bool Visible() const { return visible_; }

 private:
  void WriteLine(const std::string& text);
  void ClearProgress();
  void DrawProgress();

  std::FILE* out_;
  bool terminal_;
  Encoder encode_;
  LineReader readLine_;
  std::string status_;
  std::string speed_ = "0kb/s", time_ = "00:00:00", size_ = "0.0Mb/0.0Mb";
  std::string current_, server_;
  double progress_ = 0.0;
  bool spinner_ = false;
  bool progressShown_ = false;  // a progress line is on the terminal
  std::string drawn_;           // what it shows
  bool visible_ = false;
  ButtonState buttons_[kButtonCount] = {};
};
