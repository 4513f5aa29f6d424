/*
 * Paints the button sprite strips: one frame per look, laid side by side. Strip makes a canvas
 * frames wide and gives each frame painter a translated, clipped painter with the frame at the
 * origin, plus that frame's look. Plate buttons share PaintPlate with a PlateStyle, then draw an
 * icon at kIconX/kIconY. Caption buttons draw a glyph on a plate that appears only on hover or
 * press. The lobby cards draw one of two artworks under a foot shade, a tab and an edge. Shade and
 * IconColour derive each look's colours from one base colour, so every frame of a strip stays
 * consistent.
 */
#include "button_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

#include "skin_layout.h"
#include "skin_shapes.h"

namespace skin {
namespace {

using FramePainter = std::function<void(QPainter&, const QRectF&, Look)>;

// Frame i gets kLooks[i] (normal, hover, pressed, disabled), so `frames` must be at most 4. With 3
// frames, the lobby cards get the first three looks.
QImage Strip(QSize frame, int frames, const FramePainter& paint) {
  static constexpr Look kLooks[] = {Look::kNormal, Look::kHover, Look::kPressed, Look::kDisabled};
  QImage image = NewCanvas(QSize(frame.width() * frames, frame.height()));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < frames; ++i) {
    // Save and restore keep the translation and clip from adding up across frames. The clip keeps
    // a glow from bleeding into the next frame.
    p.save();
    p.translate(i * frame.width(), 0);
    p.setClipRect(QRect(QPoint(0, 0), frame));
    paint(p, QRectF(QPointF(0, 0), QSizeF(frame)), kLooks[i]);
    p.restore();
  }
  return image;
}

// Hover is 40% lighter and pressed 40% darker. Disabled is a grey from the colour's luminance,
// halved plus 20. For (44, 86, 160), qGray gives 83, so the result is (61, 61, 65) with the alpha
// kept.
QColor Shade(const QColor& colour, Look look) {
  switch (look) {
    case Look::kHover:
      return colour.lighter(140);
    case Look::kPressed:
      return colour.darker(140);
    case Look::kDisabled: {
      const int grey = qGray(colour.rgb()) / 2 + 20;
      return QColor(grey, grey, grey + 4, colour.alpha());
    }
    case Look::kNormal:
      break;
  }
  return colour;
}

struct PlateStyle {
  QColor top, bottom, border;
  qreal radius;
};

// The button's body inside a 2-pixel margin that holds the hover glow.
void PaintPlate(QPainter& p, const QRectF& frame, Look look, const PlateStyle& style) {
  // Insetting by 2.5 leaves room for the glow and puts the 1-pixel border on pixel centres.
  const QRectF body = frame.adjusted(2.5, 2.5, -2.5, -2.5);
  const QPainterPath shape = Rounded(body, style.radius);
  // The glow is painted before the fill so it shows only outside the plate.
  if (look == Look::kHover) PaintGlow(p, shape, WithAlpha(style.border, 160), 2.5);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0, Shade(style.top, look));
  fill.setColorAt(1, Shade(style.bottom, look));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(shape);
  if (look == Look::kPressed) {
    // A shadow along the top edge: the plate sits lower.
    QLinearGradient shadow(body.topLeft(), body.topLeft() + QPointF(0, 8));
    shadow.setColorAt(0, QColor(0, 0, 0, 110));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawPath(shape);
  } else if (look != Look::kDisabled) {
    p.setPen(QPen(QColor(255, 255, 255, look == Look::kHover ? 50 : 28), 1));
    // The highlight is inset by the radius on both ends so it stays on the straight part of the
    // top edge.
    p.drawLine(QPointF(body.left() + style.radius, body.top() + 1),
               QPointF(body.right() - style.radius, body.top() + 1));
  }
  p.setBrush(Qt::NoBrush);
  // A pressed plate keeps its normal border instead of the darker shade.
  p.setPen(QPen(Shade(style.border, look == Look::kPressed ? Look::kNormal : look), 1));
  p.drawPath(shape);
}

// Colour of an icon in each look; pressed icons also move down a pixel.
QColor IconColour(const QColor& colour, Look look) {
  if (look == Look::kDisabled) return QColor(120, 124, 132, 150);
  if (look == Look::kHover) return colour.lighter(115);
  return colour;
}
// Only pressed moves the icon, by one pixel down, matching the plate that looks sunk.
QPointF IconShift(Look look) { return look == Look::kPressed ? QPointF(0, 1) : QPointF(0, 0); }

