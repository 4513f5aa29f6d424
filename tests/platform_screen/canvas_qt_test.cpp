// The Qt canvas's text against Qt's own drawing, and across the start of the screen.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/canvas.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

// "骨直", whose shapes differ between the Chinese and the Japanese forms.
const std::string kGuZhi = "\xb9\xc7\xd6\xb1";

TEST(CanvasText, HanGlyphsTakeTheSimplifiedChineseShapesAtNinetySixDpi) {
  // The same text drawn by Qt directly with each form of the font, 9 points = 12 pixels.
  auto reference = [](const char* family) {
    QImage image(60, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 60, 20), Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine,
               QString::fromUtf8("\xe9\xaa\xa8\xe7\x9b\xb4"));
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 60; ++x) pixels.push_back(qUnpremultiply(image.pixel(x, y)));
    }
    return pixels;
  };
  auto drawn = screen_test::Pixels(*screen_test::TextCanvas(kGuZhi));
  std::vector<uint32_t> chinese = reference("Noto Sans CJK SC"), japanese = reference("Noto Sans CJK JP");
  ASSERT_NE(chinese, japanese) << "the two forms look alike here: the check below would prove nothing";
  EXPECT_EQ(drawn, chinese);
}

TEST(CanvasText, DrawsTheSameBeforeAndAfterTheScreenOpens) {
  auto before = screen_test::Pixels(*screen_test::TextCanvas(screen_test::kServer));
  ASSERT_TRUE(platform::OpenScreen());  // offscreen in these tests
  EXPECT_EQ(screen_test::Pixels(*screen_test::TextCanvas(screen_test::kServer)), before);
}

}  // namespace
