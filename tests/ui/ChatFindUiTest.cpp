// The find bar over a chat view and the unread line with its indicator, as
// the user meets them: keys, captions, what is selected and what is painted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "text/PageTemplate.h"
#include "ui/ChatView.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/ChatFindBar.h"

namespace {

class ChatFindUi : public ::testing::Test {
 protected:
  ChatFindUi() { SetChatExtrasSource([this] { return settings; }, nullptr); }
  ~ChatFindUi() override { SetChatExtrasSource(nullptr, nullptr); }

  /// A window holding a view and an input line, shown and active.
  void Make() {
    auto* layout = new QVBoxLayout(&window);
    view = new TChatView(&window);
    input = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(input);
    view->FontSource = [] { return TViewFont{"DejaVu Sans", 14, 120}; };
    window.resize(700, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    input->setFocus();
    WriteToView(view, PageTemplate());
  }

  /// Whether any pixel of the viewport inside rect has colour.
  bool Painted(const QRect& rect, const QColor& colour) {
    QImage shot = view->viewport()->grab().toImage();
    for (int y = std::max(0, rect.top()); y <= std::min(shot.height() - 1, rect.bottom()); ++y)
      for (int x = std::max(0, rect.left()); x <= std::min(shot.width() - 1, rect.right()); ++x)
        if (shot.pixelColor(x, y) == colour) return true;
    return false;
  }

  TChatExtrasSettings settings;
  QWidget window;
  TChatView* view = nullptr;
  QLineEdit* input = nullptr;
};

const QColor kFindBackground(255, 220, 90);
const QColor kUnreadLine(220, 40, 40);

}  // namespace

TEST_F(ChatFindUi, KeysOpenStepAndCloseTheBar) {
  Make();
  auto* bar = new TChatFindBar(view, &window, true);
  for (int i = 0; i < 40; ++i) WriteToView(view, "<b>ala</b>: linia " + std::to_string(i));
  WriteToView(view, "<b>ola</b>: jad\xEA do \xA3\xF3" "dzi");  // "jadę do Łódzi"
  for (int i = 40; i < 80; ++i) WriteToView(view, "<b>ala</b>: linia " + std::to_string(i));
  WriteToView(view, "<b>ola</b>: a ty do \xB3\xF3" "dzi?");
  view->Settle();

  QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->Edit()->hasFocus());
  // Polish letters folded: the small "ł" finds the capital one.
  bar->Edit()->setText(QStringLiteral("łódz"));
  EXPECT_EQ(bar->Count()->text(), QStringLiteral("1 z 2"));
  EXPECT_EQ(view->SelectedText(), QStringLiteral("Łódz"));
  // Scrolled back from the end to the match.
  EXPECT_FALSE(view->AtEnd());
  EXPECT_FALSE(view->TextRect(QStringLiteral("ola: jadę do Łódzi")).isEmpty());

  struct TKey {
    int key;
    Qt::KeyboardModifiers mods;
    const char* count;
    const char* selected;
  } keys[] = {
      {Qt::Key_Return, Qt::NoModifier, "2 z 2", "łódz"},
      {Qt::Key_Return, Qt::NoModifier, "1 z 2", "Łódz"},
      {Qt::Key_Return, Qt::ShiftModifier, "2 z 2", "łódz"},
      {Qt::Key_F3, Qt::NoModifier, "1 z 2", "Łódz"},
      {Qt::Key_F3, Qt::ShiftModifier, "2 z 2", "łódz"},
  };
  for (const TKey& k : keys) {
    QTest::keyClick(bar->Edit(), static_cast<Qt::Key>(k.key), k.mods);
    EXPECT_EQ(bar->Count()->text(), QString::fromUtf8(k.count)) << k.key;
    EXPECT_EQ(view->SelectedText(), QString::fromUtf8(k.selected)) << k.key;
  }
  EXPECT_TRUE(view->AtEnd()) << "the last match is on the last line";

  bar->MatchCase()->setChecked(true);
  EXPECT_EQ(bar->Count()->text(), QStringLiteral("1 z 1"));
  bar->Edit()->setText(QStringLiteral("ŁÓDZ"));
  EXPECT_EQ(bar->Count()->text(), QStringLiteral("Nie znaleziono"));