void PaintCaptionGlyph(QPainter& p, const QRectF& frame, Look look, bool close) {
  const QRectF body = frame.adjusted(2, 2, -2, -2);
  // Normal and disabled caption buttons have no plate. Hover and press show a red plate for close
  // and a faint white one for minimise.
  if (look == Look::kHover || look == Look::kPressed) {
    QColor plate = close ? QColor(196, 58, 58, 220) : QColor(255, 255, 255, 38);
    if (look == Look::kPressed) plate = close ? QColor(140, 36, 36, 230) : QColor(255, 255, 255, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawRoundedRect(body, 6, 6);
  }
  // Normal ink is the frost colour at alpha 190. Hover and pressed use it at full strength, so the
  // glyph brightens.
  QColor ink = look == Look::kNormal ? WithAlpha(palette::kFrost, 190) : palette::kFrost;
  if (look == Look::kDisabled) ink = QColor(120, 124, 132, 140);
  p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = frame.center() + IconShift(look);
  if (close) {
    // The arms run ±6 pixels from the centre, a cross 12 pixels on each side.
    p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
    p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
  } else {
    p.drawLine(c + QPointF(-7, 1), c + QPointF(7, 1));
  }
}

const PlateStyle kLinkPlate{QColor(30, 46, 76), QColor(17, 26, 45), QColor(105, 161, 232, 150), 6};
const PlateStyle kSmallPlate{QColor(255, 255, 255, 16), QColor(255, 255, 255, 6), QColor(250, 252, 252, 80),
                             6};
const PlateStyle kUpdatePlate{QColor(44, 86, 160), QColor(20, 38, 80), QColor(233, 184, 92), 8};
const PlateStyle kCancelPlate{QColor(120, 36, 46), QColor(58, 14, 22), QColor(224, 122, 122), 8};

// Icons live left of the label, centred 20 pixels down (the label's middle).
constexpr qreal kIconX = 18, kIconY = 21;

void PaintActivityArt(QPainter& p, const QRectF& art) {
  QLinearGradient sky(art.topLeft(), art.bottomLeft());
  sky.setColorAt(0, QColor(14, 26, 58));
  sky.setColorAt(0.55, QColor(46, 70, 128));
  sky.setColorAt(1, QColor(10, 16, 30));
  p.fillRect(art, sky);
  Scatter stars(23);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 45; ++i) {
    p.setBrush(QColor(230, 238, 255, 60 + int(stars.Next() * 150)));
    // Stars stay in the top 45% of the art, above the peaks, which start near 62%.
    const QPointF at(art.left() + stars.Next() * art.width(), art.top() + stars.Next() * art.height() * 0.45);
    const qreal r = 0.5 + stars.Next();
    p.drawEllipse(at, r, r);
  }
  const QPointF moon(art.left() + art.width() * 0.7, art.top() + art.height() * 0.2);
  QRadialGradient halo(moon, 46);
  halo.setColorAt(0, QColor(255, 236, 190, 120));
  halo.setColorAt(1, QColor(255, 236, 190, 0));
  p.setBrush(halo);
  p.drawEllipse(moon, 46, 46);
  p.setBrush(QColor(255, 240, 206));
  p.drawEllipse(moon, 15, 15);

  const qreal shore = art.top() + art.height() * 0.62;
  QPainterPath peaks;
  peaks.moveTo(art.left(), shore);
  const qreal xs[] = {0, 0.18, 0.34, 0.5, 0.62, 0.8, 1};
  const qreal ys[] = {0.2, 0.62, 0.35, 0.78, 0.5, 0.66, 0.28};
  // Peak heights are fractions of 30% of the art's height, measured up from the shore.
  for (int i = 0; i < 7; ++i)
    peaks.lineTo(art.left() + xs[i] * art.width(), shore - ys[i] * art.height() * 0.3);
  peaks.lineTo(art.right(), shore);
  peaks.closeSubpath();
  QLinearGradient rock(0, shore - art.height() * 0.25, 0, shore);
  rock.setColorAt(0, QColor(58, 76, 118));
  rock.setColorAt(1, QColor(16, 24, 44));
  p.setBrush(rock);
  p.drawPath(peaks);
  // The tarn mirrors the peaks, dimmer.
  QTransform mirror;
  // The calls combine to y → 2·shore − y, a reflection about the shore. With the shore at 100, a
  // peak at 70 maps to 130.
  mirror.translate(0, 2 * shore);
  mirror.scale(1, -1);
  QLinearGradient water(0, shore, 0, art.bottom());
  water.setColorAt(0, QColor(40, 62, 104, 170));
  water.setColorAt(1, QColor(8, 12, 22, 0));
  p.setBrush(water);
  p.drawPath(mirror.map(peaks));
  p.fillRect(QRectF(moon.x() - 14, shore + 10, 28, 2), QColor(255, 236, 190, 90));
  p.fillRect(QRectF(moon.x() - 8, shore + 20, 16, 2), QColor(255, 236, 190, 60));
}

