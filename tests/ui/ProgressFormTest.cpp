#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "ui/Zelk_Progress.h"

namespace {

/// The rectangle the label's text needs when laid out in the label's width.
QRect TextNeeds(const QLabel* label) {
  QRect room = label->contentsRect();
  int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  return label->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)), flags,
                                           label->text());
}

}  // namespace

TEST(TProgressForm, ShowsItsWholeTextAboveTheGauge) {
  // From the usual desktop font up to a large one.
  for (int pixels : {12, 13, 16}) {
    SCOPED_TRACE(pixels);
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    QApplication::setFont(f);
    TProgressForm form;
    TImportProgress p = form.ImportProgress();
    p.Show(100);
    auto* label = form.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("Proszę czekać ...")));
    QRect needs = TextNeeds(label);
    EXPECT_LE(needs.width(), label->contentsRect().width());
    EXPECT_LE(needs.height(), label->contentsRect().height());
    // The gauge stays inside the window, below the text.
    QRect gauge = form.Gauge()->geometry();
    EXPECT_TRUE(form.rect().contains(gauge));
    EXPECT_GE(gauge.top(), label->geometry().bottom());
    EXPECT_EQ(form.width(), 372);
    p.Close();
  }
  QApplication::setFont(QFont());
}
