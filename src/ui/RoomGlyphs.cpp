/*
 * Draws each room-button picture with QPainter primitives onto a 28 × 24 icon and keeps one icon
 * per glyph in a map that is never freed. PaintRoomGlyph sets a 1.5-wide ink pen, then draws one
 * case's shapes. Shared shapes come from four helpers: a heart, a "no entry" disc, a list of lines
 * and a person.
 */
#include "ui/RoomGlyphs.h"

#include <map>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/Glyphs.h"

namespace {

const QColor kInk(40, 40, 60);

// Two mirrored cubic curves run from the bottom point up to the notch half a radius above the
// centre. For size 9, s is 4.5, so the point lies 4.5 below the centre and the notch 2.25 above
// it. The outline uses the fill colour darkened.
void Heart(QPainter& p, QPointF centre, double size, const QColor& fill) {
  QPainterPath path;
  double s = size / 2;
  path.moveTo(centre.x(), centre.y() + s);
  path.cubicTo(centre.x() - 2.2 * s, centre.y() - 0.2 * s, centre.x() - 0.9 * s, centre.y() - 1.6 * s,
               centre.x(), centre.y() - 0.5 * s);
  path.cubicTo(centre.x() + 0.9 * s, centre.y() - 1.6 * s, centre.x() + 2.2 * s, centre.y() - 0.2 * s,
               centre.x(), centre.y() + s);
  p.setPen(QPen(fill.darker(150), 1));
  p.setBrush(fill);
  p.drawPath(path);
}

// A white disc with a red ring and a slash from lower left to upper right, set in by 17 % of the
// width: 3.06 pixels for an 18-wide box.
void NoEntry(QPainter& p, QRectF box) {
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(200, 30, 30), 2.5));
  p.drawEllipse(box);
  double inset = box.width() * 0.17;
  p.drawLine(QPointF(box.left() + inset, box.bottom() - inset),
             QPointF(box.right() - inset, box.top() + inset));
}

// Three rows at y 6, 12 and 18, each a dot at x followed by a line from x + 4 to x + width.
void ListLines(QPainter& p, double x, double width) {
  p.setPen(QPen(kInk, 2));
  for (int i = 0; i < 3; ++i) {
    p.drawPoint(QPointF(x, 6 + 6 * i));
    p.drawLine(QPointF(x + 4, 6 + 6 * i), QPointF(x + width, 6 + 6 * i));
  }
}

