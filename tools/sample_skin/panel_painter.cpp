#include "panel_painter.h"

#include <QLinearGradient>
#include <QPainter>

#include "skin_layout.h"
#include "skin_shapes.h"

namespace skin {

QImage PaintFront() {
  QImage image = NewCanvas(kFront.size());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  PaintPanel(p, QRectF(QPointF(0, 0), QSizeF(kFront.size())), 12);
  // The page's well, with the game's mark faint in it until the page shows.
  const QRectF well(kBrowser.translated(-kFront.topLeft()));
  p.setPen(QPen(QColor(0, 0, 0, 120), 1));
  QLinearGradient depth(well.topLeft(), well.bottomLeft());
  depth.setColorAt(0, QColor(3, 6, 12, 170));
  depth.setColorAt(1, QColor(12, 20, 36, 120));
  p.setBrush(depth);
  p.drawRoundedRect(well.adjusted(-0.5, -0.5, 0.5, 0.5), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(palette::kSky, 22));
  p.drawPath(PeakMark(well.center(), 120));
  return image;
}

QImage PaintInfo() {
  QImage image = NewCanvas(kInfo.size());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = kInfo.width(), h = kInfo.height();
  // Square at the top, rounded at the bottom like the window.
  QPainterPath band;
  band.moveTo(0, 0);
  band.lineTo(w, 0);
  band.lineTo(w, h - kWindowRadius);
  band.quadTo(w, h, w - kWindowRadius, h);
  band.lineTo(kWindowRadius, h);
  band.quadTo(0, h, 0, h - kWindowRadius);
  band.closeSubpath();
  QLinearGradient fill(0, 0, 0, h);
  fill.setColorAt(0, QColor(8, 13, 24, 170));
  fill.setColorAt(1, QColor(3, 5, 10, 235));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(band);

  QLinearGradient rule(0, 0, w, 0);
  rule.setColorAt(0, WithAlpha(palette::kSky, 0));
  rule.setColorAt(0.5, WithAlpha(palette::kSky, 110));
  rule.setColorAt(1, WithAlpha(palette::kSky, 0));
  p.fillRect(QRectF(0, 0, w, 1), rule);

  // Hairlines between the status texts and the versions, and after them.
  for (qreal x : {606.0, 918.0}) {
    QLinearGradient line(0, 26, 0, h - 8);
    line.setColorAt(0, WithAlpha(palette::kSky, 0));
    line.setColorAt(0.5, WithAlpha(palette::kSky, 90));
    line.setColorAt(1, WithAlpha(palette::kSky, 0));
    p.fillRect(QRectF(x, 26, 1, h - 34), line);
  }
  // The mark once more, small, at the quiet right end.
  p.setBrush(WithAlpha(palette::kDeepGold, 70));
  p.drawPath(PeakMark(QPointF(w - 60, 52), 26));
  return image;
}

QImage PaintLobby() {
  QImage image = NewCanvas(kLobby.size());
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  PaintPanel(p, QRectF(QPointF(0, 0), QSizeF(kLobby.size())), 12);
  return image;
}

}  // namespace skin
