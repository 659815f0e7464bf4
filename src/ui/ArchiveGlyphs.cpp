/*
 * Draws the button pictures and the close box with QPainter, so no image files are needed.
 * ArchiveGlyph paints one of four pictures on a transparent 32 × 32 pixmap with antialiasing and a
 * dark outline. CloseTabImage paints a red rounded square with a white cross at kCloseImageSize.
 */
#include "ui/ArchiveGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "client/TabStripLogic.h"

QIcon ArchiveGlyph(TArchiveGlyph glyph) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 60), 2));
  switch (glyph) {
    case TArchiveGlyph::RoomLogs: {
      // A page of a room log: a sheet with lines of text.
      p.setBrush(QColor(110, 180, 240));
      p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
      p.setPen(QPen(Qt::white, 2));
      // Lines at y = 9, 14 and 19; 24 is past the limit, so the sheet gets three lines.
      for (int y = 9; y <= 23; y += 5) p.drawLine(10, y, 22, y);
      break;
    }
    case TArchiveGlyph::PrivateLogs: {
      // Two people talking alone: two heads and shoulders.
      p.setBrush(QColor(250, 200, 70));
      p.drawEllipse(QPointF(11, 11), 5, 5);
      // Qt gives chord angles in sixteenths of a degree; 0 to 180 × 16 is the upper half of the
      // ellipse, and the part below 32 is clipped off.
      p.drawChord(QRectF(3, 17, 16, 18), 0, 180 * 16);
      p.setBrush(QColor(230, 120, 60));
      p.drawEllipse(QPointF(22, 13), 5, 5);
      p.drawChord(QRectF(14, 19, 16, 18), 0, 180 * 16);
      break;
    }
    case TArchiveGlyph::DeleteSelected: {
      // A bin with its lid.
      p.setBrush(QColor(200, 70, 60));
      QPolygonF bin({{8, 10}, {24, 10}, {22, 29}, {10, 29}});
      p.drawPolygon(bin);
      p.drawRect(QRectF(5, 6, 22, 4));
      p.drawLine(13, 6, 14, 3);
      p.drawLine(14, 3, 18, 3);
      p.drawLine(18, 3, 19, 6);
      p.setPen(QPen(Qt::white, 1.5));
      for (int x : {13, 16, 19}) p.drawLine(x, 14, x, 25);
      break;
    }
    case TArchiveGlyph::Reload: {
      // A circular arrow.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(40, 140, 70), 4, Qt::SolidLine, Qt::FlatCap));
      // The arc starts at 60° and sweeps 280°, leaving an 80° gap at the top. The flat cap ends
      // the stroke square at the gap, where the arrowhead is drawn.
      p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 140, 70));
      p.drawPolygon(QPolygonF({{16, 1}, {25, 6}, {16, 12}}));
      break;
    }
  }
  return QIcon(pm);
}

QImage CloseTabImage() {
  QImage img(kCloseImageSize, kCloseImageSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 30, 30), 1));
  p.setBrush(QColor(205, 70, 60));
  // The half-pixel offsets put the one-pixel outline on pixel centres. With the size of 15, the
  // cross from 4.5 to 10.5 sits symmetric about the centre at 7.5.
  p.drawRoundedRect(QRectF(0.5, 0.5, kCloseImageSize - 1, kCloseImageSize - 1), 3, 3);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4.5, 4.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 4.5), QPointF(4.5, 10.5));
  return img;
}
