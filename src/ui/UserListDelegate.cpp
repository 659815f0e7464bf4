/*
 * Paints each user-list row straight from a TUserLine. paint asks LineOf for the row's data and
 * hands it to PaintLine, which fills the background, draws the address right-aligned at the top,
 * then the icons from UserListImages left to right, then the nick. The two fonts are chosen by
 * cell height through FontWithCellHeight and built once, in function statics.
 */
#include "ui/UserListDelegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/QtText.h"
#include "ui/UserListImages.h"

// Red sits in the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF, and the top byte
// is dropped.
QColor WinColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont FontWithCellHeight(const QString& family, int cell) {
  QFont font(family);
  // Counts down from cell, so the first size whose metrics height fits is the largest that fits;
  // if none fits, the font keeps the last size tried, 2 pixels.
  for (int px = cell; px > 1; --px) {
    font.setPixelSize(px);
    if (QFontMetrics(font).height() <= cell) break;
  }
  return font;
}

QFont TUserListDelegate::IPFont() {
  // Font size -9 of the address column: a 12-pixel cell at 96 dots per inch.
  static const QFont font = FontWithCellHeight(QStringLiteral("Arial"), 12);
  return font;
}

QFont TUserListDelegate::NickFont(bool bold) {
  // Font size -13: a 17-pixel cell, the height of a line.
  // Bold keeps the plain size, as a Windows font of the same height does.
  static const QFont plain = FontWithCellHeight(QStringLiteral("Tahoma"), UserLineHeight);
  QFont font = plain;
  font.setBold(bold);
  return font;
}

void TUserListDelegate::PaintLine(QPainter& p, const QRect& r, const TUserLine& line, bool selected,
                                  const QColor& background) {
  p.save();
  p.fillRect(r, selected ? WinColor(UserLineSelectedColor) : background);
  if (!line.IP.empty()) {
    p.setFont(IPFont());
    p.setPen(WinColor(line.IPColor));
    QRect ipRect(r.left(), r.top(), r.width() - UserIPRightMargin, r.height());
    p.drawText(ipRect, Qt::AlignRight | Qt::AlignTop, ToQ(line.IP));
  }
  const auto& images = UserListImages();
  int x = r.left() + UserIconLeft;
  for (int icon : line.Icons) {
    // An index outside the image list draws nothing but still takes its slot, so the icons after
    // it stay in their columns.
    if (icon >= 0 && icon < static_cast<int>(images.size())) p.drawPixmap(x, r.top(), images[icon]);
    x += UserIconSize;
  }
  if (!line.Nick.empty()) {
    p.setFont(NickFont(line.NickBold));
    p.setPen(WinColor(line.NickColor));
    p.drawText(QRect(r.left() + line.NickLeft(), r.top(), r.width(), r.height()),
               Qt::AlignLeft | Qt::AlignTop, ToQ(line.Nick));
  }
  p.restore();
}

void TUserListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // Without LineOf, every row paints as the line of an empty user with no address.
  TUserLine line = LineOf ? LineOf(index.row()) : BuildUserLine(TZelkUser{}, std::string());
  PaintLine(*painter, option.rect, line, option.state & QStyle::State_Selected, Background);
}

QSize TUserListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The height is always UserLineHeight, whatever the font; only the width comes from the base
  // delegate.
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), UserLineHeight);
}
