/*
 * Paints the progress bar's track and fill, and the spinner's frames. The track is a dark rounded
 * bar with faint tenths. The fill runs from deep blue to a hot right end and is overlaid, inside
 * its clipped shape, with a sheen, slanted stripes and a glow. Each spinner frame starts from the
 * background piece under the spinner, then draws a ring of dots whose bright head moves one place
 * per frame.
 */
#include "progress_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "skin_layout.h"
#include "skin_shapes.h"

namespace skin {

namespace {
constexpr qreal kBarRadius = 3;
}

QImage PaintProgressBack() {
  QImage image = NewCanvas(kProgress.size());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(QPointF(0, 0), QSizeF(kProgress.size())).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(track.topLeft(), track.bottomLeft());
  fill.setColorAt(0, QColor(2, 4, 8, 235));
  fill.setColorAt(1, QColor(10, 16, 28, 235));
  p.setPen(QPen(WithAlpha(palette::kSky, 70), 1));
  p.setBrush(fill);
  p.drawRoundedRect(track, kBarRadius, kBarRadius);
  // Notches every tenth, faint, so an empty bar still reads as a scale.
  for (int i = 1; i < 10; ++i) {
    // Nine notches, one per tenth. For a width of 400 they sit at 40, 80 and so on to 360.
    const qreal x = kProgress.width() * i / 10.0;
    p.fillRect(QRectF(x, 3, 1, kProgress.height() - 6), WithAlpha(palette::kSky, 40));
  }
  return image;
}

QImage PaintProgressMid() {
  QImage image = NewCanvas(kProgress.size());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = kProgress.width(), h = kProgress.height();
  // The fill is inset by 1 and its radius cut by half a pixel, so it sits inside the track's
  // 1-pixel border.
  const QRectF fillRect = QRectF(0, 0, w, h).adjusted(1, 1, -1, -1);
  const QPainterPath shape = Rounded(fillRect, kBarRadius - 0.5);
  QLinearGradient along(0, 0, w, 0);
  along.setColorAt(0, QColor(24, 60, 130));
  along.setColorAt(0.7, QColor(60, 140, 228));
  along.setColorAt(0.97, QColor(140, 214, 255));
  along.setColorAt(1, QColor(236, 250, 255));
  p.setPen(Qt::NoPen);
  p.setBrush(along);
  p.drawPath(shape);
  p.save();
  p.setClipPath(shape);
  // Sheen on the upper half, and slanted stripes for a sense of motion.
  QLinearGradient sheen(0, 0, 0, h);
  sheen.setColorAt(0, QColor(255, 255, 255, 90));
  // The jump from stop 0.5 to 0.51 gives the sheen a hard lower edge at the middle.
  sheen.setColorAt(0.5, QColor(255, 255, 255, 20));
  sheen.setColorAt(0.51, QColor(255, 255, 255, 0));
  p.fillRect(QRectF(0, 0, w, h), sheen);
  p.setPen(QPen(QColor(255, 255, 255, 18), 4));
  // The stripes start at x = -h so the first one reaches the bar's left end.
  for (qreal x = -h; x < w; x += 14) p.drawLine(QPointF(x, h), QPointF(x + h, 0));
  // The head: a hot glow gathered at the right end.
  QRadialGradient head(QPointF(w - 4, h / 2), 40);
  head.setColorAt(0, QColor(255, 255, 255, 200));
  head.setColorAt(0.3, QColor(170, 226, 255, 110));
  head.setColorAt(1, QColor(170, 226, 255, 0));
  p.fillRect(QRectF(w - 44, 0, 44, h), head);
  p.restore();
  return image;
}

std::vector<QImage> PaintSpinnerFrames(const QImage& background) {
  const QImage under = background.copy(QRect(kSpinnerAt, kSpinner));
  std::vector<QImage> frames;
  const QPointF centre(kSpinner.width() / 2.0, kSpinner.height() / 2.0);
  const int dots = kSpinnerFrames;
  for (int frame = 0; frame < kSpinnerFrames; ++frame) {
    QImage image(kSpinner, QImage::Format_RGB32);
    // The opaque fill lies under the copied piece, so any transparency in it ends on a fixed
    // colour.
    image.fill(palette::kNightBottom);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, under);
    // A comet of dots: the head at this frame's position, the tail fading
    // behind it clockwise.
    for (int i = 0; i < dots; ++i) {
      // This counts how many steps dot i trails the head. At frame 0, dot 0 is the head (t = 1,
      // radius 3.6, alpha 255), and dot 11 trails by 1 (t ≈ 0.92). Since the rotation grows with
      // i, the head moves clockwise.
      const int behind = (frame - i + dots) % dots;
      const qreal t = 1.0 - behind / qreal(dots);
      p.save();
      p.translate(centre);
      p.rotate(i * 360.0 / dots);
      const QPointF at(0, -15);
      const qreal r = 1.4 + 2.2 * t;
      QColor colour = behind == 0 ? palette::kGold : palette::kSky;
      colour.setAlpha(int(30 + 225 * t * t));
      if (behind == 0)
        PaintGlow(
            p,
            [&] {
              QPainterPath dot;
              dot.addEllipse(at, r, r);
              return dot;
            }(),
            WithAlpha(palette::kGold, 200), 3);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawEllipse(at, r, r);
      p.restore();
    }
    // Painting must end before the image is converted and copied into `frames`.
    p.end();
    frames.push_back(image.convertToFormat(QImage::Format_RGB888));
  }
  return frames;
}

}  // namespace skin
