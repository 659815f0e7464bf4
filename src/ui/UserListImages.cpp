/*
 * Draws the user list's pictures with QPainter instead of loading them. Draw renders one
 * transparent, antialiased pixmap of UserIconSize per index, using Person for the human figures
 * and Badge for the chat program marks. UserListImages builds the whole list on its first call and
 * returns the same vector on every later one. ColorMenuImage draws a fresh swatch on each call.
 */
#include "ui/UserListImages.h"

#include <QPainter>
#include <QPainterPath>

#include "client/RoomTabLogic.h"

namespace {

// A head circle and a body curve closed along its base, in the painter's current coordinates, so a
// caller's scale or translate moves and sizes the whole figure.
void Person(QPainter& p, const QColor& body) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(250, 210, 170));
  p.drawEllipse(QRectF(5, 1.5, 6, 6));
  p.setBrush(body);
  QPainterPath path;
  path.moveTo(2.5, 15.5);
  path.cubicTo(2.5, 8.5, 13.5, 8.5, 13.5, 15.5);
  path.closeSubpath();
  p.drawPath(path);
}

/// A round badge with one or two letters, for the chat programs.
void Badge(QPainter& p, const QColor& fill, const QString& letters) {
  // The outline is the fill darkened; the letters are drawn white over the fill, centred in the
  // whole 16-pixel square.
  p.setPen(QPen(fill.darker(160), 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  QFont f(QStringLiteral("DejaVu Sans"));
  // Two letters get 7 pixels and one letter 9, so both fit the same 13-pixel circle.
  f.setPixelSize(letters.size() > 1 ? 7 : 9);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
}

// Each case paints in a 16-pixel space; an index with no case leaves the pixmap fully transparent.
QPixmap Draw(int index) {
  QPixmap pm(UserIconSize, UserIconSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case ImgUser:
      Person(p, QColor(60, 140, 220));
      break;
    case ImgOperator:
      Person(p, QColor(220, 50, 40));
      p.setPen(QPen(QColor(120, 90, 0), 1));
      p.setBrush(QColor(255, 210, 0));
      // A yellow zigzag polygon drawn across the top of the red figure's head, after the figure,
      // so it lies over it.
      p.drawPolygon(QPolygonF({{4, 4}, {6, 1}, {8, 3.5}, {10, 1}, {12, 4}}));
      break;
    case ImgClientZelk:
      Badge(p, QColor(30, 150, 70), QStringLiteral("Z"));
      break;
    case ImgClientZeda:
      Badge(p, QColor(130, 60, 170), QStringLiteral("Zd"));
      break;
    case ImgClientVov:
      Badge(p, QColor(220, 120, 20), QStringLiteral("V"));
      break;
    case ImgClientOther:
      Badge(p, QColor(130, 130, 140), QStringLiteral("?"));
      break;
    case ImgClientP3:
      Badge(p, QColor(20, 120, 160), QStringLiteral("P3"));
      break;
    case ImgClientBelva:
      Badge(p, QColor(200, 40, 90), QStringLiteral("B"));
      break;
    case ImgBuddy: {  // heart
      p.setPen(QPen(QColor(140, 0, 30), 1));
      p.setBrush(QColor(235, 40, 70));
      QPainterPath heart;
      heart.moveTo(8, 14.5);
      heart.cubicTo(-1, 8, 3, 0.5, 8, 5);
      heart.cubicTo(13, 0.5, 17, 8, 8, 14.5);
      p.drawPath(heart);
      break;
    }
    case ImgAway:  // clock
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(QColor(255, 240, 150));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(QColor(30, 30, 30), 1.5));
      p.drawLine(QPointF(8, 8), QPointF(8, 4));
      p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
      break;
    case ImgIgnored:  // no-entry sign
      p.setPen(QPen(QColor(200, 0, 0), 2));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
      break;
    case ImgMuted: {  // crossed speaker
      p.setPen(QPen(QColor(40, 40, 40), 1));
      p.setBrush(QColor(120, 120, 130));
      p.drawPolygon(QPolygonF({{1.5, 5.5}, {4.5, 5.5}, {8.5, 2}, {8.5, 14}, {4.5, 10.5}, {1.5, 10.5}}));
      p.setPen(QPen(QColor(210, 0, 0), 1.8));
      p.drawLine(QPointF(10, 5), QPointF(15, 11));
      p.drawLine(QPointF(15, 5), QPointF(10, 11));
      break;
    }
    case ImgRooms:  // door
      p.setPen(QPen(QColor(80, 50, 20), 1));
      p.setBrush(QColor(170, 110, 50));
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
      p.setBrush(QColor(255, 220, 80));
      p.drawEllipse(QRectF(9, 8, 2, 2));
      break;
    case ImgOtherNicks:  // two people
      // At three quarters, the translate of (8, 5) moves the grey figure 6 pixels right and 3.75
      // down; translating back draws the blue figure at the origin, over the grey one because it
      // comes second.
      p.scale(0.75, 0.75);
      p.translate(8, 5);
      Person(p, QColor(150, 150, 160));
      p.translate(-8, -5);
      Person(p, QColor(60, 140, 220));
      break;
    case ImgIP: {  // network plug: three linked nodes
      p.setPen(QPen(QColor(30, 90, 30), 1.2));
      p.drawLine(QPointF(8, 4), QPointF(3, 12));
      p.drawLine(QPointF(8, 4), QPointF(13, 12));
      p.drawLine(QPointF(3, 12), QPointF(13, 12));
      p.setBrush(QColor(80, 190, 80));
      // The nodes are drawn after the lines, so each filled circle covers the line ends that meet
      // there.
      for (QPointF c : {QPointF(8, 4), QPointF(3, 12), QPointF(13, 12)}) p.drawEllipse(c, 2.5, 2.5);
      break;
    }
    default:
      break;
  }
  return pm;
}

}  // namespace

const std::vector<QPixmap>& UserListImages() {
  // Never freed: pixmaps must not outlive the application object, and a
  // static would be destroyed after it.
  static const auto* images = [] {
    auto* v = new std::vector<QPixmap>;
    // Index i is drawn for each i below UserImageCount, so position i in the vector is image i,
    // the number the delegate reads from TUserLine::Icons.
    for (int i = 0; i < UserImageCount; ++i) v->push_back(Draw(i));
    return v;
  }();
  return *images;
}

// A 17-pixel transparent pixmap with a square starting 2 pixels in, framed in dark grey and filled
// with the given colour.
QPixmap ColorMenuImage(const QColor& color) {
  QPixmap pm(17, 17);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(color);
  p.drawRect(2, 2, 12, 12);
  return pm;
}