void PaintShopArt(QPainter& p, const QRectF& art) {
  QLinearGradient back(art.topLeft(), art.bottomLeft());
  back.setColorAt(0, QColor(30, 18, 56));
  back.setColorAt(1, QColor(10, 8, 22));
  p.fillRect(art, back);
  const QPointF c(art.center().x(), art.top() + art.height() * 0.42);
  QRadialGradient glow(c, art.width() * 0.6);
  glow.setColorAt(0, QColor(120, 90, 230, 150));
  glow.setColorAt(1, QColor(120, 90, 230, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(c, art.width() * 0.6, art.width() * 0.6);
  // Rays behind the gem.
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.translate(c);
    // Twelve rays at 30-degree steps, offset by 15 degrees so none points straight up.
    p.rotate(i * 30 + 15);
    QPolygonF ray({QPointF(-4, 0), QPointF(4, 0), QPointF(0, -art.width() * 0.55)});
    p.setBrush(QColor(190, 170, 255, 22));
    p.drawPolygon(ray);
    p.restore();
  }
  // A cut gem: crown facets over a pavilion.
  const qreal s = 46;
  const QPointF tl = c + QPointF(-s, -s * 0.35), tr = c + QPointF(s, -s * 0.35);
  const QPointF ml = c + QPointF(-s * 0.5, -s * 0.8), mr = c + QPointF(s * 0.5, -s * 0.8);
  const QPointF tip = c + QPointF(0, s);
  const QPointF girdle[] = {tl, c + QPointF(-s * 0.4, -s * 0.35), c + QPointF(s * 0.4, -s * 0.35), tr};
  const QColor facets[] = {QColor(120, 200, 255), QColor(70, 150, 240), QColor(40, 100, 210),
                           QColor(150, 225, 255), QColor(90, 170, 250), QColor(30, 80, 180)};
  p.setPen(QPen(QColor(220, 240, 255, 160), 1));
  p.setBrush(facets[3]);
  // Crown facets first (table, then the two sides), then the three pavilion triangles down to
  // `tip`. Each facet gets its own shade.
  p.drawPolygon(QPolygonF({ml, mr, girdle[2], girdle[1]}));
  p.setBrush(facets[0]);
  p.drawPolygon(QPolygonF({tl, ml, girdle[1]}));
  p.setBrush(facets[4]);
  p.drawPolygon(QPolygonF({tr, mr, girdle[2]}));
  p.setBrush(facets[1]);
  p.drawPolygon(QPolygonF({tl, girdle[1], tip}));
  p.setBrush(facets[2]);
  p.drawPolygon(QPolygonF({girdle[1], girdle[2], tip}));
  p.setBrush(facets[5]);
  p.drawPolygon(QPolygonF({girdle[2], tr, tip}));
  Scatter sparks(31);
  for (int i = 0; i < 9; ++i) {
    const QPointF at(art.left() + 20 + sparks.Next() * (art.width() - 40),
                     art.top() + 20 + sparks.Next() * art.height() * 0.65);
    const qreal r = 2 + sparks.Next() * 4;
    p.setPen(QPen(QColor(255, 245, 220, 200), 1));
    p.drawLine(at + QPointF(-r, 0), at + QPointF(r, 0));
    p.drawLine(at + QPointF(0, -r), at + QPointF(0, r));
  }
}

void PaintCard(QPainter& p, const QRectF& frame, Look look, int which) {
  const QRectF body = frame.adjusted(3, 3, -3, -3);
  const QPainterPath shape = Rounded(body, 10);
  if (look == Look::kHover) PaintGlow(p, shape, WithAlpha(palette::kGold, 170), 3);
  p.save();
  // The art, foot and tab are clipped to the rounded body. The restore before the edge keeps the
  // stroke from being cut.
  p.setClipPath(shape);
  // Zero gives the activity art; any other value gives the shop art.
  if (which == 0) {
    PaintActivityArt(p, body);
  } else {
    PaintShopArt(p, body);
  }
  // A dark foot for the page's texts, and a gold tab in the corner.
  QLinearGradient foot(0, body.bottom() - 90, 0, body.bottom());
  foot.setColorAt(0, QColor(4, 6, 12, 0));
  foot.setColorAt(1, QColor(4, 6, 12, 220));
  p.fillRect(body, foot);
  QPainterPath tab;
  tab.moveTo(body.left() + 14, body.top());
  tab.lineTo(body.left() + 38, body.top());
  tab.lineTo(body.left() + 38, body.top() + 34);
  tab.lineTo(body.left() + 26, body.top() + 27);
  tab.lineTo(body.left() + 14, body.top() + 34);
  tab.closeSubpath();
  QLinearGradient tabFill(0, body.top(), 0, body.top() + 34);
  tabFill.setColorAt(0, palette::kGold);
  tabFill.setColorAt(1, palette::kDeepGold);
  p.setPen(Qt::NoPen);
  p.setBrush(tabFill);
  p.drawPath(tab);
  p.setBrush(QColor(60, 36, 10, 200));
  p.drawPath(PeakMark(QPointF(body.left() + 26, body.top() + 14), 14));
  // Hover adds a faint warm veil and pressed a dark one. Both are painted last, over the art.
  if (look == Look::kHover) p.fillRect(body, QColor(255, 240, 210, 10));
  if (look == Look::kPressed) p.fillRect(body, QColor(0, 0, 0, 70));
  p.restore();
  p.setBrush(Qt::NoBrush);
  const QColor edge = look == Look::kHover     ? palette::kGold
                      : look == Look::kPressed ? WithAlpha(palette::kDeepGold, 200)
                                               : WithAlpha(palette::kSky, 110);
  p.setPen(QPen(edge, look == Look::kHover ? 1.6 : 1));
  p.drawPath(shape);
}

}  // namespace

