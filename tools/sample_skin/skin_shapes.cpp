/*
 * Paints the skin's shared pieces onto QImage canvases: NewCanvas gives the transparent image,
 * PaintPanel and PaintGlow draw through a caller's QPainter and restore its state afterwards, and
 * PeakMark returns a path for the caller to fill or stroke. Scatter yields a repeatable sequence
 * from its seed.
 */
#include "skin_shapes.h"

#include <QLinearGradient>
#include <QPainter>

namespace skin {

QImage NewCanvas(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared to transparent before anything is
  // painted.
  image.fill(Qt::transparent);
  return image;
}

QPainterPath Rounded(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

void PaintPanel(QPainter& painter, const QRectF& rect, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel strokes on pixel centres, so they stay sharp and inside
  // the rect.
  const QRectF body = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0, QColor(16, 26, 44, 205));
  fill.setColorAt(1, QColor(7, 11, 20, 225));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawPath(Rounded(body, radius));

  // Light from above: a brighter top edge fading down the sides.
  QLinearGradient edge(body.topLeft(), body.bottomLeft());
  edge.setColorAt(0, WithAlpha(palette::kSky, 120));
  edge.setColorAt(0.5, WithAlpha(palette::kSky, 40));
  edge.setColorAt(1, WithAlpha(palette::kSky, 25));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(edge), 1));
  painter.drawPath(Rounded(body, radius));
  painter.setPen(QPen(QColor(255, 255, 255, 14), 1));
  painter.drawPath(Rounded(body.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5));

  // Gold corner marks.
  const qreal arm = 18, in = 5;
  painter.setPen(QPen(WithAlpha(palette::kDeepGold, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
  const QRectF marks = body.adjusted(in, in, -in, -in);
  const QPointF corners[] = {marks.topLeft(), marks.topRight(), marks.bottomLeft(), marks.bottomRight()};
  for (const QPointF& c : corners) {
    // Each arm points toward the centre: for rect 0,0,100,100 the top-left mark runs from
    // (23.5,5.5) to (5.5,5.5) to (5.5,23.5).
    const qreal dx = c.x() < marks.center().x() ? arm : -arm;
    const qreal dy = c.y() < marks.center().y() ? arm : -arm;
    QPainterPath mark;
    mark.moveTo(c.x() + dx, c.y());
    mark.lineTo(c.x(), c.y());
    mark.lineTo(c.x(), c.y() + dy);
    painter.drawPath(mark);
  }
  painter.restore();
}

void PaintGlow(QPainter& painter, const QPainterPath& path, QColor colour, qreal reach) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const int steps = 6;
  // Widest stroke first; each stroke has alpha colour.alpha()/8 (31 for 255), and with reach 6 the
  // widths run 12, 10 ... 2, so the path's middle gets all six layers and the outer edge one.
  for (int i = steps; i >= 1; --i) {
    const qreal width = reach * 2 * i / steps;
    painter.setPen(QPen(WithAlpha(colour, colour.alpha() / (steps + 2)), width, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(path);
  }
  painter.restore();
}

QPainterPath PeakMark(QPointF centre, qreal size) {
  const qreal h = size / 2;
  QPainterPath mark;
  // Two peaks, the right one lower, standing on the lake line.
  mark.moveTo(centre.x() - h, centre.y() + h * 0.35);
  mark.lineTo(centre.x() - h * 0.25, centre.y() - h);
  mark.lineTo(centre.x() + h * 0.12, centre.y() - h * 0.35);
  mark.lineTo(centre.x() + h * 0.42, centre.y() - h * 0.7);
  mark.lineTo(centre.x() + h, centre.y() + h * 0.35);
  mark.closeSubpath();
  // The lake: two thin bars under the peaks.
  mark.addRect(QRectF(centre.x() - h * 0.85, centre.y() + h * 0.55, h * 1.7, h * 0.12));
  mark.addRect(QRectF(centre.x() - h * 0.5, centre.y() + h * 0.8, h * 1.0, h * 0.1));
  return mark;
}

double Scatter::Next() {
  state_ = state_ * 1664525u + 1013904223u;
  // With a 32-bit unsigned the shift keeps the top 24 bits, so dividing by 2^24 gives at most
  // 16777215/16777216.
  return (state_ >> 8) / double(1u << 24);
}

}  // namespace skin
