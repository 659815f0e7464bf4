/*
 * Drives the modal question dialog through each way of answering and checks the number Ask
 * returns, then checks how its text, title and captions are shown. WhenShown arms a polling timer
 * before Ask enters its modal loop, so the action runs from inside that loop. Each Ask needs its
 * own WhenShown, because the timer removes itself after acting once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/tools/Zelk_Dialog.h"

namespace {

/// Acts on the dialog once it is shown modally.
void WhenShown(TDialogForm& dialog, std::function<void()> act) {
  auto* timer = new QTimer(&dialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, timer, act] {
    // Ticks that come before the modal loop shows the dialog do nothing, so the action only
    // reaches a dialog that Ask is waiting on.
    if (!dialog.isVisible()) return;
    timer->stop();
    // deleteLater rather than delete, because this lambda is running from the timer's own signal.
    timer->deleteLater();
    act();
  });
  timer->start();
}

}  // namespace

TEST(DialogForm, AnswersSixForYesAndSevenForNoEscapeAndClose) {
  TDialogForm dialog;
  WhenShown(dialog, [&] { dialog.ButtonYes()->click(); });
  EXPECT_EQ(dialog.Ask("Na pewno?"), 6);

  WhenShown(dialog, [&] { dialog.ButtonNo()->click(); });
  EXPECT_EQ(dialog.Ask("Na pewno?"), 7);

  WhenShown(dialog, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &esc);
  });
  EXPECT_EQ(dialog.Ask("Na pewno?"), 7);

  WhenShown(dialog, [&] { dialog.close(); });
  EXPECT_EQ(dialog.Ask("Na pewno?"), 7);

  WhenShown(dialog, [&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return goes to the focused widget when there is one, and the default Yes button answers it.
    QApplication::sendEvent(dialog.focusWidget() ? dialog.focusWidget() : &dialog, &enter);
  });
  EXPECT_EQ(dialog.Ask("Na pewno?"), 6);
}

TEST(DialogForm, ShowsTheQuestionWithItsLineBreaksAndCaptions) {
  TDialogForm dialog;
  dialog.SetText("Na pewno chcesz przej\x9C\xE6\r\ndo pokoju Kuchnia?");
  EXPECT_EQ(dialog.Text(), "Na pewno chcesz przej\x9C\xE6\r\ndo pokoju Kuchnia?");
  auto labels = dialog.findChildren<QLabel*>();
  ASSERT_FALSE(labels.empty());
  // The label shows the converted text, with the CRLF as a single line break.
  EXPECT_EQ(labels[0]->text(), QStringLiteral("Na pewno chcesz przejść\ndo pokoju Kuchnia?"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zelk Message"));
  EXPECT_EQ(dialog.ButtonYes()->text(), QStringLiteral("Tak"));
  EXPECT_EQ(dialog.ButtonNo()->text(), QStringLiteral("Nie"));
  EXPECT_TRUE(dialog.ButtonYes()->isDefault());
}
