/*
 * Builds the launcher window's background as one image by painting layers in a fixed order, each
 * over the last: night sky with glows and stars, three ridge layers and the lake, faint hatching,
 * a darkening vignette, the title, and the launch area with its spinner socket. PaintBackground
 * clips every layer to the window's rounded shape, then turns clipping off to stroke the outline.
 * The spinner frames are later cut from this image, so anything painted under the spinner's place
 * shows in every frame.
 */
#include "background_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "skin_layout.h"
#include "skin_shapes.h"

namespace skin {
namespace {

// A ridge line from a few triangle waves of different lengths: sharp peaks,
// deterministic, never regular.
qreal Tooth(qreal t) { return 1 - 2 * std::fabs(t - std::floor(t) - 0.5); }

// Each height is a weighted sum of three Tooth waves. The weights add to 1, so y stays between
// base - height and base. For the first layer (base 330, height 150), peaks fall between 180 and
// 330.
QPainterPath Ridge(qreal base, qreal height, qreal phase, qreal width, qreal bottom) {
  QPainterPath ridge;
  ridge.moveTo(0, bottom);
  // Samples every 4 pixels. If width is not a multiple of 4, the last sample falls short, and the
  // lineTo below reaches the edge.
  for (int x = 0; x <= width; x += 4) {
    const qreal y = base - height * (0.6 * Tooth(x / 310.0 + phase) + 0.28 * Tooth(x / 113.0 + phase * 1.7) +
                                     0.12 * Tooth(x / 37.0 + phase * 2.3));
    ridge.lineTo(x, y);
  }
  // Drops to `bottom` and closes, so the path fills the whole area under the ridge, not just a
  // line.
  ridge.lineTo(width, bottom);
  ridge.closeSubpath();
  return ridge;
}

void PaintSky(QPainter& p) {
  const qreal w = kWindow.width(), h = kWindow.height();
  QLinearGradient night(0, 0, 0, h);
  night.setColorAt(0, palette::kNightTop);
  night.setColorAt(0.55, QColor(10, 16, 29));
  night.setColorAt(1, palette::kNightBottom);
  p.fillRect(QRectF(0, 0, w, h), night);

  // Moonlight behind the title and a cold glow low on the right.
  QRadialGradient moon(QPointF(250, 30), 520);
  moon.setColorAt(0, QColor(70, 112, 190, 80));
  moon.setColorAt(1, QColor(70, 112, 190, 0));
  p.fillRect(QRectF(0, 0, w, h), moon);
  QRadialGradient low(QPointF(1040, 620), 460);
  low.setColorAt(0, QColor(40, 90, 150, 55));
  low.setColorAt(1, QColor(40, 90, 150, 0));
  p.fillRect(QRectF(0, 0, w, h), low);

  // Next is taken four times per star in a fixed order (x, y, alpha, radius). Changing the count
  // or order moves every later star.
  Scatter stars(7);
  for (int i = 0; i < 140; ++i) {
    // Stars sit in the top 320 pixels. They are painted before the mountains, so the peaks cover
    // any that fall behind them.
    const QPointF at(stars.Next() * w, stars.Next() * 320);
    const int alpha = 20 + int(stars.Next() * 90);
    const qreal r = 0.5 + stars.Next() * 0.9;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 220, 255, alpha));
    p.drawEllipse(at, r, r);
  }
}

void PaintMountains(QPainter& p) {
  const qreal w = kWindow.width(), h = kWindow.height();
  p.setPen(Qt::NoPen);
  struct Layer {
    qreal base, height, phase;
    QColor top, bottom;
  };
  // Listed back to front: each later layer has a lower base, a smaller height and darker colours,
  // and is drawn over the ones before it.
  const Layer layers[] = {
      {330, 150, 0.15, QColor(28, 44, 72, 200), QColor(14, 22, 38, 230)},
      {430, 110, 0.55, QColor(20, 32, 54, 230), QColor(10, 16, 28, 245)},
      {540, 70, 0.8, QColor(13, 21, 36, 245), QColor(7, 11, 19, 255)},
  };
  for (const Layer& l : layers) {
    // The gradient starts at the layer's highest possible peak (base - height), so the top colour
    // lands on the tallest ridges.
    QLinearGradient fill(0, l.base - l.height, 0, h);
    fill.setColorAt(0, l.top);
    fill.setColorAt(1, l.bottom);
    p.setBrush(fill);
    p.drawPath(Ridge(l.base, l.height, l.phase, w, h));
  }
  // The tarn: a still band with faint reflected lines.
  QLinearGradient lake(0, 600, 0, h);
  lake.setColorAt(0, QColor(24, 44, 76, 150));
  lake.setColorAt(1, QColor(6, 10, 18, 220));
  // The lake begins at y 600, below every layer's base (the lowest is 540), so it covers the
  // ridges' lower edges.
  p.fillRect(QRectF(0, 600, w, h - 600), lake);
  Scatter ripples(11);
  for (int i = 0; i < 40; ++i) {
    const qreal y = 606 + ripples.Next() * 120;
    const qreal x = ripples.Next() * w;
    const qreal len = 30 + ripples.Next() * 160;
    p.fillRect(QRectF(x, y, len, 1), QColor(120, 170, 230, 10 + int(ripples.Next() * 22)));
  }
}

