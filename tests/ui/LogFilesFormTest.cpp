#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "UiTestSupport.h"
#include "conversations/LogFiles.h"
#include "platform/LocalFiles.h"
#include "text/TavolinFunctions.h"
#include "ui/Zelk_BrowserView.h"
#include "ui/Zelk_LogFiles.h"

namespace fs = std::filesystem;

namespace {

void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

/// The colours the view draws the first occurrence of text in.
QTextCharFormat FormatAt(QTextDocument* doc, const QString& text) {
  QTextCursor c = doc->find(text, 0, QTextDocument::FindCaseSensitively);
  if (c.isNull()) return {};
  QTextCursor inside(doc);
  inside.setPosition(c.selectionStart() + 1);
  return inside.charFormat();
}

}  // namespace

TEST(LogFilesForm, ListsOpensHighlightsAndDeletesTheDaysLogs) {
  std::string exeDir = zelk::test::HomeDir().string() + "/";
  fs::create_directories(exeDir + "LogMain");
  fs::create_directories(exeDir + "LogPriv");
  TLocalTime day{2024, 5, 7, 12, 0, 0, 0};
  AppendHTMLLog(LogFilePath(exeDir + "LogMain/", "Krak\xF3w", day), "Ala: Kot i kotek");
  AppendHTMLLog(LogFilePath(exeDir + "LogMain/", "Salon", day), "hej");
  AppendHTMLLog(LogFilePath(exeDir + "LogPriv/", "Ola", day), "prywatnie");

  TLogFilesForm form(exeDir);
  int schemed = 0;
  form.ApplyScheme = [&](QWidget* w) {
    EXPECT_EQ(w, &form);
    ++schemed;
  };
  form.show();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return form.isVisible(); }));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Archiwum wiadomości"));
  EXPECT_GE(form.width(), 750);
  EXPECT_EQ(schemed, 1);
  ASSERT_EQ(form.FileList->topLevelItemCount(), 2);
  EXPECT_EQ(form.FileList->topLevelItem(0)->text(0), QStringLiteral("Kraków_2024-05-07.html"));
  EXPECT_EQ(form.FileList->topLevelItem(0)->text(1), QStringLiteral("Kraków"));
  EXPECT_EQ(form.FileList->topLevelItem(0)->text(2), QStringLiteral("2024-05-07"));
  EXPECT_EQ(form.ButtonDelete->text(), QStringLiteral("Usuń zazn."));
  EXPECT_FALSE(form.ButtonReload->icon().isNull());

  // Two selected: Enter opens neither.
  form.FileList->topLevelItem(0)->setSelected(true);
  form.FileList->topLevelItem(1)->setSelected(true);
  Key(form.FileList, Qt::Key_Return);
  EXPECT_TRUE(form.FileNameLabel->text().isEmpty());
  EXPECT_TRUE(form.isVisible());

  // One selected: Enter opens it, converted from Windows-1250.
  form.FileList->topLevelItem(1)->setSelected(false);
  form.FileList->setCurrentItem(form.FileList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  Key(form.FileList, Qt::Key_Return);
  EXPECT_EQ(form.FileNameLabel->text(), QStringLiteral("Kraków_2024-05-07.html"));
  EXPECT_TRUE(form.Browser->toPlainText().contains(QStringLiteral("Ala: Kot i kotek")));
  // The body's white from the page template gives way to the scheme's background.
  EXPECT_FALSE(
      form.Browser->document()->rootFrame()->frameFormat().hasProperty(QTextFormat::BackgroundBrush));

  // The search field takes Enter from "Zamknij" while it has the focus.
  form.activateWindow();
  form.SearchEdit->setFocus();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return form.SearchEdit->hasFocus(); }));
  EXPECT_FALSE(form.ButtonClose->isDefault());
  form.SearchEdit->setText(QStringLiteral("kot"));
  Key(form.SearchEdit, Qt::Key_Return);
  EXPECT_TRUE(form.isVisible());
  for (const QString& piece : {QStringLiteral("Kot"), QStringLiteral("kot")}) {
    QTextCharFormat f = FormatAt(form.Browser->document(), piece);
    EXPECT_EQ(f.background().color(), QColor(Qt::red)) << piece.toStdString();
    EXPECT_EQ(f.foreground().color(), QColor(Qt::white)) << piece.toStdString();
  }
  form.FileList->setFocus();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return form.FileList->hasFocus(); }));
  EXPECT_TRUE(form.ButtonClose->isDefault());

  // Delete removes both selected files and empties the label.
  form.FileList->topLevelItem(0)->setSelected(true);
  form.FileList->topLevelItem(1)->setSelected(true);
  Key(form.FileList, Qt::Key_Delete);
  EXPECT_EQ(form.FileList->topLevelItemCount(), 0);
  EXPECT_TRUE(form.FileNameLabel->text().isEmpty());
  EXPECT_TRUE(fs::is_empty(exeDir + "LogMain"));

  // "Prywatne" lists the private logs; a search across them lists the file.
  form.ButtonPriv->click();
  ASSERT_EQ(form.FileList->topLevelItemCount(), 1);
  form.SearchEdit->setText(QStringLiteral("PRYWATNIE"));
  form.ButtonSearchAll->click();
  // The search runs on a worker; its results replace the waiting line.
  ASSERT_TRUE(zelk::test::SpinUntil([&] {
    return form.SearchResults->count() == 1 &&
           form.SearchResults->item(0)->text().startsWith(QStringLiteral("Ola"));
  }));
  EXPECT_TRUE(form.SearchResults->item(0)->text().startsWith(QStringLiteral("Ola_2024-05-07.html (1)")));
  // Clicking a result opens the file with the word highlighted.
  QListWidgetItem* result = form.SearchResults->item(0);
  emit form.SearchResults->itemClicked(result);
  EXPECT_EQ(form.FileNameLabel->text(), QStringLiteral("Ola_2024-05-07.html"));
  EXPECT_EQ(FormatAt(form.Browser->document(), QStringLiteral("prywatnie")).background().color(),
            QColor(Qt::red));
  // Deleting the file drops the results that name it.
  form.FileList->topLevelItem(0)->setSelected(true);
  Key(form.FileList, Qt::Key_Delete);
  EXPECT_EQ(form.SearchResults->count(), 0);
  EXPECT_FALSE(form.SearchResults->isVisible());

  Key(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}
