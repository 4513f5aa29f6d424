// New windows of the page go to the desktop's browser (a recording
// xdg-open on PATH stands in for it), web addresses only.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/qt/browser_qt.h"
#include "tests/launcher/browser/browser_test_env.h"
#include "tests/support/nginx_server.h"

namespace {

// The page's rectangle in window pixels; its middle, clicked below, is (60 + 100, 50 + 60) = (160,
// 110).
constexpr platform::Rect kArea{60, 50, 200, 120};

// Where the desktop's handler of the test's own scheme would have been
// started (the offscreen platform has no desktop to ask).
class SchemeRecorder : public QObject {
  Q_OBJECT
 public:
  // Every address handed to the handler of the test scheme, in order; it stays empty when no link
  // of that scheme reaches the desktop.
  std::vector<std::string> opened;
 public slots:
  // QDesktopServices calls this by the name "Open", so it must stay a slot; Q_OBJECT and the moc
  // include at the end of the file make that possible.
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

struct NewWindowCase {
  const char* name;
  // Only the first "OPENED" is replaced, so each body holds it once.
  const char* body;  // "OPENED" stands for the address opened
  bool click;        // the player clicks the middle of the page
};

class BrowserNewWindowTest : public ::testing::TestWithParam<NewWindowCase> {
 protected:
  void SetUp() override {
    dir_.Enter();  // the launcher log lands there
    browser_test::UseOffscreenWebEngine();
    ASSERT_TRUE(nginx_.running());
    // The script appends its first argument and a newline to "opened", so the exact check against
    // opened + "\n" shows it ran once with nothing else.
    std::ofstream(dir_ / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << (dir_ / "opened") << "'\n";
    ASSERT_EQ(std::system(("chmod +x '" + (dir_ / "xdg-open") + "'").c_str()), 0);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    // The temp folder goes first so this xdg-open is found before any real one; an unset PATH is
    // saved as empty and is restored as empty, not unset.
    setenv("PATH", (dir_.path() + ":" + savedPath_).c_str(), 1);
    QDesktopServices::setUrlHandler("vesktest", &scheme_, "Open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("vesktest");
    setenv("PATH", savedPath_.c_str(), 1);
  }
  // Empty until the script first runs, because the file does not exist yet.
  std::string Opened() const {
    std::ifstream in(dir_ / "opened");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing_support::TempDir dir_;
  testing_support::NginxServer nginx_;
  std::string savedPath_;
  SchemeRecorder scheme_;
};

TEST_P(BrowserNewWindowTest, WebAddressGoesToTheDesktopBrowserOnly) {
  const NewWindowCase& row = GetParam();
  const std::string opened = nginx_.Url("/opened.html");
  std::string body = row.body;
  // 6 is the length of "OPENED".
  body.replace(body.find("OPENED"), 6, opened);
  nginx_.Put("news/index.html", browser_test::Page("#102030", body));
  auto view = browser_test::MakeView(dir_);
  ASSERT_TRUE(view->CreateBrowser(nginx_.Url("/news/"), kArea));
  // The page is shown only once it is ready, and the click comes after it is shown.
  ASSERT_TRUE(browser_test::ServeUntil([&] { return view->BrowserReady(); }, 20000));
  view->ShowBrowser(kArea);
  if (row.click) {
    const int x = kArea.x + kArea.width / 2, y = kArea.y + kArea.height / 2;
    // The move comes before the press, as in a real click, so the press lands where the pointer
    // already is.
    view->HandleMouse({platform::MouseEventKind::Move, x, y, false});
    view->HandleMouse({platform::MouseEventKind::Press, x, y, true});
    view->HandleMouse({platform::MouseEventKind::Release, x, y, false});
  }
  EXPECT_TRUE(browser_test::ServeUntil([&] { return !Opened().empty(); }, 10000));
  EXPECT_EQ(Opened(), opened + "\n") << "once, and nothing but the web address";
  // Covers the unknown-scheme case: the page's own window.open must reach xdg-open, while the
  // "vesktest" link must not be passed to the desktop.
  EXPECT_EQ(scheme_.opened, std::vector<std::string>{}) << "no handler of another scheme";
}

// The link fills the whole page, so the middle click lands on it.
const char kFullPageLink[] =
    "<a target=\"_blank\" href=\"OPENED\" style=\"display:block;width:100%;height:100%\">news</a>";
// The click lands on the upper link; the page then opens the web address.
const char kUnknownSchemeLink[] =
    "<a href=\"vesktest://run\" style=\"display:block;width:100%;height:100%\" "
    "onclick=\"setTimeout(function(){window.open('OPENED')},300)\">run</a>";

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserNewWindowTest,
    ::testing::Values(NewWindowCase{"ScriptOpensAWindow", "<script>window.open('OPENED')</script>", false},
                      NewWindowCase{"BlankTargetLinkClicked", kFullPageLink, true},
                      NewWindowCase{"UnknownSchemeLinkClicked", kUnknownSchemeLink, true},
                      NewWindowCase{"LocalFileAndScriptSchemeRefused",
                                    "<script>window.open('file:///etc/passwd');"
                                    "window.open('javascript:1');window.open('OPENED')</script>",
                                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserNewWindowRule, OnlyWebAddressesWithAHost) {
  const struct {
    const char* url;
    bool allowed;
  } rows[] = {
      {"http://127.0.0.1:8080/a?b=c", true},
      {"https://example.com/", true},
      {"HTTP://Example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://host/share", false},
      {"http:///no-host", false},
      {"data:text/html,x", false},
      {"", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(platform::qt::MayOpenInDesktopBrowser(row.url), row.allowed) << row.url;
}

}  // namespace

#include "browser_new_window_test.moc"
