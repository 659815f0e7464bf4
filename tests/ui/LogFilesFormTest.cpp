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

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "UiTestSupport.h"
#include "client/ColorSchemes.h"
#include "client/LogFiles.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "ui/ColorScheme.h"
#include "platform/LocalFiles.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "ui/ChatView.h"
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

  // The program's one scheme applier paints the window as it appears.
  TRegistry reg((zelk::test::HomeDir() / "zelk.reg").string());
  TSettingsOwner settings(reg, exeDir);
  settings.MainWindow.ColorScheme = ColorSchemeColors(11);
  TSchemeApplier schemes(settings);
  TLogFilesForm form(exeDir);
  form.show();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return form.isVisible(); }));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Archiwum wiadomości"));
  EXPECT_GE(form.width(), 750);
  EXPECT_EQ(form.palette().color(QPalette::Window), WinToQColor(ColorSchemeColors(11)[CshForm]));
  EXPECT_EQ(form.SearchEdit->palette().color(QPalette::Base), WinToQColor(ColorSchemeColors(11)[CshBackground]));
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

// A large log opens at its end; "Wcześniejsze ..." brings the page before,
// and a hostile record is laid out as the chat view lays it out.
TEST(LogFilesForm, ALargeHostileLogShowsPagesThroughTheChatFilter) {
  std::string exeDir = zelk::test::HomeDir().string() + "/";
  fs::create_directories(exeDir + "LogMain");
  const std::string path = exeDir + "LogMain/Salon_2024-05-08.html";
  std::string nested;
  for (int i = 0; i < 22; ++i) nested += "<table><tr><td>";
  AppendHTMLLog(path, "pierwszy zapis");
  AppendHTMLLog(path, nested + "zagniezdzone");
  // About 1.8 MB: more than the viewer holds at once.
  std::string records;
  for (int i = 0; i < 20000; ++i) records += HTMLLogRecord("zapis numer " + std::to_string(i) + " " + std::string(60, 'x'));
  {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fwrite(records.data(), 1, records.size(), out);
    std::fclose(out);
  }

  TLogFilesForm form(exeDir);
  form.show();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return form.isVisible(); }));
  ASSERT_EQ(form.FileList->topLevelItemCount(), 1);
  form.FileList->setCurrentItem(form.FileList->topLevelItem(0));
  Key(form.FileList, Qt::Key_Return);
  EXPECT_TRUE(form.Browser->toPlainText().contains(QStringLiteral("zapis numer 19999 ")));
  EXPECT_FALSE(form.Browser->toPlainText().contains(QStringLiteral("pierwszy zapis")));
  EXPECT_TRUE(form.ButtonEarlier->isEnabled());
  EXPECT_FALSE(form.ButtonLater->isEnabled());
  EXPECT_EQ(form.ButtonEarlier->text(), QStringLiteral("Wcześniejsze ..."));

  for (int i = 0; i < 20 && form.ButtonEarlier->isEnabled(); ++i) form.ButtonEarlier->click();
  EXPECT_FALSE(form.ButtonEarlier->isEnabled());
  EXPECT_TRUE(form.ButtonLater->isEnabled());
  EXPECT_TRUE(form.Browser->toPlainText().contains(QStringLiteral("pierwszy zapis")));
  EXPECT_TRUE(form.Browser->toPlainText().contains(QStringLiteral("zagniezdzone")));
  // The filter's table bound: the 22 tables of the record are at most two.
  int tables = 0;
  for (QTextFrame* f : form.Browser->document()->rootFrame()->childFrames()) {
    std::function<int(QTextFrame*)> depth = [&](QTextFrame* fr) {
      int d = 0;
      for (QTextFrame* c : fr->childFrames()) d = std::max(d, depth(c));
      return d + 1;
    };
    tables = std::max(tables, depth(f));
  }
  EXPECT_LE(tables, 2);
}
