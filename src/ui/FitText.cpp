/*
 * Estimates whether each caption in a widget tree fits its widget's current width, then lowers the
 * root's pixel font size until every caption fits. Fits adds allowances for each class's
 * indicators, icons and frames. CaptionsFit checks the root and every descendant. ShrinkFontToFit
 * sets the smaller font on the root and checks again, so the children that inherit the font are
 * measured with it.
 */
#include "ui/FitText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

/// Width the caption needs, without the '&' of a mnemonic.
int TextWidth(const QWidget* w, QString text) {
  // Removes each '&' not followed by another '&', so "Sa&ve" measures as "Save" and "&&" keeps the
  // width of one ampersand.
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

bool Fits(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    // Wrapped, empty or rich-text labels count as fitting, because measuring the plain text width
    // would not tell.
    if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) return true;
    int margins = label->contentsMargins().left() + label->contentsMargins().right() + 2 * label->margin();
    return TextWidth(w, label->text()) + margins <= label->width();
  }
  if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
    auto* b = static_cast<const QAbstractButton*>(w);
    const QStyle* s = b->style();
    int indicator = s->pixelMetric(qobject_cast<const QCheckBox*>(w) ? QStyle::PM_IndicatorWidth
                                                                       : QStyle::PM_ExclusiveIndicatorWidth,
                                   nullptr, b) +
                    s->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    return TextWidth(w, b->text()) + indicator + 2 <= b->width();
  }
  if (auto* tool = qobject_cast<const QToolButton*>(w)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly || tool->text().isEmpty()) return true;
    // Allows six pixels of frame, and also the icon plus 4 pixels when the text sits beside it.
    // For example, a 60-pixel button with a 16-pixel icon leaves 34 pixels for text.
    int room = tool->width() - 6;
    if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) room -= tool->iconSize().width() + 4;
    return TextWidth(w, tool->text()) <= room;
  }
  if (auto* b = qobject_cast<const QAbstractButton*>(w))
    return b->text().isEmpty() || TextWidth(w, b->text()) + 8 <= b->width();
  if (auto* g = qobject_cast<const QGroupBox*>(w))
    return g->title().isEmpty() || TextWidth(w, g->title()) + 12 <= g->width();
  return true;
}

}  // namespace

bool CaptionsFit(const QWidget* root) {
  if (!Fits(root)) return false;
  for (const QWidget* child : root->findChildren<QWidget*>())
    if (!Fits(child)) return false;
  return true;
}

int ShrinkFontToFit(QWidget* root, int minPixels) {
  QFont f = root->font();
  int pixels = QFontInfo(f).pixelSize();
  // Starts from the resolved pixel size, so fonts given in points also work. Stops at minPixels
  // even when captions still overflow.
  while (pixels > minPixels && !CaptionsFit(root)) {
    f.setPixelSize(--pixels);
    root->setFont(f);
  }
  return pixels;
}