// A 7-pixel head centred on at.x, with the upper half of a 14-pixel disc 8 pixels below it as
// shoulders; Qt's angles are in sixteenths of a degree, so 180 * 16 is a half turn.
void Person(QPainter& p, QPointF at, const QColor& fill) {
  p.setPen(QPen(fill.darker(160), 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(at.x() - 3.5, at.y(), 7, 7));
  p.drawChord(QRectF(at.x() - 7, at.y() + 8, 14, 14), 0, 180 * 16);
}

void PaintRoomGlyph(QPainter& p, TRoomGlyph glyph) {
  p.setPen(QPen(kInk, 1.5));
  switch (glyph) {
    case TRoomGlyph::Topic: {
      // The translation and rotation stay on the painter for the rest of this case: the pencil is
      // drawn about the origin and tilted 45 degrees, with its tip to the left.
      p.translate(14, 12);
      p.rotate(-45);
      p.setBrush(QColor(240, 190, 40));
      p.drawRect(QRectF(-7, -3, 13, 6));
      p.setBrush(QColor(230, 120, 140));
      p.drawRect(QRectF(6, -3, 4, 6));
      p.setBrush(QColor(240, 220, 180));
      QPolygonF tip{QPointF(-7, -3), QPointF(-12, 0), QPointF(-7, 3)};
      p.drawPolygon(tip);
      break;
    }
    case TRoomGlyph::Clear: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 2.5, 15, 19));
      p.setPen(QPen(QColor(160, 160, 170), 1));
      for (int y = 7; y <= 17; y += 5) p.drawLine(6, y, 16, y);
      // The eraser is drawn after the page's lines, at its own tilted origin, so it lies over the
      // page.
      p.translate(19, 15);
      p.rotate(-35);
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(230, 90, 110));
      p.drawRoundedRect(QRectF(-7, -4, 8, 8), 1.5, 1.5);
      p.setBrush(QColor(90, 140, 220));
      p.drawRoundedRect(QRectF(1, -4, 6, 8), 1.5, 1.5);
      break;
    }
    case TRoomGlyph::Guest: {
      QPainterPath palette;
      palette.addEllipse(QRectF(2.5, 2.5, 23, 19));
      palette.addEllipse(QRectF(15, 13, 6, 5));
      // With odd-even filling the small inner ellipse becomes a hole in the palette.
      palette.setFillRule(Qt::OddEvenFill);
      p.setBrush(QColor(225, 190, 140));
      p.drawPath(palette);
      const QColor dots[] = {QColor(220, 40, 40), QColor(40, 160, 60), QColor(40, 90, 220),
                             QColor(240, 200, 20)};
      const QPointF at[] = {QPointF(8, 8), QPointF(14, 6), QPointF(20, 8), QPointF(8, 15)};
      // The paint dots are drawn without an outline.
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 2.6, 2.6);
      }
      break;
    }
    case TRoomGlyph::Whois: {
      p.setBrush(QColor(150, 200, 240));
      p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(40, 90, 160), 1));
      p.drawEllipse(QRectF(6.5, 2.5, 7, 15));
      p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
      p.setPen(QPen(kInk, 2));
      // The rim is drawn again in thicker ink over the meridian and equator lines; the handle
      // follows with round caps.
      p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
      p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(16, 16), QPointF(24, 22));
      break;
    }
    case TRoomGlyph::Kick: {
      p.setBrush(QColor(170, 120, 70));
      p.drawRect(QRectF(3.5, 2.5, 11, 19));
      p.setBrush(kInk);
      p.drawEllipse(QPointF(12, 12), 1, 1);
      p.setPen(QPen(QColor(220, 110, 20), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(10, 12), QPointF(24, 12));
      // The arrow is a shaft and a two-stroke head pointing right, out of the door.
      p.drawPolyline(QPolygonF{QPointF(19, 7), QPointF(24, 12), QPointF(19, 17)});
      break;
    }
    case TRoomGlyph::BanIP: {
      p.setBrush(QColor(120, 120, 130));
      p.drawRect(QRectF(4, 13, 12, 8));
      p.drawLine(QPointF(10, 13), QPointF(10, 8));
      p.drawRect(QRectF(6, 3, 8, 5));
      // The sign is drawn last so it overlaps the plug's right side.
      NoEntry(p, QRectF(13.5, 6.5, 13, 13));
      break;
    }
    case TRoomGlyph::Mute: {
      p.setBrush(QColor(110, 110, 120));
      p.drawPolygon(QPolygonF{QPointF(3, 9), QPointF(8, 9), QPointF(14, 4), QPointF(14, 20), QPointF(8, 15),
                              QPointF(3, 15)});
      p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 8), QPointF(25, 16));
      p.drawLine(QPointF(25, 8), QPointF(17, 16));
      break;
    }
    case TRoomGlyph::Ban:
      NoEntry(p, QRectF(5, 2, 18, 18));
      break;
    case TRoomGlyph::Priv: {
      p.setBrush(QColor(250, 200, 60));
      p.drawRoundedRect(QRectF(2.5, 2.5, 15, 10), 4, 4);
      // Each bubble gets a small triangle as its tail; the blue one is drawn second, so it
      // overlaps the yellow one.
      p.drawPolygon(QPolygonF{QPointF(6, 12), QPointF(5, 16), QPointF(10, 12)});
      p.setBrush(QColor(120, 180, 240));
      p.drawRoundedRect(QRectF(10.5, 9.5, 15, 10), 4, 4);
      p.drawPolygon(QPolygonF{QPointF(21, 19), QPointF(23, 23), QPointF(17, 19)});
      break;
    }
    case TRoomGlyph::Info: {
      p.setBrush(QColor(50, 120, 210));
      p.drawEllipse(QRectF(4.5, 1.5, 20, 20));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(14.5, 6.5), 1.8, 1.8);
      p.drawRoundedRect(QRectF(13, 9.5, 3, 9), 1, 1);
      break;
    }
    case TRoomGlyph::Buddies:
      ListLines(p, 3, 12);
      Heart(p, QPointF(21, 14), 9, QColor(230, 50, 90));
      break;
    case TRoomGlyph::Ignored:
      ListLines(p, 3, 12);
      NoEntry(p, QRectF(15.5, 8.5, 11, 11));
      break;
    case TRoomGlyph::AddFriend: {
      Heart(p, QPointF(11, 13), 12, QColor(230, 50, 90));
      p.setPen(QPen(QColor(30, 150, 60), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(22, 3), QPointF(22, 11));
      p.drawLine(QPointF(18, 7), QPointF(26, 7));
      break;
    }
    case TRoomGlyph::AddIgnore: {
      Person(p, QPointF(13, 2), QColor(120, 120, 130));
      p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 21), QPointF(23, 3));
      break;
    }
    case TRoomGlyph::Images: {
      p.setBrush(QColor(250, 200, 40));
      p.drawEllipse(QRectF(4.5, 1.5, 20, 20));
      p.setBrush(kInk);
      p.drawEllipse(QPointF(11, 9), 1.5, 2);
      p.drawEllipse(QPointF(18, 9), 1.5, 2);
      p.setBrush(Qt::NoBrush);
      // The arc runs from 200 degrees through 140 more, across the lower part of the ellipse,
      // which draws the smile.
      p.drawArc(QRectF(9, 8, 11, 9), 200 * 16, 140 * 16);
      break;
    }
    case TRoomGlyph::Sounds: {
      p.setBrush(QColor(120, 80, 200));
      p.setPen(QPen(QColor(70, 40, 140), 1));
      p.drawEllipse(QRectF(5, 15, 7, 6));
      p.drawEllipse(QRectF(16, 13, 7, 6));
      p.setPen(QPen(QColor(70, 40, 140), 2));
      p.drawLine(QPointF(11.5, 18), QPointF(11.5, 4));
      p.drawLine(QPointF(22.5, 16), QPointF(22.5, 2));
      p.setPen(QPen(QColor(70, 40, 140), 3.5));
      // The thick line joins the tops of the two stems as the beam.
      p.drawLine(QPointF(11.5, 4.5), QPointF(22.5, 2.5));
      break;
    }
  }
}

}  // namespace

QIcon RoomGlyph(TRoomGlyph glyph) {
  // Every room tab shows the same glyphs: drawn once, the pixmaps shared.
  // Never freed: pixmaps must not outlive the application object.
  static auto* drawn = new std::map<TRoomGlyph, QIcon>;
  auto it = drawn->find(glyph);
  // On a miss the glyph is painted once and stored; emplace returns the new entry, so both paths
  // end at it.
  if (it == drawn->end())
    it = drawn->emplace(glyph, PaintedIcon(QSize(28, 24), [glyph](QPainter& p) { PaintRoomGlyph(p, glyph); }))
             .first;
  return it->second;
}
