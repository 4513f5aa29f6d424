// The skin's palette and the few shapes every picture is built from, so that
// panels, buttons and the bar share one look.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

class QPainter;

namespace skin {

namespace palette {
inline const QColor kNightTop{13, 21, 37};
inline const QColor kNightBottom{5, 8, 14};
inline const QColor kGold{255, 226, 147};
inline const QColor kDeepGold{217, 165, 72};
inline const QColor kSky{105, 161, 232};
inline const QColor kFrost{250, 252, 252};
inline const QColor kEmber{214, 84, 84};
}  // namespace palette

// Frames of a button strip, in strip order.
enum class Look { kNormal, kHover, kPressed, kDisabled };

// A transparent picture to paint on.
QImage NewCanvas(QSize size);
QPainterPath Rounded(const QRectF& rect, qreal radius);
QColor WithAlpha(QColor colour, int alpha);

// A dark, partly see-through panel with a fine frame and gold corner marks.
void PaintPanel(QPainter& painter, const QRectF& rect, qreal radius);
// Soft light around `path`: wide faint strokes under narrow stronger ones.
void PaintGlow(QPainter& painter, const QPainterPath& path, QColor colour, qreal reach);
// The game's mark: a peak over a still lake, centred on `centre`.
QPainterPath PeakMark(QPointF centre, qreal size);

// A fixed-seed sequence for stars and sparkles, the same on every run.
class Scatter {
 public:
  explicit Scatter(unsigned seed) : state_(seed) {}
  // A number in [0, 1).
  double Next();

 private:
  unsigned state_;
};

}  // namespace skin
