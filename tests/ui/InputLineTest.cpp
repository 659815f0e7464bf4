/*
 * Checks the chat input line: typed text is bold, the edit spans the combo box with no drop-down
 * arrow, and Up and Down step through lines added by AddToHistory, newest first.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include "ui/components/InputLine.h"

TEST(TInputLine, TypedTextIsBold) {
  TInputLine line;
  line.show();
  EXPECT_TRUE(line.lineEdit()->font().bold());
  // QFontInfo checks the font the system resolved, not only the bold flag that was asked for.
  EXPECT_TRUE(QFontInfo(line.lineEdit()->font()).bold());
}

TEST(TInputLine, TheEditFillsTheLineWithNoDropDownButtonAndUpDownBrowseTheHistory) {
  TInputLine line;
  line.resize(300, line.sizeHint().height());
  line.show();
  QApplication::processEvents();
  QStyleOptionComboBox opt;
  opt.initFrom(&line);
  opt.editable = true;
  opt.subControls = QStyle::SC_All;
  // The line's own style is asked where it would put the arrow; an empty rect means no arrow is
  // drawn.
  QRect arrow = line.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, &line);
  EXPECT_TRUE(arrow.isEmpty()) << arrow.width();
  // The edit reaches the right edge but for the frame.
  EXPECT_GE(line.lineEdit()->geometry().right(), line.width() - 6);
  // A click at the right end goes into the edit and opens no list.
  QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(line.width() - 4, line.height() / 2));
  EXPECT_FALSE(line.view()->isVisible());

  line.AddToHistory("pierwsza");
  line.AddToHistory("druga");
  line.setFocus();
  QTest::keyClick(&line, Qt::Key_Up);
  EXPECT_EQ(line.currentText(), QStringLiteral("druga"));
  QTest::keyClick(&line, Qt::Key_Up);
  EXPECT_EQ(line.currentText(), QStringLiteral("pierwsza"));
  // Down steps back toward the newest entry.
  QTest::keyClick(&line, Qt::Key_Down);
  EXPECT_EQ(line.currentText(), QStringLiteral("druga"));
}
