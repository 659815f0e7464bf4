#pragma once
// Paints one line of a room tab's user list from the line data the core
// computes (BuildUserLine): selection or background, the address at the
// right, the icons and the nick.
#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

#include "conversations/RoomTabLogic.h"

class TUserListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  /// The data of the line in a row.
  std::function<TUserLine(int row)> LineOf;
  /// Fill of unselected lines.
  QColor Background = Qt::white;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  /// Paints a line into rect (the list and tests use the same path).
  static void PaintLine(QPainter& p, const QRect& rect, const TUserLine& line, bool selected,
                        const QColor& background);
};

/// A Windows colour value (red in the low byte) as a QColor.
QColor WinColor(uint32_t color);
