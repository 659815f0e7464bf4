#pragma once
// Paints one line of a room tab's user list from the line data the core
// computes (BuildUserLine): selection or background, the address at the
// right, the icons and the nick.
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include <functional>

#include "client/RoomTabLogic.h"

class TUserListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  /// The data of the line in a row.
  std::function<TUserLine(int row)> LineOf;
  /// Fill of unselected lines.
  QColor Background = Qt::white;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  /// The address's font: Arial with a 12-pixel character cell.
  static QFont IPFont();
  /// The nick's font: Tahoma with a 17-pixel character cell, bold on request.
  static QFont NickFont(bool bold);

  /// Paints a line into rect (the list and tests use the same path).
  static void PaintLine(QPainter& p, const QRect& rect, const TUserLine& line, bool selected,
                        const QColor& background);
};

/// A Windows colour value (red in the low byte) as a QColor.
QColor WinColor(uint32_t color);

/// The largest pixel size of family whose character cell (ascent plus
/// descent) is at most cell pixels: the font a Windows height of +cell
/// picks. A pixel size alone sets the em, which is smaller than the cell.
QFont FontWithCellHeight(const QString& family, int cell);
