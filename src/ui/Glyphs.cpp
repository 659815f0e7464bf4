/*
 * Draws the program's icons and logo with QPainter instead of loading image files. PaintedIcon
 * renders a drawing callback into one icon at device pixel ratios 1 and 2. ToolGlyph and TileGlyph
 * pass it their drawings, and the tool glyphs use a 32-unit space. ZelkLogo draws a speech-bubble
 * image, which WriteMissingLogos saves as PNG only where no file exists yet.
 */
#include "ui/Glyphs.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon PaintedIcon(QSize size, const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (qreal ratio : {1.0, 2.0}) {
    // The pixmap has size × ratio physical pixels, and the ratio lets the painter keep logical
    // units. Paint therefore uses the same coordinates both times: a 32×32 icon gets 32- and
    // 64-pixel pixmaps.
    QPixmap pm(size * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

namespace {

void PaintToolGlyph(QPainter& p, int index) {
  QPen pen(QColor(40, 40, 60), 2);
  p.setPen(pen);
  switch (index) {
    case 0:    // two plug halves apart, green
    case 1: {  // joined, red
      QColor c = index == 0 ? QColor(30, 150, 60) : QColor(190, 40, 40);
      p.setBrush(c);
      // With gap 6 the halves span 3–11 and 21–29, and the prongs bridge 11–21. With gap 0 they
      // span 3–14 and 18–29, and the prongs cross the 4-pixel join.
      int gap = index == 0 ? 6 : 0;
      p.drawRoundedRect(3, 10, 11 - gap / 2, 12, 3, 3);
      p.drawRoundedRect(18 + gap / 2, 10, 11 - gap / 2, 12, 3, 3);
      p.drawLine(14 - gap / 2, 13, 18 + gap / 2, 13);
      p.drawLine(14 - gap / 2, 19, 18 + gap / 2, 19);
      break;
    }
    case 2:  // archive box
      p.setBrush(QColor(200, 160, 90));
      p.drawRect(5, 12, 22, 15);
      p.drawRect(3, 6, 26, 6);
      p.drawLine(12, 17, 20, 17);
      break;
    case 3:  // bars
      p.setBrush(QColor(60, 110, 200));
      p.drawRect(5, 18, 6, 10);
      p.drawRect(13, 10, 6, 18);
      p.drawRect(21, 4, 6, 24);
      break;
    case 4: {  // cog
      p.setBrush(QColor(150, 150, 160));
      for (int i = 0; i < 8; ++i) {
        p.save();
        // Each tooth is drawn upright in a frame moved to the centre and turned by i × 45°, so
        // eight teeth sit evenly around the cog. Save and restore keep the turns from adding up.
        p.translate(16, 16);
        p.rotate(i * 45);
        p.drawRect(-2, -14, 4, 6);
        p.restore();
      }
      p.drawEllipse(QPointF(16, 16), 9, 9);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
      break;
    }
    case 5: {  // speech bubble
      p.setBrush(QColor(250, 220, 90));
      QPainterPath path;
      path.addRoundedRect(3, 4, 26, 18, 6, 6);
      path.moveTo(9, 21);
      path.lineTo(7, 29);
      path.lineTo(15, 21);
      // Simplified merges the tail into the bubble, so no outline is drawn between them.
      p.drawPath(path.simplified());
      break;
    }
    case 6: {  // speaker
      p.setBrush(QColor(90, 90, 100));
      QPolygonF speaker({{4, 12}, {10, 12}, {17, 5}, {17, 27}, {10, 20}, {4, 20}});
      p.drawPolygon(speaker);
      p.setBrush(Qt::NoBrush);
      // Qt measures arc angles in sixteenths of a degree, so both arcs run from −60° to +60°, to
      // the right of the cone.
      p.drawArc(16, 9, 10, 14, -60 * 16, 120 * 16);
      p.drawArc(18, 5, 12, 22, -60 * 16, 120 * 16);
      break;
    }
    case 7: {  // star
      p.setBrush(QColor(230, 70, 50));
      QPolygonF star;
      for (int i = 0; i < 10; ++i) {
        // Even points lie at radius 14 and odd ones at 6, 36° apart, starting straight up at −90°.
        // The result is a five-pointed star centred one pixel below the middle.
        double r = i % 2 ? 6 : 14, a = (i * 36 - 90) * 3.14159265 / 180;
        star << QPointF(16 + r * std::cos(a), 17 + r * std::sin(a));
      }
      p.drawPolygon(star);
      break;
    }
    default:  // globe
      p.setBrush(QColor(80, 170, 230));
      p.drawEllipse(QPointF(16, 16), 13, 13);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(16, 16), 6, 13);
      p.drawLine(3, 16, 29, 16);
      break;
  }
}

}  // namespace

QIcon ToolGlyph(int index) {
  return PaintedIcon(QSize(32, 32), [index](QPainter& p) { PaintToolGlyph(p, index); });
}

QImage ZelkLogo(bool privateTalk) {
  QImage img(240, 96, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A speech bubble in the colours of the tool glyphs, the name inside.
  QLinearGradient fill(0, 0, 0, 80);
  fill.setColorAt(0, privateTalk ? QColor(250, 225, 110) : QColor(110, 180, 240));
  fill.setColorAt(1, privateTalk ? QColor(235, 185, 60) : QColor(50, 110, 200));
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(4, 4, 232, 72), 18, 18);
  QPainterPath tail;
  tail.moveTo(40, 70);
  tail.lineTo(30, 92);
  tail.lineTo(64, 70);
  tail.closeSubpath();
  p.setPen(QPen(QColor(40, 40, 60), 2));
  p.setBrush(fill);
  p.drawPath(bubble.united(tail));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(44);
  f.setBold(true);
  p.setFont(f);
  p.setPen(privateTalk ? QColor(60, 40, 10) : Qt::white);
  p.drawText(QRectF(4, 4, 232, 72), Qt::AlignCenter, QStringLiteral("Zelk"));
  return img;
}

void WriteMissingLogos(const std::string& exeDir) {
  QDir images(QString::fromStdString(exeDir + "Images"));
  // Gives up quietly when Images neither exists nor can be made. exeDir is joined without a
  // separator, so it must end in one.
  if (!images.exists() && !images.mkpath(QStringLiteral("."))) return;
  for (bool priv : {false, true}) {
    QString file = images.filePath(priv ? QStringLiteral("logopriv.png") : QStringLiteral("logomain.png"));
    // A file, or a link pointing anywhere, is the user's: never replaced.
    if (QFileInfo(file).exists() || QFileInfo(file).isSymLink()) continue;
    ZelkLogo(priv).save(file, "PNG");
  }
}

QIcon TileGlyph(const QColor& fill, const QString& label, QSize size) {
  return PaintedIcon(size, [&](QPainter& p) {
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3), 4, 4);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Longer labels get a smaller font so that they fit the tile.
    f.setPixelSize(label.size() > 2 ? 9 : (size.height() < 24 && label.size() > 1 ? 9 : size.height() / 2));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
  });
}