QImage PaintCloseStrip() {
  // Close and minimise share one frame painter; the flag picks the cross or the bar.
  return Strip(kCaptionButton, kButtonFrames,
               [](QPainter& p, const QRectF& f, Look look) { PaintCaptionGlyph(p, f, look, true); });
}

QImage PaintMinimiseStrip() {
  return Strip(kCaptionButton, kButtonFrames,
               [](QPainter& p, const QRectF& f, Look look) { PaintCaptionGlyph(p, f, look, false); });
}

QImage PaintLinkStrip() {
  return Strip(kLinkButton, kButtonFrames, [](QPainter& p, const QRectF& f, Look look) {
    PaintPlate(p, f, look, kLinkPlate);
    const QPointF c = QPointF(kIconX, kIconY) + IconShift(look);
    p.setPen(Qt::NoPen);
    p.setBrush(IconColour(palette::kGold, look));
    p.drawPolygon(QPolygonF({c + QPointF(0, -5), c + QPointF(5, 0), c + QPointF(0, 5), c + QPointF(-5, 0)}));
  });
}

QImage PaintSmallStrip() {
  return Strip(kSmallButton, kButtonFrames, [](QPainter& p, const QRectF& f, Look look) {
    PaintPlate(p, f, look, kSmallPlate);
    const QPointF c = QPointF(kIconX, kIconY) + IconShift(look);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(IconColour(WithAlpha(palette::kSky, 230), look), 1.6));
    p.drawEllipse(c, 4.5, 4.5);
  });
}

QImage PaintUpdateStrip() {
  return Strip(kUpdateButton, kButtonFrames, [](QPainter& p, const QRectF& f, Look look) {
    PaintPlate(p, f, look, kUpdatePlate);
    // The triangle sits one pixel right and down from the shared icon point, which visually
    // centres it on the label's middle.
    const QPointF c = QPointF(kIconX + 1, kIconY + 1) + IconShift(look);
    const QColor ink = IconColour(palette::kGold, look);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({c + QPointF(-5, -7), c + QPointF(8, 0), c + QPointF(-5, 7)}));
    // Chevrons that lead the eye to the right, brightening outwards.
    for (int i = 0; i < 3; ++i) {
      // Three chevrons at 58, 45 and 32 pixels from the right edge, with alpha 70, 140 and 210.
      const QPointF at = QPointF(f.right() - 58 + i * 13, kIconY + 1) + IconShift(look);
      p.setPen(QPen(WithAlpha(ink, 70 + i * 70), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({at + QPointF(-4, -7), at + QPointF(3, 0), at + QPointF(-4, 7)}));
    }
  });
}

QImage PaintCancelStrip() {
  // Button 10 takes button 9's place and has no label of its own, so its
  // meaning sits in the middle: a stop mark in a ring.
  return Strip(kUpdateButton, kButtonFrames, [](QPainter& p, const QRectF& f, Look look) {
    PaintPlate(p, f, look, kCancelPlate);
    const QPointF c = QPointF(f.center().x(), kIconY + 1) + IconShift(look);
    const QColor ink = IconColour(palette::kFrost, look);
    p.setBrush(Qt::NoBrush);
    // The ring takes three quarters of the ink's alpha. The disabled ink's 150 becomes 112.
    p.setPen(QPen(WithAlpha(ink, ink.alpha() * 3 / 4), 1.6));
    p.drawEllipse(c, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(c - QPointF(5, 5), QSizeF(10, 10)), 1.5, 1.5);
  });
}

QImage PaintLobbyCard(int which) {
  // `which` is captured by value, so the frame painter does not depend on the argument's lifetime.
  return Strip(kLobbyCard, kLobbyFrames,
               [which](QPainter& p, const QRectF& f, Look look) { PaintCard(p, f, look, which); });
}

}  // namespace skin
