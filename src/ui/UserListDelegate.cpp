#include "ui/UserListDelegate.h"

#include <QPainter>

#include "ui/QtText.h"
#include "ui/UserListImages.h"

QColor WinColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void TUserListDelegate::PaintLine(QPainter& p, const QRect& r, const TUserLine& line, bool selected,
                                  const QColor& background) {
  p.save();
  p.fillRect(r, selected ? WinColor(UserLineSelectedColor) : background);
  if (!line.IP.empty()) {
    QFont ipFont(QStringLiteral("Arial"));
    ipFont.setPixelSize(9);
    p.setFont(ipFont);
    p.setPen(WinColor(line.IPColor));
    QRect ipRect(r.left(), r.top(), r.width() - UserIPRightMargin, r.height());
    p.drawText(ipRect, Qt::AlignRight | Qt::AlignTop, ToQ(line.IP));
  }
  const auto& images = UserListImages();
  int x = r.left() + UserIconLeft;
  for (int icon : line.Icons) {
    if (icon >= 0 && icon < static_cast<int>(images.size())) p.drawPixmap(x, r.top(), images[icon]);
    x += UserIconSize;
  }
  if (!line.Nick.empty()) {
    QFont nickFont(QStringLiteral("Tahoma"));
    nickFont.setPixelSize(13);
    nickFont.setBold(line.NickBold);
    p.setFont(nickFont);
    p.setPen(WinColor(line.NickColor));
    p.drawText(QRect(r.left() + line.NickLeft(), r.top(), r.width(), r.height()),
               Qt::AlignLeft | Qt::AlignTop, ToQ(line.Nick));
  }
  p.restore();
}

void TUserListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  TUserLine line = LineOf ? LineOf(index.row()) : BuildUserLine(TZelkUser{}, std::string());
  PaintLine(*painter, option.rect, line, option.state & QStyle::State_Selected, Background);
}

QSize TUserListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), UserLineHeight);
}