  QTest::keyClick(bar->Edit(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(window.isVisible());

  // F3 opens it too where the window gives it the key.
  QTest::keyClick(input, Qt::Key_F3);
  EXPECT_TRUE(bar->isVisible());
  QTest::keyClick(bar->Edit(), Qt::Key_Escape);

  settings.Wyszukiwanie = false;
  QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(ChatFindUi, TheWindowsOwnF3StaysOutsideTheBar) {
  Make();
  // The main window's F3 is the list of banned users.
  auto* bans = new QAction(&window);
  bans->setShortcut(QKeySequence(Qt::Key_F3));
  window.addAction(bans);
  int bansOpened = 0;
  QObject::connect(bans, &QAction::triggered, [&] { ++bansOpened; });
  auto* bar = new TChatFindBar(view, &window, false);
  WriteToView(view, "kot raz");
  WriteToView(view, "kot dwa");

  QTest::keyClick(input, Qt::Key_F3);
  EXPECT_EQ(bansOpened, 1);
  EXPECT_FALSE(bar->isVisible());
  QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(bar->isVisible());
  bar->Edit()->setText(QStringLiteral("kot"));
  QTest::keyClick(bar->Edit(), Qt::Key_F3);
  EXPECT_EQ(bar->Count()->text(), QStringLiteral("2 z 2"));
  EXPECT_EQ(bansOpened, 1);
  // Ctrl+F is not the bar's.
  QTest::keyClick(bar->Edit(), Qt::Key_Escape);
  QTest::keyClick(input, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(ChatFindUi, HighlightAllPaintsEveryMatchAndFollowsNewLines) {
  Make();
  auto* bar = new TChatFindBar(view, &window, true);
  WriteToView(view, "pierwszy kot");
  WriteToView(view, "drugi kot");
  view->Settle();
  bar->Open();
  bar->Edit()->setText(QStringLiteral("kot"));
  // The second match is not the current one: painted only with "highlight all".
  const QRect second = view->TextRect(QStringLiteral("drugi kot"));
  ASSERT_FALSE(second.isEmpty());
  EXPECT_FALSE(Painted(second, kFindBackground));
  bar->HighlightAll()->setChecked(true);
  EXPECT_EQ(view->Highlights().size(), 2u);
  EXPECT_TRUE(Painted(second, kFindBackground));

  // A new line's match is counted and painted while the bar is open.
  WriteToView(view, "trzeci kot");
  view->Settle();
  EXPECT_EQ(bar->Count()->text(), QStringLiteral("1 z 3"));
  EXPECT_TRUE(Painted(view->TextRect(QStringLiteral("trzeci kot")), kFindBackground));

  bar->HighlightAll()->setChecked(false);
  EXPECT_TRUE(view->Highlights().empty());
  EXPECT_FALSE(Painted(second, kFindBackground));
  bar->HighlightAll()->setChecked(true);
  bar->Close();
  EXPECT_TRUE(view->Highlights().empty());
}

TEST_F(ChatFindUi, UnreadLineGoesAboveTheFirstPieceWrittenWhileAway) {
  Make();
  auto* unread = new TChatUnreadControl(view);
  WriteToView(view, "czytane raz");
  WriteToView(view, "czytane dwa");
  view->Settle();
  EXPECT_EQ(view->Marker(), 0u);

  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  WriteToView(view, "nieczytane raz");
  WriteToView(view, "nieczytane dwa");
  view->Settle();
  const uint64_t first = view->Buffer()[view->Buffer().Count() - 2].Serial;
  EXPECT_EQ(view->Marker(), first);
  EXPECT_EQ(unread->Marker().Marker(), first);

  // Drawn in the gap between the last read line and the first unread one.
  const QRect read = view->TextRect(QStringLiteral("czytane dwa"));
  const QRect unreadLine = view->TextRect(QStringLiteral("nieczytane raz"));
  ASSERT_FALSE(read.isEmpty());
  ASSERT_FALSE(unreadLine.isEmpty());
  EXPECT_TRUE(Painted(QRect(0, unreadLine.top() - 3, view->viewport()->width(), 5), kUnreadLine));
  EXPECT_FALSE(Painted(QRect(0, read.top() - 3, view->viewport()->width(), 5), kUnreadLine));

  // Back in the window: the line stays until the next absence.
  QApplication::setActiveWindow(&window);
  WriteToView(view, "po powrocie");
  EXPECT_EQ(view->Marker(), first);
  // Hidden (another tab) counts as away.
  view->hide();
  view->show();
  EXPECT_EQ(view->Marker(), first);
  view->hide();
  WriteToView(view, "w innej karcie");
  view->show();
  EXPECT_EQ(view->Marker(), view->Buffer()[view->Buffer().Count() - 1].Serial);

  settings.ZnacznikNieprzeczytanych = false;
  WriteToView(view, "jeszcze");
  EXPECT_EQ(view->Marker(), 0u);
}

TEST_F(ChatFindUi, IndicatorCountsLinesBelowAndJumpsToTheEnd) {
  Make();
  new TChatUnreadControl(view);
  for (int i = 0; i < 60; ++i) WriteToView(view, "linia " + std::to_string(i));
  view->Settle();
  ASSERT_TRUE(view->AtEnd());
  EXPECT_TRUE(!view->Indicator() || view->Indicator()->isHidden());

  view->verticalScrollBar()->setValue(0);
  for (int i = 0; i < 3; ++i) WriteToView(view, "nowa " + std::to_string(i));
  view->Settle();
  ASSERT_FALSE(view->AtEnd());
  ASSERT_NE(view->Indicator(), nullptr);
  EXPECT_TRUE(view->Indicator()->isVisible());
  EXPECT_EQ(view->Indicator()->text(), QStringLiteral("3 nowe linie"));
  const QRect box = view->Indicator()->geometry();
  EXPECT_TRUE(view->viewport()->geometry().contains(box)) << "inside the view, at its bottom";
  EXPECT_GT(box.top(), view->viewport()->geometry().center().y());

  QTest::mouseClick(view->Indicator(), Qt::LeftButton);
  EXPECT_TRUE(view->AtEnd());
  EXPECT_FALSE(view->Indicator()->isVisible());
  // At the end new lines are followed, not counted.
  WriteToView(view, "jeszcze jedna");
  view->Settle();
  EXPECT_TRUE(view->AtEnd());
  EXPECT_FALSE(view->Indicator()->isVisible());
}