void PaintTexture(QPainter& p) {
  // Fine diagonal hatching, barely there: gives the dark areas a surface.
  p.setPen(QPen(QColor(255, 255, 255, 5), 1));
  const int w = kWindow.width(), h = kWindow.height();
  // Starting at x = -h makes the 45-degree lines, which run from (x, 0) to (x + h, h), reach the
  // lower-left corner.
  for (int x = -h; x < w; x += 6) p.drawLine(x, 0, x + h, h);
}

void PaintVignette(QPainter& p) {
  const qreal w = kWindow.width(), h = kWindow.height();
  // The vignette is clear out to 60% of its radius, then darkens. The corners lie beyond the
  // radius and take the last stop, alpha 150.
  QRadialGradient shade(QPointF(w / 2, h / 2), w * 0.62);
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(0.6, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 150));
  p.fillRect(QRectF(0, 0, w, h), shade);
}

void PaintTitle(QPainter& p) {
  // The mark, then the name in spaced gold capitals with a soft glow.
  const QPainterPath mark = PeakMark(QPointF(62, 42), 44);
  // The glow is painted before the gold fill so the mark sits on top of it.
  PaintGlow(p, mark, WithAlpha(palette::kDeepGold, 160), 7);
  QLinearGradient gold(0, 20, 0, 66);
  gold.setColorAt(0, QColor(255, 240, 196));
  gold.setColorAt(0.5, palette::kGold);
  gold.setColorAt(1, palette::kDeepGold);
  p.setPen(Qt::NoPen);
  p.setBrush(gold);
  p.drawPath(mark);

  QFont name;
  name.setFamilies({"DejaVu Serif"});
  name.setPixelSize(40);
  name.setBold(true);
  name.setLetterSpacing(QFont::AbsoluteSpacing, 9);
  // The name becomes a path so it can take the glow, an outline and the gold gradient, like the
  // mark.
  QPainterPath logo;
  logo.addText(QPointF(100, 58), name, "TARN");
  PaintGlow(p, logo, QColor(255, 200, 110, 150), 6);
  p.setPen(QPen(QColor(60, 36, 10, 220), 1.2));
  p.setBrush(gold);
  p.drawPath(logo);

  QFont sub;
  sub.setFamilies({"DejaVu Sans"});
  sub.setPixelSize(11);
  sub.setLetterSpacing(QFont::AbsoluteSpacing, 4.5);
  p.setFont(sub);
  p.setPen(WithAlpha(palette::kSky, 190));
  p.drawText(QPointF(263, 57), "LAUNCHER");

  // A rule under the title area, brightest under the name.
  QLinearGradient rule(24, 0, kWindow.width() - 24, 0);
  rule.setColorAt(0, WithAlpha(palette::kDeepGold, 0));
  rule.setColorAt(0.2, WithAlpha(palette::kDeepGold, 170));
  rule.setColorAt(0.6, WithAlpha(palette::kSky, 60));
  rule.setColorAt(1, WithAlpha(palette::kSky, 0));
  p.fillRect(QRectF(24, kTitleArea.bottom(), kWindow.width() - 48, 1), rule);
}

void PaintLaunchArea(QPainter& p) {
  PaintPanel(p, kLaunchArea, 10);
  // A recessed socket where the unpacking spinner turns, so the place looks
  // meant even while the spinner is off.
  const QPointF centre = QPointF(kSpinnerAt) + QPointF(kSpinner.width() / 2.0, kSpinner.height() / 2.0);
  QRadialGradient socket(centre, 26);
  socket.setColorAt(0, QColor(3, 6, 12, 200));
  socket.setColorAt(0.8, QColor(6, 10, 18, 200));
  socket.setColorAt(1, QColor(6, 10, 18, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(socket);
  p.drawEllipse(centre, 26, 26);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(WithAlpha(palette::kSky, 60), 1));
  p.drawEllipse(centre, 23.5, 23.5);
}

}  // namespace

QImage PaintBackground() {
  QImage image = NewCanvas(kWindow);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath window = Rounded(QRectF(QPointF(0, 0), QSizeF(kWindow)), kWindowRadius);
  // Clipping to the rounded window stops every layer from painting past the corners.
  p.setClipPath(window);
  PaintSky(p);
  PaintMountains(p);
  PaintTexture(p);
  PaintVignette(p);
  PaintTitle(p);
  PaintLaunchArea(p);
  // Clipping goes off before the outline, so a clip edge does not cut the stroke. The rectangle is
  // inset by 0.5 so the 1-pixel pen lands on whole pixels.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(WithAlpha(palette::kSky, 90), 1));
  p.drawPath(Rounded(QRectF(0.5, 0.5, kWindow.width() - 1, kWindow.height() - 1), kWindowRadius));
  return image;
}

}  // namespace skin
